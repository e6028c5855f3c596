// Filling named fields into texts: the translated texts, the refusals and the
// messages built from them all go through this one filler.
#include <gtest/gtest.h>

#include "core/placeholders.h"
#include "support/comma_numbers.h"

namespace vlx::core {
namespace {

// One bad field refuses the whole text: the result is nothing, not a partly filled text.
TEST(FillPlaceholders, TableOfCases) {
    // The JSON type of a value decides which formats fit it: iznos is a float, broj and ceo are
    // integers, and upisano holds text that itself looks like a field.
    const Json params = {{"valuta", "EUR"}, {"iznos", 1234567.891}, {"broj", 7},        {"naziv", "Kutija"},
                         {"ceo", 1234567},  {"da", true},          {"nista", nullptr}, {"upisano", "{valuta}"}};
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> filled;
    };
    // The rows follow the format syntax of Python's str.format, with fields found by name alone,
    // so "{}" and "{0}" are refused. An integer may take a float format, 7 giving "7.00", but a
    // float may not take "d". Width counts the whole field: "Kutija" has six letters, so ">8" puts
    // two blanks before it. Filling is a single pass, which leaves braces inside a value alone.
    const Case cases[] = {
        {"plain text stays", "No fields here", "No fields here"},
        {"named field", "New currency: {valuta}", "New currency: EUR"},
        {"field twice", "{valuta}/{valuta}", "EUR/EUR"},
        {"grouped two decimals", "Total {iznos:,.2f}", "Total 1,234,567.89"},
        {"integer grouped", "{ceo:,}", "1,234,567"},
        {"integer as float", "{broj:.2f}", "7.00"},
        {"float in text form", "{iznos}", "1234567.891"},
        {"integer in text form", "#{broj}", "#7"},
        {"truth value and null in words", "{da}/{nista}", "True/None"},
        {"a value's braces are not filled again", "{upisano} {valuta}", "{valuta} EUR"},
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
    for (const auto& c : cases) EXPECT_EQ(fill_placeholders(c.text, params), c.filled) << c.name;
}

// Ties and stored values round as in the money formatters: 0.125 is an exact tie and goes to the
// even digit, 2.675 is stored just below and goes down. Grouping counts digits and leaves the
// minus sign out.
TEST(FillPlaceholders, RoundsTheExactValue) {
    EXPECT_EQ(fill_placeholders("{x:,.2f}", Json{{"x", 0.125}}), "0.12");
    EXPECT_EQ(fill_placeholders("{x:,.2f}", Json{{"x", 2.675}}), "2.67");
    EXPECT_EQ(fill_placeholders("{x:,.2f}", Json{{"x", -1234.5}}), "-1,234.50");
}

// Every float presentation is written as the C locale writes it, under a
// locale whose printf writes a decimal comma.
TEST(FillPlaceholders, FloatFormatsKeepThePointInACommaLocale) {
    // Must stay in scope while the cases run, since the locale is what they test.
    const test::CommaNumbers comma;
    ASSERT_TRUE(comma.set());
    struct Case {
        const char* text;
        double x;
        const char* filled;
    };
    // Without a precision "F" and "E" write six decimals. "%" multiplies by 100 first, so 0.8333
    // gives "83.3%". In "08.2f" the zeros go between sign and digits, up to eight characters in
    // total.
    const Case cases[] = {
        {"{x:.2f}", 1234.5, "1234.50"},         {"{x:,.2f}", 1234567.891, "1,234,567.89"},
        {"{x:F}", 0.25, "0.250000"},            {"{x:.3e}", 1234.56, "1.235e+03"},
        {"{x:E}", 0.00025, "2.500000E-04"},     {"{x:g}", 0.0001234, "0.0001234"},
        {"{x:.3G}", 1234567.0, "1.23E+06"},     {"{x:.1%}", 0.8333, "83.3%"},
        {"{x:.3}", 2.5, "2.5"},                 {"{x:08.2f}", -3.75, "-0003.75"},
        {"{x}", 0.25, "0.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_placeholders(c.text, Json{{"x", c.x}}), c.filled) << c.text;
}

// A refusal or a status message shows even when one of its fields cannot be
// filled: that field stays as written and the others are filled.
TEST(FillPlaceholdersKeeping, LeavesWhatCannotBeFilled) {
    const Json params = {{"file", "a.xlsx"}, {"n", 3}, {"iznos", 2.5}};
    struct Case {
        const char* name;
        const char* text;
        const char* shown;
    };
    // Keeping works field by field: "{file:,.2f}" stays because its value is text, while the field
    // after it is still filled. A stray brace does not stop later fields either.
    const Case cases[] = {
        {"all filled", "{file}: {n} rows", "a.xlsx: 3 rows"},
        {"missing parameter kept", "{file}: {e}", "a.xlsx: {e}"},
        {"empty and positional fields kept", "{} {0} {n}", "{} {0} 3"},
        {"format that does not fit kept", "{file:,.2f} {iznos:,.2f}", "{file:,.2f} 2.50"},
        {"lone braces kept", "a { b } {n}", "a { b } 3"},
        {"unclosed field at the end", "{n} {file", "3 {file"},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_placeholders_keeping(c.text, params), c.shown) << c.name;
    // Parameters that are not an object have no names to look up, so the text comes back as
    // written instead of failing.
    EXPECT_EQ(fill_placeholders_keeping("{n} rows", Json::array()), "{n} rows");
}

}  // namespace
}  // namespace vlx::core
