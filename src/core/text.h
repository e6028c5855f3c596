// Small text helpers shared by the core modules.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace vlx::core {

// The text without ASCII white space at either end.
inline std::string trim_ascii(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return std::string(s.substr(b, e - b + 1));
}

// A text fit to stand in a file name: each character a file name may not
// hold on Windows (/ \ : * ? " < > |) and each control character (a NUL
// would cut the name short) becomes "_".
inline std::string file_name_part(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

// UTF-8 text as a QString, and back.
inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string to_std_string(const QString& text) { return text.toStdString(); }

}  // namespace vlx::core
