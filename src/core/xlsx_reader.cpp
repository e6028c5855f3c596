// The workbook reader: the archive's parts come out of libzip (their sizes
// checked before any is unpacked) and their XML is walked with liborcus' SAX
// parser. Only the parts the first sheet needs are read: the package and
// workbook relationships, the workbook, the shared strings, the styles (for
// dates) and the sheet itself. Each part must be well-formed and complete.
#include "core/xlsx_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <QDate>
#include <QFileInfo>
#include <orcus/sax_parser.hpp>
#include <zip.h>

#include "core/text.h"

namespace vlx::core::xlsx {
namespace {

// A refusal raised anywhere in the reading; read_first_sheet returns it.
struct Refused {
    Failure failure;
};

// What is wrong with one part; turned into `excel_part_damaged`.
struct PartDamaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string with_spaces(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

class Refusals {
public:
    explicit Refusals(std::string path) : path_(std::move(path)) {}

    Failure unreadable(const std::string& why) const {
        return {"excel_file_unreadable", Json{{"file", path_}, {"e", why}}, "The Excel file {file} cannot be read: {e}"};
    }
    Failure no_sheet() const {
        return {"excel_file_has_no_sheet", Json{{"file", path_}}, "The Excel file {file} has no sheet"};
    }
    Failure too_large() const {
        return {"excel_file_too_large", Json{{"file", path_}, {"limit", with_spaces(MAX_UNPACKED_BYTES >> 20)}},
                "The Excel file {file} was not opened: its parts unpack to more than {limit} MB"};
    }
    Failure overpacked(const std::string& part) const {
        return {"excel_part_overpacked",
                Json{{"file", path_}, {"part", part}, {"limit", std::to_string(MAX_PACKING_RATIO)}},
                "The Excel file {file} was not opened: its part {part} unpacks to more than {limit} times its "
                "packed size"};
    }
    Failure damaged(const std::string& part, const std::string& why) const {
        return {"excel_part_damaged", Json{{"file", path_}, {"part", part}, {"e", why}},
                "The Excel file {file} cannot be read: its part {part} is cut off or damaged ({e})"};
    }
    Failure too_many_rows(std::size_t row) const {
        return {"excel_sheet_too_many_rows", Json{{"file", path_}, {"row", row}, {"limit", with_spaces(MAX_SHEET_ROWS)}},
                "The Excel file {file} cannot be read: row {row} lies beyond Excel's limit of {limit} rows"};
    }
    Failure too_many_columns(std::size_t row, const std::string& column) const {
        return {"excel_sheet_too_many_columns",
                Json{{"file", path_}, {"row", row}, {"column", column}, {"limit", with_spaces(MAX_SHEET_COLUMNS)}},
                "The Excel file {file} cannot be read: column {column} of row {row} lies beyond Excel's limit of "
                "{limit} columns"};
    }
    Failure too_long(std::size_t row, std::size_t column) const {
        return {"excel_cell_too_long",
                Json{{"file", path_}, {"row", row}, {"column", column_letters(column)},
                     {"limit", with_spaces(MAX_CELL_CHARACTERS)}},
                "The Excel file {file} cannot be read: the cell at row {row}, column {column} holds more than "
                "{limit} characters, Excel's limit"};
    }
    Failure error_value(std::size_t row, std::size_t column, const std::string& value) const {
        return {"excel_cell_error_value",
                Json{{"file", path_}, {"row", row}, {"column", column_letters(column)}, {"value", value}},
                "The Excel file {file} cannot be imported: the cell at row {row}, column {column} holds the error "
                "value {value}"};
    }
    Failure missing_string(std::size_t row, std::size_t column, const std::string& index) const {
        return {"excel_shared_string_missing",
                Json{{"file", path_}, {"row", row}, {"column", column_letters(column)}, {"index", index}},
                "The Excel file {file} cannot be read: the cell at row {row}, column {column} names shared text "
                "{index}, which the workbook does not hold"};
    }
    Failure bad_value(std::size_t row, std::size_t column, const std::string& value) const {
        return unreadable("the cell at row " + std::to_string(row) + ", column " + column_letters(column) +
                          " holds \"" + value + "\" where a number belongs");
    }

private:
    std::string path_;
};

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

std::size_t characters_in(std::string_view utf8) {
    std::size_t n = 0;
    for (const unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

template <class Number>
std::optional<Number> whole_number(std::string_view text) {
    const std::string trimmed = trim_ascii(text);
    Number n{};
    const auto done = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), n);
    if (done.ec != std::errc() || done.ptr != trimmed.data() + trimmed.size() || trimmed.empty()) return std::nullopt;
    return n;
}

bool flag_value(std::string_view text) { return text == "1" || text == "true"; }

// ---- the archive -----------------------------------------------------------

class Archive {
public:
    Archive(const std::string& path, const Refusals& refusals) : refusals_(refusals) {
        int code = 0;
        zip_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!zip_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const std::string why = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw Refused{refusals_.unreadable("not an .xlsx workbook (" + why + ")")};
        }
        check_sizes();
    }
    ~Archive() { zip_discard(zip_); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The part's bytes; nothing when the archive has no such part. Never
    // more than the archive declared for it, which the bounds allowed.
    std::optional<std::string> part(const std::string& name) const {
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw Refused{refusals_.damaged(name, zip_strerror(zip_))};
        zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file) throw Refused{refusals_.damaged(name, zip_strerror(zip_))};
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        std::size_t got = 0;
        std::string why;
        for (;;) {
            char spare;
            char* into = got < bytes.size() ? bytes.data() + got : &spare;
            const zip_uint64_t room = got < bytes.size() ? bytes.size() - got : 1;
            const zip_int64_t n = zip_fread(file, into, room);
            if (n < 0) {
                why = zip_file_strerror(file);
                break;
            }
            if (n == 0) break;
            if (got >= bytes.size()) {
                why = "it unpacks to more than the archive declares";
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        zip_fclose(file);
        if (why.empty() && got < bytes.size()) why = "it unpacks to less than the archive declares";
        if (!why.empty()) throw Refused{refusals_.damaged(name, why)};
        return bytes;
    }

private:
    void check_sizes() const {
        std::uint64_t total = 0;
        const zip_int64_t count = zip_get_num_entries(zip_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
                !(st.valid & ZIP_STAT_COMP_SIZE))
                throw Refused{refusals_.unreadable("not an .xlsx workbook (" + std::string(zip_strerror(zip_)) + ")")};
            const std::string name = (st.valid & ZIP_STAT_NAME) ? st.name : "#" + std::to_string(i);
            if (st.size > MAX_UNPACKED_BYTES - total) throw Refused{refusals_.too_large()};
            total += st.size;
            if (st.size > RATIO_CHECKED_FROM && st.size / MAX_PACKING_RATIO > st.comp_size)
                throw Refused{refusals_.overpacked(name)};
        }
    }

    zip_t* zip_ = nullptr;
    const Refusals& refusals_;
};

// ---- XML parts ---------------------------------------------------------------

// The open elements of a part, so that a part cut off, or closing an
// element it did not open, is known. Every handler below derives from it.
class PartWalk : public orcus::sax_handler {
public:
    void enter(const orcus::sax::parser_element& elem) {
        open_.push_back({elem.ns, elem.name});
        started_ = true;
    }
    void leave(const orcus::sax::parser_element& elem) {
        if (open_.empty() || open_.back().ns != elem.ns || open_.back().name != elem.name)
            throw PartDamaged("</" + std::string(elem.name) + "> closes an element it did not open");
        open_.pop_back();
    }
    // Why the part is not complete, nothing when it is.
    std::optional<std::string> incomplete() const {
        if (!started_) return "it holds no element";
        if (!open_.empty()) return "it ends inside <" + std::string(open_.back().name) + ">";
        return std::nullopt;
    }

private:
    struct Name {
        std::string_view ns, name;
    };
    std::vector<Name> open_;
    bool started_ = false;
};

template <class Handler>
void walk(const std::string& part, const std::string& xml, Handler& handler, const Refusals& refusals) {
    try {
        orcus::sax_parser<Handler> parser(xml.data(), xml.size(), handler);
        parser.parse();
    } catch (const Refused&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The parser quotes the character it stopped at, which may be a
        // control character (the end of a cut-off part reads as NUL).
        std::string why = e.what();
        for (char& c : why)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        throw Refused{refusals.damaged(part, why.empty() ? "no well-formed XML" : why)};
    }
    if (const auto why = handler.incomplete()) throw Refused{refusals.damaged(part, *why)};
}

struct Relation {
    std::string id, type, target;
    bool external = false;
};

struct RelationsWalk : PartWalk {
    std::vector<Relation> relations;
    Relation pending;

    void attribute(const orcus::sax::parser_attribute& attr) {
        if (attr.name == "Id") pending.id = std::string(attr.value);
        if (attr.name == "Type") pending.type = std::string(attr.value);
        if (attr.name == "Target") pending.target = std::string(attr.value);
        if (attr.name == "TargetMode") pending.external = attr.value == "External";
    }
    void start_element(const orcus::sax::parser_element& elem) {
        enter(elem);
        if (elem.name == "Relationship") relations.push_back(pending);
        pending = Relation{};
    }
    void end_element(const orcus::sax::parser_element& elem) { leave(elem); }
};

struct WorkbookWalk : PartWalk {
    bool found = false;
    std::string sheet_name, sheet_relation;
    bool date1904 = false;
    std::string pending_name, pending_id, pending_1904;

    void attribute(const orcus::sax::parser_attribute& attr) {
        if (attr.ns.empty() && attr.name == "name") pending_name = std::string(attr.value);
        if (!attr.ns.empty() && attr.name == "id") pending_id = std::string(attr.value);
        if (attr.ns.empty() && attr.name == "date1904") pending_1904 = std::string(attr.value);
    }
    void start_element(const orcus::sax::parser_element& elem) {
        enter(elem);
        if (elem.name == "sheet" && !found) {
            found = true;
            sheet_name = pending_name;
            sheet_relation = pending_id;
        } else if (elem.name == "workbookPr") {
            date1904 = flag_value(pending_1904);
        }
        pending_name.clear();
        pending_id.clear();
        pending_1904.clear();
    }
    void end_element(const orcus::sax::parser_element& elem) { leave(elem); }
};

// Each <si> is one entry, in order: its <t> runs joined, phonetic runs
// (<rPh>) left out; an empty <si><t/></si> is an empty entry of its own.
struct SharedStringsWalk : PartWalk {
    std::vector<std::string> strings;
    std::string current;
    bool in_si = false, in_t = false;
    int phonetic = 0;

    void start_element(const orcus::sax::parser_element& elem) {
        enter(elem);
        if (elem.name == "si") {
            in_si = true;
            current.clear();
        } else if (in_si && elem.name == "rPh") {
            ++phonetic;
        } else if (in_si && phonetic == 0 && elem.name == "t") {
            in_t = true;
        }
    }
    void end_element(const orcus::sax::parser_element& elem) {
        leave(elem);
        if (elem.name == "t") {
            in_t = false;
        } else if (elem.name == "rPh") {
            if (phonetic > 0) --phonetic;
        } else if (elem.name == "si" && in_si) {
            strings.push_back(std::move(current));
            current.clear();
            in_si = false;
        }
    }
    void characters(std::string_view value, bool) {
        if (in_t) current.append(value);
    }
};

// Which cell formats (<xf> of <cellXfs>, by place) show a date.
struct StylesWalk : PartWalk {
    std::map<std::size_t, std::string> custom_formats;
    std::vector<std::size_t> cell_formats;  // number-format id of each cell format
    bool in_cell_xfs = false;
    std::string pending_id, pending_code;

    void attribute(const orcus::sax::parser_attribute& attr) {
        if (attr.name == "numFmtId") pending_id = std::string(attr.value);
        if (attr.name == "formatCode") pending_code = std::string(attr.value);
    }
    void start_element(const orcus::sax::parser_element& elem) {
        enter(elem);
        const auto id = whole_number<std::size_t>(pending_id);
        if (elem.name == "numFmt" && id) {
            custom_formats[*id] = pending_code;
        } else if (elem.name == "cellXfs") {
            in_cell_xfs = true;
        } else if (in_cell_xfs && elem.name == "xf") {
            cell_formats.push_back(id.value_or(0));
        }
        pending_id.clear();
        pending_code.clear();
    }
    void end_element(const orcus::sax::parser_element& elem) {
        leave(elem);
        if (elem.name == "cellXfs") in_cell_xfs = false;
    }

    std::vector<bool> date_formats() const {
        std::vector<bool> dates;
        dates.reserve(cell_formats.size());
        for (const std::size_t id : cell_formats) {
            const auto custom = custom_formats.find(id);
            dates.push_back(custom != custom_formats.end() ? date_format_code(custom->second) : builtin_date_format(id));
        }
        return dates;
    }
};

struct CellPlace {
    std::size_t row = 0;     // from 1
    std::size_t column = 0;  // from 0
};

// "AB12" -> row 12, column 27. Nothing for a reference that does not read;
// refused beyond Excel's limits.
std::optional<CellPlace> cell_reference(std::string_view ref, const Refusals& refusals) {
    std::size_t i = 0;
    std::size_t column = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        column = column * 26 + static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        ++i;
        if (column > MAX_SHEET_COLUMNS) {
            const std::size_t digits = ref.find_first_of("0123456789");
            const auto row = digits == std::string_view::npos ? std::nullopt : whole_number<std::size_t>(ref.substr(digits));
            throw Refused{refusals.too_many_columns(row.value_or(0), std::string(ref.substr(0, digits)))};
        }
    }
    const auto row = whole_number<std::size_t>(ref.substr(i));
    if (i == 0 || !row || *row < 1) return std::nullopt;
    if (*row > MAX_SHEET_ROWS) throw Refused{refusals.too_many_rows(*row)};
    return CellPlace{*row, column - 1};
}

struct Book {
    std::vector<std::string> shared_strings;
    std::vector<bool> date_formats;
    QDate origin{1899, 12, 30};
};

// The sheet's cells, straight into its rows: rows come in order in every
// writer we know, so a cell is appended to the last row; one out of order
// finds its place.
class SheetWalk : public PartWalk {
public:
    SheetWalk(const Book& book, const Refusals& refusals) : book_(book), refusals_(refusals) {}

