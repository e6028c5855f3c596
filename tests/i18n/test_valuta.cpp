// The money display: symbol, grouping, two decimals of the exact value.
#include <gtest/gtest.h>

#include "i18n/jezici.h"
#include "support/workdir.h"

namespace vlx::i18n {
namespace {

class Valuta : public test::WorkdirTest {
protected:
    // The source holds its own copy of the record, so a later currency needs another call. Tests
    // that change a record in place install a source with a reference instead.
    void use_record(Json record) {
        set_company_record_source([record] { return record; });
    }
};

TEST_F(Valuta, AmountsInEachCurrency) {
    // The currency is Json, not text, so that rows can store null or a number.
    struct Case {
        Json valuta;
        double iznos;
        const char* shown;
    };
    // The exact binary value is rounded and a true tie goes to the even digit: 0.125 gives 0.12
    // and 0.375 gives 0.38. 2.675 is held slightly below its decimal form and gives 2.67. An
    // amount that rounds to zero loses its minus sign. A code is put in upper case but not
    // trimmed: " eur" matches no symbol and follows the amount with its own blank, hence two.
    const Case cases[] = {
        {"RSD", 1000000.456, "RSD 1,000,000.46"},
        {"USD", -1234.5, "$-1,234.50"},
        {"EUR", 0, "€0.00"},
        {"CHF", 1000, "CHF 1,000.00"},
        {"CAD", 1000, "C$1,000.00"},
        {"CNY", 12.5, "¥12.50"},
        {"JPY", 12.5, "¥12.50"},
        {"GBP", 3, "£3.00"},
        {"AUD", 3, "A$3.00"},
        {"MXN", 3, "MX$3.00"},
        {"BRL", 3, "R$3.00"},
        {"RSD", 999.995, "RSD 1,000.00"},
        {"RSD", -0.001, "RSD 0.00"},
        {"RSD", -1e-12, "RSD 0.00"},
        {"RSD", -0.004, "RSD 0.00"},
        {"RSD", -0.006, "RSD -0.01"},
        {"RSD", 0.125, "RSD 0.12"},
        {"RSD", 0.375, "RSD 0.38"},
        {"RSD", 2.675, "RSD 2.67"},
        {"RSD", 123456789012.0, "RSD 123,456,789,012.00"},
        {"eur", 5, "€5.00"},
        {"sek", 1500, "1,500.00 SEK"},
        {" eur", 5, "5.00  EUR"},
        {"", 5, "RSD 5.00"},
        {nullptr, 5, "RSD 5.00"},
        {7, 5, "RSD 5.00"},
    };
    for (const auto& c : cases) {
        use_record({{"valuta", c.valuta}});
        EXPECT_EQ(format_valuta(c.iznos), c.shown) << c.valuta.dump() << " " << c.iznos;
    }
}

TEST_F(Valuta, CurrencyDefaultsAndIsReadAtEachCall) {
    use_record(Json::object());
    EXPECT_EQ(get_trenutna_valuta(), "RSD");
    set_company_record_source([] { return Json(); });
    EXPECT_EQ(get_trenutna_valuta(), "RSD");
    // A source that throws counts as one without a currency; the exception does not reach the
    // caller.
    set_company_record_source([]() -> Json { throw std::runtime_error("unreadable"); });
    EXPECT_EQ(get_trenutna_valuta(), "RSD");

    Json record = {{"valuta", "usd"}};
    set_company_record_source([&record] { return record; });
    EXPECT_EQ(get_trenutna_valuta(), "USD");
    record["valuta"] = "GBP";
    EXPECT_EQ(format_valuta(1), "£1.00") << "no rebuild needed for a new currency";
}

TEST_F(Valuta, ScopeReadsTheRecordOnceAndNestedScopesKeepTheOuterCurrency) {
    Json record = {{"valuta", "EUR"}};
    int reads = 0;
    set_company_record_source([&] {
        ++reads;
        return record;
    });
    {
        CurrencyScope report;
        EXPECT_EQ(format_valuta(1), "€1.00");
        EXPECT_EQ(format_valuta(2), "€2.00");
        // The record changes while the scope is open. EUR below therefore comes from the currency
        // the outer scope holds, not from a new read.
        record["valuta"] = "USD";
        {
            CurrencyScope inner;
            EXPECT_EQ(get_trenutna_valuta(), "EUR");
        }
        EXPECT_EQ(get_trenutna_valuta(), "EUR") << "an inner scope leaves the outer one open";
        EXPECT_EQ(reads, 1);
    }
    EXPECT_EQ(format_valuta(1), "$1.00") << "after the scope every call reads again";
    EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace vlx::i18n
