// Writing back a changed set through the owner of the loaded sets: never
// over rows that could not be read, and a failed save named as such.
#include "masterdata/stored_sets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using test::make_customer;

class StoredSetsTest : public test::WorkdirTest {};

TEST_F(StoredSetsTest, SavesAndTheOwnerHoldsWhatIsStored) {
    core::LoadedSets sets;
    sets.load({DataSetId::kupci});
    const Json kupci = Json::array({make_customer("000001", "Alfa")});
    ASSERT_TRUE(save_changed_set(sets, DataSetId::kupci, kupci).ok());
    EXPECT_EQ(core::load_set(DataSetId::kupci).data, kupci);
    EXPECT_EQ(sets.get(DataSetId::kupci), kupci);
}

TEST_F(StoredSetsTest, ASetWhoseReadFailedIsNotWrittenOver) {
    test::store_set(DataSetId::kupci, Json::array({make_customer("000001", "Alfa")}));
    test::corrupt_set(DataSetId::kupci);
    core::LoadedSets sets;
    sets.load({DataSetId::kupci});
    ASSERT_FALSE(sets.read_ok(DataSetId::kupci));
    const auto refused = save_changed_set(sets, DataSetId::kupci, Json::array({make_customer("000001", "Beta")}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "podaci_nisu_sacuvani");
    EXPECT_EQ(refused.error().text(), "Not saved: the stored data could not be read");
    EXPECT_EQ(test::row_count(DataSetId::kupci), 2) << "both stored rows are still there";
}

TEST_F(StoredSetsTest, AFailedSaveNamesItsReason) {
    const Json kupci = Json::array({make_customer("000001", "Alfa")});
    test::store_set(DataSetId::kupci, kupci);
    test::refuse_saves(DataSetId::kupci);
    core::LoadedSets sets;
    sets.load({DataSetId::kupci});
    const auto refused = save_changed_set(sets, DataSetId::kupci, Json::array({make_customer("000002", "Beta")}));
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error().text(), ::testing::AllOf(::testing::StartsWith("Not saved: "),
                                                         ::testing::HasSubstr("saving refused")));
    EXPECT_EQ(sets.get(DataSetId::kupci), kupci);
    EXPECT_EQ(core::load_set(DataSetId::kupci).data, kupci);
}

}  // namespace
}  // namespace vlx::masterdata
