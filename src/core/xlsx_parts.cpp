// The parts of a workbook around its sheet: the archive they come out of
// (libzip), the relations, the workbook, the shared texts and the styles.
#include "core/xlsx_parts.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace vlx::core::xlsx::parts {
namespace {

// Groups digits in threes from the right: 1048576 has seven digits, so spaces fall where six and
// three remain, giving "1 048 576". The i > 0 test keeps a six-digit number from starting with a
// space.
std::string with_spaces(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

// Excel's built-in number formats that show a date (with or without a time);
// the time-only ones (18 to 21, 45 to 47) stay numbers.
bool builtin_date_format(std::size_t id) {
    // StylesWalk asks this only for ids the workbook gives no format code of its own.
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// A format code shows a date when, outside quoted text, escaped characters
// and bracketed parts ([Red], [$-409]), it has a day or year part.
bool date_format_code(std::string_view code) {
    // "dd/mm/yyyy" is a date at its first d. "[Red]0.00" is not, since the d sits in brackets, and
    // neither is "hh:mm": an m can mean month or minute, so it decides nothing.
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
            // Steps over the following character as well, so the d in "\d0" is not taken for a day
            // part.
            ++i;  // the next character is literal or padding
        } else {
            // tolower() is undefined for negative values, which bytes above 127 can be as plain
            // char, hence the cast.
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == 'd' || lower == 'y') return true;
        }
    }
    return false;
}

// Relies on an element's attributes arriving before its start_element(): they gather in `pending`,
// which is then judged and cleared. Clearing happens for every element, so attributes of the root
// or of a rejected relation cannot leak into the next one.
struct RelationsWalk : xml::BaseHandler {
    explicit RelationsWalk(const std::function<bool(const Relation&)>& wanted) : keep(wanted) {}
    // A reference to the caller's function, which must therefore outlive the walk. In
    // relations_in() it is a parameter that lives through the whole call.
    const std::function<bool(const Relation&)>& keep;
    std::vector<Relation> relations;
    Relation pending;

    void attribute(const xml::Attribute& attr) {
        if (attr.name == "Id") pending.id = std::string(attr.value);
        if (attr.name == "Type") pending.type = std::string(attr.value);
        if (attr.name == "Target") pending.target = std::string(attr.value);
        if (attr.name == "TargetMode") pending.external = attr.value == "External";
    }
    void start_element(const xml::Element& elem) {
        if (elem.name == "Relationship" && keep(pending)) relations.push_back(pending);
        pending = Relation{};
    }
};

// Keeps the first sheet element in document order, whatever later ones say. As in RelationsWalk,
// attributes are held back until the element they belong to is known.
struct WorkbookWalk : xml::BaseHandler {
    bool found = false;
    std::string sheet_name, sheet_relation;
    // When set, day numbers count from 1904 instead of 1900, so the same number means a date 1,462
    // days later.
    bool date1904 = false;
    std::string pending_name, pending_id, pending_1904;

    void attribute(const xml::Attribute& attr) {
        if (attr.ns.empty() && attr.name == "name") pending_name = std::string(attr.value);
        // The relation id is the `id` attribute that carries a namespace, while the sheet's name
        // must have none. The namespace test keeps a plain `id` from being taken for the relation.
        if (!attr.ns.empty() && attr.name == "id") pending_id = std::string(attr.value);
        if (attr.ns.empty() && attr.name == "date1904") pending_1904 = std::string(attr.value);
    }
    void start_element(const xml::Element& elem) {
        if (elem.name == "sheet" && !found) {
            found = true;
            sheet_name = pending_name;
            sheet_relation = pending_id;
        } else if (elem.name == "workbookPr") {
            date1904 = flag_value(pending_1904);
        }
        // Cleared after every element, so a sheet without a relation id ends with an empty one and
        // not with a value left by an earlier element.
        pending_name.clear();
        pending_id.clear();
        pending_1904.clear();
    }
};

// Each <si> is one entry, in order: its <t> runs joined, phonetic runs
// (<rPh>) left out; an empty <si><t/></si> is an empty entry of its own.
struct SharedStringsWalk : xml::BaseHandler {
    SharedStrings strings;
    bool in_si = false, in_t = false;
    // Depth of open phonetic runs inside an entry; text is collected only while it is 0.
    int phonetic = 0;

