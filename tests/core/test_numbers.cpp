/*
 * Drives the number readers and writers over tables of texts and values with known answers. The
 * readers differ in strictness: read_decimal tells number, blank and invalid apart, parse_decimal
 * gives nothing for the last two, parse_point_decimal takes no comma, and number_text accepts
 * exponents under rules for trimming and overflow. read_typed_number stands in front of an input
 * field and adds refusals, with a key and parameters, for two-way and oversized texts. The
 * formatting tests fix how ties, signs and tolerances behave. Tests holding a CommaNumbers object
 * repeat the work under a locale that writes a decimal comma.
 */
#include "core/numbers.h"

#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/comma_numbers.h"

namespace vlx::core {
namespace {

struct DecimalCase {
    // Becomes the last part of the generated test's name, so it has to be unique in the table and
    // made of letters, digits and underscores.
    const char* name;
    const char* text;
    std::optional<double> expected;  // nothing: refused
};

class DecimalInputTest : public ::testing::TestWithParam<DecimalCase> {};

// A case with a number goes through read_decimal alone; a refused one goes through parse_decimal
// as well, which has no invalid state and must come back empty.
TEST_P(DecimalInputTest, ReadsAsMeant) {
    const auto& c = GetParam();
    const DecimalInput in = read_decimal(c.text);
    // Tests whether a value is present, not whether it is non-zero, so a case expecting 0.0 would
    // still count as a number.
    if (c.expected) {
        ASSERT_TRUE(in.is_number()) << c.text;
        EXPECT_DOUBLE_EQ(in.value, *c.expected) << c.text;
    } else {
        EXPECT_TRUE(in.is_invalid()) << c.text;
        EXPECT_FALSE(parse_decimal(c.text).has_value()) << c.text;
    }
}

// A lone comma groups thousands when exactly three digits follow and the number does not start
// with 0: "1,250" is 1250, but "0,500" is 0.5 and "1,2345" is 1.2345. With both marks present the
// last one is the decimal mark, and the groups before it must have three digits, so "1.234,50" is
// 1234.5 while "12.34,5" is refused. Repeated commas may group, as in "1,234,567"; repeated points
// need a decimal comma after them, so "1.234.567" is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalInputTest,
    ::testing::Values(DecimalCase{"plain_point", "12.5", 12.5}, DecimalCase{"whole", "12", 12.0},
                      DecimalCase{"leading_point", ".5", 0.5}, DecimalCase{"blanks_around", "  7.25 ", 7.25},
                      DecimalCase{"thousands_group", "1,234", 1234.0},
                      DecimalCase{"three_digits_after_comma_is_thousands", "1,250", 1250.0},
                      DecimalCase{"thousands_with_decimals", "1,234.50", 1234.5},
                      DecimalCase{"two_groups", "1,234,567", 1234567.0},
                      DecimalCase{"comma_decimal", "12,50", 12.5},
                      DecimalCase{"leading_zero_comma_is_decimal", "0,500", 0.5},
                      DecimalCase{"four_digits_after_comma_is_decimal", "1,2345", 1.2345},
                      DecimalCase{"point_groups_comma_decimal", "1.234,50", 1234.5},
                      DecimalCase{"two_point_groups_comma_decimal", "1.234.567,5", 1234567.5},
                      DecimalCase{"plus_sign", "+3.5", 3.5}, DecimalCase{"minus_sign", "-12,50", -12.5},
                      DecimalCase{"letters", "abc", std::nullopt},
                      DecimalCase{"several_points", "1.234.567", std::nullopt},
                      DecimalCase{"infinity", "inf", std::nullopt}, DecimalCase{"not_a_number", "nan", std::nullopt},
                      DecimalCase{"exponent", "1e3", std::nullopt},
                      DecimalCase{"several_decimal_commas", "12,5,0", std::nullopt},
                      DecimalCase{"bad_grouping_before_decimal", "12.34,5", std::nullopt},
                      DecimalCase{"decimal_before_group", "1.5,234", std::nullopt},
                      DecimalCase{"lone_sign", "-", std::nullopt}, DecimalCase{"lone_point", ".", std::nullopt},
                      DecimalCase{"trailing_comma", "12,", std::nullopt},
                      DecimalCase{"number_then_text", "12.5 kg", std::nullopt}),
    [](const ::testing::TestParamInfo<DecimalCase>& param_info) { return std::string(param_info.param.name); });

// One mark, one to three digits before it not starting with 0, exactly three
// after it: grouped thousands or decimals alike. Every kind of field refuses
// such a text naming itself, with both readings as the texts that mean them;
// a text with one meaning reads as it always did.
TEST(TypedNumber, ATextThatReadsTwoWaysIsRefusedWithBothReadings) {
    struct Case {
        const char* typed;
        const char* thousands;
        const char* decimals;
    };
    // The decimal suggestion must not have three decimals, or it would be ambiguous again.
    // Trailing zeros are dropped where there are some, so "2,350" gives "2,35" and "-1.000" gives
    // "-1"; otherwise a zero is added, so "999.999" gives "999.9990". The typed mark is kept,
    // while blanks and a plus sign go.
    const Case ambiguous[] = {{"2,350", "2350", "2,35"},   {"1.500", "1500", "1.5"},   {"8.450", "8450", "8.45"},
                              {"12,500", "12500", "12,5"}, {"999.999", "999999", "999.9990"},
                              {"-1.000", "-1000", "-1"},   {" +1,001 ", "1001", "1,0010"}};
    for (const auto marks : {NumberMarks::comma_or_point, NumberMarks::point, NumberMarks::point_exponent}) {
        for (const Case& c : ambiguous) {
            const std::string typed = c.typed;
            // A point-only field does not read a comma at all: no number, no second reading.
            if (marks != NumberMarks::comma_or_point && typed.find(',') != std::string::npos) {
                // Failure has two shapes here: a result that holds an invalid reading, for text
                // that is no number, and a result that holds an error, for a number the field
                // refuses. A comma in a point-only field is the first.
                const auto read = read_typed_number(typed, "Cena", marks);
                ASSERT_TRUE(read) << typed;
                EXPECT_TRUE(read->is_invalid()) << typed;
                continue;
            }
            const auto read = read_typed_number(typed, "Cena", marks);
            // The message after the assertion is built only when it fails, which is when a reading
            // exists to be printed.
            ASSERT_FALSE(read) << typed << " read as " << read->value;
            EXPECT_EQ(read.error().key, "broj_dvosmislen") << typed;
            // The empty default turns a missing parameter into a plain mismatch instead of an
            // exception.
            EXPECT_EQ(read.error().params.value("polje", ""), "Cena");
            EXPECT_EQ(read.error().params.value("hiljade", ""), c.thousands) << typed;
            EXPECT_EQ(read.error().params.value("decimale", ""), c.decimals) << typed;
            // Each suggested text means its reading alone.
            for (const char* suggestion : {c.thousands, c.decimals}) {
                // Read back under the same marks. A suggestion with a comma, such as "2,35", gets
                // here only for comma_or_point, because comma texts were skipped above for the
                // other two.
                const auto again = read_typed_number(suggestion, "Cena", marks);
                ASSERT_TRUE(again && again->is_number()) << suggestion;
            }
            // The thousands text has no mark left in it, so the field reader and read_decimal must
            // agree on its value.
            EXPECT_DOUBLE_EQ(read_typed_number(c.thousands, "Cena", marks)->value, read_decimal(c.thousands).value);
        }
    }
    // The refusal can be built without reading anything; its text names the field, the typed text
    // and both readings.
    EXPECT_EQ(ambiguous_number("2,350", "Cena").text(), "Cena: \"2,350\" can mean 2350 or 2,35; type the one you mean");

    struct Clear {
        const char* typed;
        double value;
    };
    // Every row breaks one condition of the two-way rule: "1234,500" has four digits before the
    // mark, ".500" has none, "12,5000" has four after it, "0,500" and "-0.125" start with 0, and
    // "1.234,50" has two different marks.
    for (const Clear& c : {Clear{"12,50", 12.5}, Clear{"0,500", 0.5}, Clear{"1.234,50", 1234.5},
                           Clear{"1,234.50", 1234.5}, Clear{"0,5", 0.5}, Clear{"1234.5", 1234.5}, Clear{"2350", 2350},
                           Clear{"1,234,567", 1234567}, Clear{"1234,500", 1234.5}, Clear{".500", 0.5},
                           Clear{"12,5000", 12.5}, Clear{"-0.125", -0.125}}) {
        const auto read = read_typed_number(c.typed, "Cena");
        ASSERT_TRUE(read && read->is_number()) << c.typed;
        EXPECT_DOUBLE_EQ(read->value, c.value) << c.typed;
    }
    // Stored text keeps its reading: the check is for what is typed.
    EXPECT_TRUE(read_decimal("1,250").ambiguous);
    // The ambiguous flag does not change the value: the lone comma still groups thousands. For the
    // point-only reader a lone point has one meaning, so "1.500" is 1.5.
    EXPECT_DOUBLE_EQ(read_decimal("1,250").value, 1250.0);
    EXPECT_DOUBLE_EQ(*parse_point_decimal("1.500"), 1.5);
}

TEST(TypedNumber, EachFieldKeepsItsMarksAndTheLimitNamesTheField) {
    // The arrow is used without a check, so these texts must come back as readings, invalid or
    // empty, and not as errors.
    EXPECT_TRUE(read_typed_number("12,5", "Iznos", NumberMarks::point)->is_invalid());
    EXPECT_DOUBLE_EQ(read_typed_number("1e3", "Duguje", NumberMarks::point_exponent)->value, 1000.0);
    EXPECT_TRUE(read_typed_number("1e3", "Iznos", NumberMarks::point)->is_invalid());
    EXPECT_TRUE(read_typed_number(" ", "Iznos")->is_empty());
    EXPECT_TRUE(read_typed_number("abc", "Iznos")->is_invalid());
    for (const auto marks : {NumberMarks::comma_or_point, NumberMarks::point, NumberMarks::point_exponent}) {
        // The limit works on magnitude and 10000000000000 itself is already over it, with either
        // sign. The forty-digit text fits a double easily, so it is the field's limit that refuses
        // it.
        for (const char* typed : {"10000000000000", "-10000000000000", "1234567890123456789012345678901234567890"}) {
            const auto read = read_typed_number(typed, "Iznos", marks);
            ASSERT_FALSE(read) << typed;
            EXPECT_EQ(read.error().key, "broj_prevelik") << typed;
            EXPECT_EQ(read.error().params.value("polje", ""), "Iznos");
        }
        // The closest accepted value, one cent below the limit, must pass under all three kinds of
        // marks.
        EXPECT_DOUBLE_EQ(read_typed_number("9999999999999.99", "Iznos", marks)->value, 9999999999999.99);
    }
    // Beyond what a double holds is still a number too large, not a typing error.
    EXPECT_EQ(read_typed_number("1e400", "Duguje", NumberMarks::point_exponent).error().key, "broj_prevelik");
}

// A field left blank must stay distinct from a typed 0; parse_decimal cannot say which kind of
// nothing it met.
TEST(DecimalInput, BlankIsEmptyNotZero) {
    EXPECT_TRUE(read_decimal("").is_empty());
    EXPECT_TRUE(read_decimal("   ").is_empty());
    EXPECT_FALSE(parse_decimal(" ").has_value());
}

TEST(DecimalInput, PointOnlyReaderRefusesCommas) {
    // An empty optional is unequal to every number, so a refused text fails this comparison
    // without a separate check.
    EXPECT_EQ(parse_point_decimal("12.5"), 12.5);
    EXPECT_EQ(parse_point_decimal(" -3 "), -3.0);
    EXPECT_FALSE(parse_point_decimal("12,5").has_value());
    EXPECT_FALSE(parse_point_decimal("1,234").has_value());
    EXPECT_FALSE(parse_point_decimal("1e3").has_value());
    EXPECT_FALSE(parse_point_decimal("").has_value());
}

// The journal reads number text trimmed of any Unicode blank and refuses a
// number too large; the statistics trim ASCII blanks and read a number too
// large as infinity. The rows are where the two part, and where they meet.
TEST(NumberText, EachCallersTrimAndOverflowRule) {
    const NumberTextRules journal{NumberTextRules::Trim::unicode, NumberTextRules::TooLarge::refused};
    const NumberTextRules statistics{NumberTextRules::Trim::ascii, NumberTextRules::TooLarge::infinite};
    // Infinity for IEEE doubles; negated below for the negative overflow.
    const double inf = HUGE_VAL;
    struct Case {
        const char* name;
        std::string text;
        // Nothing means that caller refuses the text.
        std::optional<double> journal, statistics;
    };
    // The two texts near the largest double differ in rounding: the one ending in 159e308 lies
    // past the midpoint to the next power of two and overflows, the one ending in 157e308 rounds
    // back to the largest double. Too small is no error for either caller, and a zero mantissa
    // stays 0 whatever its exponent.
    const std::vector<Case> cases = {
        {"a no-break space around the number", "\u00A012.5\u00A0", 12.5, std::nullopt},
        {"an ideographic space before it", "\u3000" "7", 7.0, std::nullopt},
        {"ASCII blanks, form feed and vertical tab too", "\f\v 12.5\t\r\n", 12.5, 12.5},
        {"too large", "1e400", std::nullopt, inf},
        {"too large and negative", "-1e400", std::nullopt, -inf},
        {"just above the largest double", "1.7976931348623159e308", std::nullopt, inf},
        {"the largest double", "1.7976931348623157e308", 1.7976931348623157e308, 1.7976931348623157e308},
        {"too small reads as zero", "1e-400", 0.0, 0.0},
        {"too small with a long zero mantissa", "0.000000000000000000000001e-330", 0.0, 0.0},
        {"a subnormal stays", "4e-320", 4e-320, 4e-320},
        {"sign, bare fraction and exponent", " +.5E+1 ", 5.0, 5.0},
        {"a point with no fraction", "5.", 5.0, 5.0},
        {"a zero mantissa with a huge exponent", "0e99999", 0.0, 0.0},
        {"blank", " \t", std::nullopt, std::nullopt},
        {"a lone point", ".", std::nullopt, std::nullopt},
        {"an exponent without digits", "1e", std::nullopt, std::nullopt},
        {"a decimal comma", "1,5", std::nullopt, std::nullopt},
        {"infinity spelled out", "inf", std::nullopt, std::nullopt},
        {"not a number spelled out", "nan", std::nullopt, std::nullopt},
        {"hexadecimal", "0x10", std::nullopt, std::nullopt},
        {"two signs", "+-1", std::nullopt, std::nullopt},
        {"inner blank", "1 000", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const auto& [rules, want, who] : {std::tuple{journal, c.journal, "journal"},
                                               std::tuple{statistics, c.statistics, "statistics"}}) {
            const auto got = number_text(c.text, rules);
            // Stops the test on a mismatch, so the dereferences below have a value whenever one is
            // wanted.
            ASSERT_EQ(got.has_value(), want.has_value()) << c.name << " (" << who << ")";
            if (!want) continue;
            // EXPECT_DOUBLE_EQ accepts neighbouring doubles, and the largest double is the
            // neighbour of infinity, so infinities are checked by kind and sign.
            if (std::isinf(*want)) {
                EXPECT_TRUE(std::isinf(*got) && std::signbit(*got) == std::signbit(*want)) << c.name << " (" << who << ")";
            } else {
                EXPECT_DOUBLE_EQ(*got, *want) << c.name << " (" << who << ")";
            }
        }
    }
    // Negative zero compares equal to zero; the sign bit is what tells them apart.
    EXPECT_TRUE(std::signbit(*number_text("-1e-400", journal))) << "a vanishing negative keeps its sign";
    EXPECT_TRUE(std::signbit(*number_text("-0", statistics)));
}

// The C library's own reader takes the decimal mark of the locale the window
// system sets; number text keeps the point in every locale.
TEST(NumberText, PointInACommaLocale) {
    // Lives to the end of the test, so every read below happens under the comma locale. Without
    // the assertion on set, a machine lacking such a locale would pass while proving nothing.
    const test::CommaNumbers comma;
    ASSERT_TRUE(comma.set());
    const auto got = number_text("12.5", {});
    ASSERT_TRUE(got);
    EXPECT_DOUBLE_EQ(*got, 12.5);
    EXPECT_FALSE(number_text("12,5", {})) << "a comma is no mark of number text";
    EXPECT_DOUBLE_EQ(*parse_decimal("1.234,50"), 1234.5);
    EXPECT_DOUBLE_EQ(*parse_point_decimal("0.25"), 0.25);
}

// Fixed decimals as printf writes them in the C locale, under a locale whose
// printf writes a comma.
TEST(Money, FixedDecimalsKeepThePointInACommaLocale) {
    const test::CommaNumbers comma;
    ASSERT_TRUE(comma.set());
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Exact ties go to the even digit: 0.125 gives 0.12 and 2.5 gives 2. A negative count of
    // decimals acts as zero, and -0.04 keeps its sign as "-0.0", unlike in format_two_decimals.
    for (const Case& c : {Case{0.25, 2, "0.25"}, Case{83.333, 1, "83.3"}, Case{0.125, 2, "0.12"},
                          Case{2.5, 0, "2"}, Case{1180.0, 2, "1180.00"}, Case{-20.0, 2, "-20.00"},
                          Case{-0.04, 1, "-0.0"}, Case{1.5, -1, "2"}}) {
        EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.value << " to " << c.decimals;
    }
    // The double nearest 0.1 has 55 decimals, so 45 zeros fill the text up to 100.
    EXPECT_EQ(format_fixed(0.1, 100), "0.1000000000000000055511151231257827021181583404541015625" + std::string(45, '0'))
            << "the exact binary value, past what a small buffer holds";
    // Sign, 309 whole digits, point and 450 decimals: 761 characters.
    EXPECT_EQ(format_fixed(-1e308, 450).size(), 1 + 309 + 1 + 450u);
    EXPECT_EQ(format_two_decimals(1234.5), "1234.50");
    EXPECT_DOUBLE_EQ(round_cents(2.675), 2.67);
}

TEST(Money, TwoDecimalsRoundTheExactBinaryValue) {
    struct Case {
        double value;
        const char* text;
    };
    // 2.675 and 1.005 are stored slightly below their written values and so round down, while
    // 0.125 and 0.375 are exact ties and go to the even digit. A negative that rounds to nothing
    // loses its sign: -0.004 gives "0.00", but -0.006 gives "-0.01".
    for (const Case& c : {Case{0.125, "0.12"}, Case{0.375, "0.38"}, Case{2.675, "2.67"}, Case{1.005, "1.00"},
                          Case{1234.5, "1234.50"}, Case{-0.001, "0.00"}, Case{-1e-12, "0.00"},
                          Case{-0.004, "0.00"}, Case{-0.006, "-0.01"}, Case{0.0, "0.00"}}) {
        EXPECT_EQ(format_two_decimals(c.value), c.text) << c.value;
    }
    // Rounding to a number must agree with rounding to text, or a stored amount would differ from
    // the one shown.
    EXPECT_DOUBLE_EQ(round_cents(2.675), 2.67);
    EXPECT_DOUBLE_EQ(round_cents(0.125), 0.12);
    EXPECT_DOUBLE_EQ(round_cents(10.0 / 3.0), 3.33);
}

TEST(Money, ToleranceNamesTheComparison) {
    EXPECT_TRUE(isti_iznos(0.1 + 0.2, 0.3));
    EXPECT_TRUE(isti_iznos(10.004, 10.0));
    EXPECT_FALSE(isti_iznos(10.02, 10.0));
    // The magnitude is what counts: 0.009 is within the default tolerance, while -0.01 lies at its
    // edge and is no longer zero.
    EXPECT_TRUE(je_nula(0.009));
    EXPECT_FALSE(je_nula(-0.01));
    // The same comparison with a much finer tolerance, which falls between 1e-10 and 1e-8.
    EXPECT_TRUE(je_nula(1e-10, QUANTITY_TOLERANCE));
    EXPECT_FALSE(je_nula(1e-8, QUANTITY_TOLERANCE));
    EXPECT_TRUE(vece_od(10.02, 10.0));
    // A difference inside the tolerance is not greater, so 10.005 against 10.0 does not count.
    EXPECT_FALSE(vece_od(10.005, 10.0));
}

}  // namespace
}  // namespace vlx::core