    void attribute(const orcus::sax::parser_attribute& attr) {
        if (!attr.ns.empty()) return;
        if (attr.name == "r") pending_r_ = std::string(attr.value);
        if (attr.name == "t") pending_t_ = std::string(attr.value);
        if (attr.name == "s") pending_s_ = std::string(attr.value);
    }
    void start_element(const orcus::sax::parser_element& elem) {
        enter(elem);
        const std::string_view name = elem.name;
        if (name == "sheetData") {
            in_data_ = true;
        } else if (in_data_ && name == "row") {
            start_row();
        } else if (in_data_ && name == "c") {
            start_cell();
        } else if (in_cell_) {
            if (name == "v") {
                in_v_ = true;
            } else if (name == "is") {
                in_is_ = true;
            } else if (in_is_ && name == "rPh") {
                ++phonetic_;
            } else if (in_is_ && phonetic_ == 0 && name == "t") {
                in_t_ = true;
            }
        }
        pending_r_.clear();
        pending_t_.clear();
        pending_s_.clear();
    }
    void end_element(const orcus::sax::parser_element& elem) {
        leave(elem);
        const std::string_view name = elem.name;
        if (name == "c" && in_cell_) {
            finish_cell();
        } else if (name == "v") {
            in_v_ = false;
        } else if (name == "t") {
            in_t_ = false;
        } else if (name == "rPh") {
            if (phonetic_ > 0) --phonetic_;
        } else if (name == "is") {
            in_is_ = false;
        } else if (name == "sheetData") {
            in_data_ = false;
        }
    }
    void characters(std::string_view value, bool) {
        if (in_v_) {
            value_.append(value);
        } else if (in_t_) {
            inline_.append(value);
        }
    }

