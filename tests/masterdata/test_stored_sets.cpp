// An operation on one list through the owner of the loaded sets: the list
// and its log entry stored together, never over rows that could not be read,
// and a failed save named as such with nothing logged.
#include "masterdata/stored_sets.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/process_state.h"
#include "masterdata/kupci.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using test::make_customer;

class StoredSetsTest : public test::WorkdirTest {
protected:
    static Json stored(DataSetId id) { return core::load_set(id).data; }
    // A new working folder and store, for the next case of a table.
    void fresh() {
        core::reset_process_state();
        workdir_.reset();
        workdir_ = std::make_unique<test::TempWorkdir>();
    }
};

TEST_F(StoredSetsTest, TheListAndItsLogEntryAreStoredAndTheOwnerHoldsThem) {
    core::LoadedSets sets;
    sets.load({DataSetId::kupci});
    CustomerChange done;
    ASSERT_TRUE(sets.run(customer_add_operation(CustomerForm{"Alfa", "Glavna 1", "", "", "", ""}, &done)).ok());
    EXPECT_EQ(done.message, "Customer 'Alfa' has been successfully added!!");
    EXPECT_TRUE(done.kupci.empty()) << "the list went to the change";
    const Json kupci = stored(DataSetId::kupci);
    ASSERT_EQ(kupci.size(), 1u);
    EXPECT_EQ(kupci[0]["sifra_kupca"], "000001");
    EXPECT_EQ(sets.get(DataSetId::kupci), kupci);
    const Json log = stored(DataSetId::logovi);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["opis"], "Dodat kupac: Alfa");
}

TEST_F(StoredSetsTest, RefusalsWriteNothing) {
    const Json kupci = Json::array({make_customer("000001", "Alfa")});
    struct Case {
        const char* name;
        const char* customer;
        std::function<void()> arrange;
        std::string key;
        std::string text;  // a part of the refusal's text
    };
    const Case cases[] = {
        {"the operation refuses", "Alfa", [] {}, "kupac_vec_postoji", "Customer already exists!"},
        {"the list could not be read", "Beta", [] { test::corrupt_set(DataSetId::kupci); }, "podaci_nisu_sacuvani",
         "Not saved: the stored data could not be read"},
        {"the store refuses", "Beta", [] { test::refuse_saves(DataSetId::kupci); }, "podaci_nisu_sacuvani", "saving refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        test::store_set(DataSetId::kupci, kupci);
        c.arrange();
        const int rows = test::row_count(DataSetId::kupci);
        core::LoadedSets sets;
        sets.load({DataSetId::kupci});
        const auto refused = sets.run(customer_add_operation(CustomerForm{c.customer, "", "", "", "", ""}, nullptr));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().key, c.key);
        EXPECT_THAT(refused.error().text(), ::testing::HasSubstr(c.text));
        EXPECT_EQ(not_stored(refused.error()), c.key == "podaci_nisu_sacuvani");
        EXPECT_EQ(test::row_count(DataSetId::kupci), rows) << "the stored rows are still there";
        EXPECT_TRUE(stored(DataSetId::logovi).empty());
    }
}

}  // namespace
}  // namespace vlx::masterdata
