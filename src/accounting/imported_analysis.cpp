/*
 * Counts the journal's lines and sums their debits and credits by period and by cost centre, then
 * words the result as a text report. analyse_journal makes one pass and puts each line into one
 * group of both maps, so the line counts of either map add up to total_transactions.
 * analyze_imported_data turns away an empty journal before any counting, and only adds headings,
 * translated labels and money formatting to the finished figures.
 */
#include "accounting/imported_analysis.h"

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "core/text_lookup.h"
#include "i18n/jezici.h"

namespace vlx::accounting {
namespace {

constexpr std::string_view UNKNOWN = "Unknown";

// A stored amount as the sums take it; what does not read as a number adds 0.
double amount(const Json& record, std::string_view field) {
    const auto read = amount_as_number(record, field);
    return read ? *read : 0.0;
}

// A value that is not text is keyed by its JSON form, so the number 3 and the text "3" fall into
// the same group.
std::string group_key(const Json& record, std::string_view field) {
    const auto it = record.find(std::string(field));
    if (it == record.end() || it->is_null()) return std::string(UNKNOWN);
    return it->is_string() ? it->get<std::string>() : it->dump();
}

void add(std::map<std::string, AnalysisGroup>& groups, const std::string& key, const Json& record) {
    auto& group = groups[key];
    ++group.lines;
    group.duguje += amount(record, line::duguje);
    group.potrazuje += amount(record, line::potrazuje);
}

}  // namespace

JournalAnalysis analyse_journal(const Json& journal, const Json& chart) {
    JournalAnalysis out;
    out.total_accounts = chart.is_object() ? chart.size() : 0;
    if (!journal.is_object()) return out;
    out.total_transactions = journal.size();
    for (const auto& [id, record] : journal.items()) {
        // An entry that is not an object is read as an empty one: it still counts as a line, under
        // "Unknown" in both maps, and adds 0 to the sums. This keeps the group counts in step with
        // total_transactions.
        const Json& r = record.is_object() ? record : Json::object();
        add(out.by_period, group_key(r, line::period), r);
        add(out.by_cost_center, group_key(r, line::cost_center), r);
    }
    return out;
}

std::optional<std::string> analyze_imported_data(const Json& journal, const Json& chart, const MoneyFormat& money) {
    const i18n::CurrencyScope currency;  // one read of the record for every amount
    if (!journal.is_object() || journal.empty()) return std::nullopt;
    // An empty `money` selects the company currency format. With debits of 100 and credits of 150
    // the formatter receives -50.
    const MoneyFormat format = money ? money : MoneyFormat(i18n::format_valuta);
    const JournalAnalysis analysis = analyse_journal(journal, chart);
    const std::string transactions = core::lookup_text("transactions", "transactions");
    const std::string balance = core::lookup_text("balance", "Balance");
    auto groups = [&](const std::map<std::string, AnalysisGroup>& by) {
        std::string text;
        for (const auto& [key, group] : by)
            text += key + ": " + std::to_string(group.lines) + " " + transactions + ", " + balance + ": " +
                    format(group.duguje - group.potrazuje) + "\n";
        return text;
    };
    std::string report = "=== " + core::lookup_text("imported_data_analysis", "Imported Data Analysis") + " ===\n\n";
    report += core::lookup_text("total_transactions", "Total transactions") + ": " +
              std::to_string(analysis.total_transactions) + "\n";
    report += core::lookup_text("total_accounts", "Total accounts") + ": " + std::to_string(analysis.total_accounts) +
              "\n\n";
    report += "=== " + core::lookup_text("by_period", "By Period") + " ===\n";
    report += groups(analysis.by_period);
    report += "\n=== " + core::lookup_text("by_cost_center", "By Cost Center") + " ===\n";
    report += groups(analysis.by_cost_center);
    return report;
}

}  // namespace vlx::accounting
