// Stock maps for tests, written the way a reader thinks of them:
//   make_stock({{"000123", {{10, 5.0, "2024-05-01"}}}})
// is one entry with one inflow lot of 10 at 5.00, its booked quantity the
// ledger quantity of its lots unless given.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/numbers.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::test {

// Only quantity and price are required, so {10, 5.0, "2024-05-01"} converts to an inflow lot
// without naming the type.
struct LotSpec {
    LotSpec(double kolicina_, double cena_, std::string datum_ = {}, std::string tip_ = "ulaz",
            std::optional<double> preostala_ = std::nullopt, std::string napomena_ = {})
        : kolicina(kolicina_), cena(cena_), datum(std::move(datum_)), tip(std::move(tip_)), preostala(preostala_),
          napomena(std::move(napomena_)) {}
    double kolicina = 0.0;
    double cena = 0.0;
    std::string datum;
    std::string tip = "ulaz";
    std::optional<double> preostala;  // default: the quantity for an inflow, else 0
    std::string napomena;
};

// Only the code is required. An empty kolicina means "derive it from the lots", so a given 0 is
// not the same as none.
struct EntrySpec {
    EntrySpec(std::string code_, std::vector<LotSpec> lots_ = {}, std::optional<double> kolicina_ = std::nullopt,
              double cena_ = 0.0, std::string naziv_ = {}, Json istorija_ = Json::array())
        : code(std::move(code_)), lots(std::move(lots_)), kolicina(kolicina_), cena(cena_), naziv(std::move(naziv_)),
          istorija(std::move(istorija_)) {}
    std::string code;
    std::vector<LotSpec> lots;
    std::optional<double> kolicina;  // default: the ledger quantity of the lots
    double cena = 0.0;
    std::string naziv;               // default: "Materijal {code}"
    Json istorija = Json::array();
};

inline Json make_lot(const LotSpec& lot, std::size_t position, const std::string& code) {
    namespace f = vlx::stock::fields;
    // A given preostala wins, even 0. Without one an inflow of 10 has 10 left and any other tip
    // has 0, so a partly used lot needs its value spelled out.
    const double remaining = lot.preostala ? *lot.preostala : (lot.tip == "ulaz" ? lot.kolicina : 0.0);
    return Json{{std::string(f::ID), std::to_string(position)},
                {std::string(f::KOLICINA), lot.kolicina},
                {std::string(f::CENA_PO_JEDINICI), lot.cena},
                {std::string(f::DATUM), lot.datum},
                {std::string(f::TIP_TRANSAKCIJE), lot.tip},
                {std::string(f::NAPOMENA), lot.napomena},
                {std::string(f::SIFRA_PROIZVODA), code},
                {std::string(f::PREOSTALA_KOLICINA), remaining}};
}

inline Json make_entry(const EntrySpec& entry_in) {
    namespace f = vlx::stock::fields;
    Json lots = Json::array();
    double ledger = 0.0;
    for (const auto& lot : entry_in.lots) {
        // The size is read before the push, so ids run from "1" in the order given and start again
        // in each entry.
        lots.push_back(make_lot(lot, lots.size() + 1, entry_in.code));
        // An outflow lowers the ledger and any other tip raises it: 10 in and 4 out give 6. The
        // inflow's default remaining is still 10 then, so a test that wants the figures to agree
        // must give it 6.
        ledger += lot.tip == "izlaz" ? -lot.kolicina : lot.kolicina;
    }
    // A given kolicina is booked as it stands, which lets a test build an entry that disagrees
    // with its lots. With neither lots nor kolicina the result is 0.
    return Json{{std::string(f::KOLICINA), entry_in.kolicina ? *entry_in.kolicina : ledger},
                {std::string(f::JEDINICA), "kom"},
                {std::string(f::CENA), entry_in.cena},
                {std::string(f::SIFRA_PROIZVODA), entry_in.code},
                {std::string(f::NAZIV_MATERIJALA), entry_in.naziv.empty() ? "Materijal " + entry_in.code : entry_in.naziv},
                {std::string(f::SERIJE), lots},
                {std::string(f::ISTORIJA), entry_in.istorija}};
}

inline Json make_stock(const std::vector<EntrySpec>& entries) {
    // Starting from an object keeps an empty list an empty map instead of null, which
    // stock_truth_violations would report.
    Json map = Json::object();
    // A code given twice keeps only its last entry.
    for (const auto& e : entries) map[e.code] = make_entry(e);
    return map;
}

// Entries with lots whose booked quantity, ledger quantity and remaining
// quantities disagree, each with its three figures.
inline std::vector<std::string> stock_truth_violations(const Json& zalihe) {
    namespace f = vlx::stock::fields;
    std::vector<std::string> out;
    if (!zalihe.is_object()) return {"the stock map is no map"};
    for (const auto& [code, entry] : zalihe.items()) {
        if (code == f::ISTORIJA_MAPE || !entry.is_object()) continue;
        const auto lots = vlx::stock::lots_of_entry(entry, code);
        // Without lots there is nothing to hold the booked quantity against, so such an entry is
        // not reported.
        if (lots.empty()) continue;
        const double booked = core::number_field(entry, f::KOLICINA);
        const double ledger = vlx::stock::ledger_quantity(lots);
        const double fifo = vlx::stock::fifo_quantity(lots);
        // The ledger is compared with both other figures. Booked 6, ledger 6 and remaining 10 pass
        // the first comparison and are reported by the second.
        if (!core::isti_iznos(booked, ledger, 1e-9) || !core::isti_iznos(ledger, fifo, 1e-9))
            out.push_back(code + ": kolicina " + core::format_float(booked) + ", ledger " + core::format_float(ledger) +
                          ", remaining " + core::format_float(fifo));
    }
    return out;
}

// What a caller of a FIFO draw does: draw, then lower the booked quantity.
inline bool draw_like_a_caller(Json& zalihe, const std::string& code, double kolicina, std::string* why = nullptr) {
    vlx::stock::AdvancedFIFO fifo(zalihe);
    auto drawn = fifo.consume_fifo_series_by_code(code, kolicina);
    if (!drawn) {
        // A refused draw returns before the booked quantity is lowered.
        if (why) *why = drawn.error().text();
        return false;
    }
    Json& entry = zalihe[code];
    // Lowers by what the draw reports, not by what was asked: booked 10 and drawn 4 leave 6.
    entry[std::string(vlx::stock::fields::KOLICINA)] =
        core::number_field(entry, vlx::stock::fields::KOLICINA) - drawn->kolicina;
    return true;
}

}  // namespace vlx::test
