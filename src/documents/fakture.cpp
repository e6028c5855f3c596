// Pro-forma invoices: numbering, lines, the list rows and the operations
// that create, edit and delete one, each built as the change it commits.
#include "documents/fakture.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "core/app_logger.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "documents/document_lines.h"
#include "documents/documents_fields.h"
#include "masterdata/product_refs.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;
using core::DataSetId;

// generisi_broj_fakture finds old numbers by this prefix but spells it out again in its format
// text, so the two must change together.
constexpr std::string_view PREFIX = "FAK-";

// A line value as a number: empty or absent counts 0, other text nothing.
std::optional<double> line_number(const Json& line, std::string_view key) {
    const auto it = line.find(key);
    if (it == line.end() || it->is_null()) return 0.0;
    // Text of blanks alone counts as empty: a line with quantity " " and price 5 adds 0 to the
    // sum, without the warning zbir_stavki prints for unreadable text.
    if (it->is_string() && core::trim_space_tab_newline(it->get<std::string>()).empty()) return 0.0;
    return core::number_of(*it);
}

// Gives the place of the first invoice with exactly this number, or -1, also when the stored value
// is no list. Callers test the sign before using it as an index. With duplicate numbers, an edit
// or a deletion reaches the first one.
long find_invoice(const Json& fakture, std::string_view broj) {
    if (!fakture.is_array()) return -1;
    for (std::size_t i = 0; i < fakture.size(); ++i) {
        if (fakture[i].is_object() && core::text_of(fakture[i], df::BROJ) == broj) return static_cast<long>(i);
    }
    return -1;
}

// The form's typed texts as they are stored, its date a day of the calendar
// and its total one a stored number holds.
core::Result<InvoiceForm> typed_form(InvoiceForm form) {
    // The fields are passed by address so that they can be cleaned in place. The form is a copy,
    // so the caller's stays as typed, and the date check below sees the cleaned text.
    if (auto refused = core::clean_lines({{&form.kupac, "kupac", "Customer"},
                                          {&form.datum, "datum", "Date"},
                                          {&form.broj, "broj", "Number"}}))
        return *refused;
    if (auto refused = core::impossible_date(form.datum, core::FieldLabel{"datum", "Date"})) return *refused;
    // Lines that each fit can still add up to a total that does not. Lines that are no list are
    // left to the callers: creating refuses them, editing takes them as none.
    if (form.stavke.is_array() && !core::fits_stored_amount(ukupna_vrednost(form.stavke)))
        return core::too_large_number(core::FieldLabel{"ukupna_vrednost", "Total Value"});
    return form;
}

}  // namespace

// One above the highest number in use, so gaps are not filled: FAK-007, FAK-012-A and X-99 give
// FAK-013. Without a usable number the result is FAK-001.
std::string generisi_broj_fakture(const Json& fakture) {
    long highest = 0;
    if (fakture.is_array()) {
        for (const Json& f : fakture) {
            if (!f.is_object()) continue;
            const std::string broj = core::text_of(f, df::BROJ);
            if (broj.rfind(PREFIX, 0) != 0) continue;
            // Takes the text between the prefix and the next dash, "012" from "FAK-012-A". Without
            // a second dash the count becomes very large and substr stops at the end of the text.
            const std::string digits = broj.substr(PREFIX.size(), broj.find('-', PREFIX.size()) - PREFIX.size());
            // std::all_of is true for empty text and std::stol would then throw, so empty is
            // tested on its own. At most nine digits keep the value, and the one added later,
            // inside a 32-bit long.
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
                continue;
            }
            highest = std::max(highest, std::stol(digits));
        }
    }
    char buf[32];
    // The width of 3 is a minimum: 7 becomes FAK-007 and 1000 becomes FAK-1000.
    std::snprintf(buf, sizeof buf, "FAK-%03ld", highest + 1);
    return buf;
}

