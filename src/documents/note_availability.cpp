// The stock a delivery-note form shows for a picked product.
#include "documents/note_availability.h"

#include "core/numbers.h"
#include "core/text.h"
#include "documents/documents_fields.h"
#include "documents/note_stock.h"
#include "masterdata/product_refs.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::documents {
namespace {

namespace sf = stock::fields;
namespace df = documents::fields;

// Turns the text of a picked product into a code, then reports that code's stock from the first
// source that holds some. A code missing from the text is looked up by name, and the code in turn
// leads to the display name and the price-list item. Finished goods are tried first, then the
// material's FIFO report, then the plain stock entries; the first two return early when they hold
// a quantity and otherwise let control fall through. The caller's sets are only read.
double qty_of(const Json& record) { return core::number_field(record, sf::KOLICINA, 0.0); }

}  // namespace

Availability availability_of(std::string_view text, const Json& gotovi_proizvodi, const Json& cenovnik,
                             const Json& zalihe) {
    Availability a;
    const std::string t = core::trim_space_tab_newline(text);
    // Blank text returns the defaults, so `kind` stays `empty`, which is distinct from
    // `not_found`.
    if (t.empty()) return a;
    const auto [naziv, code] = masterdata::split_display(t);
    a.sifra = code;
    // Used both for finding a code by name and for matching records to it, so a record that has
    // only SIFRA is treated alike in both.
    const auto fg_code = [](const Json& rec) {
        const std::string c = core::text_of(rec, sf::SIFRA_PROIZVODA);
        return c.empty() ? core::text_of(rec, sf::SIFRA) : c;
    };
    // The three name lookups run only while no code is known. A name match whose code is blank
    // leaves `sifra` empty, so the next source is still asked.
    if (a.sifra.empty()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (rec.is_object() && core::text_of(rec, sf::NAZIV) == naziv) { a.sifra = fg_code(rec); break; }
        }
    }
    if (a.sifra.empty()) {
        for (const Json& item : cenovnik) {
            if (item.is_object() && core::text_of(item, sf::NAZIV) == naziv) {
                a.sifra = core::text_of(item, sf::SIFRA_PROIZVODA);
                break;
            }
        }
    }
    if (a.sifra.empty() && zalihe.is_object()) {
        for (const auto& [key, entry] : zalihe.items()) {
            // The map key is taken as the code because the ledger step below addresses entries by
            // key.
            if (is_stock_entry(key, entry) && core::text_of(entry, sf::NAZIV_MATERIJALA) == naziv) { a.sifra = key; break; }
        }
    }
    const Json* price_item = nullptr;
    for (const Json& item : cenovnik) {
        if (item.is_object() && !a.sifra.empty() && core::text_of(item, sf::SIFRA_PROIZVODA) == a.sifra) {
            price_item = &item;
            break;
        }
    }
    // Display name.
    a.naziv = a.sifra;
    for (const Json& rec : gotovi_proizvodi) {
        if (rec.is_object() && !a.sifra.empty() && fg_code(rec) == a.sifra) { a.naziv = core::text_of(rec, sf::NAZIV); break; }
    }
    // A name still equal to the code means that no finished-goods record gave another one.
    if (a.naziv == a.sifra && price_item) a.naziv = core::text_of(*price_item, sf::NAZIV);
    if (a.naziv == a.sifra && zalihe.is_object() && zalihe.contains(a.sifra) && zalihe[a.sifra].is_object()) {
        a.naziv = core::text_of(zalihe[a.sifra], sf::NAZIV_MATERIJALA, a.sifra);
    }

    // Finished goods holding stock.
    for (const Json& rec : gotovi_proizvodi) {
        // Records at or below 0 are left out, so a non-empty `rows` is proof of stock in finished
        // goods.
        if (!rec.is_object() || a.sifra.empty() || fg_code(rec) != a.sifra || qty_of(rec) <= 0.0) continue;
        const std::string id = core::text_of(rec, sf::TRANSACTION_ID, core::text_of(rec, sf::ID));
        a.rows.push_back(Json{{sf::ID, id}, {sf::KOLICINA, qty_of(rec)}, {sf::CENA, core::number_field(rec, sf::CENA)},
                              {sf::DATUM, core::text_of(rec, sf::DATUM_KREIRANJA)}});
        if (a.rows.size() == 1) a.jedinica = core::text_of(rec, sf::JEDINICA, df::JEDINICA_KOM);
        a.ukupna_kolicina += qty_of(rec);
        // Records of 3 at price 10 and 2 at price 20 give a quantity of 5 and a cost of 70.
        a.ukupna_cena += qty_of(rec) * core::number_field(rec, sf::CENA);
    }
    if (!a.rows.empty()) {
        a.kind = Availability::Kind::finished_goods;
        return a;
    }
    a.jedinica = price_item ? core::text_of(*price_item, sf::JEDINICA, df::JEDINICA_KOM)
                            : std::string(df::JEDINICA_KOM);
    if (a.jedinica.empty()) a.jedinica = df::JEDINICA_KOM;
    a.cena = price_item ? core::number_field(*price_item, sf::CENA) : 0.0;

    // The material's ledger.
    if (!a.sifra.empty() && zalihe.is_object() && zalihe.contains(a.sifra)) {
        // The engine takes a map it may change, so it gets a copy and the caller's stock stays as
        // it was.
        Json copy = zalihe;
        const auto report = stock::get_advanced_fifo(copy).get_fifo_report_by_code(a.sifra);
        // A report with a total of 0 does not end the search; the plain entries are tried next.
        if (report && core::number_field(*report, sf::UKUPNA_KOLICINA) > 0.0) {
            a.kind = Availability::Kind::material_ledger;
            a.ukupna_kolicina = core::number_field(*report, sf::UKUPNA_KOLICINA);
            a.ukupna_cena = core::number_field(*report, sf::PROSECNA_CENA);
            for (const auto& lot : stock::lots_of_entry(zalihe[a.sifra], a.sifra)) {
                if (lot.preostala_kolicina > 0.0) ++a.serije;
            }
            return a;
        }
    }

    // Stock entries of the code.
    bool found = false;
    if (zalihe.is_object() && !a.sifra.empty()) {
        for (const auto& [key, entry] : zalihe.items()) {
            if (!is_stock_entry(key, entry) || core::text_of(entry, sf::SIFRA_PROIZVODA) != a.sifra) continue;
            found = true;
            const Json* lots = nullptr;
            // The first non-empty list wins, so an entry carrying both fields is not counted
            // twice.
            for (const std::string_view field : {sf::SERIJE, sf::FIFO_SERIES}) {
                const auto it = entry.find(field);
                if (it != entry.end() && it->is_array() && !it->empty()) {
                    lots = &*it;
                    break;
                }
            }
            if (lots) {
                for (const Json& lot : *lots) {
                    if (!lot.is_object()) continue;
                    const double rest = lot_remaining(lot);
                    if (rest <= 0.0) continue;
                    // A lot without an id is named after the entry key and the rows so far: with
                    // two rows present, key M1 gives M1_2.
                    const std::string id = core::text_of(lot, sf::ID, key + "_" + std::to_string(a.rows.size()));
                    const double cena = lot.contains(sf::CENA_PO_JEDINICI) ? core::number_field(lot, sf::CENA_PO_JEDINICI)
                                                                          : core::number_field(entry, sf::CENA);
                    a.rows.push_back(Json{{sf::ID, id}, {sf::KOLICINA, rest}, {sf::CENA, cena},
                                          {sf::DATUM, core::text_of(lot, sf::DATUM, core::text_of(entry, sf::DATUM))}});
                    a.ukupna_kolicina += rest;
                    a.ukupna_cena += rest * cena;
                }
            } else if (qty_of(entry) > 0.0) {
                a.rows.push_back(Json{{sf::ID, key}, {sf::KOLICINA, qty_of(entry)},
                                      {sf::CENA, core::number_field(entry, sf::CENA)},
                                      {sf::DATUM, core::text_of(entry, sf::DATUM)}});
                a.ukupna_kolicina += qty_of(entry);
                a.ukupna_cena += qty_of(entry) * core::number_field(entry, sf::CENA);
            }
        }
    }
    // An entry that holds nothing, or a price-list item alone, still counts as found, with a total
    // of 0.
    if (found || price_item) {
        a.kind = Availability::Kind::stock_rows;
        return a;
    }
    a.kind = Availability::Kind::not_found;
    a.sifra.clear();
    return a;
}

}  // namespace vlx::documents
