// The workbook writer over libxlsxwriter. The library keeps everything in
// memory and writes the file at workbook_close, into a temporary file beside
// the target that takes the target's name only once complete, so a failed
// or abandoned export leaves no half-written workbook and the old file stays.
#include "core/xlsx_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <QString>

#include <xlsxwriter.h>

#include "core/numeric_locale.h"
#include "core/text.h"

namespace vlx::core::xlsx {
namespace {

constexpr int kMaxSheetName = 31;

std::string text_z(std::string_view text) { return std::string(text); }

void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw XlsxError(std::string(what) + ": " + lxw_strerror(err));
}

}  // namespace

namespace {

std::string partial_path(const std::string& path) { return path + ".part"; }

void remove_partial(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(partial_path(path)), ignored);
}

}  // namespace

Workbook::Workbook(const std::string& path) : path_(path) {
    book_ = workbook_new(partial_path(path_).c_str());
    if (!book_) throw XlsxError("cannot start a workbook for " + path_);
}

Workbook::~Workbook() {
    // Never closed (an exception while building): drop it without writing.
    if (book_) lxw_workbook_free(book_);
    remove_partial(path_);
}

void Workbook::check_open() const {
    if (!book_) throw XlsxError("the workbook is already closed");
}

std::string Workbook::sheet_name(std::string_view wanted) {
    QString name = to_qstring(wanted);
    for (QChar& c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char(' ');
    }
    QList<uint> points = name.toUcs4();
    if (points.size() > kMaxSheetName) points.resize(kMaxSheetName);
    name = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
    while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\''))) name.chop(1);
    name = name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("Sheet1");
    return name.toStdString();
}

Sheet Workbook::add_sheet(std::string_view name) {
    check_open();
    const std::string clean = sheet_name(name);
    check(workbook_validate_sheet_name(book_, clean.c_str()), "sheet name");
    lxw_worksheet* sheet = workbook_add_worksheet(book_, clean.c_str());
    if (!sheet) throw XlsxError("cannot add the sheet " + clean);
    return Sheet(this, sheet);
}

lxw_format* Workbook::format(const CellStyle* style) {
    if (!style) return nullptr;
    for (const auto& [known, fmt] : formats_) {
        if (known == *style) return fmt;
    }
    lxw_format* fmt = workbook_add_format(book_);
    if (!fmt) throw XlsxError("cannot add a cell format");
    if (style->bold) format_set_bold(fmt);
    if (style->italic) format_set_italic(fmt);
    if (style->font_size) format_set_font_size(fmt, *style->font_size);
    if (style->font_color) format_set_font_color(fmt, static_cast<lxw_color_t>(*style->font_color));
    if (style->fill_color) {
        format_set_pattern(fmt, LXW_PATTERN_SOLID);
        format_set_bg_color(fmt, static_cast<lxw_color_t>(*style->fill_color));
    }
    switch (style->h_align) {
        case HAlign::left: format_set_align(fmt, LXW_ALIGN_LEFT); break;
        case HAlign::center: format_set_align(fmt, LXW_ALIGN_CENTER); break;
        case HAlign::right: format_set_align(fmt, LXW_ALIGN_RIGHT); break;
        case HAlign::none: break;
    }
    switch (style->v_align) {
        case VAlign::top: format_set_align(fmt, LXW_ALIGN_VERTICAL_TOP); break;
        case VAlign::center: format_set_align(fmt, LXW_ALIGN_VERTICAL_CENTER); break;
        case VAlign::bottom: format_set_align(fmt, LXW_ALIGN_VERTICAL_BOTTOM); break;
        case VAlign::none: break;
    }
    if (style->thin_border) format_set_border(fmt, LXW_BORDER_THIN);
    if (style->wrap) format_set_text_wrap(fmt);
    if (!style->number_format.empty()) format_set_num_format(fmt, style->number_format.c_str());
    formats_.emplace_back(*style, fmt);
    return fmt;
}

bool Workbook::close(const Progress& packing) {
    check_open();
    lxw_workbook* book = book_;
    book_ = nullptr;  // workbook_close frees it, whatever it returns
    formats_.clear();
    lxw_error written = LXW_NO_ERROR;
    bool stopped = false;
    // The library lays the sheets out here, writing numbers and widths with
    // printf: with C numbers on its thread, whatever the machine's locale.
    const auto lay_out = [book] {
        const CNumbersOnThisThread c_numbers;
        return workbook_close(book);
    };
    if (!packing) {
        written = lay_out();
    } else {
        // The library lays every sheet out and packs it in this one call,
        // which tells nothing on its way. It runs beside, on a book no one
        // else touches meanwhile; the count rises with the time it has
        // taken, against what writing the cells took, and stays short of
        // the end until the file is in place.
        using clock = std::chrono::steady_clock;
        const auto expected = std::max(clock::now() - started_, clock::duration(std::chrono::milliseconds(100)));
        const auto began = clock::now();
        written = run_telling(lay_out, [&] {
            const double share = std::chrono::duration<double>(clock::now() - began) / expected;
            const auto done = static_cast<std::size_t>(static_cast<double>(PACK_UNITS) * std::min(share, 0.95));
            if (!packing(done, PACK_UNITS)) stopped = true;
        });
    }
    if (written != LXW_NO_ERROR) {
        remove_partial(path_);
        check(written, ("cannot write " + path_).c_str());
    }
    if (stopped) {
        remove_partial(path_);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(partial_path(path_)), std::filesystem::path(path_), error);
    if (error) {
        remove_partial(path_);
        throw XlsxError("cannot write " + path_ + ": " + error.message());
    }
    report_progress(packing, PACK_UNITS, PACK_UNITS);
    return true;
}

void Sheet::write_text(int row, int col, std::string_view text, const CellStyle* style) {
    book_->check_open();
    if (text.empty()) {
        write_blank(row, col, style);
        return;
    }
    const std::string z = text_z(text);
    check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), z.c_str(),
                                 book_->format(style)),
          "write text");
}

void Sheet::write_number(int row, int col, double value, const CellStyle* style) {
    book_->check_open();
    check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                 book_->format(style)),
          "write number");
}

void Sheet::write_blank(int row, int col, const CellStyle* style) {
    book_->check_open();
    // The library skips a blank without a format, which is what we want.
    check(worksheet_write_blank(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                book_->format(style)),
          "write blank");
}

void Sheet::merge(int first_row, int first_col, int last_row, int last_col, std::string_view text,
                  const CellStyle* style) {
    book_->check_open();
    const std::string z = text_z(text);
    check(worksheet_merge_range(sheet_, static_cast<lxw_row_t>(first_row), static_cast<lxw_col_t>(first_col),
                                static_cast<lxw_row_t>(last_row), static_cast<lxw_col_t>(last_col), z.c_str(),
                                book_->format(style)),
          "merge range");
}

void Sheet::set_column_width(int first_col, int last_col, double width) {
    book_->check_open();
    check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(first_col), static_cast<lxw_col_t>(last_col), width,
                               nullptr),
          "column width");
}

}  // namespace vlx::core::xlsx
