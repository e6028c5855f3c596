// The stock overview's rows, totals and reports. Each report is laid out
// from the rows of the last refresh, one table row per row, so a report
// costs as much as its rows and no more.
#include "stock/pregled_zaliha.h"

#include <QColor>
#include <QString>

#include "core/constants.h"
#include "core/numbers.h"
#include "core/pdf_report.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/xlsx_writer.h"
#include "masterdata/masterdata_fields.h"
#include "stock/captions.h"
#include "stock/stock_fields.h"

namespace vlx::stock::pregled {
namespace {

namespace report = core::report;
namespace xlsx = core::xlsx;
namespace mf = masterdata::fields;

// Covers an empty stored text as well as whatever else text_of turns into an empty string, so a
// blank unit gets the default too.
std::string text_or(const Json& record, std::string_view key, std::string_view fallback) {
    std::string text = core::text_of(record, key);
    return text.empty() ? std::string(fallback) : text;
}

std::string two(double x) { return core::format_two_decimals(x); }

// Goes through QString because its upper-casing also handles letters outside ASCII, such as "č",
// which occur in translated captions.
std::string upper(std::string_view text) { return core::to_std_string(core::to_qstring(text).toUpper()); }

// The quantity, unit, price and value of a stock entry or a finished good,
// whose fields have the same names.
template <class Row>
void take_valued(Row& row, const Json& record) {
    // The value is derived here and not read from the record: 12.5 units at 4 give 50. It stays
    // unrounded, so totals add up full values and rounding is left to the output.
    row.kolicina = core::number_field(record, fields::KOLICINA);
    row.jedinica = text_or(record, fields::JEDINICA, core::DEFAULT_UNIT);
    row.cena = core::number_field(record, fields::CENA);
    row.vrednost = row.kolicina * row.cena;
}

// One row per element of a list, in list order; none for a set of another
// shape.
template <class Row, class Make>
std::vector<Row> rows_of(const Json& list, Make&& make) {
    // The element goes to `make` unchecked, whatever its type, and yields exactly one row, so the
    // row count equals the list's length.
    std::vector<Row> rows;
    if (!list.is_array()) return rows;
    rows.reserve(list.size());
    for (const Json& record : list) rows.push_back(make(record));
    return rows;
}

// Adds the rows' values and quantities to the totals, in row order.
template <class Row>
void add_up(const std::vector<Row>& rows, double& value, double& quantity) {
    // Adds to what the caller passes in and resets nothing, which lets two kinds of rows share one
    // quantity total.
    for (const Row& row : rows) {
        value += row.vrednost;
        quantity += row.kolicina;
    }
}

// A point is 1/72 inch, about 0.353 mm. The report takes millimetres, so a gap of 12 points is
// passed as roughly 4.23 mm.
constexpr double kPointMm = core::report::MM_PER_INCH / 72.0;
constexpr double kEdgeMm = 1.0;

}  // namespace

// Turns the three data sets into typed rows and then derives the summary from those rows, so
// counts and sums match what the reports list. The stock set is an object whose keys are the
// material names; the other two are lists. A set of the wrong shape leaves its section empty and
// the others unaffected.
Overview build_overview(const Json& zalihe, const Json& cenovnik, const Json& gotovi_proizvodi) {
    Overview out;
    if (zalihe.is_object()) {
        out.materials.reserve(zalihe.size());
        for (const auto& [key, entry] : zalihe.items()) {
            // This key stands beside the materials in the same object but is not one of them.
            // Without the skip it would show up as a row and raise the material count.
            if (key == fields::ISTORIJA_MAPE) continue;
            MaterialRow row;
            row.materijal = key;
            take_valued(row, entry);
            out.materials.push_back(std::move(row));
        }
    }
    // Price list items have no quantity, so take_valued does not apply and no value is computed
    // for them.
    out.price_list = rows_of<PriceListRow>(cenovnik, [](const Json& item) {
        PriceListRow row;
        row.sifra_proizvoda = core::text_of(item, mf::SIFRA_PROIZVODA);
        row.naziv = core::text_of(item, mf::NAZIV);
        row.cena = core::number_field(item, mf::CENA);
        row.jedinica = text_or(item, mf::JEDINICA, core::DEFAULT_UNIT);
        row.tip_proizvoda = text_or(item, mf::TIP_PROIZVODA, "Materijal");
        row.datum_dodavanja = core::text_of(item, mf::DATUM_DODAVANJA);
        return row;
    });
    out.products = rows_of<ProductRow>(gotovi_proizvodi, [](const Json& record) {
        ProductRow row;
        row.sifra_proizvoda = core::text_of(record, fields::SIFRA_PROIZVODA);
        row.naziv = core::text_of(record, fields::NAZIV);
        take_valued(row, record);
        row.datum_kreiranja = core::text_of(record, fields::DATUM_KREIRANJA);
        return row;
    });
    Summary& s = out.summary;
    // Both calls add to the same `total_quantity`, while the values stay apart until they are
    // summed below. Materials worth 250 with quantity 100 and products worth 400 with quantity 10
    // give a quantity of 110 and a total value of 650. The price list enters the summary as a
    // count only.
    add_up(out.materials, s.materials_value, s.total_quantity);
    add_up(out.products, s.products_value, s.total_quantity);
    s.materials = out.materials.size();
    s.price_list = out.price_list.size();
    s.products = out.products.size();
    s.total_value = s.materials_value + s.products_value;
    return out;
}

// Each line ties a member to its lookup key and its default English wording. The reports below
// take their captions from this struct and look none up themselves, so a new caption needs both a
// member and a line here. Key and member name may differ, as for `program_title` and `nepoznato`.
Captions Captions::current() {
    return looked_up<Captions>({
            {&Captions::materijal, "materijal", "Material"},
            {&Captions::kolicina, "kolicina", "Quantity"},
            {&Captions::jedinica, "jedinica", "Unit"},
            {&Captions::cena, "cena", "Price"},
            {&Captions::ukupna_vrednost, "ukupna_vrednost", "Total Value"},
            {&Captions::product_code_6_digits, "product_code_6_digits", "Product Code (6 digits)"},
            {&Captions::name, "name", "Name"},
            {&Captions::price, "price", "Price"},
            {&Captions::unit, "unit", "Unit"},
            {&Captions::tip_proizvoda, "tip_proizvoda", "Product Type"},
            {&Captions::date, "date", "Date"},
            {&Captions::sifra_proizvoda, "sifra_proizvoda", "Product Code"},
            {&Captions::proizvod, "proizvod", "Product"},
            {&Captions::datum_kreiranja, "datum_kreiranja", "Creation Date"},
            {&Captions::total, "total", "TOTAL"},
            {&Captions::materials, "materials", "materials"},
            {&Captions::price_list, "price_list", "Price List"},
            {&Captions::products, "products", "products"},
            {&Captions::vrednost, "vrednost", "Value"},
            {&Captions::kom, "kom", "pcs"},
            {&Captions::pregled_zaliha, "pregled_zaliha", "Inventory Overview"},
            {&Captions::izdavalac, "izdavalac", "Issuer"},
            {&Captions::pib, "pib", "Tax ID"},
            {&Captions::maticni_broj, "maticni_broj", "Registration Number"},
            {&Captions::datum_izvestaja, "datum_izvestaja", "Report Date"},
            {&Captions::zalihe_materials, "zalihe_materials", "Materials Inventory"},
            {&Captions::zalihe_gotovih_products, "zalihe_gotovih_products", "Finished Products Inventory"},
            {&Captions::zalihe_products, "zalihe_products", "Products Inventory"},
            {&Captions::sumarni_pregled, "sumarni_pregled", "Summary Overview"},
            {&Captions::materijali, "materijali", "Materials"},
            {&Captions::proizvodi, "proizvodi", "Products"},
            {&Captions::broj_stavki, "broj_stavki", "Number of Items"},
            {&Captions::total_value, "total_value", "Total Value"},
            {&Captions::datum, "datum", "Date"},
            {&Captions::program_title, "velmora_kestrin", "Velmora | Factory Management System (Kestrin)"},
            {&Captions::nepoznato, "n_a", "N/A"},
    });
}

// `money` arrives as finished text and is inserted unchanged, so its formatting and currency are
// the caller's choice. The quantity is formatted here, with two decimals.
std::string summary_text(const Summary& s, const Captions& c, std::string_view money) {
    std::string out = "📦 " + c.total + ": " + std::to_string(s.materials) + " " + c.materials + ", " +
                      std::to_string(s.price_list) + " " + c.price_list + ", " + std::to_string(s.products) + " " +
                      c.products + " | " + c.vrednost + ": " + std::string(money) + " | " + c.kolicina + ": " +
                      two(s.total_quantity) + " " + c.kom;
    return out;
}

// The stamp is inserted as given, so it must consist of characters valid in a file name. A stamp
// "A1" gives "pregled_zaliha_A1.pdf" under PDF_FOLDER. Only the name is built; no folder or file
// is touched.
std::string pdf_file_name(std::string_view stamp) {
    std::string name(PDF_FOLDER);
    name.append("/pregled_zaliha_").append(stamp).append(".pdf");
    return name;
}

// With the same stamp, the workbook gets the same base name as the PDF, under its own folder and
// extension.
std::string excel_file_name(std::string_view stamp) {
    std::string name(EXCEL_FOLDER);
    name.append("/pregled_zaliha_").append(stamp).append(".xlsx");
    return name;
}

// ---- PDF -------------------------------------------------------------------

namespace {

// Returns a table that already holds its heading row; callers append body rows with as many cells
// as there are headings, in the same order.
report::Table grid_table(std::vector<std::string> headings, double text_width_mm) {
    report::Table t;
    t.placement = report::Align::left;
    t.grid_pt = 1.0;
    t.grid_color = Qt::black;
    t.heading_rows = 1;
    t.separate_borders = true;
    // The columns share the width equally whatever they contain: 150 mm over five headings gives
    // 30 mm each.
    t.widths_mm.assign(headings.size(), text_width_mm / static_cast<double>(headings.size()));
    report::Row head;
    head.fill = QColor(0xD3, 0xD3, 0xD3);
    head.style = report::TextStyle{12.0, true, Qt::black, report::Align::left};
    for (auto& h : headings) head.cells.emplace_back(std::move(h));
    t.rows.push_back(std::move(head));
    return t;
}

// Sets no style or fill, so body rows keep the defaults of report::Row.
report::Row body_row(std::vector<std::string> cells) {
    report::Row row;
    row.cells.reserve(cells.size());
    for (auto& c : cells) row.cells.emplace_back(std::move(c));
    return row;
}

// An absent or empty company field prints as the `nepoznato` caption, so the box keeps its four
// rows however little is filled in.
void issuer_box(report::Report& doc, const Captions& c, const Json& company) {
    const auto field = [&](std::string_view key) { return text_or(company, key, c.nepoznato); };
    report::Table box;
    box.placement = report::Align::left;
    box.grid_pt = 1.0;
    box.grid_color = QColor(0x00, 0x80, 0x00);
    box.inner_grid = false;
    box.padding_side_pt = 6.0;
    box.padding_top_pt = 2.0;
    box.padding_bottom_pt = 2.0;
    box.single_line = false;
    // Takes off the same edge allowance as the wide tables, so the box ends flush with them.
    const double half = (doc.text_width_mm() - kEdgeMm) / 2.0;
    box.widths_mm = {half, half};
    // The one-cell rows leave the second column empty, so the box stays two
    // columns wide beside the row that uses both.
    box.rows.push_back(report::Row{{report::Cell(report::Spans{report::Span(c.izdavalac + ":", true)})}, {}, {}, {}});
    box.rows.push_back(body_row({field(mf::NAZIV)}));
    box.rows.push_back(body_row({field(mf::ADRESA)}));
    box.rows.push_back(body_row({c.pib + ": " + field(mf::PIB), c.maticni_broj + ": " + field(mf::MATICNI)}));
    doc.table(box);
}

}  // namespace

// The page is built from top to bottom in the order of the calls, so moving a block moves it in
// the report. `in.overview` is dereferenced at once and must not be null. Progress is passed to
// the final write alone; the layout before it cannot be canceled.
core::Status write_pdf(const ReportInput& in, const std::string& path, const core::Progress& progress) {
    const Overview& o = *in.overview;
    const Captions& c = in.captions;
    report::PageSetup setup;
    setup.size = report::PageSize::a4;
    setup.margin_left_mm = setup.margin_right_mm = setup.margin_top_mm = setup.margin_bottom_mm = report::inch(1.0);
    report::Report doc(setup);
    // A table as wide as the text would lose its right-hand line to the margin.
    const double width = doc.text_width_mm() - kEdgeMm;
    const report::TextStyle normal{10.0, false, Qt::black, report::Align::left};
    const report::TextStyle title{18.0, true, Qt::black, report::Align::center};
    const report::TextStyle section{14.0, true, Qt::black, report::Align::left};

    // The gap belongs to the logo. With no path, or when the image call reports failure, neither
    // is added and the report starts with the issuer box.
    if (!in.logo_path.empty() && doc.image(in.logo_path, 100 * kPointMm, 50 * kPointMm)) doc.space(10 * kPointMm);
    issuer_box(doc, c, in.company);
    doc.space(12 * kPointMm);

    doc.paragraph({report::Span(c.pregled_zaliha, true)}, title);
    doc.space(12 * kPointMm);
    doc.paragraph({report::Span(c.datum_izvestaja + ": " + in.report_time)}, normal);
    doc.space(12 * kPointMm);

    doc.paragraph({report::Span(c.zalihe_materials + ":", true)}, section);
    doc.space(6 * kPointMm);
    report::Table materials = grid_table({c.materijal, c.kolicina, c.jedinica, c.cena, c.total}, width);
    // The extra place is for the heading row that grid_table has already put in.
    materials.rows.reserve(o.materials.size() + 1);
    for (const MaterialRow& r : o.materials)
        materials.rows.push_back(body_row({r.materijal, two(r.kolicina), r.jedinica, two(r.cena), two(r.vrednost)}));
    doc.table(std::move(materials));
    doc.space(12 * kPointMm);

    doc.paragraph({report::Span(c.zalihe_gotovih_products + ":", true)}, section);
    doc.space(6 * kPointMm);
    // Seven columns share the width that five share in the materials table, so each is narrower.
    // The cells below must keep this order.
    report::Table products =
            grid_table({c.sifra_proizvoda, c.proizvod, c.kolicina, c.jedinica, c.cena, c.total, c.datum}, width);
    products.rows.reserve(o.products.size() + 1);
    for (const ProductRow& r : o.products)
        products.rows.push_back(body_row({r.sifra_proizvoda, r.naziv, two(r.kolicina), r.jedinica, two(r.cena),
                                          two(r.vrednost), r.datum_kreiranja}));
    doc.table(std::move(products));
    doc.space(12 * kPointMm);

    const Summary& s = o.summary;
    // The first heading is blank because that column holds the row labels. The item total is
    // materials plus products, 12 and 5 giving 17; price list items are left out, as they are from
    // the total value.
    report::Table summary = grid_table({"", upper(c.materijali), upper(c.proizvodi), upper(c.total)}, width);
    summary.rows.push_back(body_row({c.broj_stavki, std::to_string(s.materials), std::to_string(s.products),
                                     std::to_string(s.materials + s.products)}));
    summary.rows.push_back(
            body_row({c.total_value, two(s.materials_value), two(s.products_value), two(s.total_value)}));
    doc.table(summary);

    // Errors and cancellation during writing come back as this call's status, which is passed on
    // unchanged.
    return doc.write(path, progress);
}

// ---- Workbook --------------------------------------------------------------

namespace {

constexpr std::uint32_t kHeaderFill = 0x366092;
constexpr std::uint32_t kTotalFill = 0xD9E1F2;

// Cells are given pointers to these styles, so one instance serves the whole workbook and must
// stay alive while it is being written.
struct Styles {
    xlsx::CellStyle header, total, data, title, subtitle;
    Styles() {
        header.bold = true;
        header.font_color = 0xFFFFFF;
        header.fill_color = kHeaderFill;
        header.h_align = xlsx::HAlign::center;
        header.thin_border = true;
        total.bold = true;
        total.fill_color = kTotalFill;
        total.thin_border = true;
        data.thin_border = true;
        title.bold = true;
        title.font_size = 16.0;
        title.h_align = xlsx::HAlign::center;
        subtitle.font_size = 12.0;
        subtitle.h_align = xlsx::HAlign::center;
    }
};

// Rows and columns count from 0, and headings fill the row from its first column.
void header_row(xlsx::Sheet& sheet, int row, const std::vector<std::string>& headings, const Styles& st) {
    for (std::size_t col = 0; col < headings.size(); ++col)
        sheet.write_text(row, static_cast<int>(col), headings[col], &st.header);
}

}  // namespace

// Writes three sheets in turn: materials, products and a summary. Exceptions raised while the
// workbook is built become a Failure, and cancellation has its own status, so the caller can tell
// the two apart.
core::Status write_workbook(const ReportInput& in, const std::string& path, const core::Progress& progress) {
    const Overview& o = *in.overview;
    // Progress is measured in material and product rows. The summary sheet has a fixed size and is
    // not counted.
    const std::size_t all_rows = o.materials.size() + o.products.size();
    std::size_t written = 0;
    // Called once after each data row, and its counter runs on across both sheets. Only every
    // PROGRESS_ROWS-th call reaches the progress callback; the others return true at once. False
    // means the export is to stop.
    const auto go_on = [&] { return ++written % core::PROGRESS_ROWS != 0 || core::report_progress(progress, written, all_rows); };
    const Captions& c = in.captions;
    // Declared before the workbook, so the styles are destroyed after it and the pointers held by
    // cells stay valid throughout.
    const Styles st;
    try {
        xlsx::Workbook book(path);

        xlsx::Sheet materials = book.add_sheet(c.zalihe_materials);
        // The merged title spans columns 0 to 4, the same five that the headings fill. A column
        // added to the table means changing this range, the date line's and the width range below.
        materials.merge(0, 0, 0, 4, c.pregled_zaliha + " - " + c.program_title, &st.title);
        materials.merge(1, 0, 1, 4, c.datum_izvestaja + ": " + in.report_time, &st.subtitle);
        header_row(materials, 3, {c.materijal, c.kolicina, c.jedinica, c.cena, c.total_value}, st);
        // Data starts right under the headings in row 3. Ten materials take rows 4 to 13 and the
        // total lands in row 14; with none, the total stands in row 4.
        int row = 4;
        for (const MaterialRow& r : o.materials) {
            materials.write_text(row, 0, r.materijal, &st.data);
            // Amounts go in as unrounded numbers, so the spreadsheet can calculate with them. The
            // PDF prints the same values as text with two decimals.
            materials.write_number(row, 1, r.kolicina, &st.data);
            materials.write_text(row, 2, r.jedinica, &st.data);
            materials.write_number(row, 3, r.cena, &st.data);
            materials.write_number(row, 4, r.vrednost, &st.data);
            ++row;
            if (!go_on()) return core::export_canceled();  // the workbook goes unwritten
        }
        materials.write_text(row, 3, c.total + ":", &st.total);
        // The total is the stored sum from the summary and not a formula, so editing a cell in the
        // finished file does not change it.
        materials.write_number(row, 4, o.summary.materials_value, &st.total);
        materials.set_column_width(0, 4, 15);

        xlsx::Sheet products = book.add_sheet(c.zalihe_products);
        products.merge(0, 0, 0, 6, upper(c.zalihe_gotovih_products), &st.title);
        header_row(products, 2,
                   {c.sifra_proizvoda, c.proizvod, c.kolicina, c.jedinica, c.cena, c.total_value, c.datum}, st);
        // This sheet has no date line, so its headings and data begin one row higher than on the
        // materials sheet.
        row = 3;
        for (const ProductRow& r : o.products) {
            products.write_text(row, 0, r.sifra_proizvoda, &st.data);
            products.write_text(row, 1, r.naziv, &st.data);
            products.write_number(row, 2, r.kolicina, &st.data);
            products.write_text(row, 3, r.jedinica, &st.data);
            products.write_number(row, 4, r.cena, &st.data);
            products.write_number(row, 5, r.vrednost, &st.data);
            products.write_text(row, 6, r.datum_kreiranja, &st.data);
            ++row;
            if (!go_on()) return core::export_canceled();
        }
        // The label stands in the price column and the sum under the values; the date column of
        // this row stays empty.
        products.write_text(row, 4, c.total + ":", &st.total);
        products.write_number(row, 5, o.summary.products_value, &st.total);
        products.set_column_width(0, 6, 15);

        const Summary& s = o.summary;
        xlsx::Sheet summary = book.add_sheet(c.sumarni_pregled);
        summary.merge(0, 0, 0, 3, upper(c.sumarni_pregled), &st.title);
        // Same layout as the summary table of the PDF, with a blank corner above the row labels.
        // Its rows are fixed, so the row numbers below are constants.
        header_row(summary, 2, {"", upper(c.materijali), upper(c.proizvodi), upper(c.total)}, st);
        summary.write_text(3, 0, c.broj_stavki, &st.data);
        summary.write_number(3, 1, static_cast<double>(s.materials), &st.data);
        summary.write_number(3, 2, static_cast<double>(s.products), &st.data);
        summary.write_number(3, 3, static_cast<double>(s.materials + s.products), &st.data);
        // The values are in the company currency, whichever it is.
        summary.write_text(4, 0, c.total_value + " (" + in.currency + ")", &st.data);
        summary.write_number(4, 1, s.materials_value, &st.data);
        summary.write_number(4, 2, s.products_value, &st.data);
        // The grand total alone takes the total style, which sets it off from the two parts it
        // adds up.
        summary.write_number(4, 3, s.total_value, &st.total);
        summary.set_column_width(0, 3, 20);

        // Reports completion even when the row count is no multiple of the step: with a step of
        // 500 and 1200 rows, the calls come at 500, 1000 and 1200. It is also the last point at
        // which the user can cancel, so it must come before close.
        if (!core::report_progress(progress, all_rows, all_rows)) return core::export_canceled();
        book.close();
    } catch (const std::exception& e) {
        // Carries a message key, the exception text as its argument and a default English wording,
        // so the message can be translated where it is shown.
        return core::Failure{"greska_pri_kreiranju_excel_fajla", Json{{"e", e.what()}},
                             "Error creating Excel file: {e}"};
    }
    // Reached only when close has returned without throwing.
    return {};
}

}  // namespace vlx::stock::pregled
