// The figures of the statistics over the whole system: the ten data sets it
// reads, the one rule by which every amount is read, the fourteen sections of
// figures with their fallbacks, and the detailed financial analysis with the
// work-order figures. Everything here reads data and returns values; nothing
// is written. The text shown of them is in statistics_report.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/result.h"

namespace vlx::core {
class LoadedSets;
}

namespace vlx::finance::stats {

// Finance record fields and vocabulary. Matching is exact and case-sensitive.
inline constexpr std::string_view TIP = "tip";
inline constexpr std::string_view STATUS = "status";
inline constexpr std::string_view UKUPAN_IZNOS = "ukupan_iznos";
inline constexpr std::string_view IZNOS = "iznos";
inline constexpr std::string_view PDV_IZNOS = "pdv_iznos";
inline constexpr std::string_view INCOME_TYPES[] = {"PRIHOD", "Prijem"};
inline constexpr std::string_view EXPENSE_TYPES[] = {"RASHOD", "Plata"};
inline constexpr std::string_view COLLECTED_STATUSES[] = {"Naplaćeno", "Collected", "naplaceno", "Realizovano"};
inline constexpr std::string_view PAID_STATUSES[] = {"Plaćeno", "Paid", "placeno", "Realizovano"};

// Fields of the other sets that the statistics read.
inline constexpr std::string_view CENA = "cena";
inline constexpr std::string_view KOLICINA = "kolicina";
inline constexpr std::string_view UKUPNA_VREDNOST = "ukupna_vrednost";
inline constexpr std::string_view STANJE = "stanje";
inline constexpr std::string_view VREDNOST = "vrednost";
inline constexpr std::string_view NAZIV = "naziv";

// The company name when the record has none.
inline constexpr std::string_view DEFAULT_COMPANY_NAME = "Velmora";

// The number rule: an absent field is 0; a number is read as it is; a text
// holding a decimal number with a decimal point (optional sign and exponent,
// blanks around it) is read; anything else (empty text, null, a decimal
// comma, words, true/false) is refused with a message naming the field.
core::Result<double> read_figure(const Json& record, std::string_view field);

// The ten sets as the page loads them, each an empty list (an empty map for
// the stock) where the load gave nothing.
struct StatisticsInputs {
    Json cenovnik = Json::array();
    Json zalihe = Json::object();
    Json gotovi_proizvodi = Json::array();
    Json otpremnice = Json::array();
    Json fakture = Json::array();
    Json finansije = Json::array();
    Json palete = Json::array();
    Json bankovni_racuni = Json::array();
    Json kupci = Json::array();
    Json stock_transactions = Json::array();
};

// The member holding a set; null for a set the statistics do not read.
Json* input_of(StatisticsInputs& in, core::DataSetId id);

// The sets of the statistics, in the order they are read.
inline constexpr core::DataSetId STATISTICS_SETS[] = {
    core::DataSetId::cenovnik,   core::DataSetId::zalihe,  core::DataSetId::gotovi_proizvodi,
    core::DataSetId::otpremnice, core::DataSetId::fakture, core::DataSetId::finansije,
    core::DataSetId::palete,     core::DataSetId::bankovni_racuni, core::DataSetId::kupci,
    core::DataSetId::stock_transactions};
// The ten sets as `held` holds them (an empty set as its empty shape).
StatisticsInputs gather_statistics(const core::LoadedSets& held);

// The statistics record: section key -> {figure: value}, fourteen sections
// in their order, every figure present. Counts (figures named broj_*) are
// whole numbers, the rest doubles; shares and margins are on 0..100.
// A section whose values fail the number rule takes 0 for all its figures;
// `finansije` and `neto_profit` take 0 when income, expenses or VAT failed.
// A stock entry that fails the rule fails the whole computation.
core::Result<Json> izracunaj_statistike(const Json& cenovnik, const Json& zalihe, const Json& gotovi_proizvodi,
                                        const Json& otpremnice, const Json& fakture, const Json& prihodi_rashodi,
                                        const Json& palete, const Json& bankovni_racuni, const Json& kupci,
                                        const Json& stock_transactions);
core::Result<Json> izracunaj_statistike(const StatisticsInputs& in);

// The figures of the detailed analysis, by the formulas of the statistics.
struct IncomeFigures {
    std::int64_t broj = 0;
    double evidentirano = 0, realizovano = 0, ne_realizovano = 0;  // recorded, collected/paid, rest
    double realizovano_procenat = 0, ne_realizovano_procenat = 0;
};
struct VatFigures {
    double ukupan_pdv_prihodi = 0, naplaceni_pdv_prihodi = 0, ne_naplaceni_pdv_prihodi = 0;
    double ukupan_pdv_rashodi = 0, placeni_pdv_rashodi = 0, ne_placeni_pdv_rashodi = 0;
    double pdv_za_placanje = 0, pdv_za_placanje_procenat = 0;
};
struct NetProfitFigures {
    double neto_profit_bez_pdv = 0, neto_profit_sa_pdv = 0, cash_flow = 0;
    double profit_margin_bez_pdv = 0, profit_margin_sa_pdv = 0;
};
// A sum of work-order quantities as stored: whole while every term is whole.
struct StoredSum {
    double value = 0;
    bool whole = true;
    // A whole sum without decimals, else the shortest form that reads back
    // (with ".0" where that has no point), as the analysis shows it.
    std::string text() const;
};
struct ProductionFigures {
    std::int64_t total = 0, planned = 0, in_progress = 0, completed = 0, cancelled = 0;
    double planned_pct = 0, in_progress_pct = 0, completed_pct = 0, cancelled_pct = 0;
    StoredSum total_qty, completed_qty;
    double efficiency = 0;
};
struct DetailedAnalysis {
    IncomeFigures prihodi, rashodi;
    VatFigures pdv;
    NetProfitFigures neto;
    std::optional<ProductionFigures> proizvodnja;  // only when work orders exist
};

// The detailed analysis of the finance list and the work orders, as loaded.
// No element is skipped: one that is no record, an amount that fails the
// number rule or a quantity that is no number fails the whole analysis.
// A completed order counts what it really made (`completed_qty`) where the
// completion recorded it, else its `production_qty`.
core::Result<DetailedAnalysis> detaljna_analiza(const Json& finansije, const Json& work_orders);

}  // namespace vlx::finance::stats
