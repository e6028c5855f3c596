// Bank accounts: opening, deposits and withdrawals under the negative-balance
// rule, and finding an account by a finance record's reference.
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "core/text.h"
#include "finance/bank_accounts.h"
#include "support/workdir.h"

using namespace vlx::finance;
using vlx::Json;

namespace {

// Checks the bank-account functions on Json accounts built in memory: a test makes its accounts
// with the helper, calls the finance code and compares the returned result or the changed account.
// Several tests are tables of cases run in one loop, with the case's name or input streamed into
// the assertions so that a failure points to its row. The helper leaves the negative-balance flag
// out when it is given no value, which separates an absent flag from a stored true or false.
// Within one deposit case the steps share an account, so their order matters.
Json account(const std::string& broj, double stanje, std::optional<bool> allow_negative,
             const std::string& banka = "Banka") {
    Json a{{"broj", broj}, {"banka", banka}, {"naziv", "Tekući"}, {"stanje", stanje}, {"valuta", "RSD"}};
    if (allow_negative) a["allow_negative_balance"] = *allow_negative;
    a["transakcije"] = Json::array();
    return a;
}

class BankAccountsTest : public vlx::test::WorkdirTest {};

TEST_F(BankAccountsTest, OpeningChecksFieldsNumberAndDuplicates) {
    const Json accounts = Json::array({account("160-1", 0, true)});
    struct Case {
        const char* name;
        NewAccountForm form;
        std::string refusal;  // empty: opened
    };
    // Blanks or a tab alone count as a missing field. The number is compared exactly as typed, so
    // " 160-1" does not clash with the existing 160-1 and opens a second account. Rows that leave
    // allow_negative_balance out take the form's own default.
    const Case cases[] = {
            {"bank missing", {.broj = "160-2", .banka = " ", .naziv = "Glavni", .stanje = "10", .valuta = "RSD"},
             "popunite_sva_polja"},
            {"name missing", {.broj = "160-2", .banka = "B", .naziv = "\t", .stanje = "10", .valuta = "RSD"},
             "popunite_sva_polja"},
            {"balance missing", {.broj = "160-2", .banka = "B", .naziv = "Glavni", .stanje = "", .valuta = "RSD"},
             "popunite_sva_polja"},
            {"balance no number",
             {.broj = "160-2", .banka = "B", .naziv = "Glavni", .stanje = "deset", .valuta = "RSD"},
             "stanje_mora_biti_broj"},
            {"control character in the currency",
             {.broj = "160-2", .banka = "B", .naziv = "Glavni", .stanje = "1", .valuta = "RS\x01"}, "kontrolni_znak"},
            {"same number exactly", {.broj = "160-1", .banka = "B", .naziv = "Glavni", .stanje = "10", .valuta = "RSD"},
             "racun_sa_brojem"},
            {"number with blanks is another account",
             {.broj = " 160-1", .banka = "B", .naziv = "Glavni", .stanje = "10", .valuta = "RSD"}, ""},
            {"negative opening accepted while the default allows it",
             {.broj = "160-3", .banka = "B", .naziv = "G", .stanje = "-100", .valuta = "RSD",
              .allow_negative_balance = false},
             ""},
            {"empty currency kept empty",
             {.broj = "160-4", .banka = "B", .naziv = "G", .stanje = "5", .valuta = ""}, ""},
    };
    for (const auto& c : cases) {
        const auto r = otvori_racun(accounts, c.form);
        if (c.refusal.empty()) {
            ASSERT_TRUE(r.ok()) << c.name;
            EXPECT_EQ(r->at("broj"), c.form.broj) << c.name;
            // The currency is expected trimmed, while the number above is expected untouched,
            // including its leading blank.
            EXPECT_EQ(r->at("valuta"), vlx::core::trim_ascii(c.form.valuta)) << c.name;
            EXPECT_EQ(r->at("allow_negative_balance"), c.form.allow_negative_balance) << c.name;
            EXPECT_TRUE(r->at("transakcije").empty()) << c.name;
        } else {
            ASSERT_FALSE(r.ok()) << c.name;
            EXPECT_EQ(r.error().key, c.refusal) << c.name;
        }
    }
}

TEST_F(BankAccountsTest, DepositsAndWithdrawalsFollowTheNegativeBalanceRule) {
    struct Step {
        double iznos;
        bool accepted;
        double stanje_after;
    };
    struct Case {
        const char* name;
        double start;
        std::optional<bool> allow_negative;
        std::vector<Step> steps;
    };
    // The rule looks at the balance a step would leave, not at its direction: -100 + 50 is -50 and
    // is refused although money comes in, while -100 + 150 = 50 passes. In plain doubles 0.30 -
    // 0.10 - 0.20 ends near -2.8e-17, so a bare comparison with zero would refuse a payment that
    // empties the account.
    const Case cases[] = {
            {"negative account: deposit of 50 refused, 150 accepted", -100, false,
             {{50, false, -100}, {150, true, 50}}},
            {"payments that empty the account exactly pass despite float dust", 0.30, false,
             {{-0.10, true, 0.20}, {-0.20, true, 0.0}}},
            {"a cent below zero is refused", 0.30, false, {{-0.31, false, 0.30}}},
            {"account that may go negative withdraws below zero", 10, true, {{-25, true, -15}}},
            {"account without the flag follows the default", 10, std::nullopt, {{-25, true, -15}}},
            {"zero on an account that may go negative is a deposit", 10, true, {{0, true, 10}}},
    };
    for (const auto& c : cases) {
        // One account lives through all steps of a case, so each step starts from the balance the
        // one before it left; a refused step must leave it as it was.
        Json a = account("1", c.start, c.allow_negative);
        std::size_t transactions = 0;
        for (const auto& s : c.steps) {
            const auto r = uplati(a, s.iznos, "2026-01-01 10:00:00");
            EXPECT_EQ(r.ok(), s.accepted) << c.name << " " << s.iznos;
            if (!r.ok()) {
                EXPECT_EQ(r.error().key, "ovo_ce_dovesti_do_negativnog_stanja") << c.name;
            }
            // An accepted step adds 1 and a refused one 0, so the size check below also proves
            // that a refusal appends no transaction. It is an ASSERT because back() needs a
            // transaction to read.
            transactions += r.ok();
            EXPECT_NEAR(a["stanje"].get<double>(), s.stanje_after, 1e-9) << c.name;
            ASSERT_EQ(a["transakcije"].size(), transactions) << c.name;
            if (r.ok()) {
                const Json& t = a["transakcije"].back();
                EXPECT_EQ(t["tip"], s.iznos >= 0 ? "Addition" : "Oduzimanje") << c.name;
                EXPECT_NEAR(t["stanje_nakon"].get<double>(), s.stanje_after, 1e-9) << c.name;
            }
        }
    }
}

TEST_F(BankAccountsTest, RefusalNamesTheNewBalance) {
    Json a = account("1", -100, false);
    const auto r = uplati(a, 50, "2026-01-01 10:00:00");
    ASSERT_FALSE(r.ok());
    // -100 + 50 would leave -50, and the refusal's parameter is expected as a positive 50.
    EXPECT_NEAR(r.error().params["iznos"].get<double>(), 50, 1e-9);
}

TEST_F(BankAccountsTest, AmountDialogMinimumOnlyWhereTheAccountMayNotGoNegative) {
    EXPECT_FALSE(najmanji_iznos(account("1", 0, true)));
    EXPECT_FALSE(najmanji_iznos(account("1", 0, std::nullopt)));
    // The minimum is an optional: empty where the account may go negative, a missing flag
    // included, and one cent otherwise. The ASSERT keeps the next line from reading an empty
    // optional.
    ASSERT_TRUE(najmanji_iznos(account("1", 0, false)));
    EXPECT_NEAR(*najmanji_iznos(account("1", 0, false)), 0.01, 1e-12);
}

TEST_F(BankAccountsTest, ReferenceNamesTheNumberAfterTheLastSeparator) {
    const Json accounts = Json::array({account("160-123", 0, true, "Banka - Filijala 2"), account(" 170-9 ", 0, true)});
    struct Case {
        const char* reference;
        std::optional<std::size_t> found;
    };
    // The separator is a dash with blanks around it, so the dash inside 160-123 does not split the
    // number. "Banka - Filijala 2" yields "Filijala 2", which is no account's number. Blanks
    // around the number are ignored on both sides: the stored " 170-9 " is found by "170-9".
    const Case cases[] = {
            {"Banka - Filijala 2 - 160-123", 0},
            {"Banka - 160-123 ", 0},
            {"160-123", 0},
            {"Druga - 170-9", 1},
            {"Banka - Filijala 2", std::nullopt},
            {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(find_account_by_reference(accounts, c.reference), c.found) << c.reference;
    EXPECT_EQ(broj_iz_reference("Banka - Filijala 2 - 160-123"), "160-123");
}

TEST_F(BankAccountsTest, FundsCheckFindsTheExactNumber) {
    const Json accounts = Json::array({account("1", 100, true)});
    struct Case {
        const char* broj;
        double needed;
        bool enough;
        double balance;
    };
    // Needing exactly the balance is enough. Unlike the lookup by reference, this one does not
    // trim: " 1" finds no account and gives false with a balance of 0.
    const Case cases[] = {{"1", 100, true, 100}, {"1", 100.5, false, 100}, {" 1", 1, false, 0}};
    for (const auto& c : cases) {
        const auto [enough, balance] = proveri_dostupnost_sredstava(accounts, c.broj, c.needed);
        EXPECT_EQ(enough, c.enough) << c.broj << " " << c.needed;
        EXPECT_NEAR(balance, c.balance, 1e-12) << c.broj;
    }
}

}  // namespace
