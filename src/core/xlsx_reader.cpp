// The workbook reader: the archive's parts come out of libzip (their sizes
// checked before any is unpacked) and their XML is walked by our own reader
// (core/xml_walk.h), which cannot be made to read past a part. Only the parts
// the first sheet needs are read: the package and workbook relationships,
// the workbook, the shared strings, the styles (for dates) and the sheet
// itself. Each part must be well-formed and complete.
// The sheet, which holds most of the work, is what the progress counts.
#include "core/xlsx_reader.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <utility>

#include <QDate>
#include <QFileInfo>

#include "core/progress.h"
#include "core/xlsx_parts.h"

namespace vlx::core::xlsx {

using namespace parts;

namespace {

// Shortest text that reads back as the same double, never in exponent form.
std::string number_text(double value) {
    char buffer[400];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (done.ec != std::errc()) return std::to_string(value);
    return std::string(buffer, done.ptr);
}

std::size_t characters_in(std::string_view utf8) {
    std::size_t n = 0;
    for (const unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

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
    SharedStrings shared_strings;
    std::vector<bool> date_formats;
    QDate origin{1899, 12, 30};
};

// The sheet's cells, straight into its rows: rows and cells come in order in
// every writer we know, so a cell is appended to the row being filled. Rows
// and cells out of order are appended all the same and put in order once, at
// the end, so any order reads in time that follows the count of cells.
// `parsed`, when given, hears the bytes of the part parsed before every
// PROGRESS_ROWS-th row; a false answer stops the read.
class SheetWalk : public xml::BaseHandler {
public:
    using Parsed = std::function<bool(std::size_t bytes)>;
    SheetWalk(const Book& book, const Refusals& refusals, Parsed parsed = {})
        : book_(book), refusals_(refusals), parsed_(std::move(parsed)) {}

    void attribute(const xml::Attribute& attr) {
        if (!attr.ns.empty()) return;
        if (attr.name == "r") pending_r_ = std::string(attr.value);
        if (attr.name == "t") pending_t_ = std::string(attr.value);
        if (attr.name == "s") pending_s_ = std::string(attr.value);
    }
    void start_element(const xml::Element& elem) {
        const std::string_view name = elem.name;
        if (name == "sheetData") {
            in_data_ = true;
        } else if (in_data_ && name == "row") {
            if (parsed_ && ++rows_seen_ % PROGRESS_ROWS == 0 && !parsed_(elem.begin_pos))
                throw Refused{refusals_.stopped()};
            start_row();
        } else if (in_data_ && name == "c") {
            start_cell();
        } else if (in_cell_) {
            if (name == "v") {
                in_v_ = true;
                has_value_ = true;
            } else if (name == "f") {
                has_formula_ = true;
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
    void end_element(const xml::Element& elem) {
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
    void characters(std::string_view value) {
        if (in_v_) {
            value_.append(value);
        } else if (in_t_) {
            inline_.append(value);
        }
    }

    // The rows in sheet order, each cell in column order; a cell given
    // twice keeps the later value.
    std::vector<Row> take_rows() {
        finish_row();
        if (!rows_in_order_) {
            std::stable_sort(rows_.begin(), rows_.end(),
                             [](const Row& a, const Row& b) { return a.number() < b.number(); });
            // A row given in pieces is made one, the later pieces' cells
            // after, so that their values stand.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < rows_.size();) {
                std::size_t end = i + 1;
                while (end < rows_.size() && rows_[end].number() == rows_[i].number()) ++end;
                if (end - i > 1) {
                    std::vector<Row::Entry> cells;
                    for (std::size_t k = i; k < end; ++k)
                        cells.insert(cells.end(), rows_[k].cells().begin(), rows_[k].cells().end());
                    rows_[i] = Row::of_cells(rows_[i].number(), std::move(cells), false);
                }
                if (kept != i) rows_[kept] = std::move(rows_[i]);
                ++kept;
                i = end;
            }
            rows_.resize(kept);
        }
        return std::move(rows_);
    }

private:
    void start_row() {
        std::size_t number = row_ + 1;
        if (!pending_r_.empty()) {
            const auto given = whole_number<std::size_t>(pending_r_);
            if (!given || *given < 1)
                throw PartDamaged{fail("excel_xml_row_number", "a row is numbered \"{value}\"",
                                       Json{{"value", pending_r_}})};
            number = *given;
        }
        if (number > MAX_SHEET_ROWS) throw Refused{refusals_.too_many_rows(number)};
        row_ = number;
        next_column_ = 0;
    }

    void start_cell() {
        in_cell_ = true;
        has_formula_ = has_value_ = false;
        value_.clear();
        inline_.clear();
        type_ = pending_t_;
        style_ = whole_number<std::size_t>(pending_s_).value_or(0);
        if (pending_r_.empty()) {
            if (row_ == 0) throw PartDamaged{fail("excel_xml_cell_outside_row", "a cell stands outside any row")};
            if (next_column_ >= MAX_SHEET_COLUMNS)
                throw Refused{refusals_.too_many_columns(row_, column_letters(next_column_))};
            place_ = {row_, next_column_};
        } else {
            const auto place = cell_reference(pending_r_, refusals_);
            if (!place)
                throw PartDamaged{fail("excel_xml_cell_reference", "a cell stands at \"{value}\"",
                                       Json{{"value", pending_r_}})};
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
        // A formula whose result the file does not keep (a workbook made by
        // a program that computes nothing): its value is unknown, not blank.
        if (has_formula_ && !has_value_) throw Refused{refusals_.formula_without_value(row, column)};
        if (type_ == "str") return text_cell(value_);
        if (type_ == "e") throw Refused{refusals_.error_value(row, column, trim_ascii(value_))};
        if (trim_ascii(value_).empty()) return {};
        if (type_ == "s") {
            const auto index = whole_number<std::size_t>(value_);
            if (!index || *index >= book_.shared_strings.size())
                throw Refused{refusals_.missing_string(row, column, trim_ascii(value_))};
            return text_cell(std::string(book_.shared_strings[*index]));
        }
        if (type_ == "b") {
            const std::string text = trim_ascii(value_);
            if (text != "0" && text != "1" && text != "true" && text != "false")
                throw Refused{refusals_.not_a_boolean(row, column, text)};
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
            throw Refused{refusals_.not_a_number(row, column, text)};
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
        if (!filling_ || row != filling_number_) {
            finish_row();
            if (!rows_.empty() && row < rows_.back().number()) rows_in_order_ = false;
            filling_ = true;
            filling_number_ = row;
            filling_in_order_ = true;
        } else if (place_.column <= filling_cells_.back().column) {
            filling_in_order_ = false;
        }
        filling_cells_.push_back({place_.column, std::move(cell)});
    }

    // The row being filled goes to the others. The next is given room for
    // as many cells, as rows of a sheet mostly hold alike.
    void finish_row() {
        if (!filling_) return;
        filling_ = false;
        const std::size_t width = filling_cells_.size();
        rows_.push_back(Row::of_cells(filling_number_, std::move(filling_cells_), filling_in_order_));
        filling_cells_ = {};
        filling_cells_.reserve(width);
    }

    const Book& book_;
    const Refusals& refusals_;
    Parsed parsed_;
    std::size_t rows_seen_ = 0;
    std::vector<Row> rows_;  // in the order they came
    bool rows_in_order_ = true;
    // The row being filled: its number and its cells as they came.
    bool filling_ = false, filling_in_order_ = true;
    std::size_t filling_number_ = 0;
    std::vector<Row::Entry> filling_cells_;
    std::string pending_r_, pending_t_, pending_s_;
    bool in_data_ = false, in_cell_ = false, in_v_ = false, in_is_ = false, in_t_ = false;
    bool has_formula_ = false, has_value_ = false;  // of the cell being read
    int phonetic_ = 0;
    std::size_t row_ = 0, next_column_ = 0;
    CellPlace place_;
    std::string type_;
    std::size_t style_ = 0;
    std::string value_, inline_;
};

class Reader {
public:
    Reader(const std::string& path, const Progress& progress)
        : refusals_(path), archive_(path, refusals_), progress_(progress) {}

    SheetData read() {
        const std::string workbook_part = workbook_path(archive_, refusals_);
        const FirstSheet workbook = first_sheet(archive_, workbook_part, refusals_);

        // The workbook's own relations: its first sheet's, and the first
        // to shared strings and to styles, each part read once.
        std::optional<Relation> sheet_relation, strings, styles;
        relations_in(archive_, relations_of(workbook_part), refusals_, [&](const Relation& relation) {
            if (relation.external) return false;
            if (!sheet_relation && relation.id == workbook.relation) sheet_relation = relation;
            if (!strings && type_is(relation, "sharedStrings")) strings = relation;
            if (!styles && type_is(relation, "styles")) styles = relation;
            return false;
        });
        if (!sheet_relation) throw Refused{refusals_.sheet_part_missing(workbook.name)};
        const std::string folder = folder_of(workbook_part);
        const std::string sheet_part = resolve(folder, sheet_relation->target);
        Book book;
        if (workbook.date1904) book.origin = QDate(1904, 1, 1);
        if (strings) book.shared_strings = shared_strings(archive_, resolve(folder, strings->target), refusals_);
        if (styles) book.date_formats = date_formats(archive_, resolve(folder, styles->target), refusals_);

        SheetData data;
        data.name = workbook.name;
        std::vector<Row> rows;
        // The sheet's part counts twice, unpacked and then parsed.
        std::size_t size = 0;
        {
            Archive::Unpacked unpacked;
            SheetWalk::Parsed parsed;
            if (progress_) {
                unpacked = [&](std::size_t got, std::size_t declared) {
                    size = declared;
                    return progress_(got, 2 * size);
                };
                parsed = [&](std::size_t bytes) { return progress_(size + std::min(bytes, size), 2 * size); };
            }
            const auto sheet_xml = archive_.part(sheet_part, unpacked);
            if (!sheet_xml) throw Refused{refusals_.sheet_part_missing(workbook.name)};
            SheetWalk sheet(book, refusals_, std::move(parsed));
            walk(sheet_part, *sheet_xml, sheet, refusals_);
            rows = sheet.take_rows();
        }
        // Read whole: a stop asked for now stops nothing.
        report_progress(progress_, 2 * size, 2 * size);
        if (rows.empty()) return data;
        const Row& header = rows.front();
        data.header.reserve(header.size());
        for (std::size_t c = 0; c < header.size(); ++c) data.header.push_back(header[c].text);
        rows.erase(rows.begin());
        data.rows = std::move(rows);
        return data;
    }

private:
    Refusals refusals_;
    Archive archive_;
    const Progress& progress_;
};

}  // namespace

Row::Row(std::vector<CellValue> cells, std::size_t number) : number_(number) {
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (!cells[c].is_empty()) cells_.push_back({c, std::move(cells[c])});
}

Row Row::of_cells(std::size_t number, std::vector<Entry> cells, bool in_order) {
    Row row;
    row.number_ = number;
    if (!in_order) {
        std::stable_sort(cells.begin(), cells.end(), [](const Entry& a, const Entry& b) { return a.column < b.column; });
        // Of the cells given for one column, the last stands.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size() && cells[i + 1].column == cells[i].column) continue;
            if (kept != i) cells[kept] = std::move(cells[i]);
            ++kept;
        }
        cells.resize(kept);
    }
    std::erase_if(cells, [](const Entry& e) { return e.value.is_empty(); });
    row.cells_ = std::move(cells);
    return row;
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

Result<SheetData> read_first_sheet(const std::string& path, const Progress& progress) {
    const Refusals refusals(path);
    if (!QFileInfo(to_qstring(path)).isFile()) return refusals.missing();
    try {
        Reader reader(path, progress);
        return reader.read();
    } catch (const Refused& refused) {
        return refused.failure;
    } catch (const std::bad_alloc&) {
        return refusals.out_of_memory();
    } catch (const std::exception&) {
        return refusals.unreadable();
    }
}

}  // namespace vlx::core::xlsx