    std::vector<Row> take_rows() { return std::move(rows_); }

private:
    void start_row() {
        std::size_t number = row_ + 1;
        if (!pending_r_.empty()) {
            const auto given = whole_number<std::size_t>(pending_r_);
            if (!given || *given < 1) throw PartDamaged("a row numbered \"" + pending_r_ + "\"");
            number = *given;
        }
        if (number > MAX_SHEET_ROWS) throw Refused{refusals_.too_many_rows(number)};
        row_ = number;
        next_column_ = 0;
    }

    void start_cell() {
        in_cell_ = true;
        value_.clear();
        inline_.clear();
        type_ = pending_t_;
        style_ = whole_number<std::size_t>(pending_s_).value_or(0);
        if (pending_r_.empty()) {
            if (row_ == 0) throw PartDamaged("a cell outside any row");
            if (next_column_ >= MAX_SHEET_COLUMNS)
                throw Refused{refusals_.too_many_columns(row_, column_letters(next_column_))};
            place_ = {row_, next_column_};
        } else {
            const auto place = cell_reference(pending_r_, refusals_);
            if (!place) throw PartDamaged("a cell at \"" + pending_r_ + "\"");
            place_ = *place;
        }
        next_column_ = place_.column + 1;
    }

    void finish_cell() {
        in_cell_ = in_v_ = in_is_ = in_t_ = false;
        phonetic_ = 0;
        CellValue cell = value();
        if (cell.is_empty()) return;
        if (cell.kind == CellValue::Kind::text && characters_in(cell.text) > MAX_CELL_CHARACTERS)
            throw Refused{refusals_.too_long(place_.row, place_.column)};
        place(std::move(cell));
    }

