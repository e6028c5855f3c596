// Product types, transaction ids and resource paths.
#include <regex>

#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

#include "core/constants.h"
#include "core/utils.h"

using namespace vlx::core;

TEST(ProductType, AcceptedFormsAndNearMisses) {
    struct Case { const char* input; const char* expected; };
    // Outer spaces and letter case are ignored, É included, but inner text has to match: a double
    // space or a hyphen gives "". The output "material" is accepted as input again, while
    // "finished_product" is not, so normalizing twice can lose a type.
    const Case cases[] = {
        {"Material", "material"},          {"Finished goods", "finished_product"},
        {"  GOTOV PROIZVOD  ", "finished_product"}, {"MATÉRIAU", "material"},
        {"raw material", "material"},      {"Materijal", "material"},
        {"finished_product", ""},          {"material", "material"},
        {"finished  goods", ""},           {"finished-goods", ""},
        {"", ""},                          {"kutija", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_product_type(c.input), c.expected) << c.input;
    EXPECT_TRUE(is_finished_product("Finished goods"));
    EXPECT_FALSE(is_finished_product(""));
    // An unknown or empty type is neither finished product nor material, so one check being false
    // does not imply the other.
    EXPECT_FALSE(is_material(""));
    EXPECT_TRUE(is_material(" materia "));
}

TEST(Constants, ReferenceValues) {
    EXPECT_EQ(DEFAULT_CURRENCY, "RSD");
    EXPECT_EQ(DEFAULT_UNIT, "kom");
    EXPECT_EQ(SUPPORTED_CURRENCIES.front(), "RSD");
    EXPECT_EQ(SUPPORTED_CURRENCIES.back(), "DKK");
    EXPECT_TRUE(ALLOW_NEGATIVE_BALANCE);
}

TEST(TransactionId, FormatAndLength) {
    const std::regex form(R"(PRI_(\d{8}_\d{6})_[0-9a-f]{8})");
    // The clock is read on both sides of the call because the second may change in between; the
    // id's time has to equal one of the two.
    const auto before = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss").toStdString();
    const auto id = generate_transaction_id("PRI");
    const auto after = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss").toStdString();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(id, m, form)) << id;
    // 3 for PRI, 1 for the separator, 15 for date and time, 1 more separator and 8 hex digits make
    // 28. Without a prefix the first separator stays, giving 25.
    EXPECT_EQ(id.size(), 28u);
    EXPECT_TRUE(m[1] == before || m[1] == after);

    const auto bare = generate_transaction_id();
    EXPECT_EQ(bare.size(), 25u);
    EXPECT_EQ(bare.front(), '_');
    // Both ids will usually fall in the same second, so the hex tail has to tell them apart.
    EXPECT_NE(generate_transaction_id("X"), generate_transaction_id("X"));
}

TEST(ResourcePath, ResolvesAgainstWorkingFolder) {
    // A relative name is resolved against the current folder, not the program's own.
    EXPECT_EQ(resource_path("logo.png"), QDir::current().absoluteFilePath("logo.png").toStdString());
}