    void start_element(const xml::Element& elem) {
        if (elem.name == "si") {
            in_si = true;
            // An entry goes through restart(), any number of append() calls and finish(), in that
            // order.
            strings.restart();
        } else if (in_si && elem.name == "rPh") {
            ++phonetic;
        } else if (in_si && phonetic == 0 && elem.name == "t") {
            in_t = true;
        }
    }
    void end_element(const xml::Element& elem) {
        if (elem.name == "t") {
            in_t = false;
        } else if (elem.name == "rPh") {
            // A phonetic run outside an entry is not counted at its start, so its end must not
            // push the depth below 0, which would block the text of later entries.
            if (phonetic > 0) --phonetic;
        } else if (elem.name == "si" && in_si) {
            // Called for each entry, with or without text. Cells name shared texts by position, so
            // a skipped entry would shift all those after it.
            strings.finish();
            in_si = false;
        }
    }
    void characters(std::string_view value) {
        // Text outside a collected t element, such as line breaks between tags, is dropped. One
        // text may arrive in several pieces.
        if (in_t) strings.append(value);
    }
};

// Which cell formats (<xf> of <cellXfs>, by place) show a date.
struct StylesWalk : xml::BaseHandler {
    std::map<std::size_t, std::string> custom_formats;
    std::vector<std::size_t> cell_formats;  // number-format id of each cell format
    // xf elements also occur in the list of named cell styles. Cells refer to places in cellXfs
    // alone, so counting the others would shift every index.
    bool in_cell_xfs = false;
    std::string pending_id, pending_code;

    void attribute(const xml::Attribute& attr) {
        if (attr.name == "numFmtId") pending_id = std::string(attr.value);
        if (attr.name == "formatCode") pending_code = std::string(attr.value);
    }
    void start_element(const xml::Element& elem) {
        // Empty when the element has no numFmtId or it is no whole number. Such a numFmt is
        // ignored, while such an xf still takes its place below.
        const auto id = whole_number<std::size_t>(pending_id);
        if (elem.name == "numFmt" && id) {
            custom_formats[*id] = pending_code;
        } else if (elem.name == "cellXfs") {
            in_cell_xfs = true;
        } else if (in_cell_xfs && elem.name == "xf") {
            // An xf without a usable id gets format 0, the general one, which is no date. Leaving
            // it out would move the later formats one place down.
            cell_formats.push_back(id.value_or(0));
        }
        pending_id.clear();
        pending_code.clear();
    }
    void end_element(const xml::Element& elem) {
        if (elem.name == "cellXfs") in_cell_xfs = false;
    }

    // Run after the walk, so the order of format codes and cell formats in the part does not
    // matter. The file's own code wins over the built-in meaning: id 14 counts as a date by
    // itself, but not when the workbook defines it as "0.00".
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

}  // namespace

// As in the refusals below, the field names in the Json must match the names in braces in the
// text; renaming one means renaming both.
Failure Refusals::missing() const {
    return {"excel_file_missing", Json{{"file", path_}}, "The Excel file {file} cannot be read: there is no such file"};
}

Failure Refusals::unreadable() const {
    return {"excel_file_unreadable", Json{{"file", path_}}, "The Excel file {file} cannot be opened or read"};
}

Failure Refusals::not_a_workbook() const {
    return {"excel_file_not_a_workbook", Json{{"file", path_}},
            "The Excel file {file} cannot be read: it is no .xlsx workbook"};
}

Failure Refusals::out_of_memory() const {
    return {"excel_file_out_of_memory", Json{{"file", path_}},
            "The Excel file {file} cannot be read: there is not enough memory to read it"};
}

Failure Refusals::sheet_part_missing(const std::string& sheet) const {
    return {"excel_sheet_part_missing", Json{{"file", path_}, {"sheet", sheet}},
            "The Excel file {file} cannot be read: its first sheet, {sheet}, is missing from it"};
}

Failure Refusals::stopped() const {
    return {"excel_read_stopped", Json{{"file", path_}}, "The Excel file {file} was not read: the reading was stopped"};
}

Failure Refusals::no_sheet() const {
    return {"excel_file_has_no_sheet", Json{{"file", path_}}, "The Excel file {file} has no sheet"};
}

