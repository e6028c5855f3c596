// Materials of finished goods in the stock map: which entry a material name
// means, the lines of one entry summed before the check, and when a
// material without an entry counts as short.
#include "production/material_stock.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"

namespace vlx::production {
namespace {

TEST(Finding, StockKey) {
    const Json z = {{"Folija (Materijal)", Json{{"kolicina", 1}}}, {"100001", Json{{"naziv_materijala", "Karton"}}}};
    EXPECT_EQ(stock_key_for(z, "Karton"), "100001");
    EXPECT_EQ(stock_key_for(z, "Folija"), "Folija (Materijal)");
    EXPECT_EQ(stock_key_by_name(z, "Folija"), std::nullopt);
}

// A production finds a material without an entry short even when it needs
// none of it; the edit's check only when it needs some.
TEST(Shortages, LinesOfOneEntrySummedAndAMissingEntryShortAsAsked) {
    const Json z = {{"100001", Json{{"naziv_materijala", "Karton"}, {"kolicina", 10.0}}}};
    const auto reqs = requirements({{"Karton", 6.0}, {"Folija", 0.0}, {"Karton", 5.0}}, z);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].key, "100001");
    EXPECT_DOUBLE_EQ(reqs[0].potrebno, 11.0);
    EXPECT_EQ(reqs[1].key, std::nullopt);
    struct Case {
        bool missing_is_short;
        std::vector<std::string> short_materials;
    };
    for (const Case& c : {Case{true, {"Karton", "Folija"}}, Case{false, {"Karton"}}}) {
        std::vector<std::string> named;
        for (const auto& s : shortages_of(reqs, z, c.missing_is_short)) named.push_back(s.materijal);
        EXPECT_EQ(named, c.short_materials) << c.missing_is_short;
    }
    EXPECT_TRUE(shortages_of(requirements({{"Karton", 10.0}}, z), z, true).empty()) << "all of the entry is enough";
}

}  // namespace
}  // namespace vlx::production
