/*
 * Prices finished goods from their materials and lists what lies behind a product's cost. A record
 * leads to its BOM, each BOM line to a stock key, and the key to a FIFO average or else the price
 * booked on the stock entry. The analysis reads the stock ledger first and turns to the
 * finished-goods records when the ledger holds no transactions for the code. Inputs are only read,
 * and results are returned by value.
 */
#include "production/valuation.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/numbers.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
#include "production/gotovi_proizvodi.h"
#include "production/production_fields.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::production {

namespace f = fields;
namespace sf = stock::fields;

namespace {

Json as_list(const Json& v) { return v.is_array() ? v : Json::array(); }

// Static, so the reference outlives the call and callers can choose between it and the given map
// without copying.
const Json& no_stock() {
    static const Json empty = Json::object();
    return empty;
}

double cena_of_key(const Json& zalihe, const std::string& key) {
    const auto it = zalihe.find(key);
    return it != zalihe.end() && it->is_object() ? core::number_field(*it, sf::CENA) : 0.0;
}

// Product names by code, the first item of a code winning.
using NamesByCode = std::unordered_map<std::string, std::string>;

// Sums the BOM lines' quantity times unit price; a record without a BOM is worth 0. With a
// quantity of 2, an average of 3 gives 6; without an average above 0, a booked price of 5 gives
// 10.
double value_with(const Json& proizvod, const Json& boms, const Json& zalihe, const NamesByCode& names,
                  const stock::AdvancedFIFO& fifo) {
    const Json* bom = find_bom_of_record(boms, proizvod);
    if (!bom) return 0.0;
    double total = 0.0;
    for (const auto& line : read_lines(*bom)) {
        // A line's material may be a price-list code, which is turned into its name here; anything
        // else is taken as the name itself.
        const auto named = names.find(line.material);
        const std::string name = named != names.end() ? named->second : line.material;
        double cost = 0.0;
        if (const auto key = stock_key_by_name(zalihe, name)) {
            const auto report = fifo.get_fifo_report_by_code(*key);
            const double avg = report ? core::number_field(*report, sf::PROSECNA_CENA) : 0.0;
            cost = avg > 0.0 ? line.qty * avg : line.qty * cena_of_key(zalihe, *key);
        }
        // Holds for a cost of 0 and for NaN, so a negative cost is kept as found.
        if (!(cost < 0.0 || cost > 0.0)) {
            const std::string suffix(f::MATERIJAL_SUFFIX);
            std::string key;
            // Tries the name as a stock key, then with the suffix added, then with it removed. The
            // first key present is taken even if its price is 0, and the later forms are then not
            // tried.
            if (zalihe.contains(name))
                key = name;
            else if (zalihe.contains(name + suffix))
                key = name + suffix;
            else if (name.size() > suffix.size() && name.ends_with(suffix) &&
                     zalihe.contains(name.substr(0, name.size() - suffix.size())))
                key = name.substr(0, name.size() - suffix.size());
            if (!key.empty()) cost = line.qty * cena_of_key(zalihe, key);
        }
        total += cost;
    }
    return total;
}

NamesByCode names_of(const Json& cenovnik) {
    NamesByCode names;
    if (!cenovnik.is_array()) return names;
    names.reserve(cenovnik.size());
    for (const auto& item : cenovnik) {
        std::string code = masterdata::code_field(item, f::SIFRA_PROIZVODA);
        std::string naziv = core::text_of(item, f::NAZIV);
        // Items lacking a code or a name are left out, so a material is never mapped to an empty
        // name.
        if (!code.empty() && !naziv.empty()) names.try_emplace(std::move(code), std::move(naziv));
    }
    return names;
}

}  // namespace

std::vector<double> vrednosti_materijala(const Json& gotovi, const Json& boms_in, const Json& zalihe_in,
                                         const Json& cenovnik) {
    std::vector<double> out;
    if (!gotovi.is_array() || gotovi.empty()) return out;
    const Json& zalihe = zalihe_in.is_object() ? zalihe_in : no_stock();
    const Json boms = bom_list(boms_in);
    const NamesByCode names = names_of(cenovnik);
    // The FIFO reader, BOM list and name map are built once and shared by all the records below.
    const auto fifo = stock::AdvancedFIFO::reading(zalihe);
    // A record that is no object still gets a 0, keeping each result at the index of its record.
    for (const auto& r : gotovi) out.push_back(r.is_object() ? value_with(r, boms, zalihe, names, fifo) : 0.0);
    return out;
}

double izracunaj_vrednost_materijala(const Json& proizvod, const Json& boms, const Json& zalihe,
                                     const Json& cenovnik) {
    // The one-element array guarantees one result, so front() is valid even when the record is no
    // object.
    return vrednosti_materijala(Json::array({proizvod}), boms, zalihe, cenovnik).front();
}