Failure Refusals::too_large() const {
    // The shift by 20 turns bytes into units of 1,048,576 bytes, dropping any remainder.
    return {"excel_file_too_large", Json{{"file", path_}, {"limit", with_spaces(MAX_UNPACKED_BYTES >> 20)}},
            "The Excel file {file} was not opened: its parts unpack to more than {limit} MB"};
}

Failure Refusals::overpacked(const std::string& part) const {
    return {"excel_part_overpacked",
            Json{{"file", path_}, {"part", part}, {"limit", std::to_string(MAX_PACKING_RATIO)}},
            "The Excel file {file} was not opened: its part {part} unpacks to more than {limit} times its "
            "packed size"};
}

// `reason` is a whole Failure that fills {e}. Archive::part() passes one of two: the part cannot
// be unpacked, or its size differs from the declared one.
Failure Refusals::damaged(const std::string& part, const Failure& reason) const {
    return {"excel_part_damaged", Json{{"file", path_}, {"part", part}, {"e", keyed_field(reason)}},
            "The Excel file {file} cannot be read: its part {part} is cut off or damaged ({e})"};
}

Failure Refusals::too_many_rows(std::size_t row) const {
    return {"excel_sheet_too_many_rows", Json{{"file", path_}, {"row", row}, {"limit", with_spaces(MAX_SHEET_ROWS)}},
            "The Excel file {file} cannot be read: row {row} lies beyond Excel's limit of {limit} rows"};
}

// Takes the column as text already, whereas the cell refusals below turn a column index into
// letters themselves.
Failure Refusals::too_many_columns(std::size_t row, const std::string& column) const {
    return {"excel_sheet_too_many_columns",
            Json{{"file", path_}, {"row", row}, {"column", column}, {"limit", with_spaces(MAX_SHEET_COLUMNS)}},
            "The Excel file {file} cannot be read: column {column} of row {row} lies beyond Excel's limit of "
            "{limit} columns"};
}

Failure Refusals::too_long(std::size_t row, std::size_t column) const {
    return {"excel_cell_too_long",
            Json{{"file", path_}, {"row", row}, {"column", column_letters(column)},
                 {"limit", with_spaces(MAX_CELL_CHARACTERS)}},
            "The Excel file {file} cannot be read: the cell at row {row}, column {column} holds more than "
            "{limit} characters, Excel's limit"};
}

Failure Refusals::error_value(std::size_t row, std::size_t column, const std::string& value) const {
    return {"excel_cell_error_value",
            Json{{"file", path_}, {"row", row}, {"column", column_letters(column)}, {"value", value}},
            "The Excel file {file} cannot be imported: the cell at row {row}, column {column} holds the error "
            "value {value}"};
}

Failure Refusals::formula_without_value(std::size_t row, std::size_t column) const {
    return {"excel_formula_without_value", Json{{"file", path_}, {"row", row}, {"column", column_letters(column)}},
            "The Excel file {file} cannot be imported: the cell at row {row}, column {column} holds a formula "
            "whose result the file does not keep; open the file in a spreadsheet program, save it and import it "
            "again"};
}

// The index arrives as text and is shown as given.
Failure Refusals::missing_string(std::size_t row, std::size_t column, const std::string& index) const {
    return {"excel_shared_string_missing",
            Json{{"file", path_}, {"row", row}, {"column", column_letters(column)}, {"index", index}},
            "The Excel file {file} cannot be read: the cell at row {row}, column {column} names shared text "
            "{index}, which the workbook does not hold"};
}

Failure Refusals::not_a_number(std::size_t row, std::size_t column, const std::string& value) const {
    return {"excel_cell_not_a_number",
            Json{{"file", path_}, {"row", row}, {"column", column_letters(column)}, {"value", value}},
            "The Excel file {file} cannot be read: the cell at row {row}, column {column} holds \"{value}\" where a "
            "number belongs"};
}

Failure Refusals::not_a_boolean(std::size_t row, std::size_t column, const std::string& value) const {
    return {"excel_cell_not_a_boolean",
            Json{{"file", path_}, {"row", row}, {"column", column_letters(column)}, {"value", value}},
            "The Excel file {file} cannot be read: the cell at row {row}, column {column} holds \"{value}\" where "
            "TRUE or FALSE belongs"};
}

