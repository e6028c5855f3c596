/*
 * Turns stored activity-log entries into the figures, texts and workbook of one material's report.
 * select_entries copies the matching entries in stored order, and statistics relies on that order
 * for its first and last dates, while table_rows and clipboard_text walk the same list backwards
 * to put the newest first. write_workbook takes the finished table rows, so sheet and table show
 * the same cells. Captions are looked up once by the caller and passed along, and the functions
 * share no changing state.
 */
#include "stock/fifo_report.h"


#include <QString>

#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/xlsx_writer.h"
#include "masterdata/product_refs.h"
#include "stock/captions.h"
#include "stock/stock_fields.h"
#include "system/logovi.h"

namespace vlx::stock::fifo_izvestaj {
namespace {

namespace lf = system::logovi;

// Keys of the details that select and show entries.
constexpr std::string_view kDetaljiMaterijal = "materijal";
constexpr std::string_view kDetaljiId = "ID";
constexpr std::string_view kDetaljiCena = "cena";

// Returns a reference into the entry, or to one static empty object when the entry or its details
// are no record, so callers can look up keys without checking first. The entry must outlive the
// reference.
const Json& details_of(const Json& entry) {
    static const Json empty = Json::object();
    if (!entry.is_object()) return empty;
    const auto it = entry.find(lf::DETALJI);
    return it != entry.end() && it->is_object() ? *it : empty;
}

// Compares bytes, so case matters and callers lower the text first where it should not. An empty
// part is found in every text.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

const std::string kSeparator = "        ";

}  // namespace

// The rules are never mixed: one entry that names the code in its details hides the entries that
// mention it only in their description. The result holds copies, so it stays valid when the log
// changes.
std::vector<Json> select_entries(const Json& logovi, std::string_view sifra, std::string_view materijal) {
    std::vector<Json> out;
    if (!logovi.is_array()) return out;
    // Appends to out, which is still empty whenever a further rule is tried, because the function
    // returns as soon as one rule has found something.
    const auto pick = [&](auto&& rule) {
        for (const Json& entry : logovi)
            if (rule(entry, details_of(entry))) out.push_back(entry);
    };
    // An exact comparison without padding: "123" does not select entries stored under "000123".
    pick([&](const Json&, const Json& d) { return core::text_of(d, fields::SIFRA_PROIZVODA) == sifra; });
    if (!out.empty()) return out;
    pick([&](const Json&, const Json& d) { return core::text_of(d, kDetaljiMaterijal) == materijal; });
    if (!out.empty()) return out;
    // The loosest rule, hence the last: the code "12" is also found inside an ID such as
    // "MAT_120".
    pick([&](const Json& e, const Json& d) {
        return contains(core::text_of(e, lf::OPIS), sifra) || contains(core::text_of(d, kDetaljiId), sifra);
    });
    return out;
}

Statistics statistics(const std::vector<Json>& entries, std::string_view sifra) {
    Statistics s;
    s.product_code = core::all_ascii_digits(sifra) ? masterdata::pad_code(sifra) : std::string(sifra);
    s.total = entries.size();
    for (const Json& entry : entries) {
        // The search words below are lower case and some hold letters such as "š" and "ć", so the
        // texts need Unicode lowering; ASCII lowering would leave a capital "Š" unmatched.
        const std::string tip = core::lower_unicode(core::text_of(entry, lf::TIP_OPERACIJE));
        const std::string opis = core::lower_unicode(core::text_of(entry, lf::OPIS));
        const bool issue = core::text_of(details_of(entry), fields::TIP) == fields::TIP_LOG_IZLAZ;
        // Type and description are tested separately: an "izmena" entry whose description says
        // "dodat" counts as an input and as a change.
        if (!issue && (contains(tip, "ulaz") || contains(opis, "dodat"))) ++s.inputs;
        if (issue || contains(tip, "izlaz") || contains(opis, "oduzeto")) ++s.outputs;
        // Both word orders are accepted. Neither contains "ulaz" or "izlaz", so such an entry is
        // also an input or output only through its description or its details.
        if (contains(tip, "bom potrošnja") || contains(tip, "potrošnja bom")) ++s.bom_consumption;
        if (contains(tip, "bom vraćanje") || contains(tip, "vraćanje bom")) ++s.bom_return;
        if (contains(tip, "izmena")) ++s.changes;
    }
    // Takes the ends of the list without comparing dates, so the entries must come oldest first. A
    // single entry gives both dates; without entries both stay empty and statistics_text shows the
    // n_a caption.
    if (!entries.empty()) {
        s.first_transaction = core::text_of(entries.front(), lf::DATUM_VREME);
        s.last_transaction = core::text_of(entries.back(), lf::DATUM_VREME);
    }
    return s;
}

// The result is a snapshot: after a change of language a new one has to be made. A member added to
// Captions needs a row here too.
Captions Captions::current() {
    return looked_up<Captions>({
            {&Captions::fifo_report, "fifo_report", "FIFO Report"},
            {&Captions::statistics, "statistics", "Statistics"},
            {&Captions::product_code, "product_code", "Product Code"},
            {&Captions::total_transactions, "total_transactions", "Total transactions"},
            {&Captions::inputs, "inputs", "Inputs"},
            {&Captions::outputs, "outputs", "Outputs"},
            {&Captions::bom_consumption, "bom_consumption", "BOM consumption"},
            {&Captions::bom_return, "bom_return", "BOM return"},
            {&Captions::changes, "changes", "Changes"},
            {&Captions::first_transaction, "first_transaction", "First transaction"},
            {&Captions::last_transaction, "last_transaction", "Last transaction"},
            {&Captions::date_time, "date_time", "Date/Time"},
            {&Captions::operation_type, "operation_type", "Operation type"},
            {&Captions::description, "description", "Description"},
            {&Captions::details, "details", "Details"},
            {&Captions::user, "user", "User"},
            {&Captions::system, "system", "System"},
            {&Captions::quantity, "quantity", "Quantity"},
            {&Captions::price, "price", "Price"},
            {&Captions::for_material, "for_material", "for material"},
            {&Captions::n_a, "n_a", "N/A"},
    });
}

std::string statistics_text(const Statistics& s, const Captions& c) {
    const auto line = [](const std::string& label, const std::string& value) {
        return kSeparator + label + ": " + value + "\n";
    };
    std::string out = "\n";
    out += line(c.product_code, s.product_code);
    out += line(c.total_transactions, std::to_string(s.total));
    out += line(c.inputs, std::to_string(s.inputs));
    out += line(c.outputs, std::to_string(s.outputs));
    out += line(c.bom_consumption, std::to_string(s.bom_consumption));
    out += line(c.bom_return, std::to_string(s.bom_return));
    out += line(c.changes, std::to_string(s.changes));
    out += line(c.first_transaction, s.first_transaction.empty() ? c.n_a : s.first_transaction);
    out += line(c.last_transaction, s.last_transaction.empty() ? c.n_a : s.last_transaction);
    // The ninth line ends like the others; then the closing blanks.
    out.pop_back();
    return out + "\n" + kSeparator;
}

// The order is always quantity, price, ID, whatever the order of the keys, and each part ends with
// a blank. Only a floating-point quantity is reformatted, while a whole number goes through
// text_of; a price is reformatted for either kind of number. Values stored as text keep their
// text.
std::string details_text(const Json& detalji, const Captions& c) {
    if (!detalji.is_object() || detalji.empty()) return {};
    std::string out;
    // Tests for the key and not for its value, so a key holding null still prints its label.
    const auto part = [&](std::string_view key, const std::string& label) {
        if (detalji.contains(key)) out += label + ": " + core::text_of(detalji, key) + " ";
    };
    // A quantity as texts write it, without what arithmetic left on it.
    if (const auto it = detalji.find(fields::KOLICINA); it != detalji.end() && it->is_number_float())
        out += c.quantity + ": " + core::quantity_text(it->get<double>()) + " ";
    else
        part(fields::KOLICINA, c.quantity);
    // A price is money: two decimals, whatever sum or division left it with.
    if (const auto it = detalji.find(kDetaljiCena); it != detalji.end() && it->is_number())
        out += c.price + ": " + core::format_two_decimals(it->get<double>()) + " ";
    else
        part(kDetaljiCena, c.price);
    part(fields::TRANSAKCIJA_ID, "ID");
    return out;
}

// The order must match the cells filled in table_rows and the widths in COLUMN_WIDTHS, since all
// three are joined by index alone.
std::array<std::string, COLUMNS> headings(const Captions& c) {
    return {"ID", c.date_time, c.operation_type, c.description, c.details, c.user};
}

std::vector<TableRow> table_rows(const std::vector<Json>& entries, const Captions& c) {
    std::vector<TableRow> rows;
    rows.reserve(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Json& e = *it;
        TableRow row;
        // Keeps the JSON type of the id, by which write_workbook chooses between a number and a
        // text cell. A missing id becomes null and is exported as the text of cell 0.
        row.id = e.is_object() && e.contains(lf::ID) ? e.at(lf::ID) : Json();
        const std::string korisnik = core::text_of(e, lf::KORISNIK);
        row.cells = {core::text_of(e, lf::ID),           core::text_of(e, lf::DATUM_VREME),
                     core::text_of(e, lf::TIP_OPERACIJE), core::text_of(e, lf::OPIS),
                     details_text(details_of(e), c),     korisnik.empty() ? c.system : korisnik};
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string safe_file_part(std::string_view materijal) { return core::file_name_part(materijal); }

// Only the material is made fit for a file name. The stamp goes in as given, so it must not hold
// characters a file name cannot have.
std::string excel_file_name(std::string_view materijal, std::string_view stamp) {
    std::string name = "FIFO_Report_";
    name.append(safe_file_part(materijal)).append("_").append(stamp).append(".xlsx");
    return name;
}

std::string clipboard_file_name(std::string_view materijal, std::string_view stamp) {
    std::string name = "FIFO_clipboard_";
    name.append(safe_file_part(materijal)).append("_").append(stamp).append(".txt");
    return name;
}

// Exceptions from the workbook end here as a Failure, so callers check the Status. Without rows
// the sheet still gets its headings.
core::Status write_workbook(const std::vector<TableRow>& rows, const Captions& c, const std::string& path,
                            const core::Progress& progress) {
    try {
        core::xlsx::Workbook book(path);
        core::xlsx::Sheet sheet = book.add_sheet("Sheet1");
        const auto heads = headings(c);
        for (std::size_t col = 0; col < COLUMNS; ++col) sheet.write_text(0, static_cast<int>(col), heads[col]);
        int r = 1;
        for (const TableRow& row : rows) {
            if (row.id.is_number())
                sheet.write_number(r, 0, row.id.get<double>());
            else
                sheet.write_text(r, 0, row.cells[0]);
            for (std::size_t col = 1; col < COLUMNS; ++col) sheet.write_text(r, static_cast<int>(col), row.cells[col]);
            // Row 0 holds the headings, so the sheet row number is also the count of entries
            // written: the third entry stands in row 3 and gives done = 3.
            const auto done = static_cast<std::size_t>(r);
            ++r;
            if (done % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, done, rows.size()))
                return core::export_canceled();  // the workbook goes unwritten
        }
        // Reports completion even when the row count is no multiple of PROGRESS_ROWS, and gives a
        // last chance to cancel before the workbook is closed.
        if (!core::report_progress(progress, rows.size(), rows.size())) return core::export_canceled();
        book.close();
    } catch (const std::exception& e) {
        return core::Failure{"export_error", Json{{"e", e.what()}}, "Export error: {e}"};
    }
    return {};
}

// Works from the entries and not from the table rows, so the rule that an empty user is shown as
// the system caption stands here as well as in table_rows and must be kept alike. Without entries
// the heading and its rule remain.
std::string clipboard_text(std::string_view materijal, const std::vector<Json>& entries, const Captions& c) {
    std::string out = c.fifo_report + " " + c.for_material + ": " + std::string(materijal) + "\n";
    out.append(50, '=').append("\n\n");
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Json& e = *it;
        const std::string korisnik = core::text_of(e, lf::KORISNIK);
        out += "ID: " + core::text_of(e, lf::ID) + "\n";
        out += c.date_time + ": " + core::text_of(e, lf::DATUM_VREME) + "\n";
        out += c.operation_type + ": " + core::text_of(e, lf::TIP_OPERACIJE) + "\n";
        out += c.description + ": " + core::text_of(e, lf::OPIS) + "\n";
        out += c.user + ": " + (korisnik.empty() ? c.system : korisnik) + "\n";
        out.append(30, '-').append("\n");
    }
    return out;
}

}  // namespace vlx::stock::fifo_izvestaj
