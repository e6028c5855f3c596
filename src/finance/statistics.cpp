// The figures of the statistics: each section reads its set by the number
// rule and falls back to zeros on its own, so one bad price does not hide the
// finances; the detailed analysis refuses as a whole. Their text is in
// statistics_report.cpp.
#include "finance/statistics.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/app_logger.h"
#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/utils_storage.h"
#include "production/work_orders.h"

namespace vlx::finance::stats {
namespace {

using core::Failure;
using core::Result;

// The value goes in as JSON text, so a stored string keeps its quotes in the message. The
// parameter names must match the placeholders in the fallback; stock_section keeps both and adds a
// third.
Failure figure_failure(std::string_view field, const Json& value) {
    return Failure{"statistika_nije_broj", Json{{"polje", std::string(field)}, {"vrednost", value.dump()}},
                   "{polje}: {vrednost} is not a number"};
}

// An element of the list that should be a record and is none.
Failure no_record(std::string_view key, std::string_view fallback, const Json& element) {
    return Failure{std::string(key), Json{{"vrednost", element.dump()}}, std::string(fallback)};
}

// Comparison is exact, case included. A field that text_field could not read arrives here as empty
// text, so it matches only if the list holds an empty entry.
bool in(std::string_view value, const auto& accepted) {
    return std::find(std::begin(accepted), std::end(accepted), value) != std::end(accepted);
}

// The view points into the record, so it is good only while the record lives unchanged. A field of
// another type reads as empty, just like a missing one, and raises no failure.
std::string_view text_field(const Json& record, std::string_view field) {
    const auto it = record.find(field);
    if (it == record.end() || !it->is_string()) return {};
    return it->get_ref<const std::string&>();
}

// A zero or negative whole gives 0 instead of a division: share(30, 120) is 25, share(30, 0) is 0.
// The part is not limited, so the result may be negative or above 100.
double share(double part, double whole) { return whole > 0 ? part / whole * 100.0 : 0.0; }
double average(double sum, std::int64_t count) { return count > 0 ? sum / static_cast<double>(count) : 0.0; }

// A section as it is stored: figures in their order, counts as integers.
struct Figure {
    std::string_view name;
    // A count must arrive as an integer and a sum or share as a double, because zeroed() tells
    // them apart by the stored number type.
    Json value;
};
// A name given twice keeps the later value, since each figure is assigned by key.
Json section(std::initializer_list<Figure> figures) {
    Json out = Json::object();
    for (const auto& f : figures) out[std::string(f.name)] = f.value;
    return out;
}
Json zeroed(const Json& shape) {
    Json out = Json::object();
    // Only names and number types are taken from the shape, not its values: a count of 3 beside a
    // quantity of 12.5 becomes 0 beside 0.0, so a failed section keeps the layout of a good one.
    for (const auto& [name, value] : shape.items()) {
        out[name] = value.is_number_integer() ? Json(std::int64_t{0}) : Json(0.0);
    }
    return out;
}

void report_section_error(std::string_view name, const Failure& failure) {
    qCCritical(lcFinance).noquote().nospace()
            << "statistics section " << core::to_qstring(name) << ": " << core::to_qstring(failure.text());
}

// Reads a figure or leaves the first failure in `failure`.
struct Reader {
    // Once set, it stays for the life of the reader and later reads give 0 without looking at the
    // record. Sums taken past that point mean nothing, so callers test this before they use them,
    // and each computation starts its own reader.
    std::optional<Failure> failure;
    double operator()(const Json& record, std::string_view field) {
        if (failure) return 0.0;
        // A missing field comes back as 0 and is no failure; only a present value that does not
        // read as a number stops the reader.
        auto value = read_figure(record, field);
        if (!value) {
            failure = value.error();
            return 0.0;
        }
        return *value;
    }
};

// Elements that are records take part; others are skipped.
template <class F>
void for_records(const Json& list, F&& f) {
    // Null or an object in place of a list counts as no elements, so the section comes out with
    // zeros and without an error.
    if (!list.is_array()) return;
    for (const auto& element : list) {
        if (element.is_object()) f(element);
    }
}

// The fixed integer type is what makes is_number_integer() true in zeroed(); a count passed as a
// double would fall back to 0.0.
Json count(std::int64_t n) { return Json(n); }

// Income or expense figures of records already split by type.
struct Split {
    // These point at elements of the list that was split and own nothing, so that list must
    // outlive the split and stay unchanged meanwhile.
    std::vector<const Json*> prihodi, rashodi;
};
// Records only; the analysis refuses other elements before it splits.
Split split_by_type(const Json& finansije) {
    Split out;
    if (!finansije.is_array()) return out;
    for (const auto& element : finansije) {
        if (!element.is_object()) continue;
        // A record whose type is in neither list goes to neither side and raises no failure; its
        // amounts are then not read at all.
        const auto tip = text_field(element, TIP);
        if (in(tip, INCOME_TYPES)) out.prihodi.push_back(&element);
        else if (in(tip, EXPENSE_TYPES)) out.rashodi.push_back(&element);
    }
    return out;
}

// The gross amount: ukupan_iznos when present (also 0), else iznos, else 0.
double gross(Reader& read, const Json& record) {
    // Presence decides, not the value: ukupan_iznos 0 beside iznos 500 gives 0. A present null
    // does not fall through to iznos either; it is read and fails as no number.
    if (record.contains(UKUPAN_IZNOS)) return read(record, UKUPAN_IZNOS);
    return read(record, IZNOS);
}

// Income and expenses keep their status in the same field but are settled by different lists, so
// the flag must match the side the record came from. An unlisted status leaves the amount
// unrealised.
bool realised(const Json& record, bool income) {
    const auto status = text_field(record, STATUS);
    return income ? in(status, COLLECTED_STATUSES) : in(status, PAID_STATUSES);
}

// Serves both sides of the split; for expenses the realised part is what was paid. One unreadable
// amount fails the whole side.
Result<IncomeFigures> money_figures(const std::vector<const Json*>& records, bool income) {
    IncomeFigures f;
    Reader read;
    for (const Json* record : records) {
        const double amount = gross(read, *record);
        f.evidentirano += amount;
        if (realised(*record, income)) f.realizovano += amount;
    }
    // Tested before anything is derived, as sums after a failure are incomplete. With 100 realised
    // and 300 open, the lines below give 400 recorded, 300 unrealised, and shares of 25 and 75.
    if (read.failure) return *read.failure;
    f.broj = static_cast<std::int64_t>(records.size());
    f.ne_realizovano = f.evidentirano - f.realizovano;
    f.realizovano_procenat = share(f.realizovano, f.evidentirano);
    f.ne_realizovano_procenat = share(f.ne_realizovano, f.evidentirano);
    return f;
}

Result<VatFigures> vat_figures(const Split& split) {
    VatFigures f;
    // One reader covers both loops, so a bad VAT amount in an expense also fails the income's VAT
    // figures.
    Reader read;
    for (const Json* record : split.prihodi) {
        const double vat = read(*record, PDV_IZNOS);
        f.ukupan_pdv_prihodi += vat;
        if (realised(*record, true)) f.naplaceni_pdv_prihodi += vat;
    }
    for (const Json* record : split.rashodi) {
        const double vat = read(*record, PDV_IZNOS);
        f.ukupan_pdv_rashodi += vat;
        if (realised(*record, false)) f.placeni_pdv_rashodi += vat;
    }
    if (read.failure) return *read.failure;
    f.ne_naplaceni_pdv_prihodi = f.ukupan_pdv_prihodi - f.naplaceni_pdv_prihodi;
    f.ne_placeni_pdv_rashodi = f.ukupan_pdv_rashodi - f.placeni_pdv_rashodi;
    // Only settled VAT counts here. Collected 200 and paid 150 give 50, a share of 25; collected
    // 200 and paid 250 give -50 and -25.
    f.pdv_za_placanje = f.naplaceni_pdv_prihodi - f.placeni_pdv_rashodi;
    f.pdv_za_placanje_procenat = share(f.pdv_za_placanje, f.naplaceni_pdv_prihodi);
    return f;
}

// Needs figures that were all computed without failure, which both callers make sure of. Income
// 1200 with VAT 200 and expenses 600 without VAT give 600 on gross amounts, a margin of 50; with
// VAT taken off, the base is 1000, the profit 400 and the margin 40.
NetProfitFigures net_profit(const IncomeFigures& p, const IncomeFigures& r, const VatFigures& v) {
    NetProfitFigures n;
    n.neto_profit_bez_pdv = p.evidentirano - r.evidentirano;
    const double income_base = p.evidentirano - v.ukupan_pdv_prihodi;
    n.neto_profit_sa_pdv = income_base - (r.evidentirano - v.ukupan_pdv_rashodi);
    // Uses settled amounts only, VAT included, so it can differ in sign from the two profits,
    // which use recorded amounts.
    n.cash_flow = p.realizovano - r.realizovano;
    n.profit_margin_bez_pdv = share(n.neto_profit_bez_pdv, p.evidentirano);
    n.profit_margin_sa_pdv = share(n.neto_profit_sa_pdv, income_base);
    return n;
}

// A section computed from a list's records, or its zeros.
template <class F>
Json guarded(std::string_view name, const Json& zero_shape, F&& compute) {
    // The failure ends here: it is logged, and the caller gets zeros it cannot tell from a section
    // that is really empty. The zero shape must carry the same names and number types as the
    // computed section.
    Result<Json> computed = compute();
    if (computed) return std::move(*computed);
    report_section_error(name, computed.error());
    return zeroed(zero_shape);
}

// A count, a sum of one field and its average over the count.
Result<Json> sum_section(const Json& list, std::string_view count_name, std::string_view field,
                         std::string_view average_name) {
    Reader read;
    std::int64_t n = 0;
    double sum = 0;
    for_records(list, [&](const Json& r) {
        // Counted before the field is read, so a record without the field still weighs on the
        // average: prices of 100 and none give an average of 50.
        ++n;
        sum += read(r, field);
    });
    if (read.failure) return *read.failure;
    return section({{count_name, count(n)}, {UKUPNA_VREDNOST, sum}, {average_name, average(sum, n)}});
}

// A list's sum section, or its zeros.
Json guarded_sum_section(std::string_view name, const Json& list, std::string_view count_name, std::string_view field,
                         std::string_view average_name) {
    // Repeats the three names sum_section writes; a name changed in one place must change in the
    // other.
    const Json zero = section({{count_name, count(0)}, {UKUPNA_VREDNOST, 0.0}, {average_name, 0.0}});
    return guarded(name, zero, [&] { return sum_section(list, count_name, field, average_name); });
}

// Count, quantity, value (quantity x price) and the unweighted mean price.
Json goods(std::int64_t n, double kolicina, double vrednost, double cene, std::string_view count_name) {
    // `cene` is the sum of the prices, not yet a mean. 10 pieces at 5 and 1 piece at 20 give a
    // value of 70 and a mean price of 12.5, whatever the quantities.
    return section({{count_name, count(n)},
                    {"ukupna_kolicina", kolicina},
                    {UKUPNA_VREDNOST, vrednost},
                    {"prosecna_cena", average(cene, n)}});
}

// The stock has no fallback: a bad entry fails the whole statistics.
Result<Json> stock_section(const Json& zalihe) {
    Reader read;
    std::int64_t n = 0;
    double kolicina = 0, vrednost = 0, cene = 0;
    // Stock is an object keyed by product code, unlike the other sets, which are lists. Anything
    // else gives a section of zeros.
    if (zalihe.is_object()) {
        for (const auto& [code, entry] : zalihe.items()) {
            if (!entry.is_object()) continue;
            const double k = read(entry, KOLICINA);
            const double c = read(entry, CENA);
            // Tested inside the loop, while the code of the failing entry is still at hand to name
            // in the message.
            if (read.failure) {
                Failure failed = *read.failure;
                // The key and fallback are replaced to name the stock, while the field and value
                // set by figure_failure stay, because the new text uses them too.
                failed.key = "statistika_zaliha_nije_broj";
                failed.params["sifra"] = code;
                failed.fallback = "Stock {sifra}: {polje}: {vrednost} is not a number";
                return failed;
            }
            ++n;
            kolicina += k;
            vrednost += k * c;
            cene += c;
        }
    }
    return goods(n, kolicina, vrednost, cene, "broj_materials");
}

Json finished_goods_section(const Json& gotovi_proizvodi) {
    // The zero shape comes from the same goods() call as the result, so the two cannot drift apart
    // in names.
    return guarded("gotovi_proizvodi", goods(0, 0, 0, 0, "broj_products"), [&]() -> Result<Json> {
        Reader read;
        std::int64_t n = 0;
        double kolicina = 0, vrednost = 0, cene = 0;
        for_records(gotovi_proizvodi, [&](const Json& r) {
            const double k = read(r, KOLICINA);
            const double c = read(r, CENA);
            ++n;
            kolicina += k;
            vrednost += k * c;
            cene += c;
        });
        // The lambda cannot leave this function itself, so the loop runs to its end after a
        // failure and the sums are dropped here.
        if (read.failure) return *read.failure;
        return goods(n, kolicina, vrednost, cene, "broj_products");
    });
}

Json income_section(const IncomeFigures& f, bool income) {
    // The flag changes four of the names and no figure; it must be the one the figures were
    // computed with.
    return section({{"broj_transakcija", count(f.broj)},
                    {"evidentirano_iznos", f.evidentirano},
                    {income ? "naplaceno_iznos" : "placeno_iznos", f.realizovano},
                    {income ? "ne_naplaceno_iznos" : "ne_placeno_iznos", f.ne_realizovano},
                    {income ? "naplaceno_procenat" : "placeno_procenat", f.realizovano_procenat},
                    {income ? "ne_naplaceno_procenat" : "ne_placeno_procenat", f.ne_realizovano_procenat}});
}

Json vat_section(const VatFigures& v) {
    return section({{"ukupan_pdv_prihodi", v.ukupan_pdv_prihodi},
                    {"ukupan_pdv_rashodi", v.ukupan_pdv_rashodi},
                    {"naplaceni_pdv_prihodi", v.naplaceni_pdv_prihodi},
                    {"placeni_pdv_rashodi", v.placeni_pdv_rashodi},
                    {"ne_naplaceni_pdv_prihodi", v.ne_naplaceni_pdv_prihodi},
                    {"ne_placeni_pdv_rashodi", v.ne_placeni_pdv_rashodi},
                    {"pdv_za_placanje", v.pdv_za_placanje},
                    {"pdv_za_placanje_procenat", v.pdv_za_placanje_procenat}});
}

// The five finance sections, in their order: income, expenses and VAT each
// fall back on their own; the summary and the net profit stand on all three,
// so when one failed both are zero.
void add_finance_sections(Json& out, const Json& prihodi_rashodi) {
    const Split split = split_by_type(prihodi_rashodi);
    auto prihodi = money_figures(split.prihodi, true);
    auto rashodi = money_figures(split.rashodi, false);
    auto pdv = vat_figures(split);
    // The three failures are reported separately, so one record with several bad fields may be
    // logged more than once.
    if (!prihodi) report_section_error("prihodi_detaljno", prihodi.error());
    if (!rashodi) report_section_error("rashodi_detaljno", rashodi.error());
    if (!pdv) report_section_error("pdv_detaljno", pdv.error());
    const IncomeFigures p = prihodi ? *prihodi : IncomeFigures{};
    const IncomeFigures r = rashodi ? *rashodi : IncomeFigures{};
    const VatFigures v = pdv ? *pdv : VatFigures{};
    out["prihodi_detaljno"] = income_section(p, true);
    out["rashodi_detaljno"] = income_section(r, false);
    out["pdv_detaljno"] = vat_section(v);

    // With one unreadable expense amount, the income and VAT sections keep their figures, the
    // expense section is zero, and so are the summary and the net profit below.
    const bool finances_ok = prihodi.ok() && rashodi.ok() && pdv.ok();
    // Takes the length of the list, so elements that belong to neither side count too: 2 incomes,
    // 2 expenses and 1 other record give 5 here, while the detailed sections show 2 and 2.
    const std::int64_t all_records =
            prihodi_rashodi.is_array() ? static_cast<std::int64_t>(prihodi_rashodi.size()) : 0;
    const NetProfitFigures n = finances_ok ? net_profit(p, r, v) : NetProfitFigures{};
    // The totals are recorded amounts but the profit is the settled difference, the same sum as
    // cash_flow. Income of 1000 with 400 collected and expenses of 300 fully paid show a profit of
    // 100, not 700.
    out["finansije"] = section({{"ukupan_prihod", finances_ok ? p.evidentirano : 0.0},
                                {"ukupan_rashod", finances_ok ? r.evidentirano : 0.0},
                                {"broj_transakcija", count(finances_ok ? all_records : 0)},
                                {"profit", finances_ok ? p.realizovano - r.realizovano : 0.0}});
    out["neto_profit"] = section({{"neto_profit_bez_pdv", n.neto_profit_bez_pdv},
                                  {"neto_profit_sa_pdv", n.neto_profit_sa_pdv},
                                  {"cash_flow", n.cash_flow},
                                  {"profit_margin_bez_pdv", n.profit_margin_bez_pdv},
                                  {"profit_margin_sa_pdv", n.profit_margin_sa_pdv}});
}

Json pallets_section(const Json& palete) {
    const Json zero = section({{"broj_paleta", count(0)}, {"ukupna_kolicina", 0.0}, {UKUPNA_VREDNOST, 0.0}});
    return guarded("palete", zero, [&]() -> Result<Json> {
        Reader read;
        std::int64_t n_pallets = 0;
        double kolicina = 0, vrednost = 0;
        for_records(palete, [&](const Json& rec) {
            ++n_pallets;
            kolicina += read(rec, KOLICINA);
            // The value is the total stored in the record, not quantity times price as in goods().
            vrednost += read(rec, UKUPNA_VREDNOST);
        });
        if (read.failure) return *read.failure;
        return section({{"broj_paleta", count(n_pallets)}, {"ukupna_kolicina", kolicina}, {UKUPNA_VREDNOST, vrednost}});
    });
}

Json accounts_section(const Json& bankovni_racuni) {
    const Json zero = section({{"broj_racuna", count(0)}, {"total_stanje", 0.0}});
    return guarded("bankovni_racuni", zero, [&]() -> Result<Json> {
        Reader read;
        std::int64_t n_accounts = 0;
        double stanje = 0;
        // Balances add as plain numbers, whatever each account's currency.
        for_records(bankovni_racuni, [&](const Json& rec) {
            ++n_accounts;
            stanje += read(rec, STANJE);
        });
        if (read.failure) return *read.failure;
        return section({{"broj_racuna", count(n_accounts)}, {"total_stanje", stanje}});
    });
}

Json customers_section(const Json& kupci) {
    // No figure is read, so this section needs no fallback. The length of the list counts elements
    // that are not records as well.
    return section({{"broj_customers", count(kupci.is_array() ? static_cast<std::int64_t>(kupci.size()) : 0)}});
}

Json stock_moves_section(const Json& stock_transactions) {
    const Json zero = section({{"broj_transakcija", count(0)}, {"ukupna_kolicina", 0.0}, {UKUPNA_VREDNOST, 0.0}});
    return guarded("stock_transactions", zero, [&]() -> Result<Json> {
        Reader read;
        std::int64_t n_moves = 0;
        double kolicina = 0, vrednost = 0;
        for_records(stock_transactions, [&](const Json& rec) {
            ++n_moves;
            // Quantities and values add with the sign they are stored with; the kind of movement
            // is not looked at.
            kolicina += read(rec, KOLICINA);
            vrednost += read(rec, VREDNOST);
        });
        if (read.failure) return *read.failure;
        return section({{"broj_transakcija", count(n_moves)}, {"ukupna_kolicina", kolicina}, {UKUPNA_VREDNOST, vrednost}});
    });
}

}  // namespace

// The number rule shared by the sections: a missing field is 0, a number is taken as it is, and
// text is parsed. A present null, a boolean, a list or an object is a failure, not 0.
Result<double> read_figure(const Json& record, std::string_view field) {
    const auto it = record.find(field);
    if (it == record.end()) return 0.0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        // Blanks are ASCII ones; a number too large reads as infinity, as a
        // float conversion gives it.
        using Rules = core::NumberTextRules;
        // Text that does not parse leaves this block and ends in the failure below, with the
        // original text in the message.
        if (auto value = core::number_text(it->get_ref<const std::string&>(), {Rules::Trim::ascii, Rules::TooLarge::infinite}))
            return *value;
    }
    return figure_failure(field, *it);
}

