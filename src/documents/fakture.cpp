#include "documents/fakture.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include <QDir>

#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "documents/document_lines.h"
#include "masterdata/product_refs.h"
#include "stock/stock_fields.h"

namespace vlx::documents {
namespace {

namespace sf = stock::fields;

constexpr std::string_view PREFIX = "FAK-";

// A line value as a number: empty or absent counts 0, other text nothing.
std::optional<double> line_number(const Json& line, std::string_view key) {
    const auto it = line.find(key);
    if (it == line.end() || it->is_null()) return 0.0;
    if (it->is_string() && core::trim_space_tab_newline(it->get<std::string>()).empty()) return 0.0;
    return core::number_of(*it);
}

long find_invoice(const Json& fakture, std::string_view broj) {
    if (!fakture.is_array()) return -1;
    for (std::size_t i = 0; i < fakture.size(); ++i) {
        if (fakture[i].is_object() && core::text_of(fakture[i], "broj") == broj) return static_cast<long>(i);
    }
    return -1;
}

Json list_of(const Json& fakture) { return fakture.is_array() ? fakture : Json::array(); }

}  // namespace

std::string generisi_broj_fakture(const Json& fakture) {
    long highest = 0;
    if (fakture.is_array()) {
        for (const Json& f : fakture) {
            if (!f.is_object()) continue;
            const std::string broj = core::text_of(f, "broj");
            if (broj.rfind(PREFIX, 0) != 0) continue;
            const std::string digits = broj.substr(PREFIX.size(), broj.find('-', PREFIX.size()) - PREFIX.size());
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
                continue;
            }
            highest = std::max(highest, std::stol(digits));
        }
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "FAK-%03ld", highest + 1);
    return buf;
}

core::Result<Json> sastavi_stavku(const LineInput& input, const Json& gotovi_proizvodi, const Json& cenovnik) {
    auto [naziv, sifra] = masterdata::split_display(core::trim_space_tab_newline(input.proizvod));
    if (const std::string typed = core::trim_space_tab_newline(input.sifra); !typed.empty()) sifra = typed;
    const std::string kolicina_text = core::trim_space_tab_newline(input.kolicina);
    const std::string jedinica = core::trim_space_tab_newline(input.jedinica);
    const std::string cena_text = core::trim_space_tab_newline(input.cena);
    if (naziv.empty() || kolicina_text.empty() || jedinica.empty() || cena_text.empty()) {
        return core::Failure{"popunite_sva_polja_za_stavku", Json::object(), "Please fill all fields for item"};
    }
    const auto kolicina = core::parse_decimal(kolicina_text);
    const auto cena = core::parse_decimal(cena_text);
    if (!kolicina || !cena) {
        return core::Failure{"kolicina_i_cena_moraju_biti_brojevi", Json::object(),
                             "Quantity and price must be numbers"};
    }
    if (auto refused = too_large_line_number(*kolicina, *cena)) return *refused;
    if (sifra.empty() && gotovi_proizvodi.is_array()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (!rec.is_object() || core::text_of(rec, "naziv") != naziv) continue;
            sifra = core::text_of(rec, sf::SIFRA_PROIZVODA);
            if (sifra.empty()) sifra = core::text_of(rec, "sifra");
            break;
        }
    }
    if (sifra.empty()) {
        auto code = masterdata::generate_product_code(masterdata::get_all_product_codes(cenovnik));
        if (!code) return code.error();
        sifra = std::move(*code);
    }
    return Json{{"proizvod", naziv}, {sf::SIFRA_PROIZVODA, sifra}, {sf::KOLICINA, *kolicina},
                {"jedinica", jedinica}, {sf::CENA, *cena}};
}

