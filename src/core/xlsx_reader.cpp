// The workbook reader over liborcus' spreadsheet model. liborcus 0.17 drops
// inline strings (cells of type "inlineStr", which streaming writers use),
// so the first sheet's XML is read a second time for those cells alone.
#include "core/xlsx_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include <orcus/orcus_xlsx.hpp>
#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <orcus/types.hpp>
#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/model_context.hpp>

namespace ss = orcus::spreadsheet;

namespace vlx::core::xlsx {
namespace {

Failure unreadable(const std::string& path, std::string why) {
    return Failure{"excel_file_unreadable", Json{{"file", path}, {"e", why}},
                   "The Excel file " + path + " cannot be read: " + why};
}

// Shortest text that reads back as the same double, never in exponent form.
std::string number_text(double value) {
    char buffer[400];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (done.ec != std::errc()) return std::to_string(value);
    return std::string(buffer, done.ptr);
}

// Excel's built-in number formats that show a date (with or without a time);
// the time-only ones (18 to 21, 45 to 47) stay numbers.
bool builtin_date_format(std::size_t id) {
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// A format code shows a date when, outside quoted text, escaped characters
// and bracketed parts ([Red], [$-409]), it has a day or year part.
bool date_format_code(std::string_view code) {
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (bracket) {
            bracket = c != ']';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is literal or padding
        } else {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == 'd' || lower == 'y') return true;
        }
    }
    return false;
}


using CellPos = std::pair<ss::row_t, ss::col_t>;

std::string entry_text(const orcus::zip_archive& zip, std::string_view name) {
    std::vector<unsigned char> buffer;
    if (!zip.read_file_entry(name, buffer)) return {};
    return std::string(buffer.begin(), buffer.end());
}

// "AB12" -> (11, 27); nothing for a reference that does not read.
std::optional<CellPos> cell_reference(std::string_view ref) {
    std::size_t i = 0;
    long col = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        ++i;
    }
    long row = 0;
    const auto digits = std::from_chars(ref.data() + i, ref.data() + ref.size(), row);
    if (i == 0 || col == 0 || digits.ec != std::errc() || digits.ptr != ref.data() + ref.size() || row < 1)
        return std::nullopt;
    return CellPos{static_cast<ss::row_t>(row - 1), static_cast<ss::col_t>(col - 1)};
}

// The relationship id of the first <sheet> of workbook.xml, and the target
// of a relationship id in its .rels part.
struct FirstSheetId : orcus::sax_handler {
    std::string id;
    std::string pending;
    void attribute(const orcus::sax::parser_attribute& attr) {
        if (attr.ns == "r" && attr.name == "id") pending = std::string(attr.value);
    }
    void start_element(const orcus::sax::parser_element& elem) {
        if (elem.name == "sheet" && id.empty()) id = pending;
        pending.clear();
    }
};

struct RelationTarget : orcus::sax_handler {
    std::string wanted, target;
    std::string id, pending_target;
    void attribute(const orcus::sax::parser_attribute& attr) {
        if (attr.name == "Id") id = std::string(attr.value);
        if (attr.name == "Target") pending_target = std::string(attr.value);
    }
    void start_element(const orcus::sax::parser_element& elem) {
        if (elem.name == "Relationship" && id == wanted && target.empty()) target = pending_target;
        id.clear();
        pending_target.clear();
    }
};

// The text of every inline-string cell: the <t> runs inside its <is>,
// phonetic runs (<rPh>) left out.
struct InlineStrings : orcus::sax_handler {
    std::map<CellPos, std::string> cells;
    std::string ref, type;
    std::optional<CellPos> cell;
    bool in_is = false, in_t = false, in_phonetic = false;
    std::string text;

    void attribute(const orcus::sax::parser_attribute& attr) {
        if (attr.name == "r") ref = std::string(attr.value);
        if (attr.name == "t") type = std::string(attr.value);
    }
    void start_element(const orcus::sax::parser_element& elem) {
        if (elem.name == "c") {
            cell = type == "inlineStr" ? cell_reference(ref) : std::nullopt;
            text.clear();
        } else if (cell && elem.name == "is") {
            in_is = true;
        } else if (in_is && elem.name == "rPh") {
            in_phonetic = true;
        } else if (in_is && !in_phonetic && elem.name == "t") {
            in_t = true;
        }
        ref.clear();
        type.clear();
    }
    void end_element(const orcus::sax::parser_element& elem) {
        if (elem.name == "t") {
            in_t = false;
        } else if (elem.name == "rPh") {
            in_phonetic = false;
        } else if (elem.name == "is") {
            in_is = false;
        } else if (elem.name == "c") {
            if (cell) cells[*cell] = text;
            cell.reset();
        }
    }
    void characters(std::string_view value, bool) {
        if (in_t) text.append(value);
    }
};

template <class Handler>
void parse_xml(const std::string& xml, Handler& handler) {
    orcus::sax_parser<Handler> parser(xml.data(), xml.size(), handler);
    parser.parse();
}

// The inline-string cells of the workbook's first sheet; none when the
// sheet has no such cells.
std::map<CellPos, std::string> first_sheet_inline_strings(const std::string& path) {
    orcus::zip_archive_stream_fd stream(path.c_str());
    orcus::zip_archive zip(&stream);
    zip.load();
    FirstSheetId first;
    parse_xml(entry_text(zip, "xl/workbook.xml"), first);
    if (first.id.empty()) return {};
    RelationTarget relation;
    relation.wanted = first.id;
    parse_xml(entry_text(zip, "xl/_rels/workbook.xml.rels"), relation);
    if (relation.target.empty()) return {};
    const std::string part =
        relation.target.front() == '/' ? relation.target.substr(1) : "xl/" + relation.target;
    const std::string xml = entry_text(zip, part);
    if (xml.find("inlineStr") == std::string::npos) return {};
    InlineStrings strings;
    parse_xml(xml, strings);
    return std::move(strings.cells);
}

