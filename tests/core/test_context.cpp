// The context's ids keep the formats stored before there was one: a prefix,
// the time of its clock and eight hex digits of a fresh UUID; a UUID as 36
// characters. A fixed context gives its ids in order, the given ones first.
#include "core/context.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/utils.h"
#include "support/fixed_context.h"

namespace vlx::core {
namespace {

TEST(Context, IdsCarryTheTimeOfItsClockAndItsUuids) {
    test::FixedContext fixed(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    fixed.give({QUuid(QStringLiteral("{8F14E45F-CEEA-467A-9575-B1D0C3A0C0DE}"))});
    const Context& ctx = fixed;
    EXPECT_EQ(ctx.new_id("MAT"), "MAT_20251231_235958_8f14e45f") << "given first, in lower case";
    EXPECT_EQ(ctx.new_uuid(), "00000001-0000-0000-0000-000000000000") << "then counted";
    fixed.set_time(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1)));
    EXPECT_EQ(ctx.new_id(), "_20260101_000001_00000002") << "no prefix: the separator stays";
}

TEST(Context, TheSystemsMakesFreshIdsOfTheSameShapes) {
    const Context& ctx = system_context();
    const std::string a = ctx.new_id("PRI");
    EXPECT_TRUE(std::regex_match(a, std::regex("PRI_[0-9]{8}_[0-9]{6}_[0-9a-f]{8}"))) << a;
    EXPECT_NE(a, ctx.new_id("PRI"));
    EXPECT_TRUE(std::regex_match(ctx.new_uuid(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_EQ(generate_transaction_id("PRI").size(), a.size());
    EXPECT_EQ(&LoadedSets().context().clock(), &system_clock()) << "an owner starts on the system's";
}

}  // namespace
}  // namespace vlx::core
