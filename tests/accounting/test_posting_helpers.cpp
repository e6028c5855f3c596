// Posting helpers and the journal check over literal charts and journals.
#include "accounting/posting_helpers.h"

#include <regex>

#include <gtest/gtest.h>

#include "i18n/jezici.h"
#include "support/accounting_store.h"

namespace vlx::accounting::posting {
namespace {

using core::DataSetId;

// The accounts differ in what they leave out: 4350, 7000 and 5100 have no class, the class of 0900
// is none of the five usual ones, and the key of 5100 starts with a space. Tests that count
// accounts rely on there being seven.
Json chart() {
    return {{"2410", {{"naziv", "Tekući račun"}, {"klasa", "ASSETS"}, {"podklasa", "Banka"},
                      {"tip_izvestaja", "Balance Sheet"}, {"standard", "rs"}}},
            {"4350", {{"naziv", "Dobavljači"}}},
            {"7000", {{"naziv", "Ostalo"}}},
            {" 5100", {{"naziv", "Materijal"}}},
            {"0900", {{"naziv", "Oprema kod nas"}, {"klasa", "Oprema"}}},
            {"8800", {{"naziv", "Tuđa roba"}, {"klasa", "freegroup"}}},
            {"6000", {{"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"podklasa", "Income from sales"}}}};
}

// Account and amounts are Json so that a case can pass a number, a text or a text that is no
// number. The document key is left out entirely when no number is given.
Json line(const std::string& id, const Json& konto, const Json& duguje, const Json& potrazuje,
          const std::string& dokument = "") {
    Json l = {{"transaction_id", id}, {"konto", konto}, {"duguje", duguje}, {"potrazuje", potrazuje}};
    if (!dokument.empty()) l["broj_dokumenta"] = dokument;
    return l;
}

TEST(DocumentNumber, DateTimeAndEightHexDigits) {
    test::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    const core::Context ctx(clock);
    const std::string a = generate_document_number(ctx);
    const std::string b = generate_document_number(ctx);
    // The length is 4 for the prefix, 8 for the date, 6 for the time, 8 for the hex digits and 2
    // for the underscores between them: 28.
    EXPECT_EQ(a.size(), 28u);
    EXPECT_TRUE(std::regex_match(a, std::regex("DOC_20240305_070809_[0-9a-f]{8}"))) << a;
    // The clock stands still, so date and time are equal in both numbers and only the hex digits
    // can tell them apart.
    EXPECT_NE(a, b);
}

// A class in the chart wins and is put in upper case; without one the account number decides, and
// the report type follows from the class. So 0900 stays OPREMA although its first digit would give
// ASSETS, and gets no report type. 3999 is not in the chart, yet its number still yields EQUITY.
// The upper case has to cover Serbian letters too, as in TEKUĆI.
TEST(AccountData, CopiedFromTheChartWithInferredClass) {
    struct Case {
        const char* konto;
        AccountData expected;
    };
    const std::vector<Case> cases = {
        {"2410", {"ASSETS", "BANKA", "BALANCE SHEET", "TEKUĆI RAČUN", "RS"}},
        {"4350", {"LIABILITIES", "", "BALANCE SHEET", "DOBAVLJAČI", ""}},
        {"7000", {"", "", "", "OSTALO", ""}},
        {" 5100", {"EXPENSES", "", "INCOME STATEMENT", "MATERIJAL", ""}},
        {"0900", {"OPREMA", "", "", "OPREMA KOD NAS", ""}},
        {"8800", {"FREEGROUP", "", "VANBILANSNA EVIDENCIJA", "TUĐA ROBA", ""}},
        {"3999", {"EQUITY", "", "BALANCE SHEET", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(get_account_data_from_chart(chart(), c.konto), c.expected) << c.konto;
}

// The first digit after any leading spaces decides: 0, 1 and 2 give assets, 3 equity, 4
// liabilities, 5 expenses and 6 revenue. A 7, a letter or an empty number gives no class instead
// of an error.
TEST(AccountData, PostingsOwnClassScheme) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0100", "ASSETS"},  {"1000", "ASSETS"},      {"2000", "ASSETS"},  {"3000", "EQUITY"},
        {"4350", "LIABILITIES"}, {"5000", "EXPENSES"}, {"6000", "REVENUE"}, {"7000", ""},
        {"  6010", "REVENUE"}, {"X-1", ""},            {"", ""}};
    for (const auto& [konto, klasa] : cases) EXPECT_EQ(_infer_class_by_account_prefix(konto), klasa) << konto;
}

TEST(KontoMapping, MappingFirstThenStoredChart) {
    test::MemoryAccountingStore store;
    store.put(DataSetId::accounting_kontni_okvir,
              Json{{"2410", {{"klasa", "assets"}, {"podklasa", "Banka"}}}, {"6000", {{"klasa", "REVENUE"}}}});
    // The entry disagrees with the chart on purpose: an answer of X and Y would show that the list
    // had been searched as if it were a map.
    store.put(DataSetId::accounting_mapping, Json::array({{{"2410", {{"klasa", "X"}, {"podklasa", "Y"}}}}}));
    // The mapping set is a list as stored; only a map holds accounts.
    EXPECT_EQ(get_konto_mapping(store, "2410"), (std::pair<std::string, std::string>{"assets", "Banka"}));
    // Class and subclass come back as stored, in their own case, and a missing field or account
    // gives empty text.
    EXPECT_EQ(get_konto_mapping(store, "6000"), (std::pair<std::string, std::string>{"REVENUE", ""}));
    EXPECT_EQ(get_konto_mapping(store, "9999"), (std::pair<std::string, std::string>{"", ""}));
}

TEST(AccountChoice, FillsAnEmptyDescriptionOnly) {
    EXPECT_EQ(on_account_selected("2410", ""), "Knjiženje za konto 2410");
    // The text already there was proposed for another account, but it is kept: once a description
    // is filled in, choosing an account does not touch it.
    EXPECT_EQ(on_account_selected("6000", "Knjiženje za konto 2410"), std::nullopt);
    EXPECT_EQ(on_account_selected("", ""), std::nullopt);
    // While a number is being typed, each prefix arrives as a change. Only a number found in the
    // chart triggers the proposal, otherwise the description would be filled for 241 and then
    // stay.
    EXPECT_EQ(on_account_changed(chart(), "241", ""), std::nullopt) << "typing a number not yet in the chart";
    EXPECT_EQ(on_account_changed(chart(), "2410", ""), "Knjiženje za konto 2410");
}

// The account is checked before the amounts, first that there is one, then that the chart has it.
// Only two patterns of amounts are refused: both zero and both above zero. A debit of -50
// therefore passes, which a red storno needs.
TEST(LineCheck, FirstFailingRuleWins) {
    struct Case {
        const char* name;
        Json line;
        bool valid;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no account", line("T", "", 10, 0), false, "Konto nije unet"},
        {"account missing", line("T", "9999", 10, 0), false, "Konto 9999 ne postoji u kontnom okviru"},
        {"both zero", line("T", "2410", 0, 0.0), false, "Bar jedno od duguje ili potražuje mora biti veće od 0"},
        {"both above zero", line("T", "2410", 1, 2), false, "Duguje i potražuje ne mogu biti istovremeno veći od 0"},
        {"negative debit passes", line("T", "2410", -50, 0), true, "Transakcija je validna"},
        {"numeric text reads", line("T", "2410", " 12.5 ", 0), true, "Transakcija je validna"},
        {"text that is no number", line("T", "2410", "abc", 0), false,
         "Greška pri validaciji: could not convert string to float: 'abc'"},
        {"a missing amount is 0", Json{{"konto", "2410"}, {"potrazuje", 3}}, true, "Transakcija je validna"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = validate_transaction_balance(chart(), c.line);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.message, c.message);
    }
    // With an empty chart this check reports the account as missing; the message that there is no
    // chart at all belongs to the check of the whole journal.
    EXPECT_EQ(validate_transaction_balance(Json::object(), line("T", "2410", 1, 0)).message,
              "Konto 2410 ne postoji u kontnom okviru");
}

// The box texts below are expected in fixed wording, so each test runs with an empty company
// record and removes that source again when it ends.
class JournalCheckTest : public ::testing::Test {
protected:
    void SetUp() override { i18n::set_company_record_source([] { return Json::object(); }); }
    void TearDown() override { i18n::set_company_record_source({}); }
};

// Lines are summed per document: DOC_A has 100 debit against 90 credit, a difference of 10.00,
// while DOC_B comes to zero and is not mentioned. Such a difference is a warning, so the journal
// stays valid and the list of errors empty.
TEST_F(JournalCheckTest, UnbalancedDocumentIsNamedButStaysValid) {
    const Json journal = {{"T1", line("T1", "2410", 100, 0, "DOC_A")},
                          {"T2", line("T2", "6000", 0, 90, "DOC_A")},
                          {"T3", line("T3", "2410", 50, 0, "DOC_B")},
                          {"T4", line("T4", "6000", 0, 50, "DOC_B")}};
    const JournalCheck check = validate_accounting_data(journal, chart());
    EXPECT_TRUE(check.valid);
    EXPECT_TRUE(check.errors.empty());
    EXPECT_EQ(check.warnings, (std::vector<std::string>{"Dokument DOC_A nije uravnotežen (razlika 10.00)"}));
    EXPECT_EQ(check.total_transactions, 4u);
    EXPECT_EQ(check.total_accounts, 7u);
    // Used accounts are counted once however many lines they have: four lines, but only 2410 and
    // 6000.
    EXPECT_EQ(check.used_accounts, 2u);

    const CheckBox box = validiraj_podatke_knjizenje(check);
    EXPECT_FALSE(box.error);
    EXPECT_EQ(box.title_key, "validacija");
    EXPECT_EQ(box.text,
              "[OK] All data is valid!\n\n[DATA] Total transactions: 4\n[LIST] Total accounts: 7\n"
              "🔗 Used accounts: 2\n\n• Dokument DOC_A nije uravnotežen (razlika 10.00)");
}

// Errors of single lines come first, in the order of their ids, then one error for each unknown
// account. With 9999 on T1 and T2 this makes two line errors and one closing error. A missing
// chart gives a single error instead of one per line, and matters only when there are lines.
TEST_F(JournalCheckTest, ErrorsInOrder) {
    struct Case {
        const char* name;
        Json journal;
        Json chart;
        bool valid;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"an empty journal is valid", Json::object(), Json::object(), true, {}},
        {"lines without a chart", Json{{"T1", line("T1", "2410", 1, 0)}}, Json::object(), false,
         {"Nema kontnog okvira"}},
        {"an account off the chart is named for its line and once more",
         Json{{"T1", line("T1", "9999", 1, 0)}, {"T2", line("T2", "9999", 0, 1)}, {"T3", line("T3", "2410", 1, 1)}},
         chart(),
         false,
         {"Transakcija T1: Konto 9999 ne postoji u kontnom okviru",
          "Transakcija T2: Konto 9999 ne postoji u kontnom okviru",
          "Transakcija T3: Duguje i potražuje ne mogu biti istovremeno veći od 0",
          "Konto 9999 se koristi u knjiženju ali ne postoji u kontnom okviru"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto check = validate_accounting_data(c.journal, c.chart);
        EXPECT_EQ(check.valid, c.valid);
        EXPECT_EQ(check.errors, c.errors);
    }

    // Without warnings the text ends after the counts, with no blank line or bullet left over.
    const auto empty = validate_accounting_data(Json::object(), chart());
    EXPECT_EQ(validiraj_podatke_knjizenje(empty).text,
              "[OK] All data is valid!\n\n[DATA] Total transactions: 0\n[LIST] Total accounts: 7\n"
              "🔗 Used accounts: 0");
    // The second case is used by its index, so the order of the table matters here. The error box
    // lists the errors alone, without the counts.
    const auto bad = validiraj_podatke_knjizenje(validate_accounting_data(cases[1].journal, cases[1].chart));
    EXPECT_TRUE(bad.error);
    EXPECT_EQ(bad.text, "[ERROR] Errors found:\n\n• Nema kontnog okvira");

    test::RecordingLog log;
    const auto failed = validation_failure_box("boom", log.sink());
    EXPECT_EQ(failed.title_key, "greska");
    // The failure has to reach the log as well as the user, with the text of the cause at the end
    // of the entry.
    EXPECT_EQ(log.entries, (std::vector<test::LogEntry>{{"Greška", "Error during journal validation: boom"}}));
}

// For 2410 the debits are 100 + 1, the second from a line whose account is stored as a number, and
// the credit is 30.5, which leaves 70.5. Lines of 6000 stay out.
TEST(AccountTotals, SumsTheAccountsLines) {
    const Json journal = {{"T1", line("T1", "2410", 100, 0)},
                          {"T2", line("T2", "2410", 0, 30.5)},
                          {"T3", line("T3", 2410, 1, 0)},
                          {"T4", line("T4", "6000", 0, 69.5)}};
    const auto t = calculate_detailed_account_balance(journal, "2410");
    ASSERT_TRUE(t.ok());
    EXPECT_DOUBLE_EQ(t->debit, 101.0) << "account numbers compare as text";
    EXPECT_DOUBLE_EQ(t->credit, 30.5);
    EXPECT_DOUBLE_EQ(t->balance, 70.5);
    // An account without lines is no error; its totals are zero.
    const auto none = calculate_detailed_account_balance(journal, "3000");
    EXPECT_DOUBLE_EQ(none->debit + none->credit + none->balance, 0.0);
    Json bad = journal;
    // T2 belongs to 2410, so its unreadable amount must fail the whole calculation and not count
    // as zero.
    bad["T2"]["potrazuje"] = "x";
    EXPECT_FALSE(calculate_detailed_account_balance(bad, "2410").ok());
}

}  // namespace
}  // namespace vlx::accounting::posting