Archive::Archive(const std::string& path, const Refusals& refusals) : refusals_(refusals) {
    int code = 0;
    zip_.reset(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!zip_) {
        // Rethrown as bad_alloc so that a lack of memory is not reported as a fault of the file.
        if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_SEEK) throw Refused{refusals_.unreadable()};
        // The remaining codes end here, among them the one for a file that is no zip archive.
        throw Refused{refusals_.not_a_workbook()};
    }
    // A refusal here closes the archive on the way out.
    check_sizes();
}

// An absent part gives nullopt and not a refusal, since only the caller knows whether it is
// required: first_sheet() refuses without its workbook, while the readers of relations, shared
// texts and styles return nothing. The name is matched without regard to case.
std::optional<std::string> Archive::part(const std::string& name, const Unpacked& unpacked) const {
    const Failure not_unpacked = fail("excel_part_not_unpacked", "it cannot be unpacked");
    const zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip flags which fields it could fill in. The size must be known, because the buffer is
    // allocated from it and the unpacked bytes are checked against it.
    if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw Refused{refusals_.damaged(name, not_unpacked)};
    zip_file_t* file = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
    if (!file) throw Refused{refusals_.damaged(name, not_unpacked)};
    const Failure size_differs =
        fail("excel_part_size_differs", "it does not unpack to the size the archive declares for it");
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    std::size_t got = 0;
    std::optional<Failure> why;
    // Unpacked in chunks only for someone who counts them.
    const std::size_t chunk = unpacked ? UNPACK_CHUNK : bytes.size();
    // Called once with 0 before the first read, so the caller can stop before anything is
    // unpacked.
    bool stopped = unpacked && !unpacked(0, bytes.size());
    while (!stopped) {
        char spare;
        // Once the buffer is full, one more byte is asked for, into `spare`. For a declared size
        // of 10, an eleventh byte proves the size wrong, while a read of 0 ends the loop normally.
        // Without this extra read, surplus data would go unnoticed.
        char* into = got < bytes.size() ? bytes.data() + got : &spare;
        const zip_uint64_t room = got < bytes.size() ? std::min(bytes.size() - got, chunk) : 1;
        const zip_int64_t n = zip_fread(file, into, room);
        if (n < 0) {
            why = not_unpacked;
            break;
        }
        if (n == 0) break;
        if (got >= bytes.size()) {
            why = size_differs;
            break;
        }
        const std::size_t before = got;
        got += static_cast<std::size_t>(n);
        // Reports only when a chunk boundary is crossed: two reads of 0.6 chunk each give one
        // call, after the second. Testing `unpacked` first also avoids a division by zero, as
        // `chunk` is 0 for an empty part read without a callback.
        if (unpacked && got / chunk != before / chunk) stopped = !unpacked(got, bytes.size());
    }
    // The handle is a plain pointer that no destructor closes. That is why the loop records its
    // outcome and breaks instead of throwing.
    zip_fclose(file);
    // Tested before the size, because a stopped read is short by nature and would otherwise be
    // reported as damage.
    if (stopped) throw Refused{refusals_.stopped()};
    if (!why && got < bytes.size()) why = size_differs;
    if (why) throw Refused{refusals_.damaged(name, *why)};
    return bytes;
}

// Works on the sizes the archive declares, before any part is unpacked; part() later holds each
// part it reads to its declared size. One entry of unknown size refuses the whole file.
void Archive::check_sizes() const {
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(zip_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            throw Refused{refusals_.not_a_workbook()};
        // An entry without a name is shown by its index, such as "#3".
        const std::string name = (st.valid & ZIP_STAT_NAME) ? st.name : "#" + std::to_string(i);
        // Written as a subtraction because total + st.size could wrap around for a huge declared
        // size. `total` stays within the limit, so the difference cannot go negative: with a limit
        // of 100 and a total of 90, a size of 10 passes and 11 is refused.
        if (st.size > MAX_UNPACKED_BYTES - total) throw Refused{refusals_.too_large()};
        total += st.size;
        // Dividing avoids the overflow a multiplication could bring, and rounds down in the file's
        // favour. Were the ratio 100, 1,050 bytes from 10 packed would pass (10 is not above 10)
        // and 1,100 would not. Entries up to RATIO_CHECKED_FROM are exempt.
        if (st.size > RATIO_CHECKED_FROM && st.size / MAX_PACKING_RATIO > st.comp_size)
            throw Refused{refusals_.overpacked(name)};
    }
}

