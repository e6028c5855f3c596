// Class names, sub-class choices, the account form's add and edit, journal
// lines on an account, and the chart search, over literal maps.
#include <gtest/gtest.h>

#include "accounting/chart_rules.h"

using namespace vlx::accounting;
using vlx::Json;

namespace {

// One fixed stamp passed to every add and edit, so the stored times can be compared exactly.
const std::string kNow = "2025-03-01 10:00:00";

// The report type is left blank here, which is why the search for "report:income" further down
// finds nothing. The defaults give an active account without a sub-class.
Json account(const std::string& broj, const std::string& naziv, const std::string& klasa,
             const std::string& podklasa = "", const std::string& status = "Active") {
    return Json{{"broj", broj},         {"naziv", naziv},     {"klasa", klasa},
                {"tip_izvestaja", ""},  {"podklasa", podklasa}, {"status", status},
                {"standard", "RS"}};
}

// Sets only the four fields that an added account must have. Tests that care about the standard,
// the status or the international name assign them afterwards.
AccountForm form(std::string broj, std::string naziv, std::string klasa, std::string tip) {
    AccountForm f;
    f.broj = std::move(broj);
    f.naziv = std::move(naziv);
    f.klasa = std::move(klasa);
    f.tip_izvestaja = std::move(tip);
    return f;
}

TEST(ChartRules, ClassNamesStandardiseAndGiveTheirReportType) {
    struct Case {
        const char* name;
        const char* standard;
        std::optional<std::string> report;
    };
    // The lookup trims and upper-cases first, so " aktiva " becomes "AKTIVA" and then "ASSETS". A
    // name outside the mapping comes back upper-cased and has no report type: "capital" is mapped
    // to "EQUITY", but "kapital" stays "KAPITAL". "šuma" needs an upper-casing that knows letters
    // beyond ASCII.
    const Case cases[] = {
            {" aktiva ", "ASSETS", "Balance Sheet"},     {"Pasiva", "LIABILITIES", "Balance Sheet"},
            {"capital", "EQUITY", "Balance Sheet"},      {"PRIHOD", "REVENUE", "Income Statement"},
            {"prihodi", "REVENUE", "Income Statement"},  {"rashod", "EXPENSES", "Income Statement"},
            {"freegroup", "FREEGROUP", "Vanbilansna evidencija"},
            {"kapital", "KAPITAL", std::nullopt},        {"ostalo", "OSTALO", std::nullopt},
            {"šuma", "ŠUMA", std::nullopt},              {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(standardize_class_name(c.name), c.standard) << c.name;
        EXPECT_EQ(form_report_type(c.name), c.report) << c.name;
    }
}

TEST(ChartRules, FormClassChoicesAreTheClassListUpperCased) {
    // The list is one text split at line breaks. Its order is kept and nothing is sorted.
    EXPECT_EQ(form_class_choices(Json{{"lista_klasa", "Ostalo\nassets"}}),
              (std::vector<std::string>{"OSTALO", "ASSETS"}));
    EXPECT_TRUE(form_class_choices(Json::object()).empty());
}

TEST(ChartRules, SubclassChoicesComeFromActiveRecordsElseFromAccounts) {
    // Classes are compared in their standard form, so "Aktiva" and " assets" both count as ASSETS.
    // BANKA and DUP share the name "Banka", which must appear once.
    const Json subclasses = {
            {"ZALIHE", {{"name", "Zalihe"}, {"class", "Aktiva"}}},  // no flag: active
            {"BANKA", {{"name", "Banka"}, {"class", "ASSETS"}, {"active", true}}},
            {"OLD", {{"name", "Old"}, {"class", "ASSETS"}, {"active", false}}},
            {"DUP", {{"name", "Banka"}, {"class", " assets"}}},
            {"SAL", {{"name", "Salary"}, {"class", "EXPENSES"}}},
    };
    // Accounts matter only for a class without an active record. LIABILITIES has none above, so
    // the names come from accounts 1 and 2; account 3 has a blank sub-class and adds nothing. The
    // result is sorted, so "Dobavljaci" precedes "Krediti" although it is met second.
    const Json chart = {{"1", account("1", "a", "LIABILITIES", "Krediti")},
                        {"2", account("2", "b", "pasiva", "Dobavljaci")},
                        {"3", account("3", "c", "LIABILITIES", "")},
                        {"4", account("4", "d", "REVENUE", "Prodaja")}};
    EXPECT_EQ(subclass_choices("assets", subclasses, chart), (std::vector<std::string>{"Banka", "Zalihe"}));
    EXPECT_EQ(subclass_choices("LIABILITIES", subclasses, chart),
              (std::vector<std::string>{"Dobavljaci", "Krediti"}));
    EXPECT_TRUE(subclass_choices("EQUITY", subclasses, chart).empty());
    // Without a class filter the inactive "Old" is still left out and the double "Banka" still
    // merged.
    EXPECT_EQ(all_subclass_names(subclasses), (std::vector<std::string>{"Banka", "Salary", "Zalihe"}));
}

TEST(ChartRules, AddTrimsRefusesDuplicatesAndMissingFields) {
    AccountForm f = form(" 1000 ", " Gotovina ", "PRIHOD", "Income Statement");
    f.standard = "RS";
    f.status = "Active";
    // The result holds the whole new chart, keyed by the trimmed number, and is the starting chart
    // for the duplicate check below.
    const auto added = add_account(Json::object(), f, kNow);
    ASSERT_TRUE(added.ok());
    ASSERT_TRUE(added->contains("1000"));
    const Json& a = added->at("1000");
    EXPECT_EQ(a["broj"], "1000");
    EXPECT_EQ(a["naziv"], "Gotovina");
    EXPECT_EQ(a["klasa"], "REVENUE");
    EXPECT_EQ(a["tip_izvestaja"], "Income Statement");
    EXPECT_EQ(a["datum_kreiranja"], kNow);
    EXPECT_FALSE(a.contains("datum_izmene"));

    // The other name and class do not matter: the number alone decides that the account exists.
    const auto again = add_account(*added, form("1000", "Other", "ASSETS", "Balance Sheet"), kNow);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().key, "konto_vec_postoji");
    // A leading zero is another account.
    EXPECT_TRUE(add_account(*added, form("01000", "Other", "ASSETS", "Balance Sheet"), kNow).ok());

    // Each form lacks a different field: number, name (blanks only), class, report type. In the
    // last one the class "OSTALO" has no report type of its own that could fill the gap.
    for (const AccountForm& missing : {form("", "n", "ASSETS", "Balance Sheet"), form("1", " ", "ASSETS", "x"),
                                       form("1", "n", "", "x"), form("1", "n", "OSTALO", "")}) {
        const auto r = add_account(Json::object(), missing, kNow);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().key, "molimo_popunite_broj_konta_naziv_klasu_i_tip_izvestaja");
    }
}