class Book {
public:
    explicit Book(const std::string& path) {
        ss::import_factory factory(doc_);
        orcus::orcus_xlsx loader(&factory);
        loader.read_file(path);
        if (doc_.get_sheet_count() > 0) inline_ = first_sheet_inline_strings(path);
    }

    // The first sheet's inline strings, by place.
    const std::map<CellPos, std::string>& inline_strings() const { return inline_; }

    std::size_t sheet_count() const { return doc_.get_sheet_count(); }
    const ss::sheet* sheet(ss::sheet_t index) const { return doc_.get_sheet(index); }
    std::string sheet_name(ss::sheet_t index) const { return std::string(doc_.get_sheet_name(index)); }

    CellValue cell(const ss::sheet& s, ss::row_t row, ss::col_t col) const {
        if (s.get_index() == 0) {
            if (const auto it = inline_.find({row, col}); it != inline_.end())
                return CellValue{CellValue::Kind::text, it->second};
        }
        const ixion::abs_address_t addr(s.get_index(), row, col);
        const auto& cxt = doc_.get_model_context();
        const ixion::cell_access access = cxt.get_cell_access(addr);
        CellValue out;
        switch (access.get_value_type()) {
            case ixion::cell_value_t::string:
                out.kind = CellValue::Kind::text;
                out.text = std::string(access.get_string_value());
                break;
            case ixion::cell_value_t::numeric:
                out.number = access.get_numeric_value();
                if (shows_date(s, row, col)) {
                    const orcus::date_time_t when = s.get_date_time(row, col);
                    out.kind = CellValue::Kind::date;
                    out.year = when.year;
                    out.month = when.month;
                    out.day = when.day;
                    char text[32];
                    std::snprintf(text, sizeof text, "%04d-%02d-%02d", when.year, when.month, when.day);
                    out.text = text;
                } else {
                    out.kind = CellValue::Kind::number;
                    out.text = number_text(out.number);
                }
                break;
            case ixion::cell_value_t::boolean:
                out.kind = CellValue::Kind::boolean;
                out.boolean = access.get_boolean_value();
                out.number = out.boolean ? 1.0 : 0.0;
                out.text = out.boolean ? "TRUE" : "FALSE";
                break;
            default:  // empty, or a formula without a stored result
                break;
        }
        return out;
    }

private:
    bool shows_date(const ss::sheet& s, ss::row_t row, ss::col_t col) const {
        const ss::styles& styles = doc_.get_styles();
        const ss::cell_format_t* xf = styles.get_cell_format(s.get_cell_format(row, col));
        if (!xf) return false;
        // The cell format holds the workbook's number-format id; the store
        // holds the custom formats under their ids.
        const std::size_t id = xf->number_format;
        if (builtin_date_format(id)) return true;
        for (std::size_t i = 0; i < styles.get_number_format_count(); ++i) {
            const ss::number_format_t* nf = styles.get_number_format(i);
            if (nf && nf->identifier == id) return date_format_code(nf->format_string);
        }
        return false;
    }

    ss::document doc_{ss::range_size_t{1048576, 16384}};
    std::map<CellPos, std::string> inline_;
};

}  // namespace

std::optional<std::size_t> SheetData::column(std::string_view wanted) const {
    const auto it = std::find(header.begin(), header.end(), wanted);
    if (it == header.end()) return std::nullopt;
    return static_cast<std::size_t>(it - header.begin());
}

Result<SheetData> read_first_sheet(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return unreadable(path, "no such file");
    try {
        const Book book(path);
        if (book.sheet_count() == 0)
            return Failure{"excel_file_has_no_sheet", Json{{"file", path}}, "The Excel file " + path + " has no sheet"};
        const ss::sheet* first = book.sheet(0);
        if (!first)
            return Failure{"excel_file_has_no_sheet", Json{{"file", path}}, "The Excel file " + path + " has no sheet"};

        SheetData data;
        data.name = book.sheet_name(0);
        // What the model holds, widened by the inline strings it dropped.
        const ixion::abs_range_t used = first->get_data_range();
        bool any = used.valid();
        ss::row_t top = any ? used.first.row : 0;
        ss::row_t bottom = any ? used.last.row : 0;
        ss::col_t right = any ? used.last.column : 0;
        for (const auto& [pos, text] : book.inline_strings()) {
            top = any ? std::min(top, pos.first) : pos.first;
            bottom = any ? std::max(bottom, pos.first) : pos.first;
            right = any ? std::max(right, pos.second) : pos.second;
            any = true;
        }
        if (!any) return data;
        const ss::col_t width = right + 1;
        for (ss::col_t c = 0; c < width; ++c) data.header.push_back(book.cell(*first, top, c).text);
        for (ss::row_t r = top + 1; r <= bottom; ++r) {
            auto& row = data.rows.emplace_back();
            row.reserve(static_cast<std::size_t>(width));
            for (ss::col_t c = 0; c < width; ++c) row.push_back(book.cell(*first, r, c));
        }
        return data;
    } catch (const std::exception& e) {
        // Some of the library's errors carry no message.
        const std::string why = e.what();
        return unreadable(path, why.empty() ? "not an .xlsx workbook" : why);
    } catch (...) {
        return unreadable(path, "not an .xlsx workbook");
    }
}

}  // namespace vlx::core::xlsx