FifoAnalysis fifo_analiza(std::string_view sifra, std::string_view naziv, const Json& gotovi, const Json& zalihe_in) {
    FifoAnalysis out;
    const Json& zalihe = zalihe_in.is_object() ? zalihe_in : no_stock();
    if (!sifra.empty()) {
        const auto fifo = stock::AdvancedFIFO::reading(zalihe);
        const auto report = fifo.get_fifo_report_by_code(sifra);
        const Json* tx = report && report->contains(sf::TRANSAKCIJE) ? &(*report)[std::string(sf::TRANSAKCIJE)] : nullptr;
        // An absent or empty transaction list falls through to the finished-goods records, leaving
        // ledger unset.
        if (tx && tx->is_array() && !tx->empty()) {
            out.ledger = true;
            for (const auto& t : *tx)
                out.rows.push_back({std::string(naziv), core::text_of(t, sf::DATUM), core::number_field(t, sf::KOLICINA),
                                    core::number_field(t, sf::CENA_PO_JEDINICI),
                                    core::number_field(t, sf::UKUPAN_TROSAK), core::text_of(t, sf::TIP_TRANSAKCIJE)});
            out.ukupna_kolicina = core::number_field(*report, sf::UKUPNA_KOLICINA);
            out.prosecna_cena = core::number_field(*report, sf::PROSECNA_CENA);
            out.ukupan_trosak = core::number_field(*report, sf::UKUPAN_TROSAK);
            out.broj = static_cast<std::size_t>(core::number_field(*report, sf::BROJ_TRANSAKCIJA));
            return out;
        }
    }
    std::vector<const Json*> records;
    // Must stay a named local: records holds pointers into it until the function returns.
    const Json list = as_list(gotovi);
    for (const auto& r : list)
        if (r.is_object() && !sifra.empty() && core::text_of(r, f::SIFRA_PROIZVODA) == sifra) records.push_back(&r);
    // The name is tried only when no record matched by code, so the two kinds of match are never
    // mixed.
    if (records.empty())
        for (const auto& r : list)
            if (r.is_object() && core::text_of(r, f::NAZIV) == naziv) records.push_back(&r);
    // Dates are compared as text, which gives time order for year-first dates; equal dates keep
    // their list order.
    std::stable_sort(records.begin(), records.end(), [](const Json* a, const Json* b) {
        return core::text_of(*a, f::DATUM_KREIRANJA) < core::text_of(*b, f::DATUM_KREIRANJA);
    });
    double value = 0.0;
    for (const Json* r : records) {
        const double q = core::number_field(*r, f::KOLICINA);
        const double c = core::number_field(*r, f::CENA);
        double issued = 0.0;
        if (const auto h = r->find(f::ISTORIJA); h != r->end() && h->is_array())
            for (const auto& e : *h)
                if (core::text_of(e, f::TIP) == f::TIP_IZLAZ) issued += core::number_field(e, f::KOLICINA);
        // The last cell, a transaction type in ledger rows, here holds the quantity left: 10 made
        // and 4 issued leave 6, and never less than 0.
        out.rows.push_back({core::text_of(*r, f::NAZIV), core::text_of(*r, f::DATUM_KREIRANJA), q, c, q * c,
                            core::format_two_decimals(std::max(0.0, q - issued))});
        out.ukupna_kolicina += q;
        value += q * c;
    }
    out.broj = records.size();
    // The average is weighted by full quantities, not by what is left: 10 at 2 and 30 at 4 give
    // 140 / 40 = 3.5. The test avoids dividing by 0.
    out.prosecna_cena = out.ukupna_kolicina > 0.0 ? value / out.ukupna_kolicina : 0.0;
    return out;
}

std::optional<CostCalculation> kalkulacija_troskova(std::string_view naziv, const Json& gotovi, const Json& boms,
                                                    const Json& zalihe, const Json& cenovnik) {
    for (const auto& r : as_list(gotovi)) {
        // The first record with exactly this name decides; later ones of the same name are
        // ignored.
        if (!r.is_object() || core::text_of(r, f::NAZIV) != naziv) continue;
        CostCalculation c;
        c.materijal = izracunaj_vrednost_materijala(r, boms, zalihe, cenovnik);
        // rad and ostalo are not set here, so they enter with the defaults of CostCalculation.
        c.jedinicna = c.materijal + c.rad + c.ostalo;
        // A record without a quantity counts as 1, making the total equal to the unit cost.
        c.kolicina = core::number_field(r, f::KOLICINA, 1.0);
        c.ukupno = c.jedinicna * c.kolicina;
        return c;
    }
    return std::nullopt;
}

}  // namespace vlx::production
