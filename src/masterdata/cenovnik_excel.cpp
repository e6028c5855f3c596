/*
 * Turns a worksheet into a change of the held price list, and writes the list out as a workbook or
 * a PDF. An import reads the sheet first, then walks its rows once in import_rows, keeping the
 * codes in use, the places of the list's items and the code generator in step, and gathers
 * replacements and additions into one change with one log entry. Nothing is stored here: the
 * caller gets the change, and a single unreadable price refuses the whole import. The exports
 * leave the list as it is, report progress and return a status. The workbook export uses the
 * stored field names as headings, which lets the import recognise such a file and update items in
 * place.
 */
#include "masterdata/cenovnik_excel.h"

#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <QColor>

#include "core/database_check.h"
#include "core/numbers.h"
#include "core/pdf_report.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/xlsx_writer.h"
#include "masterdata/cenovnik.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/product_refs.h"
#include "masterdata/record_helpers.h"

namespace vlx::masterdata {
namespace {

using core::xlsx::CellValue;
using core::xlsx::SheetData;
namespace report = core::report;

constexpr auto CENOVNIK = core::DataSetId::cenovnik;

constexpr double PT_PER_INCH = 72.0;
// Typographic points to millimetres, the unit the report's spaces take: 72 points are an inch, so
// pt(30.0) is about 10.6 mm.
constexpr double pt(double points) { return points / PT_PER_INCH * report::MM_PER_INCH; }

std::string page_name() { return core::lookup_text("price_list", "Price List"); }
std::string materials_word() { return core::lookup_text("materials", "materials"); }

// "000123" gives "123" and "00A1" gives "A1". A code of zeros alone gives the empty text, just as
// an empty code does, so callers test for a missing code before they compare.
std::string without_leading_zeros(std::string_view code) {
    const auto first = code.find_first_not_of('0');
    return first == std::string_view::npos ? std::string() : std::string(code.substr(first));
}

// Codes compared loosely: equal once leading zeros are stripped (equal texts
// strip to equal texts too).
class LooseCodes {
public:
    // Only the stripped form is kept, so after add("000123") both has("123") and has("0123") hold.
    // The code as written cannot be had back from here.
    void add(std::string_view code) { stripped_.insert(without_leading_zeros(code)); }
    bool has(std::string_view code) const { return stripped_.count(without_leading_zeros(code)) > 0; }

private:
    std::set<std::string> stripped_;
};

// The price-list page's generator over the stored list and finished goods
// (their sifra_proizvoda, else sifra, trimmed, padded), kept clear of the
// codes this import has given already.
class ImportCodes {
public:
    // The second field is read only when the first is blank after trimming; a record with neither
    // takes no code. A list that is not an array adds nothing.
    ImportCodes(const Json& stored_cenovnik, const Json& stored_gotovi) {
        for (const Json* list : {&stored_cenovnik, &stored_gotovi}) {
            if (!list->is_array()) continue;
            for (const auto& record : *list) {
                std::string code = core::trim_ascii(code_field(record, fields::SIFRA_PROIZVODA));
                if (code.empty()) code = core::trim_ascii(code_field(record, fields::SIFRA));
                if (!code.empty()) taken_.insert(pad_code(code));
            }
        }
    }
    void give(const std::string& code) { taken_.insert(code); }
    // The number returned is not reserved: the caller hands the code to give() once its item is
    // made. The counter only moves forward, so numbers found taken are not tried again for later
    // rows.
    std::string next() {
        while (taken_.count(std::to_string(next_))) ++next_;
        return std::to_string(next_);
    }

private:
    std::set<std::string> taken_;
    // Starts one above the constant, so FIRST_PRODUCT_CODE itself is never given out.
    long long next_ = FIRST_PRODUCT_CODE + 1;
};

const CellValue* cell_at(const core::xlsx::Row& row, std::optional<std::size_t> column) {
    if (!column) return nullptr;
    return &row[*column];
}

// A column the sheet lacks reads as empty text, the same as a blank cell, so the type column may
// be missing without a test at each row.
std::string cell_text(const core::xlsx::Row& row, std::optional<std::size_t> column) {
    const CellValue* cell = cell_at(row, column);
    return cell ? cell->text : std::string();
}

// The price of a row: a number cell as it stands, a text by the program's
// decimal rule, a blank cell 0.0. Refused naming the row (as the sheet
// numbers it), why and the cell's text.
core::Result<double> row_price(const CellValue* cell, std::size_t sheet_row) {
    // Tested before the kind, so a blank cell is a price of zero and never a text that fails to
    // read.
    if (!cell || cell->is_empty()) return 0.0;
    if (cell->kind == CellValue::Kind::number) return cell->number;
    auto read = safe_float_convert(cell->text);
    // The reader knows only the text, so its refusal is wrapped in one that adds the place: "abc"
    // in sheet row 7 reads as "Row 7 cannot be processed: ...: 'abc'", with the reader's reason in
    // the middle.
    if (!read)
        return core::Failure{"excel_row_cannot_be_processed",
                             Json{{"row", sheet_row}, {"e", core::keyed_field(read.error())}, {"value", cell->text}},
                             "Row {row} cannot be processed: {e}: '{value}'"};
    return *read;
}

void write_value(core::xlsx::Sheet& sheet, int row, int col, const Json& value) {
    // A null leaves its cell blank instead of showing the word "null".
    if (value.is_null()) return;
    if (value.is_number()) {
        sheet.write_number(row, col, value.get<double>());
    } else if (value.is_string()) {
        // Text stays text even when it is all digits, so a code such as "001234" keeps its leading
        // zeros in the workbook.
        sheet.write_text(row, col, value.get_ref<const std::string&>());
    } else {
        // Whatever is left (true and false, arrays, objects) is written as its JSON text.
        sheet.write_text(row, col, value.dump());
    }
}

// The stored item with the fields a row of the program's own export gives
// it; nothing when the row says what the item holds already (a price within
// a billionth, an item without a type being a material).
std::optional<Json> updated_item(const Json& item, const std::string& naziv, double cena, const std::string& jedinica,
                                 const std::string& tip) {
    const Json* stored_price = core::first_present(item, {fields::CENA});
    // The pointer is tested before it is used, as an item may have no price. A missing price, or
    // one stored as text, never counts as the same, so the row then writes it anew as a number.
    const bool same = core::text_of(item, fields::NAZIV) == naziv && core::text_of(item, fields::JEDINICA) == jedinica &&
                      core::text_of(item, fields::TIP_PROIZVODA, fields::TIP_MATERIAL) == tip && stored_price &&
                      stored_price->is_number() &&
                      core::isti_iznos(stored_price->get<double>(), cena, core::QUANTITY_TOLERANCE);
    // Nothing returned keeps the item out of the change and out of the count of updated ones.
    if (same) return std::nullopt;
    // Starts from a copy so that the fields not set below, among them the code as stored, the day
    // it was added and the transaction id, outlive the update.
    Json out = item;
    out[std::string(fields::NAZIV)] = naziv;
    out[std::string(fields::CENA)] = cena;
    out[std::string(fields::JEDINICA)] = jedinica;
    // The caller has already turned a blank type cell into the material type, so clearing that
    // cell in an exported list makes the item a material.
    out[std::string(fields::TIP_PROIZVODA)] = tip;
    return out;
}

std::string text_or_na(const Json& item, std::string_view key) {
    return detail::has_field(item, key) ? core::text_of(item, key) : std::string("N/A");
}

// The import over `cenovnik`, its generated codes clear of `stored_cenovnik`
// and `stored_gotovi` (ucitaj_cenovnik_rows).
core::Result<ImportOutcome> import_rows(const SheetData& sheet, const Json& cenovnik, const Json& stored_cenovnik,
                                        const Json& stored_gotovi, const ImportContext& context,
                                        const core::Progress& progress) {
    const auto naziv_col = sheet.column(fields::NAZIV);
    const auto cena_col = sheet.column(fields::CENA);
    const auto jedinica_col = sheet.column(fields::JEDINICA);
    // Only the columns are required. A row with a blank name or unit is still taken, with the
    // empty text.
    if (!naziv_col || !cena_col || !jedinica_col)
        return core::Failure{"error_excel_file_must_have_columns", Json::object(),
                             "Excel file must have columns"};
    const auto tip_col = sheet.column(fields::TIP_PROIZVODA);
    // Keeps the order of import_code_columns(), which decides below which column a row's code
    // comes from when several are filled.
    std::vector<std::size_t> code_cols;
    for (const auto& name : import_code_columns())
        if (const auto c = sheet.column(name)) code_cols.push_back(*c);

    ImportShown shown;
    // The program's own export writes the code under sifra_proizvoda: its
    // rows are the list's items, found again by their code and changed where
    // they stand, so an exported list edited and loaded back stays one list.
    shown.own_export = sheet.column(fields::SIFRA_PROIZVODA).has_value();
    Json added = Json::array();
    // Place in the list as it was read, with the new item. Held back until every row has been
    // read, so a refusal further down leaves no half-made change.
    std::vector<std::pair<std::size_t, Json>> replaced;
    LooseCodes in_use;
    std::map<std::string, std::size_t> place_of_code;  // code without leading zeros -> first item
    if (cenovnik.is_array())
        for (std::size_t i = 0; i < cenovnik.size(); ++i) {
            // An item without this field can be neither found by a row nor block a code.
            if (!detail::has_field(cenovnik[i], fields::SIFRA_PROIZVODA)) continue;
            const std::string code = code_field(cenovnik[i], fields::SIFRA_PROIZVODA);
            in_use.add(code);
            // emplace keeps the first entry: with "000123" at place 0 and "123" at place 5, a row
            // of code 123 updates place 0. For any other workbook the map stays empty, and each
            // row becomes a new item.
            if (shown.own_export) place_of_code.emplace(without_leading_zeros(code), i);
        }
    ImportCodes generator(stored_cenovnik, stored_gotovi);

    std::size_t read = 0;
    for (const auto& row : sheet.rows) {
        // Blank rows are counted too, so the progress is measured against the same total as
        // rows.size().
        if (++read % core::PROGRESS_ROWS == 0) core::report_progress(progress, read, sheet.rows.size());
        if (row.empty()) continue;
        // The number the sheet gives the row, which is what the user sees in a refusal; `read`
        // counts only the rows passed here.
        const std::size_t sheet_row = row.number();

        std::string sifra;
        for (const std::size_t c : code_cols) {
            const std::string text = core::trim_ascii(cell_text(row, c));
            // The text "nan" counts as a blank code, and the next code column is tried.
            if (text.empty() || text == "nan") continue;
            // Digits are padded here, so "123" becomes "000123"; a code with any other character
            // is kept as typed.
            sifra = core::all_ascii_digits(text) ? pad_code(text) : text;
            break;
        }

        const auto price = row_price(cell_at(row, cena_col), sheet_row);
        // Leaves the whole import: the items gathered so far are local and go with it.
        if (!price) return price.error();
        const std::string naziv = core::trim_ascii(cell_text(row, naziv_col));
        const std::string jedinica = core::trim_ascii(cell_text(row, jedinica_col));
        std::string tip = core::trim_ascii(cell_text(row, tip_col));
        if (tip.empty()) tip = std::string(fields::TIP_MATERIAL);
        // Counts every filled row, also one that changes nothing. Of 10 exported rows with 3
        // edited, 2 new and 5 untouched, imported is 10, updated 3 and added 2.
        ++shown.imported;

        // A row without a code must skip the search: its empty text would match an item whose code
        // is all zeros.
        if (const auto found = sifra.empty() ? place_of_code.end() : place_of_code.find(without_leading_zeros(sifra));
            found != place_of_code.end()) {
            // A later row of the same code is a new item, as in any workbook.
            const std::size_t place = found->second;
            // The place was copied out first, as erasing ends the iterator. The code stays in
            // in_use, so a second row with it falls through to the part below and gets a generated
            // code.
            place_of_code.erase(found);
            if (auto item = updated_item(cenovnik[place], naziv, *price, jedinica, tip)) {
                replaced.emplace_back(place, std::move(*item));
                ++shown.updated;
            }
            continue;
        }

        // A code already in use is replaced, not refused. Loading a workbook with foreign headings
        // twice therefore adds its items twice, the second time under generated codes.
        if (sifra.empty() || in_use.has(sifra)) {
            sifra = generator.next();
            ++shown.generated;
        } else {
            ++shown.from_workbook;
        }
        sifra = pad_code(sifra);
        // The day and a fresh transaction id go to new items only; an item updated in place keeps
        // its own. Without an id source the id is empty text.
        added.push_back(Json{{fields::SIFRA_PROIZVODA, sifra},
                             {fields::NAZIV, naziv},
                             {fields::CENA, *price},
                             {fields::JEDINICA, jedinica},
                             {fields::TIP_PROIZVODA, tip},
                             {fields::DATUM_DODAVANJA, context.datum},
                             {fields::TRANSACTION_ID, context.transaction_id ? context.transaction_id() : ""}});
        // Both records are needed: in_use stops a later row from bringing the same code again, and
        // the generator must not hand out a code that a workbook row has just claimed.
        in_use.add(sifra);
        generator.give(sifra);
        ++shown.added;
    }
    // The loop reports only at whole steps of PROGRESS_ROWS, so the end is reported here whatever
    // the number of rows.
    core::report_progress(progress, sheet.rows.size(), sheet.rows.size());

    ImportOutcome out;
    for (auto& [place, item] : replaced) out.change.replace(CENOVNIK, place, std::move(item));
    // A list that is not an array gave no places, so there are no replacements to lose when the
    // new items become the whole list, even if there are none.
    if (!cenovnik.is_array()) {
        out.change.set(CENOVNIK, std::move(added));
    } else if (!added.empty()) {
        out.change.append(CENOVNIK, std::move(added));
    }
    Json details{{"fajl", context.path}, {"broj_materials", shown.imported}};
    if (shown.own_export) {
        details["azurirano"] = shown.updated;
        details["dodato"] = shown.added;
    }
    details[std::string(fields::TAB)] = page_name();
    // Logged even when no row changed anything, as the entry tells of the load and the number of
    // rows it took.
    out.change.log(LogEntry{
            core::lookup_text("load_from_excel", "Load from Excel"),
            core::lookup_text("price_list_loaded_from_excel_file", "Price list loaded from Excel file") + ": " +
                    std::to_string(shown.imported) + " " + materials_word(),
            std::move(details)});
    shown.summary = core::lookup_text("price_list_successfully_loaded", "Price list successfully loaded") + "\n\n";
    if (shown.own_export) {
        shown.summary += detail::format_text("cenovnik_uvoz_azurirano_dodato", "Updated in place: {azurirano}\nAdded: {dodato}",
                                             Json{{"azurirano", shown.updated}, {"dodato", shown.added}});
    } else {
        shown.summary += "[DATA] Ukupno učitano: " + std::to_string(shown.imported) + " materijala\n" +
                         "🔢 Šifre iz Excel-a: " + std::to_string(shown.from_workbook) + "\n" +
                         "🆕 Generisane šifre: " + std::to_string(shown.generated);
    }
    out.shown = std::move(shown);
    return out;
}

}  // namespace

const std::vector<std::string>& import_code_columns() {
    // The order is the precedence within a row: with both sifra_proizvoda and kod filled, the
    // first one gives the code.
    static const std::vector<std::string> columns = {"sifra_proizvoda", "sifra", "product_code", "kod",
                                                     "code",            "šifra", "šifra_proizvoda"};
    return columns;
}

// The generator's lists come from the context and may differ from `cenovnik`, the list the rows
// are matched against; a code used only in the stored lists is not generated either.
core::Result<ImportOutcome> ucitaj_cenovnik_rows(const SheetData& sheet, const Json& cenovnik,
                                                 const ImportContext& context, const core::Progress& progress) {
    return import_rows(sheet, cenovnik, context.stored_cenovnik, context.stored_gotovi_proizvodi, context, progress);
}

core::Result<SheetData> read_import_sheet(const std::string& path, const core::Progress& progress) {
    // Asked before the file is opened, so a path refused here is never read as a workbook.
    if (auto refusal = core::live_database_refusal(path)) return *refusal;
    auto sheet = core::xlsx::read_first_sheet(path, progress);
    if (!sheet) return sheet.error();
    std::cout << "[DATA] Excel kolone:";
    for (const auto& name : sheet->header) std::cout << " " << name;
    std::cout << "\n[DATA] Broj redova: " << sheet->rows.size() << std::endl;
    return sheet;
}

core::Result<ImportOutcome> ucitaj_cenovnik_file(const Json& cenovnik, const ImportContext& context) {
    auto sheet = read_import_sheet(context.path);
    if (!sheet) return sheet.error();
    return ucitaj_cenovnik_rows(*sheet, cenovnik, context);
}

// Works on a sheet read beforehand and opens no file; the path serves only the log entry.
core::Result<ImportOutcome> ucitaj_cenovnik(const PriceListImport& import, const core::Held& held,
                                            const core::Context& ctx) {
    ImportContext context;
    context.datum = detail::day_of(ctx);
    // Holds `ctx` by reference, which is enough because the import context ends with this call and
    // the outcome keeps no copy of the function.
    context.transaction_id = [&ctx] { return ctx.new_id("CEN"); };
    context.path = import.path;
    const Json& cenovnik = held.get(CENOVNIK);
    // The held list is passed twice: as the list the rows are matched against and as the one
    // generated codes must avoid.
    return import_rows(import.sheet, cenovnik, cenovnik, held.get(core::DataSetId::gotovi_proizvodi), context,
                       import.progress);
}

std::string import_failure_message(const core::Failure& failure) {
    // This refusal alone is completed with the names of the required columns; any other is put
    // behind the general loading error.
    if (failure.key == "error_excel_file_must_have_columns")
        return failure.text() + ": " + std::string(REQUIRED_IMPORT_COLUMNS);
    return core::lookup_text("error_loading_excel", "Error loading Excel") + ": " + failure.text();
}

// The union of the items' fields, in the order they first appear: items with {a, b} and {a, c}
// give a, b, c. A field that only one item has still gets its column.
std::vector<std::string> export_columns(const Json& cenovnik) {
    std::vector<std::string> columns;
    std::set<std::string> seen;
    if (!cenovnik.is_array()) return columns;
    for (const auto& item : cenovnik) {
        if (!item.is_object()) continue;
        for (const auto& [key, value] : item.items())
            if (seen.insert(key).second) columns.push_back(key);
    }
    return columns;
}

core::Status write_cenovnik_workbook(const Json& cenovnik, const std::string& path, const core::Progress& progress) {
    try {
        const auto columns = export_columns(cenovnik);
        core::xlsx::Workbook book(path);
        core::xlsx::Sheet sheet = book.add_sheet("Cenovnik");
        core::xlsx::CellStyle header;
        header.bold = true;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // The stored field names, not their translated labels: the import looks its columns up
            // by these names, whatever the language of the program.
            sheet.write_text(0, static_cast<int>(c), columns[c], &header);
            sheet.set_column_width(static_cast<int>(c), static_cast<int>(c), 18);
        }
        int row = 1;
        // The items, then packing the file, counted as many again.
        const std::size_t units = 2 * (cenovnik.is_array() ? cenovnik.size() : 0);
        if (cenovnik.is_array()) {
            for (const auto& item : cenovnik) {
                if (!item.is_object()) continue;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const auto it = item.find(columns[c]);
                    // A field the item lacks leaves its cell blank, so the values after it stay
                    // under their own headings.
                    if (it != item.end()) write_value(sheet, row, static_cast<int>(c), *it);
                }
                ++row;
                // `row` has moved past the item just written and row 0 is the heading, so one less
                // is the number of items written.
                const auto written = static_cast<std::size_t>(row - 1);
                if (written % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, written, units))
                    return core::export_canceled();  // the workbook goes unwritten
            }
        }
        // Entries that are not objects were passed over uncounted, so this brings the first half
        // to its full measure. With 500 entries the units are 1000: the items end at 500 and
        // packing runs from there to 1000.
        if (!core::report_progress(progress, units / 2, units)) return core::export_canceled();
        if (!book.close(core::progress_part(progress, units / 2, units, units))) return core::export_canceled();
        std::cout << "[OK] Excel: " << path << ", " << (row - 1) << " rows, columns:";
        for (const auto& c : columns) std::cout << " " << c;
        std::cout << std::endl;
        return {};
    } catch (const std::exception& e) {
        // An exception thrown while the workbook is built or closed ends here as a refusal with
        // its text in {e}, so the caller has only the status to test.
        return core::Failure{"excel_file_not_written", Json{{"file", path}, {"e", e.what()}},
                             "The Excel file {file} could not be written: {e}"};
    }
}