    CellValue text_cell(std::string text) const {
        if (text.empty()) return {};
        return CellValue{CellValue::Kind::text, std::move(text)};
    }

    CellValue value() const {
        const std::size_t row = place_.row, column = place_.column;
        if (type_ == "inlineStr") return text_cell(inline_.empty() ? value_ : inline_);
        if (type_ == "str") return text_cell(value_);
        if (type_ == "e") throw Refused{refusals_.error_value(row, column, trim_ascii(value_))};
        if (trim_ascii(value_).empty()) return {};  // no value, or a formula without a stored result
        if (type_ == "s") {
            const auto index = whole_number<std::size_t>(value_);
            if (!index || *index >= book_.shared_strings.size())
                throw Refused{refusals_.missing_string(row, column, trim_ascii(value_))};
            return text_cell(book_.shared_strings[*index]);
        }
        if (type_ == "b") {
            const std::string text = trim_ascii(value_);
            if (text != "0" && text != "1" && text != "true" && text != "false")
                throw Refused{refusals_.unreadable("the cell at row " + std::to_string(row) + ", column " +
                                                   column_letters(column) + " holds \"" + text +
                                                   "\" where TRUE or FALSE belongs")};
            CellValue out;
            out.kind = CellValue::Kind::boolean;
            out.boolean = flag_value(text);
            out.number = out.boolean ? 1.0 : 0.0;
            out.text = out.boolean ? "TRUE" : "FALSE";
            return out;
        }
        if (type_ == "d") return iso_date(trim_ascii(value_));
        const std::string text = trim_ascii(value_);
        double number = 0.0;
        const auto done = std::from_chars(text.data(), text.data() + text.size(), number);
        if (done.ec != std::errc() || done.ptr != text.data() + text.size() || !std::isfinite(number))
            throw Refused{refusals_.bad_value(row, column, text)};
        if (style_ < book_.date_formats.size() && book_.date_formats[style_]) {
            if (auto date = serial_date(number)) return *date;
        }
        CellValue out;
        out.kind = CellValue::Kind::number;
        out.number = number;
        out.text = number_text(number);
        return out;
    }

