/*
 * Turns an invoice and a company record, both as JSON, into a PDF report. Helper conversions bring
 * stored records and lines to the field names the renderer reads, and formatting functions turn
 * amounts and quantities into text. render_invoice_pdf computes the items table and its sums
 * first, because a bad number must stop the work before a file is written; it then adds the title,
 * company, invoice and buyer, items, totals and clauses in page order and writes the report. The
 * sums travel from the items table to the totals block in one struct.
 */
#include "documents/vlx_pdf.h"

#include <charconv>
#include <cmath>
#include <vector>

#include <QColor>
#include <QImage>

#include "core/numbers.h"
#include "core/text_lookup.h"
#include "core/pdf_report.h"
#include "core/text.h"
#include "documents/documents_fields.h"

namespace vlx::documents {
namespace {

namespace r = core::report;
namespace df = documents::fields;
namespace pf = documents::fields::pdf;

// Reads a field as printable text without failing: a map that is not an object, an absent key and
// null all give an empty string. Other values that are not strings are printed as JSON, so the
// number 12 becomes "12".
std::string text_at(const Json& map, std::string_view key) {
    if (!map.is_object()) return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// An item's number: a number, numeric text, or empty (0).
core::Result<double> item_number(const Json& item, std::string_view key) {
    // Absent and null count as 0, as does text of only spaces, tabs or newlines. " 2.5 " is
    // trimmed and read as 2.5, while "abc", a boolean or a list falls through to the failure at
    // the end.
    const auto it = item.find(key);
    if (it == item.end() || it->is_null()) return 0.0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        const std::string text = core::trim_space_tab_newline(it->get<std::string>());
        if (text.empty()) return 0.0;
        if (const auto v = core::parse_point_decimal(text)) return *v;
    }
    // The failure carries the field and its raw JSON value, so the message can name both.
    return core::Failure{"pdf_neispravan_broj", Json{{"polje", key}, {"vrednost", it->dump()}},
                         "The value {vrednost} of {polje} is not a number"};
}

std::string percent(double value) { return core::format_fixed(value, 1) + "%"; }

// "caption: value" with the caption in bold.
r::Spans captioned(std::initializer_list<std::pair<std::string, std::string>> lines) {
    r::Spans out;
    bool first = true;
    for (const auto& [caption, value] : lines) {
        // The break goes before each line but the first, so the paragraph does not end with an
        // empty line.
        if (!first) out.emplace_back("\n");
        first = false;
        out.emplace_back(caption + ":", true);
        out.emplace_back(" " + value);
    }
    return out;
}

}  // namespace

// Rounds to cents, then groups the whole part by threes with spaces and uses a decimal comma:
// 1234567.891 with EUR gives "1 234 567,89 EUR".
std::string _fmt_money(double value, std::string_view currency) {
    const double rounded = core::round_cents(value);
    // The digits come from the absolute value, so a minus sign cannot upset the grouping; it is
    // put back at the end.
    const std::string digits = core::format_fixed(std::fabs(rounded), 2);
    const auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A space is due when the digits still to come are a multiple of three. In "1234567" that
        // is before index 1, with 6 left, and index 4, with 3 left; i > 0 prevents a leading space
        // in "123456".
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(' ');
        grouped.push_back(whole[i]);
    }
    // The sign is decided on the rounded amount, so -0.001 is not printed as a negative zero.
    const bool negative = rounded < 0.0 && !core::je_nula(rounded);
    return (negative ? "-" : "") + grouped + "," + digits.substr(point + 1) + " " + std::string(currency);
}

std::string _fmt_money(const Json& value, std::string_view currency) {
    // Only real JSON numbers are rounded and grouped; text keeps its own form and just gains the
    // currency.
    if (value.is_number()) return _fmt_money(value.get<double>(), currency);
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return text + " " + std::string(currency);
}

std::string format_quantity(double value) {
    // Infinity and NaN leave first, since the comparison with the nearest whole number means
    // nothing for them.
    if (!std::isfinite(value)) return core::format_fixed(value, 0);
    // The tolerance absorbs floating-point residue, so 3.0000000001 prints as "3" while 2.5 goes
    // to quantity_text. Values from 1e15 up also go there.
    if (std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 1e15) {
        const std::string whole = core::format_fixed(std::round(value), 0);
        // A tiny negative such as -0.0000000001 rounds to negative zero, whose sign is dropped
        // here.
        return whole == "-0" ? "0" : whole;
    }
    return core::quantity_text(value);
}