core::Status write_cenovnik_pdf(const Json& cenovnik, const std::string& path,
                                const std::function<std::string(double)>& money, std::string_view today,
                                const core::Progress& progress) {
    report::PageSetup setup;
    setup.margin_left_mm = setup.margin_right_mm = 10.0;  // the six columns take 7.3 inches
    report::Report doc(setup);

    report::TextStyle title;
    title.size_pt = 16.0;
    title.bold = true;
    title.align = report::Align::center;
    doc.paragraph({core::lookup_text("price_list_report", "Price List Report") + "\n" +
                   core::lookup_text("date", "Date") + ": " + std::string(today)},
                  title);
    // Together with the next line, 50 points (about 17.6 mm) between the title and the table.
    doc.space(pt(30.0));
    doc.space(pt(20.0));

    report::Table table;
    // Six columns, in the order of the alignments, the heading captions and the cells of each row
    // below. A column added or moved has to change in all four.
    table.widths_mm = {report::inch(1.0), report::inch(2.5), report::inch(1.0),
                       report::inch(0.8), report::inch(1.0), report::inch(1.0)};
    table.grid_pt = 1.0;
    table.grid_color = Qt::black;
    // Counts the one heading row, which therefore has to be pushed before the items.
    table.heading_rows = 1;
    table.column_align = {report::Align::left, report::Align::left, report::Align::right,
                          report::Align::left, report::Align::left, report::Align::left};
    table.style = report::TextStyle{10.0, false, Qt::black, report::Align::left};
    table.fill = QColor(0xF5, 0xF5, 0xDC);  // beige

    report::Row heading;
    heading.fill = QColor(0x80, 0x80, 0x80);                                              // grey
    heading.style = report::TextStyle{12.0, true, QColor(0xF5, 0xF5, 0xF5), report::Align::left};  // white smoke
    heading.align = report::Align::left;
    for (const std::string& caption :
         {core::lookup_text("product_code", "Product Code"), core::lookup_text("name", "Name"),
          core::lookup_text("price", "Price"), core::lookup_text("unit", "Unit"), std::string("Tip proizvoda"),
          core::lookup_text("date", "Date")}) {
        report::Cell cell(caption);
        cell.padding_bottom_pt = 12.0;
        heading.cells.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(heading));

    std::size_t count = 0;
    if (cenovnik.is_array()) {
        table.rows.reserve(cenovnik.size() + 1);
        for (const auto& item : cenovnik) {
            if (!item.is_object()) continue;
            const Json* cena = core::first_present(item, {fields::CENA});
            // A price that is missing or stored as text is printed as zero, in the format `money`
            // gives.
            const double price = cena && cena->is_number() ? cena->get<double>() : 0.0;
            report::Row row;
            // The type goes through type_label, which shows an item without a type as a material,
            // so that column has no "N/A" for a missing type.
            row.cells = {report::Cell(text_or_na(item, fields::SIFRA_PROIZVODA)),
                         report::Cell(text_or_na(item, fields::NAZIV)), report::Cell(money(price)),
                         report::Cell(text_or_na(item, fields::JEDINICA)), report::Cell(type_label(item)),
                         report::Cell(text_or_na(item, fields::DATUM_DODAVANJA))};
            table.rows.push_back(std::move(row));
            // Counts the rows really added, so the total under the table agrees with it when
            // entries that are not objects were passed over.
            ++count;
        }
    }
    doc.table(std::move(table));
    doc.space(pt(20.0));
    doc.paragraph({core::lookup_text("total_materials", "Total Materials") + ": " + std::to_string(count)});

    auto written = doc.write(path, progress);
    if (!written) {
        std::cout << "[ERROR] Greška pri kreiranju PDF-a: " << written.error().text() << std::endl;
        return written;
    }
    std::cout << "[OK] PDF fajl kreiran: " << path << "\n" << count << std::endl;
    return {};
}

