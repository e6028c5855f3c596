// Posting helpers and the journal check over the page's chart and journal.
#include "accounting/posting_helpers.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_set>

#include <QString>

#include "accounting/accounting_core.h"
#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "core/app_logger.h"
#include "core/numbers.h"
#include "core/text.h"
#include "i18n/jezici.h"

namespace vlx::accounting::posting {
namespace {

// A missing field, a stored null and a record that is no object all give empty text, so callers
// need one test for "nothing there". Other values pass through value_text, which lets a field that
// is not stored as a string be compared as text too.
std::string field_text(const Json& record, std::string_view field) {
    if (!record.is_object()) return {};
    const auto it = record.find(field);
    return it == record.end() || it->is_null() ? std::string() : core::value_text(*it);
}

// Goes through QString so that letters outside ASCII, such as č or ž, are raised as well; a
// byte-wise toupper would leave them as they are in UTF-8.
std::string upper(std::string_view s) { return core::to_std_string(core::to_qstring(s).toUpper()); }

bool is_zero(double x) { return std::fpclassify(x) == FP_ZERO; }

// The pointer leads into `chart` and is good only while that object lives unchanged. The key is
// matched exactly, without trimming. An account stored as null still gives a pointer, so null here
// means that the key is absent or the chart is no object.
const Json* account_of(const Json& chart, std::string_view konto) {
    if (!chart.is_object()) return nullptr;
    const auto it = chart.find(konto);
    return it == chart.end() ? nullptr : &*it;
}

}  // namespace

std::string generate_document_number(const core::Context& ctx) { return ctx.new_id("DOC"); }

// Blanks are trimmed first, so " 2020" is judged by its '2' and gives ASSETS. An account of blanks
// alone gives empty text before the first character is read.
std::string _infer_class_by_account_prefix(std::string_view konto) {
    const std::string trimmed = core::to_std_string(core::to_qstring(konto).trimmed());
    if (trimmed.empty()) return {};
    switch (trimmed[0]) {
        case '0':
        case '1':
        case '2': return std::string(ASSETS);
        case '3': return std::string(EQUITY);
        case '4': return std::string(LIABILITIES);
        case '5': return std::string(EXPENSES);
        case '6': return std::string(REVENUE);
        default: return {};
    }
}

// Works on a chart already in memory. An account the chart lacks skips the copying but still goes
// through both fallbacks below, so it can carry a report type beside its inferred class.
AccountData get_account_data_from_chart(const Json& chart, std::string_view konto) {
    try {
        AccountData data;
        if (const Json* acc = account_of(chart, konto); acc && acc->is_object()) {
            data.klasa = upper(field_text(*acc, account::klasa));
            data.podklasa = upper(field_text(*acc, account::podklasa));
            data.tip_izvestaja = upper(field_text(*acc, account::tip_izvestaja));
            data.standard = upper(field_text(*acc, account::standard));
            data.medjunarodni_naziv = upper(field_text(*acc, account::naziv));
        }
        // The class must be settled before the report type, which is derived from it. An account
        // "6010" stored without either gets REVENUE here, and the next line then looks up the
        // report type for REVENUE.
        if (data.klasa.empty()) data.klasa = _infer_class_by_account_prefix(konto);
        if (data.tip_izvestaja.empty()) data.tip_izvestaja = upper(report_type_for_class(data.klasa));
        std::cout << "[CHART] Account data for " << konto << ": " << data.klasa << " / " << data.podklasa << " / "
                  << data.tip_izvestaja << std::endl;
        return data;
    } catch (const std::exception& e) {
        qCCritical(lcAccounting).noquote().nospace()
                << "Account data for " << core::to_qstring(konto) << ": " << e.what();
        // After an exception the whole record is empty, even the class the number alone would
        // give; the caller sees no error, just the log does.
        return {};
    }
}

// Loads from the store at each call, unlike get_account_data_from_chart, and neither raises the
// case nor infers a class. An exception while loading is logged and ends the search with two empty
// texts.
std::pair<std::string, std::string> get_konto_mapping(AccountingStore& store, std::string_view konto_broj) {
    try {
        for (const auto id : {core::DataSetId::accounting_mapping, core::DataSetId::accounting_kontni_okvir}) {
            const auto read = store.load(id);
            // `entry` points into `read`, which ends with this pass of the loop, so the two texts
            // are copied out in the return.
            const Json* entry = account_of(read.data, konto_broj);
            // The first set that holds the account answers, even if its fields are empty; the
            // chart is not asked to fill them.
            if (entry) return {field_text(*entry, line::klasa), field_text(*entry, line::podklasa)};
        }
    } catch (const std::exception& e) {
        qCCritical(lcAccounting).noquote().nospace()
                << "get_konto_mapping(" << core::to_qstring(konto_broj) << "): " << e.what();
    }
    return {};
}

// An empty optional tells the form to leave the description alone, which keeps what the user has
// typed. A description of blanks counts as typed.
std::optional<std::string> on_account_selected(std::string_view konto, std::string_view description) {
    if (konto.empty() || !description.empty()) return std::nullopt;
    return "Knjiženje za konto " + std::string(konto);
}

std::optional<std::string> on_account_changed(const Json& chart, std::string_view konto,
                                              std::string_view description) {
    // While a number is being typed, the text is often no account yet; this test keeps such
    // partial numbers out of the description.
    if (!account_of(chart, konto)) return std::nullopt;
    return on_account_selected(konto, description);
}

// The tests run in order and the first that fails gives the message, so a line with several faults
// reports one. The amounts are read after the account is known to exist.
LineCheck validate_transaction_balance(const Json& chart, const Json& line) {
    const std::string konto = field_text(line, line::konto);
    if (konto.empty()) return {false, "Konto nije unet"};
    if (chart.empty() || !account_of(chart, konto)) return {false, "Konto " + konto + " ne postoji u kontnom okviru"};
    const auto debit = amount_as_number(line, line::duguje);
    const auto credit = amount_as_number(line, line::potrazuje);
    // When neither amount reads, the debit's error is the one shown.
    if (!debit || !credit)
        return {false, "Greška pri validaciji: " + (!debit ? debit.error() : credit.error()).text()};
    if (is_zero(*debit) && is_zero(*credit)) return {false, "Bar jedno od duguje ili potražuje mora biti veće od 0"};
    // Debit 100 with credit 100 is refused here. Debit -5 with credit 0 passes both tests: it is
    // not zero, and the two sides are not both above 0.
    if (*debit > 0.0 && *credit > 0.0) return {false, "Duguje i potražuje ne mogu biti istovremeno veći od 0"};
    return {true, "Transakcija je validna"};
}

// Gathers the counts first, then the errors of lines and accounts, then the document warnings. The
// early returns below still carry the counts taken so far.
JournalCheck validate_accounting_data(const Json& journal, const Json& chart) {
    JournalCheck check;
    try {
        check.total_transactions = journal.is_object() || journal.is_array() ? journal.size() : 0;
        check.total_accounts = chart.is_object() ? chart.size() : 0;
        std::vector<std::string> used;
        // `seen` answers quickly whether an account was met before, while `used` keeps the order
        // of first use, which is the order of the account errors further down.
        std::unordered_set<std::string> seen;
        if (journal.is_object() || journal.is_array()) {
            for (const auto& line : journal) {
                const std::string konto = field_text(line, line::konto);
                if (!konto.empty() && seen.insert(konto).second) used.push_back(konto);
            }
        }
        check.used_accounts = used.size();
        // Tested before the chart, so an empty journal is valid even when there is no chart at
        // all.
        if (check.total_transactions == 0) {
            check.valid = true;
            return check;
        }
        // Without a chart each line would fail for the same reason; one error stands for them all.
        if (check.total_accounts == 0) {
            check.errors = {"Nema kontnog okvira"};
            return check;
        }
        std::size_t position = 0;
        // An iterator is used because the key of a line is needed for its name, and range-for
        // gives just the value.
        for (auto it = journal.begin(); it != journal.end(); ++it, ++position) {
            const LineCheck result = validate_transaction_balance(chart, *it);
            if (result.valid) continue;
            std::string id = field_text(*it, line::transaction_id);
            // A line without an id is named by its key in an object, or by its position counted
            // from 0 in an array, where there is no key to ask for.
            if (id.empty()) id = journal.is_object() ? it.key() : std::to_string(position);
            check.errors.push_back("Transakcija " + id + ": " + result.message);
        }
        // Comes on top of the line errors: two lines on a missing account "9999" give two errors
        // above and one more here.
        for (const auto& konto : used)
            if (!account_of(chart, konto))
                check.errors.push_back("Konto " + konto + " se koristi u knjiženju ali ne postoji u kontnom okviru");
        // An amount that does not read is already an error of its line.
        if (const auto documents = journal_documents(journal, &amount_as_number)) {
            // A document with debit 100 and credit 99.50 gives a warning with the difference 0.50;
            // the absolute value hides which side is greater.
            for (const auto& doc : *documents)
                if (!doc.balanced())
                    check.warnings.push_back("Dokument " + doc.name + " nije uravnotežen (razlika " +
                                             core::format_two_decimals(std::abs(doc.debit - doc.credit)) + ")");
        }
        check.valid = check.errors.empty();
    } catch (const std::exception& e) {
        // The partial findings are dropped, so the exception's message is the one error left. The
        // counts already taken stay.
        check.valid = false;
        check.errors = {std::string("Greška pri validaciji: ") + e.what()};
        check.warnings.clear();
    }
    return check;
}

// The box type follows `valid` alone: a valid journal with unbalanced documents shows the
// information box with the warnings listed below the counts.
CheckBox validiraj_podatke_knjizenje(const JournalCheck& check) {
    using i18n::get_prevod;
    std::string text;
    if (check.valid) {
        text = "[OK] " + get_prevod("svi_podaci_su_validni") + "!\n\n" + "[DATA] " + get_prevod("ukupno_transakcija") +
               ": " + std::to_string(check.total_transactions) + "\n" + "[LIST] " + get_prevod("ukupno_konta") + ": " +
               std::to_string(check.total_accounts) + "\n" + "🔗 " + get_prevod("koriscena_konta") + ": " +
               std::to_string(check.used_accounts);
    } else {
        text = "[ERROR] " + get_prevod("pronadjene_greske") + ":\n";
        for (const auto& e : check.errors) text += "\n• " + e;
    }
    if (!check.warnings.empty()) {
        text += "\n";
        for (const auto& w : check.warnings) text += "\n• " + w;
    }
    return {!check.valid, "validacija", text};
}

// The log is optional and gets a fixed English text, while the box uses the current language.
CheckBox validation_failure_box(const std::string& error, const ActivityLog& log) {
    if (log) log("Greška", "Error during journal validation: " + error);
    return {true, "greska", i18n::get_prevod("greska_pri_validaciji") + ": " + error};
}

namespace {

// Adds the line's debit and credit; neither when one of them is no number.
core::Status add_line(AccountTotals& totals, const Json& line) {
    const auto debit = amount_as_number(line, line::duguje);
    if (!debit) return debit.error();
    const auto credit = amount_as_number(line, line::potrazuje);
    if (!credit) return credit.error();
    totals.debit += *debit;
    totals.credit += *credit;
    return {};
}

}  // namespace

// A journal that is neither object nor array gives zero totals, not a refusal. An unreadable
// amount stops the sum only when its line belongs to this account.
core::Result<AccountTotals> calculate_detailed_account_balance(const Json& journal, std::string_view konto_id) {
    AccountTotals totals;
    if (!journal.is_object() && !journal.is_array()) return totals;
    for (const auto& line : journal) {
        if (!line.is_object() || field_text(line, line::konto) != konto_id) continue;
        if (auto added = add_line(totals, line); !added) return added.error();
    }
    // Debits of 150 and credits of 40 give 110; an account with more credit than debit comes out
    // negative.
    totals.balance = totals.debit - totals.credit;
    return totals;
}

std::unordered_map<std::string, core::Result<AccountTotals>> account_balances(const Json& journal) {
    std::unordered_map<std::string, core::Result<AccountTotals>> out;
    if (!journal.is_object() && !journal.is_array()) return out;
    for (const auto& line : journal) {
        if (!line.is_object()) continue;
        // Lines without an account gather under the empty key, so the map can hold an entry that
        // names no account.
        auto [it, fresh] = out.try_emplace(field_text(line, line::konto), AccountTotals{});
        auto& totals = it->second;
        // A refused account is skipped from here on, which keeps its first error and leaves the
        // other accounts' sums unaffected.
        if (!totals) continue;
        if (auto added = add_line(*totals, line); !added) totals = added.error();
    }
    // Balances wait until the sums are complete; refused entries hold no totals to work on.
    for (auto& [konto, totals] : out)
        if (totals) totals->balance = totals->debit - totals->credit;
    return out;
}

}  // namespace vlx::accounting::posting
