/*
 * Turns typed item forms into finance items and folds a list of such items into one income or
 * expense record. build_item checks a form and computes its amounts; build_multi_record later
 * reads those amounts back by the same polja keys, so the two must agree on them. The product
 * lookups serve the form's name and code fields from two record sets. Nothing here stores anything
 * or keeps state: results and refusals go back to the caller.
 */
#include "finance/multi_item.h"

#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "finance/finance_fields.h"

namespace vlx::finance {

// Returns either a complete item or the first refusal met, so the order of the checks decides
// which message the user sees. Required fields come first, then number parsing, sign, and size.
core::Result<Json> build_item(Vrsta vrsta, const ItemForm& typed, const CodeSource& new_code) {
    // The parameter is const, while clean_lines takes pointers to the fields, so it is given a
    // copy.
    ItemForm form = typed;
    if (auto refused = core::clean_lines({{&form.opis, "opis", "Description"},
                                          {&form.sifra_proizvoda, "sifra_proizvoda", "Product Code"},
                                          {&form.subjekt, "subjekt", "Subject"},
                                          {&form.bankovni_racun, "bankovni_racun", "Bank account"}}))
        return *refused;
    const std::string opis = core::trim_ascii(form.opis);
    const std::string subjekt = core::trim_ascii(form.subjekt);
    const std::string racun = core::trim_ascii(form.bankovni_racun);
    const std::string kolicina_text = core::trim_ascii(form.kolicina);
    const std::string cena_text = core::trim_ascii(form.cena_po_jedinici);
    if (opis.empty() || kolicina_text.empty() || cena_text.empty() || subjekt.empty() || racun.empty())
        return core::Failure{"molimo_popunite_sva_obavezna_polja", Json::object(),
                             "Please fill in all required fields"};
    const auto kolicina_in = core::read_typed_number(kolicina_text, core::FieldLabel{"kolicina", "Quantity"});
    if (!kolicina_in) return kolicina_in.error();
    const auto cena_in = core::read_typed_number(cena_text, core::FieldLabel{"cena_po_jedinici", "Unit price"});
    if (!cena_in) return cena_in.error();
    // The rate is not among the required fields above; a blank one is left to read_typed_number
    // and the is_number test below.
    const auto procenat_in = core::read_typed_number(form.pdv_procenat, core::FieldLabel{"pdv_procenat", "VAT %"});
    if (!procenat_in) return procenat_in.error();
    if (!kolicina_in->is_number() || !cena_in->is_number() || !procenat_in->is_number())
        return core::Failure{"neispravni_podaci", Json{{"razlog", "molimo_unesite_ispravne_brojcani_vrednosti"}}, "Invalid data"};
    const double kolicina = kolicina_in->value, cena = cena_in->value, procenat = procenat_in->value;
    if (kolicina <= 0 || cena <= 0)
        return core::Failure{"neispravni_podaci", Json{{"razlog", "kolicina_i_cena_moraju_biti_pozitivni"}},
                             "Invalid data"};
    // For example, quantity 3 at price 200 with rate 20 gives base 600, VAT 600 * 0.2 = 120 and
    // total 720.
    const double osnovica = kolicina * cena;
    const double pdv = osnovica * (procenat / 100.0);
    if (!core::fits_stored_amount(osnovica)) return core::too_large_number(core::FieldLabel{"osnovica", "Base amount"});
    if (!core::fits_stored_amount(pdv)) return core::too_large_number(core::FieldLabel{"pdv", "VAT"});
    // The total needs its own test, since base and VAT can each fit while their sum does not.
    if (!core::fits_stored_amount(osnovica + pdv))
        return core::too_large_number(core::FieldLabel{"ukupan_iznos", "Total amount"});
    std::string sifra = core::trim_ascii(form.sifra_proizvoda);
    // A code is requested only after every check has passed, so a refused form never calls
    // new_code. Its failure refuses the item too.
    if (sifra.empty()) {
        auto code = new_code();
        if (!code) return code.error();
        sifra = std::move(*code);
    }
    Json item = Json::object();
    item[polja::opis] = opis;
    item[polja::sifra_proizvoda] = sifra;
    item[polja::tip_proizvoda] = form.tip_proizvoda;
    // The subject goes under the customer key for income and the supplier key for an expense;
    // build_multi_record reads the supplier back from there.
    item[vrsta == Vrsta::prihod ? polja::kupac : polja::dobavljac] = subjekt;
    item[polja::bankovni_racun] = racun;
    item[polja::kolicina] = kolicina;
    item[polja::cena_po_jedinici] = cena;
    item[polja::osnovica] = osnovica;
    item[polja::pdv_procenat] = procenat;
    item[polja::pdv_iznos] = pdv;
    item[polja::ukupan_iznos] = osnovica + pdv;
    return item;
}

std::string item_summary(const Json& item) {
    return core::text_of(item, polja::opis) + " (" + core::quantity_text(core::number_field(item, polja::kolicina)) +
           "x" + core::format_two_decimals(core::number_field(item, polja::cena_po_jedinici)) + ")";
}

// Sums the stored amounts of the items instead of recomputing them from a rate. Items of 600 + 120
// = 720 and 400 + 40 = 440 give base 1000, VAT 160 and total 1160.
Json build_multi_record(Vrsta vrsta, const Json& items, const MultiRecordForm& form, const std::string& id,
                        const std::string& datum_kreiranja) {
    const bool prihod = vrsta == Vrsta::prihod;
    double osnovica = 0, pdv = 0, ukupno = 0;
    std::string opis = "Multi-stavka: ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        osnovica += core::number_field(items[i], polja::osnovica);
        pdv += core::number_field(items[i], polja::pdv_iznos);
        ukupno += core::number_field(items[i], polja::ukupan_iznos);
        if (i > 0) opis += "; ";
        opis += item_summary(items[i]);
    }
    // With no items, an empty object stands in, because items[0] would not exist; the sums then
    // stay 0.
    const Json first = items.empty() ? Json::object() : items[0];
    // The first item's account wins, and the form's account is used only when that text is empty.
    std::string racun = core::text_of(first, polja::bankovni_racun);
    if (racun.empty()) racun = form.bankovni_racun;
    Json r = Json::object();
    r[polja::id] = id;
    r[polja::tip] = std::string(tip_of(vrsta));
    r[polja::opis] = opis;
    r[polja::sifra_proizvoda] = "MULTI";
    r[polja::tip_proizvoda] = "Multi-stavka";
    // Income takes its customer from the form, whereas an expense takes its supplier from the
    // first item.
    if (prihod)
        r[polja::kupac] = form.kupac;
    else
        r[polja::dobavljac] = core::text_of(first, polja::dobavljac);
    r[polja::datum] = form.datum;
    r[polja::osnovica] = osnovica;
    r[polja::pdv_procenat] = 20;
    r[polja::pdv_iznos] = pdv;
    r[polja::ukupan_iznos] = ukupno;
    if (!prihod) r[polja::kategorija] = form.kategorija;
    r[polja::bankovni_racun] = racun;
    // The currency's key also depends on the kind of record, so readers must choose it the same
    // way.
    r[prihod ? polja::valuta : polja::valuta_placanja] = form.valuta;
    r[polja::status] = form.status;
    r[polja::datum_kreiranja] = datum_kreiranja;
    r[polja::stavke] = items;
    return r;
}

// Price list names come before finished products, in stored order. Unnamed records are skipped and
// repeated names are kept; a set that is not an array adds nothing.
std::vector<std::string> product_names(const Json& cenovnik, const Json& gotovi_proizvodi) {
    std::vector<std::string> out;
    for (const Json* set : {&cenovnik, &gotovi_proizvodi})
        if (set->is_array())
            for (const auto& r : *set) {
                const std::string naziv = core::text_of(r, polja::naziv);
                if (!naziv.empty()) out.push_back(naziv);
            }
    return out;
}

// Searches in the same order as product_names, and the first exact match wins, so a name in both
// sets gets the price list's code. An empty optional means that no record has the name.
std::optional<std::string> code_for_name(const std::string& naziv, const Json& cenovnik,
                                         const Json& gotovi_proizvodi) {
    for (const Json* set : {&cenovnik, &gotovi_proizvodi})
        if (set->is_array())
            for (const auto& r : *set)
                if (core::text_of(r, polja::naziv) == naziv) return core::text_of(r, polja::sifra_proizvoda);
    return std::nullopt;
}

}  // namespace vlx::finance
