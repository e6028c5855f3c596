// The journal search language over a small literal journal.
#include "accounting/journal_search.h"

#include <gtest/gtest.h>

namespace vlx::accounting::search {
namespace {

// The lines differ in which fields they have and how these are written: C has a dotted date, and E
// has a date that does not read and a text for its debit. A query has to cope with each of them.
Json journal() {
    return {
        {"TXN_A", {{"datum", "2025-03-01"}, {"broj_dokumenta", "DOC-1"}, {"opis", "Uplata kupca"}, {"konto", "2020"},
                   {"duguje", 100.0}, {"potrazuje", 0.0}, {"valuta", "RSD"}, {"kurs", 1.0}}},
        {"TXN_B", {{"datum", "2025-03-20"}, {"broj_dokumenta", "DOC-1"}, {"opis", "Uplata dobavljaču"}, {"konto", "1200"},
                   {"duguje", 0.0}, {"potrazuje", 500.0}, {"subjekt", "Kupac"}}},
        {"TXN_C", {{"datum", "31.12.2025"}, {"opis", "Zatvaranje"}, {"konto", "4350"}, {"duguje", 1.5},
                   {"potrazuje", 0.0}, {"cost_center", "Prodaja"}}},
        {"TXN_D", {{"datum", "2025-04-01"}, {"opis", "Račun 1500"}, {"konto", "6000"}, {"duguje", 0.0},
                   {"potrazuje", 1500.0}, {"klasa", "REVENUE"}}},
        {"TXN_E", {{"datum", "bez datuma"}, {"opis", "Staro"}, {"konto", "4000"}, {"duguje", "abc"},
                   {"potrazuje", 20.0}}},
    };
}

TEST(JournalSearch, EveryQueryOfTheLanguage) {
    struct Case {
        const char* query;
        std::vector<std::string> ids;
    };
    // A field term matches a part of the value: konto:20 finds both 2020 and 1200. With date a
    // bare month means its first day, so 2025-03 finds A alone, while period takes the whole month
    // and finds B too. After an unknown field name the value is looked for as a free word, which
    // is how foo:doc-1 finds A and B.
    const std::vector<Case> cases = {
        {"", {"TXN_A", "TXN_B", "TXN_C", "TXN_D", "TXN_E"}},
        {"   ", {"TXN_A", "TXN_B", "TXN_C", "TXN_D", "TXN_E"}},
        {"konto:20", {"TXN_A", "TXN_B"}},
        {"Konto:20", {"TXN_A", "TXN_B"}},
        {"opis:Uplata kupca", {"TXN_A"}},  // two terms: kupca is a free word
        {"opis:uplata dobavljaču", {"TXN_B"}},
        {"amount:100..500", {"TXN_A", "TXN_B"}},
        {"amount:..500", {"TXN_A", "TXN_B", "TXN_C", "TXN_E"}},
        {"amount:600..", {"TXN_D"}},
        {"saldo:<0", {"TXN_B", "TXN_D", "TXN_E"}},
        {"debit:1,5", {"TXN_C"}},
        {"debit:abc", {}},
        {"debit:>=100", {"TXN_A"}},
        {"credit:!=0", {"TXN_B", "TXN_D", "TXN_E"}},
        {"potrazuje:==500", {"TXN_B"}},
        {"date:2025-03", {"TXN_A"}},
        {"period:2025-03", {"TXN_A", "TXN_B"}},
        {"date:2025-03..2025-04", {"TXN_A", "TXN_B", "TXN_D"}},
        {"date:31.12.2025", {"TXN_C"}},
        {"date:2025-12-31", {"TXN_C"}},
        {"datum:!=2025-03-01", {"TXN_B", "TXN_C", "TXN_D"}},  // an unreadable date never matches
        {"date:>=2025-01-01 konto:4", {"TXN_C"}},
        {"date:<2025-03-20", {"TXN_A"}},
        {"date:nonsense", {}},
        {"foo:bar", {}},
        {"foo:doc-1", {"TXN_A", "TXN_B"}},
        {"foo:txn_c", {"TXN_C"}},
        {"x:konto", {"TXN_A", "TXN_B", "TXN_C", "TXN_D", "TXN_E"}},
        {"status:x", {}},
        {"status:", {"TXN_A", "TXN_B", "TXN_C", "TXN_D", "TXN_E"}},
        {"1500", {"TXN_D"}},  // found in the description, not in the amount
        {"500", {"TXN_D"}},
        {"class:revenue", {"TXN_D"}},
        {"cc:prod", {"TXN_C"}},
        {"subject:kup", {"TXN_B"}},
        {"doc:doc-1 uplata", {"TXN_A", "TXN_B"}},
        {"1.0", {"TXN_A"}},  // the rate is part of the free-word text
        {"rsd", {"TXN_A"}},
    };
    const Json j = journal();
    // The ids are compared as lists, so their order counts as well as which lines were found.
    for (const auto& c : cases) EXPECT_EQ(search_knjizenje(j, c.query), c.ids) << "query: " << c.query;
}

TEST(JournalSearch, Readers) {
    // The search reads a decimal comma, unlike the posting form, which refuses "12,50". A number
    // with both a point and a comma does not read at all, so 1.234,56 is not taken for 1.23456.
    EXPECT_EQ(_parse_number("1,5"), 1.5);
    EXPECT_EQ(_parse_number(" -2e3 "), -2000.0);
    EXPECT_FALSE(_parse_number("1.234,56"));
    EXPECT_FALSE(_parse_number(""));
    EXPECT_FALSE(_parse_number("inf"));
    EXPECT_EQ(_parse_number("\u00A01,5\u00A0"), 1.5) << "any Unicode blank is trimmed";
    EXPECT_FALSE(_parse_number("1e400")) << "too large for a double";
    // A month without a day reads as its first day. Dots are accepted with the year at either end,
    // slashes are not, and a month written before its year is refused.
    EXPECT_EQ(_parse_date("2025-03"), QDate(2025, 3, 1));
    EXPECT_EQ(_parse_date("5.3.2025"), QDate(2025, 3, 5));
    EXPECT_EQ(_parse_date("2025.03.05"), QDate(2025, 3, 5));
    EXPECT_FALSE(_parse_date("03-2025"));
    EXPECT_FALSE(_parse_date("31/12/2025"));
}

}  // namespace
}  // namespace vlx::accounting::search
