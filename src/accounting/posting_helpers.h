// What journal posting and the journal check rest on: the document number,
// the account data a posted line copies from the chart, the class lookup of
// the quick analyses, the journal form's account handlers, the check of
// lines and of the whole journal against the chart, and one account's
// totals for the statement views. Chart and journal are the page's copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "accounting/accounting_data.h"
#include "core/context.h"
#include "core/json.h"
#include "core/result.h"
#include "system/backup_env.h"

namespace vlx::accounting::posting {

// "DOC_", the local date "%Y%m%d", "_", the time "%H%M%S", "_" and eight
// lower-case hexadecimal digits of a fresh UUID, all from `ctx`: 28
// characters.
std::string generate_document_number(const core::Context& ctx);

// Copied into a posted line from its account; each empty or upper case.
struct AccountData {
    std::string klasa;
    std::string podklasa;
    std::string tip_izvestaja;
    std::string medjunarodni_naziv;
    std::string standard;
    bool operator==(const AccountData&) const = default;
};

// Posting's own class scheme by the first non-blank character: 0-2 ASSETS,
// 3 EQUITY, 4 LIABILITIES, 5 EXPENSES, 6 REVENUE, anything else empty.
std::string _infer_class_by_account_prefix(std::string_view konto);
// The account's fields upper-cased (the international name is its naziv);
// an empty class inferred from the number, an empty report type from the
// class. A missing account gives its number's inferred class only.
AccountData get_account_data_from_chart(const Json& chart, std::string_view konto);

// (klasa, podklasa) as stored: the mapping set first, then the stored chart;
// both empty otherwise.
std::pair<std::string, std::string> get_konto_mapping(AccountingStore& store, std::string_view konto_broj);

// The description the journal form takes when an account is picked: "Knjiženje
// za konto {konto}" when the description is empty; nothing otherwise or for
// an empty account.
std::optional<std::string> on_account_selected(std::string_view konto, std::string_view description);
// The same when the account text changes, only for an account of the chart.
std::optional<std::string> on_account_changed(const Json& chart, std::string_view konto,
                                              std::string_view description);

struct LineCheck {
    bool valid = false;
    std::string message;
};
// Account present in the chart, exactly one side above 0 (negative amounts
// pass); does not test whether documents balance.
LineCheck validate_transaction_balance(const Json& chart, const Json& line);

struct JournalCheck {
    bool valid = false;
    std::vector<std::string> errors;
    // Each document whose debits and credits differ by more than 0.01; they
    // do not make the journal invalid.
    std::vector<std::string> warnings;
    std::size_t total_transactions = 0;
    std::size_t total_accounts = 0;
    std::size_t used_accounts = 0;
};
JournalCheck validate_accounting_data(const Json& journal, const Json& chart);

// What the refresh-and-validate button shows.
struct CheckBox {
    bool error = false;      // an error box, else an information box
    std::string title_key;   // translated by the page
    std::string text;        // already in the current language
};
CheckBox validiraj_podatke_knjizenje(const JournalCheck& check);
// The box of a check that failed, after its "Greška" log entry.
CheckBox validation_failure_box(const std::string& error, const ActivityLog& log);

struct AccountTotals {
    double debit = 0.0;
    double credit = 0.0;
    double balance = 0.0;  // debit less credit
};
// Over every line whose account, as text, equals the given one. An amount
// that is not a number refuses.
core::Result<AccountTotals> calculate_detailed_account_balance(const Json& journal, std::string_view konto_id);
// The same totals for every account the journal names, in one pass: an
// account with an amount that is not a number holds the first such refusal.
std::unordered_map<std::string, core::Result<AccountTotals>> account_balances(const Json& journal);

}  // namespace vlx::accounting::posting