// The pointer leads into `in` itself, so writing through it replaces that set, and it is good only
// as long as `in` lives.
Json* input_of(StatisticsInputs& in, core::DataSetId id) {
    using core::DataSetId;
    switch (id) {
        case DataSetId::cenovnik: return &in.cenovnik;
        case DataSetId::zalihe: return &in.zalihe;
        case DataSetId::gotovi_proizvodi: return &in.gotovi_proizvodi;
        case DataSetId::otpremnice: return &in.otpremnice;
        case DataSetId::fakture: return &in.fakture;
        case DataSetId::finansije: return &in.finansije;
        case DataSetId::palete: return &in.palete;
        case DataSetId::bankovni_racuni: return &in.bankovni_racuni;
        case DataSetId::kupci: return &in.kupci;
        case DataSetId::stock_transactions: return &in.stock_transactions;
        // Sets the statistics do not use have no place in the inputs; callers must expect null for
        // them.
        default: return nullptr;
    }
}

StatisticsInputs gather_statistics(const core::LoadedSets& held) {
    const auto read = [&](core::DataSetId id) {
        Json value = held.get(id);
        // Null and an empty list or object are swapped for the set's own empty value. A filled
        // value of the wrong kind passes through, and the sections deal with it when they test for
        // a list or an object.
        if (value.is_null() || value.empty()) return core::empty_value(id);
        return value;
    };
    StatisticsInputs in;
    in.cenovnik = read(core::DataSetId::cenovnik);
    in.zalihe = read(core::DataSetId::zalihe);
    in.gotovi_proizvodi = read(core::DataSetId::gotovi_proizvodi);
    in.otpremnice = read(core::DataSetId::otpremnice);
    in.fakture = read(core::DataSetId::fakture);
    in.finansije = read(core::DataSetId::finansije);
    in.palete = read(core::DataSetId::palete);
    in.bankovni_racuni = read(core::DataSetId::bankovni_racuni);
    in.kupci = read(core::DataSetId::kupci);
    in.stock_transactions = read(core::DataSetId::stock_transactions);
    return in;
}