// Builds a stored line from typed text. The product code comes from the first source that has one:
// the code field, the code inside the product text, the finished-goods record of that name, and
// last a newly generated code.
core::Result<Json> sastavi_stavku(const LineInput& as_typed, const Json& gotovi_proizvodi, const Json& cenovnik) {
    LineInput input = as_typed;
    if (auto refused = core::clean_lines({{&input.proizvod, "proizvod", "Product"},
                                          {&input.sifra, "sifra_proizvoda", "Product Code"},
                                          {&input.jedinica, "jedinica", "Unit"}}))
        return *refused;
    auto [naziv, sifra] = masterdata::split_display(core::trim_space_tab_newline(input.proizvod));
    // A code typed in its own field wins over the one split from the product text.
    if (const std::string typed = core::trim_space_tab_newline(input.sifra); !typed.empty()) sifra = typed;
    const std::string kolicina_text = core::trim_space_tab_newline(input.kolicina);
    const std::string jedinica = core::trim_space_tab_newline(input.jedinica);
    const std::string cena_text = core::trim_space_tab_newline(input.cena);
    // The code is not among the required fields because the steps below can supply it.
    if (naziv.empty() || kolicina_text.empty() || jedinica.empty() || cena_text.empty()) {
        return core::Failure{"popunite_sva_polja_za_stavku", Json::object(), "Please fill all fields for item"};
    }
    // The texts are refused when unreadable or too large. Signs are not tested here, unlike in
    // dialog_line.
    const auto numbers = read_line_numbers(
            kolicina_text, cena_text,
            core::Failure{"kolicina_i_cena_moraju_biti_brojevi", Json::object(), "Quantity and price must be numbers"});
    if (!numbers) return numbers.error();
    const double kolicina = numbers->kolicina, cena = numbers->cena;
    if (sifra.empty() && gotovi_proizvodi.is_array()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (!rec.is_object() || core::text_of(rec, df::NAZIV) != naziv) continue;
            sifra = core::text_of(rec, df::SIFRA_PROIZVODA);
            // Tested apart from the first read so that a code field that is present but empty also
            // falls back to the older field.
            if (sifra.empty()) sifra = core::text_of(rec, df::SIFRA);
            // The first record of the name ends the search even when it has no code; the line then
            // gets a generated one.
            break;
        }
    }
    if (sifra.empty()) {
        auto code = masterdata::generate_product_code(masterdata::get_all_product_codes(cenovnik));
        if (!code) return code.error();
        sifra = std::move(*code);
    }
    return Json{{df::PROIZVOD, naziv}, {df::SIFRA_PROIZVODA, sifra}, {df::KOLICINA, kolicina},
                {df::JEDINICA, jedinica}, {df::CENA, cena}};
}

// A line with an unreadable number is reported and left out while the others still count: 2 x 10,
// "abc" x 5 and an empty quantity x 7 give 20. A value that is no list gives 0.
double zbir_stavki(const Json& stavke) {
    double total = 0.0;
    if (!stavke.is_array()) return total;
    for (const Json& line : stavke) {
        if (!line.is_object()) continue;
        const auto q = line_number(line, df::KOLICINA);
        const auto c = line_number(line, df::CENA);
        if (!q || !c) {
            std::cout << "[WARNING] Invalid stavka values: " << line.dump() << std::endl;
            continue;
        }
        total += *q * *c;
    }
    return total;
}

