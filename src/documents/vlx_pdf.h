// The document renderer: one business document (delivery note, pro-forma
// invoice, pallet label), handed over as plain data, printed as an A4 PDF.
// It reads no data set and holds no business rule; it prints the values it
// is given and computes only the line totals and the three sums.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace vlx::documents {

// Colours as "#RRGGBB".
struct PdfTheme {
    std::string primary = "#2E86AB";    // title band, grand-total row
    std::string header_bg = "#E0E0E0";  // heading row of the items table
    std::string text = "#000000";       // carried along; body text is black
};

// The captions printed on the document.
struct PdfLabels {
    std::string invoice_title = "INVOICE";
    std::string invoice_number = "Invoice Number";
    std::string invoice_date = "Invoice Date";
    std::string transaction_date = "Transaction Date";
    std::string due_date = "Due Date";
    std::string client = "Client";
    std::string address = "Address";
    std::string city = "City";
    std::string tax_id = "Tax ID";
    std::string swift = "SWIFT";
    std::string product = "Product";
    std::string description = "Description";
    std::string qty = "Qty";
    std::string price = "Price";
    std::string discount = "Discount %";
    std::string vat = "VAT %";
    std::string total = "Total";
    std::string subtotal = "Subtotal";
    std::string vat_total = "VAT";
    std::string grand_total = "Total";
    std::string notes = "Notes";
    std::string legal = "Legal Clauses";
};

// An amount rounded to cents, digits grouped by three with a blank, a comma
// as decimal mark, then a blank and the currency: 1234.5 -> "1 234,50 RSD".
// A value that is no number prints as its text followed by the currency.
std::string _fmt_money(const Json& value, std::string_view currency = "RSD");
std::string _fmt_money(double value, std::string_view currency = "RSD");

// A quantity as given: 5 -> "5", 2.5 -> "2.5", 1.4 + 1.4 -> "2.8".
std::string format_quantity(double value);

// The company map every caller passes, from the stored company record (an
// empty record gives empty texts).
Json company_from_record(const Json& podaci_firme);

// The captions every document shares, in the current language; each kind of
// document then sets its own title, number caption and the few that differ.
PdfLabels translated_pdf_labels();

// "<prefix>_<broj>_<stamp>.pdf", every character of `broj` that cannot stand
// in a file name ("/", "\", ":", "*", "?", the double quote, "<", ">", "|",
// and the control characters, NUL among them) replaced by "_".
std::string document_file_name(std::string_view prefix, std::string_view broj, std::string_view stamp);

// Document lines (`proizvod`, `kolicina`, `cena`) as items without discount
// and VAT; an empty or absent number counts as 0.
Json items_from_lines(const Json& stavke);

// Writes the PDF at `out_file` (its folder must exist). `invoice` holds
// invoice_number, invoice_date, transaction_date, valid_until, buyer {name,
// address, city, vat, swift}, items [{name, description, quantity, price,
// discount, tax}], notes and legal_clauses; `company` name, address, city,
// zip_code, country, phone, email, tax_id, registration_number. Refusals:
// `pdf_neispravan_broj` {polje, vrednost} for an item number that does not
// read, and the report layer's `pdf_nije_sacuvan` {file, e}.
core::Status render_invoice_pdf(const Json& invoice, const Json& company, const std::string& out_file,
                                std::string_view currency = "RSD", const PdfLabels& labels = {},
                                const PdfTheme& theme = {}, const std::string& logo_path = {});

}  // namespace vlx::documents