// The ten arguments share one type, so the compiler would not notice two in the wrong order; they
// must follow the parameter list below.
Result<Json> izracunaj_statistike(const StatisticsInputs& in) {
    return izracunaj_statistike(in.cenovnik, in.zalihe, in.gotovi_proizvodi, in.otpremnice, in.fakture, in.finansije,
                                in.palete, in.bankovni_racuni, in.kupci, in.stock_transactions);
}

Result<Json> izracunaj_statistike(const Json& cenovnik, const Json& zalihe, const Json& gotovi_proizvodi,
                                  const Json& otpremnice, const Json& fakture, const Json& prihodi_rashodi,
                                  const Json& palete, const Json& bankovni_racuni, const Json& kupci,
                                  const Json& stock_transactions) {
    Json out = Json::object();
    out["cenovnik"] = guarded_sum_section("cenovnik", cenovnik, "broj_materials", CENA, "prosecna_cena");
    auto stock = stock_section(zalihe);
    // The one early return: a stock failure discards the sections built so far. The price list was
    // computed before it and may already have logged its own failure.
    if (!stock) return stock.error();
    out["zalihe"] = std::move(*stock);
    out["gotovi_proizvodi"] = finished_goods_section(gotovi_proizvodi);
    out["otpremnice"] =
            guarded_sum_section("otpremnice", otpremnice, "broj_otpremnica", UKUPNA_VREDNOST, "prosecna_vrednost");
    out["fakture"] = guarded_sum_section("fakture", fakture, "broj_faktura", UKUPNA_VREDNOST, "prosecna_vrednost");
    add_finance_sections(out, prihodi_rashodi);
    out["palete"] = pallets_section(palete);
    out["bankovni_racuni"] = accounts_section(bankovni_racuni);
    out["kupci"] = customers_section(kupci);
    out["stock_transactions"] = stock_moves_section(stock_transactions);
    return out;
}