Json company_from_record(const Json& podaci_firme) {
    // Every key is present in the result, with an empty string where the record has nothing, so
    // the company block can be built from a partial record.
    return Json{{pf::NAME, text_at(podaci_firme, df::FIRMA_NAZIV)},
                {pf::ADDRESS, text_at(podaci_firme, df::FIRMA_ADRESA)},
                {pf::CITY, text_at(podaci_firme, df::FIRMA_GRAD)},
                {pf::ZIP_CODE, text_at(podaci_firme, df::FIRMA_POSTANSKI_BROJ)},
                {pf::COUNTRY, text_at(podaci_firme, df::FIRMA_DRZAVA)},
                {pf::PHONE, text_at(podaci_firme, df::FIRMA_TELEFON)},
                {pf::EMAIL, text_at(podaci_firme, df::FIRMA_EMAIL)},
                {pf::TAX_ID, text_at(podaci_firme, df::FIRMA_PIB)},
                {pf::REGISTRATION_NUMBER, text_at(podaci_firme, df::FIRMA_MATICNI)}};
}

Json items_from_lines(const Json& stavke) {
    Json items = Json::array();
    if (!stavke.is_array()) return items;
    for (const Json& line : stavke) {
        // An entry that is not an object yields no item, so the result can be shorter than the
        // input.
        if (!line.is_object()) continue;
        // Keeps the value as stored instead of parsing it: blank becomes 0, but "abc" is passed
        // on, so that items_table refuses it with an error rather than printing a wrong amount.
        const auto number = [&](std::string_view key) {
            const auto it = line.find(key);
            if (it == line.end() || it->is_null()) return Json(0.0);
            if (it->is_string() && core::trim_space_tab_newline(it->get<std::string>()).empty()) return Json(0.0);
            return *it;
        };
        // Discount and tax are fixed at 0, so for these items the line total is simply quantity
        // times price.
        items.push_back(Json{{pf::NAME, text_at(line, df::PROIZVOD)},
                             {pf::DESCRIPTION, ""},
                             {pf::QUANTITY, number(df::KOLICINA)},
                             {pf::PRICE, number(df::CENA)},
                             {pf::DISCOUNT, 0},
                             {pf::TAX, 0}});
    }
    return items;
}