    static CellValue date_cell(const QDate& date) {
        CellValue out;
        out.kind = CellValue::Kind::date;
        out.year = date.year();
        out.month = date.month();
        out.day = date.day();
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", out.year, out.month, out.day);
        out.text = text;
        return out;
    }

    // A serial day number as its date, the time of day dropped; nothing for
    // a number no calendar date stands behind.
    std::optional<CellValue> serial_date(double serial) const {
        constexpr double SECONDS_PER_DAY = 86400.0;
        constexpr double LAST_SERIAL = 2958465.0;  // 9999-12-31
        if (serial < 0.0 || serial > LAST_SERIAL + 1.0) return std::nullopt;
        const double seconds = std::round(serial * SECONDS_PER_DAY);
        const auto days = static_cast<qint64>(std::floor(seconds / SECONDS_PER_DAY));
        const QDate date = book_.origin.addDays(days);
        if (!date.isValid()) return std::nullopt;
        CellValue out = date_cell(date);
        out.number = serial;
        return out;
    }

    // A cell of type "d": an ISO 8601 date, with or without its time.
    CellValue iso_date(const std::string& text) const {
        const QDate date = QDate::fromString(QString::fromStdString(text.substr(0, 10)), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) return text_cell(text);
        return date_cell(date);
    }

