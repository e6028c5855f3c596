// The text of the statistics: the report lines read back from the statistics
// record, the lines of the detailed analysis, and the panel texts with their
// error lines. Amounts show in the company currency, shares with one decimal.
#include "finance/statistics_report.h"

#include <cmath>
#include <iostream>
#include <utility>

#include <QDateTime>

#include "core/numbers.h"
#include "i18n/jezici.h"

namespace vlx::finance::stats {
namespace {

using i18n::get_prevod;

std::string fixed(double value, int decimals) { return core::format_fixed(value, decimals); }
// Whole and decimal JSON numbers are both accepted; a text or null makes get throw, which the
// panel functions turn into their error text.
std::string money(const Json& value) { return i18n::format_valuta(value.get<double>()); }
std::string money(double value) { return i18n::format_valuta(value); }
std::string qty(const Json& value) { return fixed(value.get<double>(), 2); }
// Gives the number alone, 12.34 as "12.3"; the callers add the percent sign.
std::string pct(double value) { return fixed(value, 1); }
// Counts are expected to be whole numbers and print without decimals; a value of another kind
// prints as its JSON form instead of throwing.
std::string whole(const Json& value) {
    return value.is_number_integer() ? std::to_string(value.get<std::int64_t>()) : value.dump();
}
std::string bullet(std::string_view label, std::string_view value) {
    return "• " + std::string(label) + ": " + std::string(value);
}

// The income, expense, VAT and net-profit lines, shared by the report and
// the analysis.
void income_lines(std::vector<std::string>& out, const IncomeFigures& f, bool income) {
    // The flag changes only the wording. Both directions keep their settled amount in
    // `realizovano` and the rest in `ne_realizovano`, so one function serves income and expenses.
    out.push_back(bullet("Number of transactions", std::to_string(f.broj)));
    out.push_back(bullet("Recorded", money(f.evidentirano)));
    out.push_back(bullet(income ? "Collected" : "Paid",
                         money(f.realizovano) + " (" + pct(f.realizovano_procenat) + "%)"));
    out.push_back(bullet(income ? "Uncollected" : "Unpaid",
                         money(f.ne_realizovano) + " (" + pct(f.ne_realizovano_procenat) + "%)"));
}
void vat_lines(std::vector<std::string>& out, const VatFigures& v) {
    out.push_back(bullet("VAT on income (total)", money(v.ukupan_pdv_prihodi)));
    out.push_back(bullet("VAT on income (collected)", money(v.naplaceni_pdv_prihodi)));
    out.push_back(bullet("VAT on income (uncollected)", money(v.ne_naplaceni_pdv_prihodi)));
    out.push_back(bullet("VAT on expenses (total)", money(v.ukupan_pdv_rashodi)));
    out.push_back(bullet("VAT on expenses (paid)", money(v.placeni_pdv_rashodi)));
    out.push_back(bullet("VAT on expenses (unpaid)", money(v.ne_placeni_pdv_rashodi)));
    // The share is printed as it was computed with the figures; nothing is divided here.
    out.push_back(bullet("VAT payable",
                         money(v.pdv_za_placanje) + " (" + pct(v.pdv_za_placanje_procenat) + "% of collected VAT)"));
}
void net_profit_lines(std::vector<std::string>& out, const NetProfitFigures& n) {
    out.push_back(bullet("Net profit (without VAT)", money(n.neto_profit_bez_pdv)));
    out.push_back(bullet("Net profit (with VAT)", money(n.neto_profit_sa_pdv)));
    out.push_back(bullet("Cash flow (collected - paid)", money(n.cash_flow)));
    out.push_back(bullet("Profit margin (without VAT)", pct(n.profit_margin_bez_pdv) + "%"));
    out.push_back(bullet("Profit margin (with VAT)", pct(n.profit_margin_sa_pdv) + "%"));
}

// Rebuilds the struct from a section of the statistics record, so the report can use the same line
// writers as the detailed analysis. The flag must match the section: the income keys start with
// "naplaceno", the expense keys with "placeno", and at() throws when a key is absent.
IncomeFigures income_of(const Json& s, bool income) {
    IncomeFigures f;
    f.broj = s.at("broj_transakcija").get<std::int64_t>();
    f.evidentirano = s.at("evidentirano_iznos").get<double>();
    f.realizovano = s.at(income ? "naplaceno_iznos" : "placeno_iznos").get<double>();
    f.ne_realizovano = s.at(income ? "ne_naplaceno_iznos" : "ne_placeno_iznos").get<double>();
    f.realizovano_procenat = s.at(income ? "naplaceno_procenat" : "placeno_procenat").get<double>();
    f.ne_realizovano_procenat = s.at(income ? "ne_naplaceno_procenat" : "ne_placeno_procenat").get<double>();
    return f;
}
// Key names equal the member names here. A missing key throws, so a renamed figure shows up as an
// error text and not as a silent zero.
VatFigures vat_of(const Json& s) {
    VatFigures v;
    v.ukupan_pdv_prihodi = s.at("ukupan_pdv_prihodi").get<double>();
    v.ukupan_pdv_rashodi = s.at("ukupan_pdv_rashodi").get<double>();
    v.naplaceni_pdv_prihodi = s.at("naplaceni_pdv_prihodi").get<double>();
    v.placeni_pdv_rashodi = s.at("placeni_pdv_rashodi").get<double>();
    v.ne_naplaceni_pdv_prihodi = s.at("ne_naplaceni_pdv_prihodi").get<double>();
    v.ne_placeni_pdv_rashodi = s.at("ne_placeni_pdv_rashodi").get<double>();
    v.pdv_za_placanje = s.at("pdv_za_placanje").get<double>();
    v.pdv_za_placanje_procenat = s.at("pdv_za_placanje_procenat").get<double>();
    return v;
}
// Like the VAT reader, it needs all its keys present; the result is kept by the report because two
// later summaries read it again.
NetProfitFigures net_of(const Json& s) {
    NetProfitFigures n;
    n.neto_profit_bez_pdv = s.at("neto_profit_bez_pdv").get<double>();
    n.neto_profit_sa_pdv = s.at("neto_profit_sa_pdv").get<double>();
    n.cash_flow = s.at("cash_flow").get<double>();
    n.profit_margin_bez_pdv = s.at("profit_margin_bez_pdv").get<double>();
    n.profit_margin_sa_pdv = s.at("profit_margin_sa_pdv").get<double>();
    return n;
}

}  // namespace

std::string separator() { return std::string(50, '='); }

std::string StoredSum::text() const {
    // Below 9.0e15 a double still holds every whole number exactly and the cast fits 64 bits, so
    // 1250.0 prints as "1250". Larger sums, and any that are not finite, fail the comparison and
    // take the general form.
    if (whole && std::fabs(value) < 9.0e15) return std::to_string(static_cast<std::int64_t>(value));
    return core::quantity_text(value);
}

// Local time; in Qt's pattern MM is the month, mm the minutes and HH the 24-hour clock.
std::string timestamp_now() {
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// Builds the text from top to bottom by appending, so the order of the statements is the order on
// the page. It computes almost nothing itself and needs the full record: a missing section or
// figure throws out of here, and the caller has to catch it.
std::vector<std::string> statistics_report_lines(const Json& stats, const Json& company, std::string_view timestamp) {
    // The scope needs a name; an unnamed object would end with this statement, before the first
    // amount is formatted.
    const i18n::CurrencyScope currency;  // one read of the record for every amount
    std::vector<std::string> out;
    // Only a starting capacity; a longer report still grows as needed.
    out.reserve(140);
    std::string company_name(DEFAULT_COMPANY_NAME);
    if (company.is_object()) {
        // A name that is not text prints in its JSON form; an absent one leaves the default in
        // place.
        if (const auto it = company.find(NAZIV); it != company.end()) {
            company_name = it->is_string() ? it->get<std::string>() : it->dump();
        }
    }
    // The return type is spelled out so that a reference into `stats` comes back; with a deduced
    // type each use would copy a whole section.
    const auto& s = [&](std::string_view name) -> const Json& { return stats.at(name); };
    const auto heading = [&](std::string text) { out.push_back(std::move(text)); };
    // These helpers write to the same `out` as the shared line writers, so both kinds of call can
    // be mixed freely without losing the order.
    const auto line = [&](std::string_view label, std::string value) { out.push_back(bullet(label, value)); };
    const auto blank = [&] { out.emplace_back(); };

    heading("=== " + company_name + " | " + get_prevod("velmora_kestrin") + " - " + get_prevod("system_statistics") +
            " ===");
    blank();
    out.push_back(get_prevod("date") + ": " + std::string(timestamp));
    blank();
    out.push_back(separator());
    blank();
    blank();

    heading(get_prevod("price_list_title"));
    line("Number of materials", whole(s("cenovnik").at("broj_materials")));
    line("Total value", money(s("cenovnik").at(UKUPNA_VREDNOST)));
    line("Average price", money(s("cenovnik").at("prosecna_cena")));
    blank();

    // Inventory and finished products carry the same figures and differ only in the label and key
    // of their count. The closing blank line is included, so callers add none.
    const auto goods_lines = [&](const Json& g, std::string_view count_label, std::string_view count_name) {
        line(count_label, whole(g.at(count_name)));
        line("Total quantity", qty(g.at("ukupna_kolicina")));
        line("Total value", money(g.at(UKUPNA_VREDNOST)));
        line("Average price", money(g.at("prosecna_cena")));
        blank();
    };
    heading("📦 " + get_prevod("inventory", "INVENTORY"));
    goods_lines(s("zalihe"), "Number of materials", "broj_materials");
    heading(get_prevod("finished_products_title"));
    goods_lines(s("gotovi_proizvodi"), "Number of products", "broj_products");

    heading("📤 " + get_prevod("delivery_notes"));
    line("Number of delivery notes", whole(s("otpremnice").at("broj_otpremnica")));
    line("Total value", money(s("otpremnice").at(UKUPNA_VREDNOST)));
    // Documents have an average value under `prosecna_vrednost` and no quantity, which is why they
    // do not go through goods_lines.
    line("Average value", money(s("otpremnice").at("prosecna_vrednost")));
    blank();
    heading(get_prevod("invoices"));
    line("Number of invoices", whole(s("fakture").at("broj_faktura")));
    line("Total value", money(s("fakture").at(UKUPNA_VREDNOST)));
    line("Average value", money(s("fakture").at("prosecna_vrednost")));
    blank();

    // A reference into `stats`, valid only as long as the record passed in.
    const Json& fin = s("finansije");
    heading(get_prevod("basic_fin_overview"));
    line("Total income", money(fin.at("ukupan_prihod")));
    line("Total expenses", money(fin.at("ukupan_rashod")));
    // This amount comes from the key `profit` of the basic section, whereas the summary further
    // down takes `cash_flow` from `neto_profit`.
    line("Cash flow", money(fin.at("profit")));
    line("Number of transactions", whole(fin.at("broj_transakcija")));
    blank();

    out.push_back(separator());
    heading(get_prevod("detailed_fin_analysis"));
    out.push_back(separator());
    blank();

    heading(get_prevod("income_detailed"));
    // The flag is passed twice, first to pick the keys and then to pick the words; the two must
    // agree with each other and with the section.
    income_lines(out, income_of(s("prihodi_detaljno"), true), true);
    blank();
    heading("💸 " + get_prevod("expenses_detailed"));
    income_lines(out, income_of(s("rashodi_detaljno"), false), false);
    blank();
    // Kept in a variable because the financial summary shows the VAT payable again.
    const VatFigures vat = vat_of(s("pdv_detaljno"));
    heading("🧾 " + get_prevod("vat_detailed"));
    vat_lines(out, vat);
    blank();
    const NetProfitFigures net = net_of(s("neto_profit"));
    heading(get_prevod("net_profit_analysis"));
    net_profit_lines(out, net);
    blank();

    // Stock and finished goods are added together: 1200.50 and 800.00 give 2000.50. Pallets have
    // their own section below and are not part of this sum.
    const double inventory_value =
            s("zalihe").at(UKUPNA_VREDNOST).get<double>() + s("gotovi_proizvodi").at(UKUPNA_VREDNOST).get<double>();
    // Used for the financial summary and again at the very end, so both places show the same three
    // figures from the same source.
    const auto overall = [&] {
        line("Total inventory value", money(inventory_value));
        // Sales are measured by the delivery notes, not by the invoices.
        line("Total sales value", money(s("otpremnice").at(UKUPNA_VREDNOST)));
        line("Net profit (without VAT)", money(net.neto_profit_bez_pdv));
    };
    heading(get_prevod("financial_summary"));
    overall();
    line("Cash flow", money(net.cash_flow));
    line("VAT payable", money(vat.pdv_za_placanje));
    out.push_back(separator());
    blank();

    heading("🟫 " + get_prevod("pallets", "PALLETS"));
    line("Number of pallets", whole(s("palete").at("broj_paleta")));
    // Quantities print with two decimals and no currency, unlike the amounts around them.
    line("Total quantity", qty(s("palete").at("ukupna_kolicina")));
    line("Total value", money(s("palete").at(UKUPNA_VREDNOST)));
    blank();
    heading(get_prevod("bank_accounts"));
    line("Number of accounts", whole(s("bankovni_racuni").at("broj_racuna")));
    line("Total balance", money(s("bankovni_racuni").at("total_stanje")));
    blank();
    heading("👥 " + get_prevod("customers", "CUSTOMERS"));
    line("Number of customers", whole(s("kupci").at("broj_customers")));
    blank();
    heading(get_prevod("stock_transactions_title"));
    line("Number of transactions", whole(s("stock_transactions").at("broj_transakcija")));
    line("Total quantity", qty(s("stock_transactions").at("ukupna_kolicina")));
    line("Total value", money(s("stock_transactions").at(UKUPNA_VREDNOST)));
    blank();

    out.push_back(separator());
    heading(get_prevod("overall_statistics"));
    // The report ends with these lines and has no closing separator, unlike the detailed analysis.
    overall();
    return out;
}

// The headings are fixed English and do not go through the translations. It opens no currency
// scope of its own; detailed_panel_text holds one around the call.
std::vector<std::string> detailed_analysis_lines(const DetailedAnalysis& a, std::string_view timestamp) {
    std::vector<std::string> out;
    out.push_back("=== DETAILED FINANCIAL ANALYSIS ===");
    out.emplace_back();
    out.push_back("Date: " + std::string(timestamp));
    out.push_back(separator());
    out.emplace_back();
    out.emplace_back();
    out.push_back("INCOME - Detailed Analysis");
    income_lines(out, a.prihodi, true);
    out.emplace_back();
    out.push_back("💸 EXPENSES - Detailed Analysis");
    income_lines(out, a.rashodi, false);
    out.emplace_back();
    out.push_back("🧾 VAT - Detailed Analysis");
    vat_lines(out, a.pdv);
    out.emplace_back();
    out.push_back("NET PROFIT ANALYSIS");
    net_profit_lines(out, a.neto);
    // Without work orders the whole production block is left out, while the closing separator is
    // still written.
    if (a.proizvodnja) {
        const ProductionFigures& f = *a.proizvodnja;
        // Joins a count and its share: 3 with 37.5 gives "3 (37.5%)".
        const auto counted = [](std::int64_t n, double share_pct) {
            return std::to_string(n) + " (" + pct(share_pct) + "%)";
        };
        out.emplace_back();
        out.push_back("PRODUCTION ANALYSIS");
        out.push_back(bullet("Total work orders", std::to_string(f.total)));
        out.push_back(bullet("Planned", counted(f.planned, f.planned_pct)));
        out.push_back(bullet("In progress", counted(f.in_progress, f.in_progress_pct)));
        out.push_back(bullet("Completed", counted(f.completed, f.completed_pct)));
        out.push_back(bullet("Cancelled", counted(f.cancelled, f.cancelled_pct)));
        // The quantities use their own text form, so whole sums show no decimals while broken ones
        // keep theirs.
        out.push_back(bullet("Total production quantity", f.total_qty.text()));
        out.push_back(bullet("Completed production quantity", f.completed_qty.text()));
        out.push_back(bullet("Production efficiency", pct(f.efficiency) + "%"));
    }
    out.push_back(separator());
    return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    // Reserves one byte per line for a break, one more than is used: "a", "", "b" reserve 5 and
    // give the 4 characters of "a\n\nb".
    for (const auto& l : lines) size += l.size() + 1;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines only, so panel_lines splits the text back into the same list,
        // provided no line holds a break itself. An empty list gives an empty text.
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// The caller gets a text either way: the report, or an error line in its place that the panel can
// show as it is.
std::string statistics_panel_text(const StatisticsInputs& in, const Json& company, std::string_view timestamp) {
    const i18n::CurrencyScope currency;  // one read of the record for every amount
    try {
        auto stats = izracunaj_statistike(in);
        // Failures arrive in two ways. A refusal by the number rule comes back as a failed result
        // and is handled here; a missing key or a wrong JSON type throws and ends in the handler
        // below.
        if (!stats) {
            std::cout << "Error refreshing statistics: " << stats.error().text() << std::endl;
            return "Error loading statistics: " + stats.error().text();
        }
        // The success message is logged only after the text is complete, because building the
        // lines can still throw.
        std::string text = join_lines(statistics_report_lines(*stats, company, timestamp));
        std::cout << "Statistics successfully refreshed" << std::endl;
        return text;
    } catch (const std::exception& e) {
        std::cout << "Error refreshing statistics: " << e.what() << std::endl;
        return std::string("Error loading statistics: ") + e.what();
    }
}

// Follows the same pattern as the statistics panel but works on the raw finance list and work
// orders, so it does not depend on the statistics record having been computed.
std::string detailed_panel_text(const Json& finansije, const Json& work_orders, std::string_view timestamp) {
    const i18n::CurrencyScope currency;  // one read of the record for every amount
    try {
        auto analysis = detaljna_analiza(finansije, work_orders);
        // One bad element fails the entire analysis, so the panel then shows only the error line
        // and no partial figures.
        if (!analysis) {
            std::cout << "Error refreshing detailed financial analysis: " << analysis.error().text() << std::endl;
            return "Error loading detailed financial analysis: " + analysis.error().text();
        }
        std::string text = join_lines(detailed_analysis_lines(*analysis, timestamp));
        std::cout << "Detailed financial analysis successfully refreshed" << std::endl;
        return text;
    } catch (const std::exception& e) {
        // The log and the panel carry the same cause with slightly different openings,
        // "refreshing" in the log and "loading" on the panel.
        std::cout << "Error refreshing detailed financial analysis: " << e.what() << std::endl;
        return std::string("Error loading detailed financial analysis: ") + e.what();
    }
}

}  // namespace vlx::finance::stats