std::vector<Relation> relations_in(const Archive& archive, const std::string& part, const Refusals& refusals,
                                   const std::function<bool(const Relation&)>& keep) {
    const auto xml = archive.part(part);
    // A part without a relations file looks the same to the caller as one whose relations were all
    // rejected by `keep`.
    if (!xml) return {};
    RelationsWalk relations(keep);
    walk(part, *xml, relations, refusals);
    // A member of a local object is not moved implicitly on return; without std::move the list
    // would be copied.
    return std::move(relations.relations);
}

std::string workbook_path(const Archive& archive, const Refusals& refusals) {
    const auto documents = relations_in(archive, "_rels/.rels", refusals, [](const Relation& relation) {
        // An external relation points outside the archive, so its target could not be read as a
        // part.
        return !relation.external && type_is(relation, "officeDocument");
    });
    // Relations of the package itself are relative to its root, hence the empty folder. Targets
    // "xl/workbook.xml" and "/xl/workbook.xml" both resolve to "xl/workbook.xml".
    if (!documents.empty()) return resolve("", documents.front().target);
    return "xl/workbook.xml";
}

FirstSheet first_sheet(const Archive& archive, const std::string& workbook_part, const Refusals& refusals) {
    const auto workbook_xml = archive.part(workbook_part);
    if (!workbook_xml) throw Refused{refusals.not_a_workbook()};
    WorkbookWalk workbook;
    walk(workbook_part, *workbook_xml, workbook, refusals);
    if (!workbook.found) throw Refused{refusals.no_sheet()};
    return {workbook.sheet_name, workbook.sheet_relation, workbook.date1904};
}

SharedStrings shared_strings(const Archive& archive, const std::string& part, const Refusals& refusals) {
    const auto xml = archive.part(part);
    if (!xml) return {};
    SharedStringsWalk strings;
    // Room for every entry the part can hold, counted once, so that the
    // list never stands twice in memory as it grows.
    std::size_t entries = 0;
    // Matches any tag whose name begins with si, so the count only sizes the reservation. The
    // entries themselves come from the walk.
    for (std::size_t at = xml->find("<si"); at != std::string::npos; at = xml->find("<si", at + 3)) ++entries;
    strings.strings.reserve(entries);
    walk(part, *xml, strings, refusals);
    strings.strings.shrink();
    return std::move(strings.strings);
}

// The list is empty when the workbook has no such part, and a cell may name a format past its end,
// so check an index before looking it up.
std::vector<bool> date_formats(const Archive& archive, const std::string& part, const Refusals& refusals) {
    const auto xml = archive.part(part);
    if (!xml) return {};
    StylesWalk styles;
    walk(part, *xml, styles, refusals);
    return styles.date_formats();
}

// `folder` must be empty or end in a slash, as folder_of() returns it. Folder "xl/worksheets/"
// with target "../media/a.png" gives "xl/media/a.png"; a target that starts with a slash ignores
// the folder.
std::string resolve(const std::string& folder, const std::string& target) {
    std::string joined = !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        // With no slash left, find() returns npos and min() turns it into the end of the string.
        // `start` then becomes size + 1, which ends the loop after the last piece.
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to remove is ignored, so the result cannot climb above the
            // archive's root.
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

// Keeps the trailing slash that resolve() needs: "xl/workbook.xml" gives "xl/", and a name without
// a slash gives an empty folder.
std::string folder_of(const std::string& part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part gives "_rels/.rels", the
// package's own relations that workbook_path() reads.
std::string relations_of(const std::string& part) {
    const auto slash = part.rfind('/');
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder_of(part) + "_rels/" + file + ".rels";
}

// Compares only the last segment of the type, because the transitional and strict forms of the
// format use different addresses before it. The slash test keeps "sheet" from matching a type that
// ends in "/worksheet", and the strict size comparison guarantees there is a character to test.
bool type_is(const Relation& relation, std::string_view kind) {
    const std::string& type = relation.type;
    return type.size() > kind.size() && std::string_view(type).substr(type.size() - kind.size()) == kind &&
           type[type.size() - kind.size() - 1] == '/';
}

}  // namespace vlx::core::xlsx::parts
