// The stored and indented forms, and the lenient field accessors.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/numbers.h"

using vlx::Json;
using namespace vlx::core;

TEST(JsonForms, StoredFormKeepsOrderTypesAndRawUtf8) {
    Json rec = Json::parse(R"({"naziv": "Kutija štampana 中文", "cena": 12.0, "kolicina": 3,
                               "a": [1, 2.5, "x"], "prazno": {}, "null": null, "ok": true})");
    const std::string stored = to_stored_text(rec);
    EXPECT_EQ(stored,
              R"({"naziv": "Kutija štampana 中文", "cena": 12.0, "kolicina": 3, "a": [1, 2.5, "x"], )"
              R"("prazno": {}, "null": null, "ok": true})");
    const Json back = Json::parse(stored);
    EXPECT_EQ(back, rec);
    // Json equality compares numbers by value, so 12 would equal 12.0 above; the types therefore
    // need checks of their own.
    EXPECT_TRUE(back["cena"].is_number_float());
    EXPECT_TRUE(back["kolicina"].is_number_integer());
    // Keys keep the order they were written in; sorted keys would put "a" first.
    EXPECT_EQ(back.begin().key(), "naziv");
}

TEST(JsonForms, IndentedFormUsesTwoSpaces) {
    Json rec = Json::parse(R"({"a": [1, {"b": "č"}], "e": [], "o": {}})");
    // Each level adds two spaces, but an empty list or object stays on its key's line.
    EXPECT_EQ(to_indented_text(rec),
              "{\n  \"a\": [\n    1,\n    {\n      \"b\": \"č\"\n    }\n  ],\n  \"e\": [],\n  \"o\": {}\n}");
}

TEST(JsonForms, EscapesOnlyWhatJsonRequires) {
    Json s = "quote \" back \\ nl \n tab \t ctl \x01 slash / ü";
    EXPECT_EQ(to_stored_text(s), R"("quote \" back \\ nl \n tab \t ctl \u0001 slash / ü")");
}