Result<DetailedAnalysis> detaljna_analiza(const Json& finansije, const Json& work_orders) {
    DetailedAnalysis a;
    if (finansije.is_array()) {
        for (const auto& element : finansije) {
            // Must come before the split, which passes over such elements silently and would let
            // the analysis go on without them.
            if (!element.is_object())
                return no_record("finansija_nije_zapis", "A finance record is no record: {vrednost}", element);
        }
    }
    const Split split = split_by_type(finansije);
    // Income, expenses and VAT are checked in this order and the first failure is returned
    // unlogged; no zeros stand in for a failed part here.
    auto prihodi = money_figures(split.prihodi, true);
    if (!prihodi) return prihodi.error();
    auto rashodi = money_figures(split.rashodi, false);
    if (!rashodi) return rashodi.error();
    auto pdv = vat_figures(split);
    if (!pdv) return pdv.error();
    a.prihodi = *prihodi;
    a.rashodi = *rashodi;
    a.pdv = *pdv;
    a.neto = net_profit(a.prihodi, a.rashodi, a.pdv);

    // Without work orders the finance figures are returned alone and proizvodnja is not assigned.
    // This also keeps the total above zero for the percentages further down.
    if (!work_orders.is_array() || work_orders.empty()) return a;
    ProductionFigures f;
    // Quantities add as stored; only numbers are quantities.
    const auto add = [](StoredSum& sum, const Json& order, std::string_view field) -> std::optional<Failure> {
        const auto it = order.find(field);
        if (it == order.end()) return std::nullopt;
        // Stricter than read_figure: a quantity stored as the text "5" is refused here. A missing
        // field adds nothing and is no failure.
        if (!it->is_number()) return figure_failure(field, *it);
        sum.value += it->get<double>();
        // One quantity stored as a float clears the mark for good, even 3.0, because the stored
        // type is asked and not the value.
        sum.whole = sum.whole && !it->is_number_float();
        return std::nullopt;
    };
    for (const auto& order : work_orders) {
        if (!order.is_object())
            return no_record("radni_nalog_nije_zapis", "A work order is no record: {vrednost}", order);
        ++f.total;
        const auto status = text_field(order, production::wo::STATUS);
        // An order with another status, or none, still counts in the total, so the four
        // percentages may add up to less than 100.
        if (status == production::wo::PLANNED) ++f.planned;
        else if (status == production::wo::IN_PROGRESS) ++f.in_progress;
        else if (status == production::wo::COMPLETED) ++f.completed;
        else if (status == production::wo::CANCELLED) ++f.cancelled;
        // The planned quantity is added whatever the status, cancelled orders included, and so
        // forms the whole that efficiency is measured against.
        if (auto failed = add(f.total_qty, order, production::wo::PRODUCTION_QTY)) return *failed;
        if (status == production::wo::COMPLETED) {
            // A smaller run records what it really made.
            const std::string_view made =
                    order.contains(production::wo::COMPLETED_QTY) ? production::wo::COMPLETED_QTY
                                                                  : production::wo::PRODUCTION_QTY;
            // Presence chose the field, so a completed quantity stored as null is refused and does
            // not fall back to the planned one.
            if (auto failed = add(f.completed_qty, order, made)) return *failed;
        }
    }
    const auto of_total = [&](std::int64_t part) {
        // Divides without a guard, which holds because the list is not empty and each element was
        // either counted or ended the analysis.
        return static_cast<double>(part) / static_cast<double>(f.total) * 100.0;
    };
    f.planned_pct = of_total(f.planned);
    f.in_progress_pct = of_total(f.in_progress);
    f.completed_pct = of_total(f.completed);
    f.cancelled_pct = of_total(f.cancelled);
    // Goes through share() because quantities may add up to 0 even when there are orders. One
    // planned order of 100 and a completed one that made 80 of 100 give 80 of 200, so 40.
    f.efficiency = share(f.completed_qty.value, f.total_qty.value);
    a.proizvodnja = f;
    return a;
}

}  // namespace vlx::finance::stats