    void place(CellValue cell) {
        const std::size_t row = place_.row;
        if (rows_.empty() || rows_.back().number() < row) {
            rows_.emplace_back();
            rows_.back().set_number(row);
            rows_.back().put(place_.column, std::move(cell));
            return;
        }
        auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                   [](const Row& r, std::size_t number) { return r.number() < number; });
        if (it == rows_.end() || it->number() != row) {
            it = rows_.insert(it, Row());
            it->set_number(row);
        }
        it->put(place_.column, std::move(cell));
    }

    const Book& book_;
    const Refusals& refusals_;
    std::vector<Row> rows_;
    std::string pending_r_, pending_t_, pending_s_;
    bool in_data_ = false, in_cell_ = false, in_v_ = false, in_is_ = false, in_t_ = false;
    int phonetic_ = 0;
    std::size_t row_ = 0, next_column_ = 0;
    CellPlace place_;
    std::string type_;
    std::size_t style_ = 0;
    std::string value_, inline_;
};

// "xl/worksheets/sheet1.xml" from the folder "xl/" and the target
// "worksheets/sheet1.xml" (or "/xl/worksheets/sheet1.xml", or "../x").
std::string resolve(const std::string& folder, const std::string& target) {
    std::string joined = !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

std::string folder_of(const std::string& part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relations_of(const std::string& part) {
    const auto slash = part.rfind('/');
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder_of(part) + "_rels/" + file + ".rels";
}

bool type_is(const Relation& relation, std::string_view kind) {
    const std::string& type = relation.type;
    return type.size() > kind.size() && std::string_view(type).substr(type.size() - kind.size()) == kind &&
           type[type.size() - kind.size() - 1] == '/';
}

class Reader {
public:
    explicit Reader(const std::string& path) : refusals_(path), archive_(path, refusals_) {}

    SheetData read() {
        const std::string workbook_part = workbook_path();
        const auto workbook_xml = archive_.part(workbook_part);
        if (!workbook_xml) throw Refused{refusals_.unreadable("not an .xlsx workbook (it has no workbook part)")};
        WorkbookWalk workbook;
        walk(workbook_part, *workbook_xml, workbook, refusals_);
        if (!workbook.found) throw Refused{refusals_.no_sheet()};

        const auto relations = relations_in(relations_of(workbook_part));
        const std::string folder = folder_of(workbook_part);
        std::string sheet_part;
        Book book;
        if (workbook.date1904) book.origin = QDate(1904, 1, 1);
        for (const auto& relation : relations) {
            if (relation.external) continue;
            if (relation.id == workbook.sheet_relation) sheet_part = resolve(folder, relation.target);
            if (type_is(relation, "sharedStrings")) book.shared_strings = shared_strings(resolve(folder, relation.target));
            if (type_is(relation, "styles")) book.date_formats = date_formats(resolve(folder, relation.target));
        }
        if (sheet_part.empty()) throw Refused{refusals_.unreadable("the first sheet has no part in the workbook")};

        SheetData data;
        data.name = workbook.sheet_name;
        std::vector<Row> rows;
        {
            const auto sheet_xml = archive_.part(sheet_part);
            if (!sheet_xml) throw Refused{refusals_.unreadable("the part " + sheet_part + " of the first sheet is missing")};
            SheetWalk sheet(book, refusals_);
            walk(sheet_part, *sheet_xml, sheet, refusals_);
            rows = sheet.take_rows();
        }
        if (rows.empty()) return data;
        const Row& header = rows.front();
        data.header.reserve(header.size());
        for (std::size_t c = 0; c < header.size(); ++c) data.header.push_back(header[c].text);
        data.rows.assign(std::make_move_iterator(rows.begin() + 1), std::make_move_iterator(rows.end()));
        return data;
    }

private:
    std::vector<Relation> relations_in(const std::string& part) const {
        const auto xml = archive_.part(part);
        if (!xml) return {};
        RelationsWalk relations;
        walk(part, *xml, relations, refusals_);
        return std::move(relations.relations);
    }

    std::string workbook_path() const {
        for (const auto& relation : relations_in("_rels/.rels"))
            if (!relation.external && type_is(relation, "officeDocument")) return resolve("", relation.target);
        return "xl/workbook.xml";
    }

    std::vector<std::string> shared_strings(const std::string& part) const {
        const auto xml = archive_.part(part);
        if (!xml) return {};
        SharedStringsWalk strings;
        walk(part, *xml, strings, refusals_);
        return std::move(strings.strings);
    }

    std::vector<bool> date_formats(const std::string& part) const {
        const auto xml = archive_.part(part);
        if (!xml) return {};
        StylesWalk styles;
        walk(part, *xml, styles, refusals_);
        return styles.date_formats();
    }

    Refusals refusals_;
    Archive archive_;
};

}  // namespace

Row::Row(std::vector<CellValue> cells, std::size_t number) : number_(number) {
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (!cells[c].is_empty()) cells_.push_back({c, std::move(cells[c])});
}

const CellValue& Row::operator[](std::size_t column) const {
    static const CellValue EMPTY;
    // A row without gaps holds each cell at its own place.
    if (column < cells_.size() && cells_[column].column == column) return cells_[column].value;
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), column,
                                     [](const Entry& e, std::size_t c) { return e.column < c; });
    return it != cells_.end() && it->column == column ? it->value : EMPTY;
}

