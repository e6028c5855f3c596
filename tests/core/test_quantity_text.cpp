// A quantity put into a text: what arithmetic leaves beyond the quantity
// tolerance shows no digits, whole quantities keep their ".0".
#include "core/numbers.h"

#include <string>

#include <gtest/gtest.h>

namespace vlx::core {
namespace {

// The sums are computed here, not typed in as results, so the real binary residue reaches
// quantity_text.
TEST(QuantityText, ResidueOfArithmeticShowsNoDigits) {
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    // Rounding to nine decimals comes first, then trailing zeros go, down to one decimal:
    // 99.9999999999986 becomes "100.0" and 7.5 stays "7.5". A residue such as -1e-12 rounds to
    // zero and drops its sign. 1e17 is past the digits a double holds reliably, so it keeps its
    // exponent form and gets no ".0".
    const Case cases[] = {
            {"0.4 x 7 leaves 2.8000000000000003", 0.4 * 7, "2.8"},
            {"1.2 + 1.6 leaves 2.8000000000000003", 1.2 + 1.6, "2.8"},
            {"0.1 + 0.2 leaves 0.30000000000000004", 0.1 + 0.2, "0.3"},
            {"a thousand tenths fall short of 100", 99.9999999999986, "100.0"},
            {"a sum that nets to a residue is nothing", 0.1 + 0.2 - 0.3, "0.0"},
            {"a negative residue is no negative zero", -1e-12, "0.0"},
            {"whole quantities keep one decimal place", 12.0, "12.0"},
            {"halves", 7.5, "7.5"},
            {"negatives", -2.25, "-2.25"},
            {"nine decimals hold", 0.123456789, "0.123456789"},
            {"the tenth decimal is past the tolerance", 0.1234567891, "0.123456789"},
            {"large quantities keep their cents", 1234567.89, "1234567.89"},
            {"beyond fifteen digits the double's own text", 1e17, "1e+17"},
    };
    for (const auto& c : cases) EXPECT_EQ(quantity_text(c.value), c.text) << c.name;
}

}  // namespace
}  // namespace vlx::core