double zbir_stavki(const Json& stavke) {
    double total = 0.0;
    if (!stavke.is_array()) return total;
    for (const Json& line : stavke) {
        if (!line.is_object()) continue;
        const auto q = line_number(line, sf::KOLICINA);
        const auto c = line_number(line, sf::CENA);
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
    const std::string term = core::lower_ascii(core::trim_space_tab_newline(search_term));
    for (const Json& f : fakture) {
        if (!f.is_object()) continue;
        InvoiceRow row{core::text_of(f, "broj"), core::text_of(f, "kupac"), core::text_of(f, "datum")};
        if (!term.empty() && core::lower_ascii(row.broj).find(term) == std::string::npos &&
            core::lower_ascii(row.kupac).find(term) == std::string::npos && core::lower_ascii(row.datum).find(term) == std::string::npos) {
            continue;
        }
        const Json stavke = read_stavke(f);
        row.broj_stavki = stavke.size();
        row.ukupno = zbir_stavki(stavke);
        rows.push_back(std::move(row));
    }
    return rows;
}

core::Result<InvoiceChange> kreiraj_fakturu(const InvoiceForm& form, const Json& fakture) {
    const std::string kupac = core::trim_space_tab_newline(form.kupac);
    const std::string datum = core::trim_space_tab_newline(form.datum);
    const std::string broj = core::trim_space_tab_newline(form.broj);
    if (kupac.empty() || datum.empty() || broj.empty() || !form.stavke.is_array() || form.stavke.empty()) {
        return core::Failure{"popunite_sva_polja_i_dodajte_bar_jednu_stavku", Json::object(),
                             "Please fill all fields and add at least one item"};
    }
    if (find_invoice(fakture, broj) >= 0) {
        return core::Failure{"profaktura_broj_postoji", Json{{"broj", broj}},
                             "Invoice with number '{broj}' already exists"};
    }
    InvoiceChange change{list_of(fakture), {}, broj};
    change.fakture.push_back(Json{{"transaction_id", core::generate_transaction_id()},
                                  {"broj", broj},
                                  {"kupac", kupac},
                                  {"datum", datum},
                                  {"status", STATUS_NEPLACENO},
                                  {"napomena", ""},
                                  {"stavke", form.stavke},
                                  {"ukupna_vrednost", ukupna_vrednost(form.stavke)}});
    change.log = NoteLog{"Dodavanje",
                         core::lookup_text("kreirana_profaktura", "Invoice created") + ": " + broj,
                         Json{{"broj_fakture", broj},
                              {"kupac", kupac},
                              {"datum", datum},
                              {"broj_stavki", form.stavke.size()},
                              {"stavke", form.stavke},
                              {"tab", TAB_PROFAKTURE}}};
    return change;
}

core::Result<InvoiceChange> izmeni_fakturu(std::string_view stari_broj, const InvoiceForm& form, const Json& fakture) {
    const long at = find_invoice(fakture, stari_broj);
    if (at < 0) return core::Failure{"faktura_nije_pronadjena", Json::object(), "Invoice not found"};
    const std::string broj = core::trim_space_tab_newline(form.broj);
    const Json stavke = form.stavke.is_array() ? form.stavke : Json::array();
    InvoiceChange change{fakture, {}, broj};
    Json& f = change.fakture[static_cast<std::size_t>(at)];
    f["broj"] = broj;
    f["kupac"] = core::trim_space_tab_newline(form.kupac);
    f["datum"] = core::trim_space_tab_newline(form.datum);
    f["stavke"] = stavke;
    f["ukupna_vrednost"] = ukupna_vrednost(stavke);
    change.log = NoteLog{"Izmena", core::lookup_text("izmenjena_faktura", "Invoice updated") + ": " + broj,
                         Json{{"broj_fakture", broj},
                              {"kupac", f["kupac"]},
                              {"datum", f["datum"]},
                              {"broj_stavki", stavke.size()},
                              {"tab", TAB_FAKTURE}}};
    return change;
}

core::Result<InvoiceChange> obrisi_fakturu(std::string_view broj, const Json& fakture) {
    const long at = find_invoice(fakture, broj);
    if (at < 0) return core::Failure{"profaktura_nije_pronadjena", Json::object(), "Invoice not found"};
    InvoiceChange change{fakture, {}, std::string(broj)};
    change.fakture.erase(change.fakture.begin() + at);
    return change;
}

core::Status run_invoice(core::LoadedSets& sets, const InvoiceOperation& operation, InvoiceChange* done) {
    return sets.run([&](const core::LoadedSets& held) -> core::Result<core::Change> {
        if (!held.read_ok(core::DataSetId::fakture)) {
            std::cout << "[ERROR] fakture: the stored invoices could not be read" << std::endl;
            return core::Failure{"profakture_nisu_procitane", Json::object(),
                                 "The invoices could not be read; nothing was changed."};
        }
        auto change = operation(list_of(held.get(core::DataSetId::fakture)));
        if (!change.ok()) return change.error();
        core::Change out;
        out.set(core::DataSetId::fakture, std::move(change->fakture)).log(std::move(change->log));
        change->fakture = Json::array();
        change->log = NoteLog{};
        if (done) *done = std::move(change.value());
        return out;
    });
}

std::string invoice_pdf_file_name(std::string_view broj, std::string_view stamp) {
    return document_file_name("profaktura", broj, stamp);
}

PdfLabels invoice_pdf_labels() {
    PdfLabels l = translated_pdf_labels();
    l.invoice_title = core::lookup_text("profaktura", "PROFORMA");
    l.invoice_number = core::lookup_text("broj_profakture", "Invoice Number");
    l.invoice_date = core::lookup_text("datum", "Invoice Date");
    l.due_date = core::lookup_text("rok_placanja", "Due Date");
    l.grand_total = core::lookup_text("za_uplatu", "Total");
    l.legal = core::lookup_text("pravne_napomene", "Legal Clauses");
    return l;
}

Json invoice_pdf_document(const Json& faktura) {
    const std::string datum = core::text_of(faktura, "datum");
    return Json{{"invoice_number", core::text_of(faktura, "broj")},
                {"invoice_date", datum},
                {"transaction_date", datum},
                {"valid_until", ""},
                {"buyer", {{"name", core::text_of(faktura, "kupac")}, {"address", ""}, {"city", ""}, {"vat", ""},
                           {"swift", ""}}},
                {"items", items_from_lines(read_stavke(faktura))}};
}

core::Result<std::string> print_invoice_pdf(const Json& faktura, const Json& company, const std::string& folder,
                                            std::string_view currency, std::string_view stamp) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        return core::Failure{"pdf_nije_sacuvan", Json{{"file", folder}, {"e", "the folder cannot be created"}},
                             "The PDF file {file} could not be saved: {e}"};
    }
    const std::string path =
            QDir(dir).filePath(QString::fromStdString(invoice_pdf_file_name(core::text_of(faktura, "broj"), stamp)))
                    .toStdString();
    const auto written = render_invoice_pdf(invoice_pdf_document(faktura),
                                            company_from_record(company), path, currency,
                                            invoice_pdf_labels(), PdfTheme{});
    if (!written.ok()) return written.error();
    return path;
}

}  // namespace vlx::documents
