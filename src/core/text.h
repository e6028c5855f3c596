// Small text helpers every area shares: trims and case changes named for
// what they trim or change, digit tests, keys and file-name parts.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace vlx::core {

// ASCII: bytes only. Unicode: the text read as UTF-8, as Qt reads it.

// The text without ASCII white space (space, \t \n \v \f \r) at either end.
inline std::string trim_ascii(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return std::string(s.substr(b, e - b + 1));
}

// The part of `s` without spaces, tabs and line ends (" \t\r\n") at either
// end; a form feed or vertical tab stays. A view into `s`.
inline std::string_view trim_space_tab_newline_view(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
inline std::string trim_space_tab_newline(std::string_view s) { return std::string(trim_space_tab_newline_view(s)); }

// UTF-8 text as a QString, and back.
inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string to_std_string(const QString& text) { return text.toStdString(); }

// The text without Unicode white space at either end (QString::trimmed: a
// no-break space too). Plain ASCII text, where both trims agree, is trimmed
// without a conversion.
inline std::string trim_unicode(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return to_std_string(to_qstring(s).trimmed());
    return trim_ascii(s);
}

// A-Z as a-z; every other byte stays.
inline std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Lower case over all of Unicode: "Š" becomes "š".
inline std::string lower_unicode(std::string_view s) { return to_std_string(to_qstring(s).toLower()); }

// ASCII decimal digits only, and at least one.
inline bool all_ascii_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A field name as the key text a record is indexed and built with.
inline std::string key_of(std::string_view name) { return std::string(name); }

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

}  // namespace vlx::core