TEST(JsonForms, FloatsPrintShortestWithPointZero) {
    struct Case { double value; const char* text; };
    // The pairs 1e15 and 1e16, and 0.0001 and 0.00001, stand on either side of the change from
    // plain digits to an exponent, which has a sign and at least two digits.
    const Case cases[] = {
        {12.0, "12.0"},        {0.1, "0.1"},           {-2.5, "-2.5"},
        {0.0, "0.0"},          {1.0 / 3.0, "0.3333333333333333"},
        {1234567.89, "1234567.89"}, {1e16, "1e+16"},   {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"},    {0.00001, "1e-05"},     {123456789012.5, "123456789012.5"},
        {2.5e-7, "2.5e-07"},   {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_float(c.value), c.text) << c.text;
        // The shortest text must still be exact: read back, it has to give the very same double,
        // which is why 1/3 keeps sixteen digits.
        EXPECT_EQ(number_text(format_float(c.value), {}), c.value) << c.text;
    }
    // JSON has no way to write infinity, so null stands in its place.
    EXPECT_EQ(format_float(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonForms, ParseRefusesMalformedText) {
    EXPECT_FALSE(parse_json("{\"a\": ").has_value());
    EXPECT_FALSE(parse_json("").has_value());
    ASSERT_TRUE(parse_json("[1]").has_value());
}

TEST(JsonForms, DocumentsNestedDeeperThanTheBoundAreRefused) {
    // Builds lists inside one another: depth 2 gives [[]]. The bound itself is still accepted, and
    // one level more is refused.
    auto brackets = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_FALSE(nested_deeper_than(brackets(MAX_JSON_DEPTH)));
    EXPECT_TRUE(parse_json(brackets(MAX_JSON_DEPTH)).has_value());
    EXPECT_TRUE(nested_deeper_than(brackets(MAX_JSON_DEPTH + 1)));
    EXPECT_FALSE(parse_json(brackets(MAX_JSON_DEPTH + 1)).has_value());
    EXPECT_FALSE(parse_json(brackets(100000)).has_value());
    // Object, list, object, list make four levels, one over the bound of 3. In the next text both
    // branches end at level 3.
    EXPECT_TRUE(nested_deeper_than(R"({"a": [{"b": [1]}]})", 3));
    EXPECT_FALSE(nested_deeper_than(R"({"a": [{"b": 1}], "c": [[]]})", 3)) << "siblings do not add up";
    // Only the outer list counts here. The escaped quote must not end the string, or the two
    // braces after it would be counted as levels.
    EXPECT_FALSE(nested_deeper_than("[\"" + std::string(2000, '[') + "\\\"{{\"]", 1))
        << "brackets and escaped quotes in text do not count";

    Json value = Json::object();
    // The empty object is already level 1, so the loop starts at 1 and its MAX_JSON_DEPTH - 1
    // wrappings end exactly at the bound. The array below adds the one level too many.
    for (std::size_t depth = 1; depth < MAX_JSON_DEPTH; ++depth) value = Json{{"a", std::move(value)}};
    EXPECT_FALSE(value_nested_deeper_than(value));
    Json deeper = Json::array();
    deeper.push_back(std::move(value));
    EXPECT_TRUE(value_nested_deeper_than(deeper));
    EXPECT_FALSE(value_nested_deeper_than(Json("text"), 0)) << "a plain value has no depth";
}

// A repeat inside a value is met before a later repeat of the outer key, so "a" > "x" is named
// although "a" comes again too. Text that breaks before its repeat gives nullopt, as text without
// a repeat does.
TEST(JsonForms, TheFirstRepeatedKeyIsNamedWithItsPlace) {
    const struct {
        const char* behaviour;
        const char* text;
        // The path from the document down to the repeated key, with list places counted from 0:
        // the repeated "c" is in the third element under "b", hence [2].
        std::optional<std::string> named;
    } cases[] = {
        {"a key of the document itself", R"({"a": {"x": 1}, "b": 2, "a": {}})", R"("a")"},
        {"a key deep inside, through a list",
         R"({"a": {"T1": {"k": 1}}, "b": [0, {"c": 1}, {"c": 2, "d": 3, "c": 4}]})", R"("b" > [2] > "c")"},
        {"only the first repeat", R"({"a": {"x": 1, "x": 2}, "a": 3})", R"("a" > "x")"},
        {"the same key in sibling maps", R"([{"a": 1}, {"a": 2}, {"b": {"a": 3}}])", std::nullopt},
        {"a key written as text elsewhere", R"({"a": "\"a\": 1", "b": ["a"]})", std::nullopt},
        {"no JSON before the repeat", R"({"a": 1 "a": 2})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(first_repeated_key(c.text), c.named) << c.behaviour;
}

TEST(JsonAccessors, LenientNumbers) {
    struct Case { Json value; std::optional<double> expected; };
    // Text may have spaces around it or a plus sign, but a decimal comma, nan and inf give no
    // number, and true is not taken as 1.
    const Case cases[] = {
        {12, 12.0}, {2.5, 2.5}, {"12.5", 12.5}, {" 3 ", 3.0}, {"-4", -4.0}, {"+1.5", 1.5},
        {"12,5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {true, std::nullopt}, {nullptr, std::nullopt}, {Json::array(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(number_of(c.value), c.expected) << c.value.dump();
}

TEST(JsonAccessors, FieldsAndAliases) {
    // A null field counts as missing: prazno gives the fallback, just as the absent nema does. A
    // record that is not an object gives the fallback too.
    const Json rec = {{"naziv", "Kutija"}, {"cena", 10}, {"prazno", nullptr}, {"sifra", "000123"}};
    EXPECT_EQ(text_of(rec, "naziv"), "Kutija");
    EXPECT_EQ(text_of(rec, "cena"), "10");
    EXPECT_EQ(text_of(rec, "prazno", "-"), "-");
    EXPECT_EQ(text_of(rec, "nema", "x"), "x");
    EXPECT_EQ(text_of(Json::array(), "naziv", "y"), "y");
    EXPECT_DOUBLE_EQ(number_field(rec, "cena"), 10.0);
    // The field is there, but its text is no number, so the fallback is returned.
    EXPECT_DOUBLE_EQ(number_field(rec, "naziv", -1.0), -1.0);

    // Names are tried in the order given: prazno is passed over for its null, sifra_proizvoda is
    // absent, and sifra is found.
    const Json* found = first_present(rec, {"prazno", "sifra_proizvoda", "sifra"});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, "000123");
    EXPECT_EQ(first_present(rec, {"x", "y"}), nullptr);
}
