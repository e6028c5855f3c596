// Filling named fields into translated texts.
#include <gtest/gtest.h>

#include "i18n/jezici.h"

namespace vlx::i18n {
namespace {

TEST(FillFields, TableOfCases) {
    const Json params = {{"valuta", "EUR"}, {"iznos", 1234567.891}, {"broj", 7}, {"naziv", "Kutija"}, {"ceo", 1234567}};
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> filled;
    };
    const Case cases[] = {
        {"plain text stays", "No fields here", "No fields here"},
        {"named field", "New currency: {valuta}", "New currency: EUR"},
        {"field twice", "{valuta}/{valuta}", "EUR/EUR"},
        {"grouped two decimals", "Total {iznos:,.2f}", "Total 1,234,567.89"},
        {"integer grouped", "{ceo:,}", "1,234,567"},
        {"integer as float", "{broj:.2f}", "7.00"},
        {"float in text form", "{iznos}", "1234567.891"},
        {"integer in text form", "#{broj}", "#7"},
        {"width and alignment", "[{naziv:>8}]", "[  Kutija]"},
        {"doubled braces", "{{valuta}} is {valuta}", "{valuta} is EUR"},
        {"lone doubled closing", "a }} b", "a } b"},
        {"non-ASCII kept", "货币：{valuta}", "货币：EUR"},
        {"missing parameter", "{nepoznato}", std::nullopt},
        {"empty field", "Value: {}", std::nullopt},
        {"positional field", "Value: {0}", std::nullopt},
        {"unmatched opening", "Value: {valuta", std::nullopt},
        {"unmatched closing", "Value: valuta}", std::nullopt},
        {"format does not fit text", "{naziv:,.2f}", std::nullopt},
        {"float with integer format", "{iznos:d}", std::nullopt},
        {"unknown format", "{iznos:,.2q}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_fields(c.text, params), c.filled) << c.name;
}

TEST(FillFields, RoundsTheExactValue) {
    EXPECT_EQ(fill_fields("{x:,.2f}", Json{{"x", 0.125}}), "0.12");
    EXPECT_EQ(fill_fields("{x:,.2f}", Json{{"x", 2.675}}), "2.67");
    EXPECT_EQ(fill_fields("{x:,.2f}", Json{{"x", -1234.5}}), "-1,234.50");
}

TEST(GetTextWithParams, KeyWhenTheTextCannotBeFilled) {
    TableSet tables = {
        {"english", {{"saved", "Saved {naziv}"}, {"empty_field", "Value {}"}}},
        {"zh_cn", {{"upozorenje_valuta", "货币更改已应用。\n新货币：{valuta}"}}},
    };
    const JezikSistem zh(Json{{"jezik", "zh_cn"}}, tables);
    EXPECT_EQ(zh.get_text_with_params("upozorenje_valuta", Json{{"valuta", "USD"}}), "货币更改已应用。\n新货币：USD");
    EXPECT_EQ(zh.get_text_with_params("upozorenje_valuta", Json::object()), "upozorenje_valuta");
    EXPECT_EQ(zh.get_text_with_params("upozorenje_valuta", Json{{"valuta", "USD"}, {"extra", 1}}), "货币更改已应用。\n新货币：USD");
    EXPECT_EQ(zh.get_text_with_params("saved", Json{{"naziv", "A"}}), "Saved A") << "English behind Chinese";
    EXPECT_EQ(zh.get_text_with_params("empty_field", Json{{"x", 1}}), "empty_field");
    EXPECT_EQ(zh.get_text_with_params("in_no_table", Json::object()), "in_no_table");

    // English lacks the Chinese-only key, so other languages show the key.
    const JezikSistem en(Json::object(), tables);
    EXPECT_EQ(en.get_text_with_params("upozorenje_valuta", Json{{"valuta", "USD"}}), "upozorenje_valuta");
}

}  // namespace
}  // namespace vlx::i18n