std::vector<InvoiceRow> invoice_rows(const Json& fakture, std::string_view search_term) {
    std::vector<InvoiceRow> rows;
    if (!fakture.is_array()) return rows;
    // The term is trimmed and lowered once, before the loop. A term of blanks becomes empty and
    // then lets each invoice through.
    const std::string term = core::lower_ascii(core::trim_space_tab_newline(search_term));
    for (const Json& f : fakture) {
        if (!f.is_object()) continue;
        InvoiceRow row{core::text_of(f, df::BROJ), core::text_of(f, df::KUPAC), core::text_of(f, df::DATUM)};
        if (!term.empty() && core::lower_ascii(row.broj).find(term) == std::string::npos &&
            core::lower_ascii(row.kupac).find(term) == std::string::npos && core::lower_ascii(row.datum).find(term) == std::string::npos) {
            continue;
        }
        // The lines are read only for invoices that pass the search. The total is summed from them
        // afresh, not taken from the stored UKUPNA_VREDNOST, and the count includes lines that
        // zbir_stavki leaves out.
        const Json stavke = read_stavke(f);
        row.broj_stavki = stavke.size();
        row.ukupno = zbir_stavki(stavke);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Works on the list it is given and leaves it unchanged: the new invoice and its log entry are
// returned as a change for the caller to commit. Refusals come in order: the form's texts, date
// and total, then missing fields, then a number already taken.
DocumentOutcome kreiraj_fakturu_over(const InvoiceForm& typed, const Json& fakture, const core::Context& ctx) {
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    // Refers into the cleaned result, which has to stay alive as long as the form is used.
    const InvoiceForm& form = *cleaned;
    const std::string kupac = core::trim_space_tab_newline(form.kupac);
    const std::string datum = core::trim_space_tab_newline(form.datum);
    const std::string broj = core::trim_space_tab_newline(form.broj);
    if (kupac.empty() || datum.empty() || broj.empty() || !form.stavke.is_array() || form.stavke.empty()) {
        return core::Failure{"popunite_sva_polja_i_dodajte_bar_jednu_stavku", Json::object(),
                             "Please fill all fields and add at least one item"};
    }
    // Compares the trimmed number, so blanks around a typed number do not hide a duplicate.
    if (find_invoice(fakture, broj) >= 0) {
        return core::Failure{"profaktura_broj_postoji", Json{{"broj", broj}},
                             "Invoice with number '{broj}' already exists"};
    }
    core::Outcome<DocumentShown> out;
    if (!fakture.is_array()) out.change.set(DataSetId::fakture, Json::array());  // a list again, with the invoice
    // The total is stored beside the lines and computed from the same list, so whoever changes the
    // lines must store it anew, as izmeni_fakturu_over does.
    out.change.append(DataSetId::fakture, Json::array({Json{{df::TRANSACTION_ID, ctx.new_id()},
                                                            {df::BROJ, broj},
                                                            {df::KUPAC, kupac},
                                                            {df::DATUM, datum},
                                                            {df::STATUS, df::STATUS_NEPLACENO},
                                                            {df::NAPOMENA, ""},
                                                            {df::STAVKE, form.stavke},
                                                            {df::UKUPNA_VREDNOST, ukupna_vrednost(form.stavke)}}}));
    out.change.log({std::string(df::LOG_DODAVANJE),
                    core::lookup_text("kreirana_profaktura", "Invoice created") + ": " + broj,
                    Json{{df::BROJ_FAKTURE, broj},
                         {df::KUPAC, kupac},
                         {df::DATUM, datum},
                         {df::BROJ_STAVKI, form.stavke.size()},
                         {df::STAVKE, form.stavke},
                         {df::TAB, df::TAB_PROFAKTURE}}});
    out.shown.broj = broj;
    return out;
}

// Finds the invoice under its old number, since the form may carry a new one. A missing invoice is
// reported before any fault in the form.
DocumentOutcome izmeni_fakturu_over(std::string_view stari_broj, const InvoiceForm& typed, const Json& fakture) {
    const long at = find_invoice(fakture, stari_broj);
    if (at < 0) return core::Failure{"faktura_nije_pronadjena", Json::object(), "Invoice not found"};
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const InvoiceForm& form = *cleaned;
    const std::string broj = core::trim_space_tab_newline(form.broj);
    // Lines that are no list become an empty one, so the stored field is a list after each edit.
    const Json stavke = form.stavke.is_array() ? form.stavke : Json::array();
    const std::size_t place = static_cast<std::size_t>(at);
    // Starts from a copy of the stored record, so fields the edit does not set, such as
    // TRANSACTION_ID, STATUS and NAPOMENA, are kept.
    Json f = fakture[place];
    f[std::string(df::BROJ)] = broj;
    f[std::string(df::KUPAC)] = core::trim_space_tab_newline(form.kupac);
    f[std::string(df::DATUM)] = core::trim_space_tab_newline(form.datum);
    f[std::string(df::STAVKE)] = stavke;
    f[std::string(df::UKUPNA_VREDNOST)] = ukupna_vrednost(stavke);
    core::Outcome<DocumentShown> out;
    // Has to be built before the record is moved into the change below, because the entry reads
    // the customer and date from it.
    out.change.log({std::string(df::LOG_IZMENA),
                    core::lookup_text("izmenjena_faktura", "Invoice updated") + ": " + broj,
                    Json{{df::BROJ_FAKTURE, broj},
                         {df::KUPAC, f[std::string(df::KUPAC)]},
                         {df::DATUM, f[std::string(df::DATUM)]},
                         {df::BROJ_STAVKI, stavke.size()},
                         {df::TAB, df::TAB_FAKTURE}}});
    // The place is an index into the list searched above, so the change fits only that same state
    // of the list.
    out.change.replace(DataSetId::fakture, place, std::move(f));
    out.shown.broj = broj;
    return out;
}

// Erases from a copy and sets the whole list in the change, where an edit replaces a single place.
// The index is known to be valid once the sign test has passed.
DocumentOutcome obrisi_fakturu_over(std::string_view broj, const Json& fakture) {
    const long at = find_invoice(fakture, broj);
    if (at < 0) return core::Failure{"profaktura_nije_pronadjena", Json::object(), "Invoice not found"};
    Json list = fakture;
    list.erase(list.begin() + at);
    core::Outcome<DocumentShown> out;
    out.change.set(DataSetId::fakture, std::move(list));
    out.shown.broj = std::string(broj);
    return out;
}

// The shared refusal of the three operations below; it also writes a critical log entry.
core::Failure invoices_not_read() {
    qCCritical(lcDocuments) << "fakture: the stored invoices could not be read";
    return core::Failure{"profakture_nisu_procitane", Json::object(),
                         "The invoices could not be read; nothing was changed."};
}

DocumentOutcome kreiraj_fakturu(const InvoiceForm& form, const core::Held& held, const core::Context& ctx) {
    // Checked before the list is used, because kreiraj_fakturu_over takes a value that is no list
    // as a reason to start a new one, which must not happen after a failed read.
    if (!held.read_ok(DataSetId::fakture)) return invoices_not_read();
    return kreiraj_fakturu_over(form, held.get(DataSetId::fakture), ctx);
}

// The context stays unnamed because an edit needs no new id; only creating an invoice asks for
// one.
DocumentOutcome izmeni_fakturu(const InvoiceEdit& edit, const core::Held& held, const core::Context&) {
    if (!held.read_ok(DataSetId::fakture)) return invoices_not_read();
    return izmeni_fakturu_over(edit.stari_broj, edit.izmena, held.get(DataSetId::fakture));
}

DocumentOutcome obrisi_fakturu(const DocumentChoice& choice, const core::Held& held, const core::Context&) {
    // A failed read is refused here as well, so that it is not reported as an invoice that was not
    // found.
    if (!held.read_ok(DataSetId::fakture)) return invoices_not_read();
    return obrisi_fakturu_over(choice.broj, held.get(DataSetId::fakture));
}

}  // namespace vlx::documents