namespace {

// The items table with the sums it adds up.
struct ItemsTable {
    // The table and its sums come from the same pass over the items, so the totals block does not
    // need to read them again.
    r::Table table;
    double subtotal = 0.0;
    double vat_sum = 0.0;
};

// A number that does not read refuses the document before anything is
// written, so the table is built first.
core::Result<ItemsTable> items_table(const Json& invoice, std::string_view currency, const PdfLabels& labels,
                                     const QColor& header_bg) {
    // A named local gives the reference below something to bind to when the invoice has no item
    // array. The result is then a table with just its heading and zero sums.
    const Json empty_list = Json::array();
    const Json& items = invoice.is_object() && invoice.contains(pf::ITEMS) && invoice[std::string(pf::ITEMS)].is_array()
                                ? invoice[std::string(pf::ITEMS)]
                                : empty_list;
    ItemsTable out;
    r::Table& table = out.table;
    // Seven columns are described in four places: these widths, the alignments, the captions and
    // each row's cells. Adding or moving a column means changing all of them in the same order.
    table.widths_mm = {40, 60, 15, 20, 20, 15, 25};
    table.placement = r::Align::center;
    table.heading_rows = 1;
    table.grid_pt = 0.5;
    table.column_align = {r::Align::center, r::Align::left,  r::Align::right, r::Align::right,
                          r::Align::right,  r::Align::right, r::Align::right};
    table.style.size_pt = 9.0;
    r::Row heading;
    heading.fill = header_bg;
    heading.style = r::TextStyle{10.0, true, Qt::black, r::Align::center};
    for (const std::string* caption : {&labels.product, &labels.description, &labels.qty, &labels.price,
                                       &labels.discount, &labels.vat, &labels.total}) {
        heading.cells.emplace_back(*caption);
    }
    // The description caption is set left to match its column, while the other captions stay
    // centred.
    heading.cells[1].align = r::Align::left;
    heading.align = r::Align::center;
    table.rows.push_back(heading);

    for (const Json& item : items) {
        // An entry that is not an object is treated as an empty item and still gets a row, with
        // blank texts and zero numbers.
        const Json& it = item.is_object() ? item : Json::object();
        const auto q = item_number(it, pf::QUANTITY);
        const auto p = item_number(it, pf::PRICE);
        const auto d = item_number(it, pf::DISCOUNT);
        const auto t = item_number(it, pf::TAX);
        // All four results are checked before any is dereferenced, and the first failure in this
        // order ends the whole table.
        for (const auto* n : {&q, &p, &d, &t}) {
            if (!n->ok()) return n->error();
        }
        // The discount is taken off before tax. Quantity 2 at 100 with 10 % discount and 20 % tax
        // gives a base of 180, tax of 36 and a line total of 216.
        const double base = *q * *p * (1.0 - *d / 100.0);
        const double vat = base * *t / 100.0;
        // The sums gather unrounded amounts; rounding to cents happens only when _fmt_money prints
        // them.
        out.subtotal += base;
        out.vat_sum += vat;
        r::Row row;
        // The last cell includes tax, whereas the subtotal below the table is built from the bases
        // without it.
        row.cells = {text_at(it, pf::NAME),         text_at(it, pf::DESCRIPTION), format_quantity(*q),
                     _fmt_money(*p, currency),    percent(*d),                percent(*t),
                     _fmt_money(base + vat, currency)};
        table.rows.push_back(std::move(row));
    }
    return out;
}

// Title band, with the logo beside the title when it can be read.
void add_title_band(r::Report& doc, const std::string& title, const QColor& primary, const std::string& logo_path) {
    r::Table band;
    band.grid_pt = 0.0;
    band.fill = primary;
    band.padding_top_pt = band.padding_bottom_pt = 8.0;
    band.style = r::TextStyle{18.0, true, Qt::white, r::Align::center};
    band.column_align = {r::Align::center, r::Align::center};
    // The image is loaded here just to learn whether it can be read; the report itself receives
    // the path. An unreadable file gives the plain band instead of an error.
    const bool logo = !logo_path.empty() && !QImage(QString::fromStdString(logo_path)).isNull();
    if (logo) {
        // The two widths add up to the 180 mm of the band without a logo, so the band is equally
        // wide in both cases.
        band.widths_mm = {18, 162};
        r::Cell image;
        image.image_path = logo_path;
        image.image_width_mm = image.image_height_mm = 18.0;
        band.rows.push_back(r::Row{{image, r::Cell(title)}, {}, {}, {}});
    } else {
        band.widths_mm = {180};
        band.rows.push_back(r::Row{{r::Cell(title)}, {}, {}, {}});
    }
    doc.table(band);
    doc.space(8);
}

// Company block: only a line empty as a whole is left out.
void add_company_block(r::Report& doc, const Json& company, const r::TextStyle& small) {
    // A company that is not an object becomes an empty one, and the block is still drawn with its
    // fixed captions.
    const Json& co = company.is_object() ? company : Json::object();
    r::Spans company_lines{r::Span(text_at(co, pf::NAME), true)};
    for (const std::string& line :
         {text_at(co, pf::ADDRESS), text_at(co, pf::CITY) + " " + text_at(co, pf::ZIP_CODE), text_at(co, pf::COUNTRY),
          "Phone: " + text_at(co, pf::PHONE), "Email: " + text_at(co, pf::EMAIL), "VAT No: " + text_at(co, pf::TAX_ID),
          "Registration: " + text_at(co, pf::REGISTRATION_NUMBER)}) {
        // This drops an empty address or country. The other lines always contain a caption or the
        // space between city and postal code, so they stay even without values.
        if (line.empty()) continue;
        company_lines.emplace_back("\n" + line);
    }
    doc.paragraph(company_lines, small);
    doc.space(6);
}

// The invoice's number and dates, then the buyer.
void add_invoice_and_buyer(r::Report& doc, const Json& invoice, const PdfLabels& labels, const r::TextStyle& normal) {
    doc.paragraph(captioned({{labels.invoice_number, text_at(invoice, pf::INVOICE_NUMBER)},
                             {labels.invoice_date, text_at(invoice, pf::INVOICE_DATE)},
                             {labels.transaction_date, text_at(invoice, pf::TRANSACTION_DATE)},
                             {labels.due_date, text_at(invoice, pf::VALID_UNTIL)}}),
                  normal);
    doc.space(6);

    // A missing or malformed buyer becomes an empty object, which leaves the captions printed with
    // nothing after them.
    const Json buyer = invoice.is_object() && invoice.contains(pf::BUYER) && invoice[std::string(pf::BUYER)].is_object()
                               ? invoice[std::string(pf::BUYER)]
                               : Json::object();
    doc.paragraph(captioned({{labels.client, text_at(buyer, pf::NAME)},
                             {labels.address, text_at(buyer, pf::ADDRESS)},
                             {labels.city, text_at(buyer, pf::CITY)},
                             {labels.tax_id, text_at(buyer, pf::VAT)},
                             {labels.swift, text_at(buyer, pf::SWIFT)}}),
                  normal);
    doc.space(8);
}

// Subtotal, VAT and the grand total on the band's colour.
void add_totals(r::Report& doc, double subtotal, double vat_sum, std::string_view currency, const PdfLabels& labels,
                const QColor& primary) {
    r::Table totals;
    totals.widths_mm = {150, 30};
    totals.grid_pt = 0.0;
    totals.column_align = {r::Align::right, r::Align::right};
    totals.placement = r::Align::right;
    // Adds the two sums before rounding, and carries its own fill and bold white text to stand out
    // from the two rows above.
    r::Row grand{{labels.grand_total + ":", _fmt_money(subtotal + vat_sum, currency)},
                 primary,
                 r::TextStyle{10.0, true, Qt::white, r::Align::right},
                 {}};
    totals.rows = {r::Row{{labels.subtotal + ":", _fmt_money(subtotal, currency)}, {}, {}, {}},
                   r::Row{{labels.vat_total + ":", _fmt_money(vat_sum, currency)}, {}, {}, {}}, grand};
    doc.table(totals);
    doc.space(8);
}

// The notes when there are any, then the legal clauses or the standard ones.
void add_notes_and_clauses(r::Report& doc, const Json& invoice, const PdfLabels& labels, const r::TextStyle& normal,
                           const r::TextStyle& small) {
    // Trimmed first, so notes made only of blanks print no caption.
    const std::string notes = core::trim_space_tab_newline(text_at(invoice, pf::NOTES));
    if (!notes.empty()) {
        doc.paragraph({r::Span(labels.notes + ":", true), r::Span("\n" + notes)}, normal);
        doc.space(4);
    }
    const std::string legal = core::trim_space_tab_newline(text_at(invoice, pf::LEGAL_CLAUSES));
    // The invoice's own clauses replace the standard ones entirely; the two are not combined.
    if (!legal.empty()) {
        doc.paragraph({r::Span(labels.legal + ":", true), r::Span("\n" + legal)}, small);
    } else {
        doc.paragraph({r::Span("\u2022 In case of late payment, legal interest will be charged\n"
                               "\u2022 Invoice is valid without stamp and signature")},
                      small);
    }
}

}  // namespace