TEST(ChartRules, EditKeepsInternationalNameStandardAndCreationTime) {
    // The stored record differs from the form in each field that an edit must keep, so a value
    // taken from the form would show.
    Json chart = {{"2000", {{"broj", "2000"},
                            {"naziv", "Old"},
                            {"klasa", "LIABILITIES"},
                            {"medjunarodni_naziv", "Payables"},
                            {"standard", "IFRS"},
                            {"datum_kreiranja", "2024-01-01 00:00:00"}}}};
    AccountForm f = form("2000", "New", "aktiva", "Balance Sheet");
    f.medjunarodni_naziv = "ignored";
    f.standard = "EU";
    f.status = "Inactive";
    const auto edited = edit_account(chart, f, kNow);
    ASSERT_TRUE(edited.ok());
    const Json& a = edited->at("2000");
    EXPECT_EQ(a["naziv"], "New");
    EXPECT_EQ(a["klasa"], "ASSETS");
    EXPECT_EQ(a["status"], "Inactive");
    EXPECT_EQ(a["medjunarodni_naziv"], "Payables");
    EXPECT_EQ(a["standard"], "IFRS");
    EXPECT_EQ(a["datum_kreiranja"], "2024-01-01 00:00:00");
    // Only an edit writes this field; the add test checks that a new account lacks it.
    EXPECT_EQ(a["datum_izmene"], kNow);

    // An edit never creates: an unknown number is refused instead of being added.
    const auto unknown = edit_account(chart, form("2001", "x", "ASSETS", "Balance Sheet"), kNow);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().key, "konto_ne_postoji");
}

TEST(ChartRules, JournalLinesOnAnAccountAreCountedAndRemovedAlone) {
    // T3 and T5 carry no amounts and still count, which makes three lines with T1. Numbers compare
    // as text, so "01000" in T4 is another account and has to survive the removal.
    const Json journal = {{"T1", {{"konto", "1000"}, {"duguje", 5}}},
                          {"T2", {{"konto", "2000"}, {"potrazuje", 5}}},
                          {"T3", {{"konto", "1000"}}},
                          {"T4", {{"konto", "01000"}}},
                          {"T5", {{"konto", "1000"}}}};
    EXPECT_EQ(journal_lines_on(journal, "1000"), 3u);
    EXPECT_EQ(journal_lines_on(journal, "3000"), 0u);
    const Json left = without_journal_lines_on(journal, "1000");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left.contains("T2"));
    EXPECT_TRUE(left.contains("T4"));
}

TEST(ChartRules, OverviewShowsDefaultsForMissingFields) {
    // The record holds only a name. The number comes from the first argument, and the standard and
    // the status fall back to "RS" and "Aktivan".
    const auto row = overview_row("3000", Json{{"naziv", "Kapital"}});
    EXPECT_EQ(row[0], "3000");
    EXPECT_EQ(row[1], "Kapital");
    EXPECT_EQ(row[6], "RS");
    EXPECT_EQ(row[7], "Aktivan");
}

TEST(ChartRules, SearchMatchesEveryTokenAnywhereOrInItsField) {
    const Json chart = {{"1000", account("1000", "Gotovina", "ASSETS", "Banka")},
                        {"1100", account("1100", "Kupci", "ASSETS", "", "Inactive")},
                        {"2100", account("2100", "Dobavljaci 10", "LIABILITIES", "Bar")},
                        {"3000", account("3000", "Kapital", "EQUITY")}};
    using Keys = std::vector<std::string>;
    struct Case {
        const char* query;
        Keys keys;
    };
    // Tokens are split at blanks, and an account must match each of them, ignoring case, as part
    // of a text. "class:assets 10" drops 2100, which holds 10 but is a liability. The unknown
    // prefix in "foo:bar" does not empty the result: "bar" is still found in the sub-class of
    // 2100. A prefix with nothing after it, as in "naziv:", filters nothing.
    const Case cases[] = {
            {"", {"1000", "1100", "2100", "3000"}},
            {"   ", {"1000", "1100", "2100", "3000"}},
            {"class:assets 10", {"1000", "1100"}},  // "1100" holds 10 too
            {"foo:bar", {"2100"}},
            {"naziv:", {"1000", "1100", "2100", "3000"}},
            {"active", {"1000", "1100", "2100", "3000"}},  // "Inactive" holds it
            {"GOTOV", {"1000"}},
            {"konto:21", {"2100"}},
            {"class:assets kupci", {"1100"}},
            {"name:10", {"2100"}},
            {"subclass:banka  status:active", {"1000"}},
            {"report:income", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(search_chart(chart, c.query), c.keys) << c.query;
}

}  // namespace