std::string with_extension(std::string_view path, std::string_view extension) {
    std::string out(path);
    // The length is tested first, since subtracting a longer extension would wrap around and make
    // compare throw. The match is by exact letters and no dot is supplied: "cene" with ".xlsx"
    // gives "cene.xlsx", while "cene.XLSX" becomes "cene.XLSX.xlsx".
    if (out.size() < extension.size() || out.compare(out.size() - extension.size(), extension.size(), extension) != 0)
        out += extension;
    return out;
}

// Only builds the entry; the caller gives the number of items and stores it. The details use the
// same keys as those of the import, so the path and the count are found in the same place.
LogEntry excel_saved_log(const std::string& path, std::size_t items) {
    return LogEntry{core::lookup_text("save_to_excel", "Save to Excel"),
                    core::lookup_text("price_list_saved_to_excel_file", "Price list saved to Excel file") + ": " + path,
                    Json{{"fajl", path}, {"broj_materials", items}, {fields::TAB, page_name()}}};
}

LogEntry pdf_created_log(const std::string& path, std::size_t items) {
    return LogEntry{core::lookup_text("create_pdf", "Create PDF"),
                    core::lookup_text("price_list_report_created", "Price list report created") + ": " + path,
                    Json{{"fajl", path}, {"broj_materials", items}, {fields::TAB, page_name()}}};
}

}  // namespace vlx::masterdata
