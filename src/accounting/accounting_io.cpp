/*
 * Turns imported cells into text, sizes export columns and builds the keyed failures of the
 * exchange operations. Both failed overloads turn their cause into a Json field and end in
 * failed_with, which puts it under "uzrok". absent_columns finds the headings a sheet lacks, while
 * missing_columns words the refusal from the whole list it is given.
 */
#include "accounting/accounting_io.h"

#include <algorithm>

#include <QString>

#include "core/text.h"
#include "core/text_lookup.h"

namespace vlx::accounting::io {

std::string cell_text(const core::xlsx::CellValue& cell) {
    // The reader already writes numbers in their shortest form without
    // exponent and dates as "%Y-%m-%d"; what is left is the trimming.
    return core::trim_ascii(cell.text);
}

std::string cell_text(const core::xlsx::Row& row, std::optional<std::size_t> column) {
    // Tested first, since an empty optional has no index to read the row with.
    if (!column) return {};
    return cell_text(row[*column]);
}

double column_width(const std::vector<std::string>& texts_of_column) {
    constexpr qsizetype PADDING = 2;
    constexpr qsizetype WIDEST = 50;
    qsizetype longest = 0;
    // Counted in UTF-16 units, so "č" adds 1 and not its 2 UTF-8 bytes.
    for (const auto& text : texts_of_column) longest = std::max(longest, QString::fromStdString(text).size());
    // Padding comes before the cap: 10 gives 12, 49 gives 50, and no texts give 2.
    return static_cast<double>(std::min(longest + PADDING, WIDEST));
}

core::Failure failed(std::string_view key, std::string_view fallback, const core::Failure& cause) {
    return failed_with(key, fallback, core::keyed_field(cause));
}

core::Failure failed(std::string_view key, std::string_view fallback, std::string_view cause) {
    return failed_with(key, fallback, std::string(cause));
}

core::Failure failed_with(std::string_view key, std::string_view fallback, Json cause) {
    return core::fail(key, fallback, Json{{"uzrok", std::move(cause)}});
}

core::Failure missing_columns(const std::vector<std::string_view>& required) {
    std::string names;
    for (const auto& name : required) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return core::fail("excel_mora_imati_kolone", "Excel file must contain columns: {kolone}", Json{{"kolone", names}});
}

std::vector<std::string_view> absent_columns(const core::xlsx::SheetData& sheet,
                                             const std::vector<std::string_view>& required) {
    std::vector<std::string_view> absent;
    for (const auto& name : required)
        if (!sheet.column(name)) absent.push_back(name);
    return absent;
}

}  // namespace vlx::accounting::io
