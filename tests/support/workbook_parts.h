// The XML parts of a written workbook as the file holds them, for tests that
// look at how its numbers are written (a reader may take "0,25" for 0 without
// a word): every part by name, the values of the sheets' number cells, and
// every number written with a decimal comma in the sheets and styles.
#pragma once

#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <zip.h>

namespace vlx::test {

// Part name -> its text. Throws when the file is no archive.
inline std::map<std::string, std::string> workbook_parts(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) throw std::runtime_error("no archive: " + path);
    std::map<std::string, std::string> parts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) continue;
        std::string text(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t got = zip_fread(file, text.data(), st.size);
        zip_fclose(file);
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0U);
        parts[st.name] = std::move(text);
    }
    zip_close(archive);
    return parts;
}

inline bool is_sheet_or_styles(const std::string& part) {
    return part.rfind("xl/worksheets/", 0) == 0 || part == "xl/styles.xml";
}

// The text of every number cell (a cell with a value and no type) of every sheet.
inline std::vector<std::string> number_cells(const std::map<std::string, std::string>& parts) {
    static const std::regex cell(R"re(<c r="[A-Z]+[0-9]+"((?: s="[0-9]+")?)><v>([^<]*)</v></c>)re");
    std::vector<std::string> out;
    for (const auto& [name, text] : parts) {
        if (name.rfind("xl/worksheets/", 0) != 0) continue;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), cell); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[2].str());
    }
    return out;
}

// Each value or attribute of the sheets and styles that is a number with a
// decimal comma ("0,25", width="13,2109375"), as "part: text".
inline std::vector<std::string> comma_decimals(const std::map<std::string, std::string>& parts) {
    static const std::regex comma(R"re((?:="|>)-?[0-9]+,[0-9]+(?:E[-+]?[0-9]+)?(?:"|<))re");
    std::vector<std::string> out;
    for (const auto& [name, text] : parts) {
        if (!is_sheet_or_styles(name)) continue;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), comma); it != std::sregex_iterator(); ++it)
            out.push_back(name + ": " + it->str());
    }
    return out;
}

}  // namespace vlx::test