core::Status render_invoice_pdf(const Json& invoice, const Json& company, const std::string& out_file,
                                std::string_view currency, const PdfLabels& labels, const PdfTheme& theme,
                                const std::string& logo_path) {
    const QColor primary(QString::fromStdString(theme.primary));
    const QColor header_bg(QString::fromStdString(theme.header_bg));
    r::TextStyle normal;
    r::TextStyle small;
    small.size_pt = 9.0;

    // Built before the report exists, so a failure returns with nothing drawn or written.
    auto items = items_table(invoice, currency, labels, header_bg);
    if (!items) return items.error();

    r::Report doc;
    add_title_band(doc, labels.invoice_title, primary, logo_path);
    add_company_block(doc, company, small);
    add_invoice_and_buyer(doc, invoice, labels, normal);
    // Only the table is moved out; the two sums in the same struct remain valid for add_totals.
    doc.table(std::move(items->table));
    doc.space(6);
    add_totals(doc, items->subtotal, items->vat_sum, currency, labels, primary);
    add_notes_and_clauses(doc, invoice, labels, normal, small);
    // A failure to write is passed to the caller through the returned status.
    return doc.write(out_file);
}

// Fills the captions through core::lookup_text, giving each key an English text beside it. Labels
// not assigned here, such as the invoice title and number, keep the values PdfLabels starts with.
PdfLabels translated_pdf_labels() {
    PdfLabels l;
    l.invoice_date = core::lookup_text("datum", "Date");
    // Both dates look up the same key and differ only in the English text given with it, as do the
    // two captions under "pdv".
    l.transaction_date = core::lookup_text("datum", "Transaction Date");
    l.due_date = "";
    l.client = core::lookup_text("kupac", "Client");
    l.address = core::lookup_text("adresa_natpis", "Address");
    l.city = core::lookup_text("grad", "City");
    l.tax_id = core::lookup_text("pib", "Tax ID");
    l.swift = "SWIFT";
    l.product = core::lookup_text("proizvod", "Product");
    l.description = core::lookup_text("opis", "Description");
    l.qty = core::lookup_text("kolicina", "Qty");
    l.price = core::lookup_text("cena", "Price");
    l.discount = core::lookup_text("popust", "Discount %");
    l.vat = core::lookup_text("pdv", "VAT %");
    l.total = core::lookup_text("ukupno", "Total");
    l.subtotal = core::lookup_text("medjuzbir", "Subtotal");
    l.vat_total = core::lookup_text("pdv", "VAT");
    l.grand_total = core::lookup_text("ukupno", "Total");
    l.notes = core::lookup_text("napomene", "Notes");
    l.legal = "";
    return l;
}

std::string document_file_name(std::string_view prefix, std::string_view broj, std::string_view stamp) {
    // Only the document number goes through file_name_part; prefix and stamp are used as given, so
    // the caller must pass text that can stand in a file name. The parts are joined as
    // prefix_number_stamp.pdf.
    return std::string(prefix) + "_" + core::file_name_part(broj) + "_" + std::string(stamp) + ".pdf";
}

}  // namespace vlx::documents