void Row::put(std::size_t column, CellValue value) {
    if (cells_.empty() || cells_.back().column < column) {
        if (!value.is_empty()) cells_.push_back({column, std::move(value)});
        return;
    }
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), column,
                                     [](const Entry& e, std::size_t c) { return e.column < c; });
    if (it != cells_.end() && it->column == column) {
        if (value.is_empty())
            cells_.erase(it);
        else
            it->value = std::move(value);
    } else if (!value.is_empty()) {
        cells_.insert(it, Entry{column, std::move(value)});
    }
}

std::optional<std::size_t> SheetData::column(std::string_view wanted) const {
    const auto it = std::find(header.begin(), header.end(), wanted);
    if (it == header.end()) return std::nullopt;
    return static_cast<std::size_t>(it - header.begin());
}

std::string column_letters(std::size_t column) {
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

Result<SheetData> read_first_sheet(const std::string& path) {
    const Refusals refusals(path);
    if (!QFileInfo(to_qstring(path)).isFile()) return refusals.unreadable("no such file");
    try {
        Reader reader(path);
        return reader.read();
    } catch (const Refused& refused) {
        return refused.failure;
    } catch (const std::bad_alloc&) {
        return refusals.unreadable("not enough memory to read it");
    } catch (const std::exception& e) {
        const std::string why = e.what();
        return refusals.unreadable(why.empty() ? "not an .xlsx workbook" : why);
    }
}

}  // namespace vlx::core::xlsx
