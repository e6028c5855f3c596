// The accounting data sets: reload, start-up seeding, KAPITAL fix, chart
// normalisation and the keyed save, through the owner of the sets over a
// test's own store.
#include "accounting/accounting_data.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/accounting_store.h"
#include "support/workdir.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using test::FixedClock;
using test::LogEntry;
using test::RecordingLog;
using test::StoredBooks;

// Exercises the object that holds the accounting data sets: loading them, seeding missing class
// names and base sub-classes, rewriting old class names, tidying the chart and saving records
// under their ids. make() builds a data object with its own owner over whatever the store holds,
// so calling it twice in a test acts out two program starts. A typical test puts raw records into
// the store, loads, and compares what is stored, held and logged. It often counts writes too,
// since a start with nothing to change must leave the store alone. The tests at the end call the
// conversion functions directly, without a store.
class AccountingDataTest : public test::WorkdirTest {
protected:
    // A page's data over an owner of its own, as a page started now holds it.
    AccountingData& make() {
        // Owners and data objects live behind unique_ptr, so the references handed out stay valid
        // when a later make() makes the vectors grow.
        sets_.push_back(std::make_unique<core::SetsOwner>());
        // The clock goes in before the data object is built, so the creation dates written by
        // seeding can be predicted.
        sets_.back()->set_context(core::Context(clock_));
        data_.push_back(std::make_unique<AccountingData>(*sets_.back(), sets_.back()->fresh(), log_.sink()));
        return *data_.back();
    }
    StoredBooks store_;
    RecordingLog log_;
    FixedClock clock_;
    // Declared before data_, because members are destroyed in reverse order: the data objects must
    // go before the owners they were built over.
    std::vector<std::unique_ptr<core::SetsOwner>> sets_;
    std::vector<std::unique_ptr<AccountingData>> data_;
};

TEST_F(AccountingDataTest, FirstStartSeedsClassesAndBaseSubclassesOnly) {
    auto& data = make();
    data.load_all_accounting_data();

    EXPECT_TRUE(data.loaded_ok());
    // The class list is one text with a name on each line and not a JSON array; the next test
    // shows that an array is accepted too.
    EXPECT_EQ(store_.stored(DataSetId::accounting_settings),
              (Json{{"lista_klasa", "ASSETS\nLIABILITIES\nEQUITY\nREVENUE\nEXPENSES\nFREEGROUP"}}));
    const Json subclasses = store_.stored(DataSetId::accounting_subclasses);
    std::vector<std::string> keys;
    for (const auto& [key, record] : subclasses.items()) {
        keys.push_back(key);
        EXPECT_EQ(record["active"], true);
        EXPECT_EQ(record["created_date"], "2024-06-15 10:30:00");
        EXPECT_EQ(record["id"], key);
    }
    // The keys come in seeding order, which is not alphabetical.
    EXPECT_EQ(keys, (std::vector<std::string>{"SALARY", "INVENTORY", "INCOME_FROM_SALES", "COST_OF_GOOD_SOLD",
                                              "OPEN/CLOSE"}));
    EXPECT_EQ(subclasses["OPEN/CLOSE"]["class"], "FREEGROUP");
    EXPECT_EQ(subclasses["OPEN/CLOSE"]["description"], "VanBilansna evidencija - ne utiče na bilans");
    // No default chart and no journal are written.
    EXPECT_EQ(store_.writes(DataSetId::accounting_knjizenja), 0);
    EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), 0);
    // A journal that was never stored is held as an empty object and not as null, so callers can
    // look up and iterate without a check.
    EXPECT_TRUE(data.knjizenja_data().is_object() && data.knjizenja_data().empty());
    EXPECT_EQ(log_.entries, (std::vector<LogEntry>{{"Sistem", "Accounting data loaded successfully"}}));
}

TEST_F(AccountingDataTest, ClassListSeedingAndKapitalFix) {
    struct Case {
        const char* name;
        Json stored;
        Json after_seeding;
        Json after_fix;
        int settings_saves;
    };
    // The five names that seeding appends, in this order, when ASSETS is the only base name
    // already there.
    const std::string tail = "\nLIABILITIES\nEQUITY\nREVENUE\nEXPENSES\nFREEGROUP";
    const Json all_six = Json::array({"ASSETS", "LIABILITIES", "EQUITY", "REVENUE", "EXPENSES", "FREEGROUP"});
    // In the first case seeding appends five names and the rewrite then changes KAPITAL, which
    // makes two saves. In the second, blanks and empty lines are dropped and all six names are
    // added in one save; there is no KAPITAL, so the rewrite saves nothing. The lists are
    // complete: one is not saved at all, the other once for its KAPITAL.
    const std::vector<Case> cases = {
        {"KAPITAL is kept beside the appended names, then rewritten", "ASSETS\nKAPITAL", "ASSETS\nKAPITAL" + tail,
         "ASSETS\nCAPITAL" + tail, 2},
        {"the comparison is exact, so Assets still gets ASSETS", " Assets \n\n", "Assets\nASSETS" + tail,
         "Assets\nASSETS" + tail, 1},
        {"a complete list stays a list and is not saved", all_six, all_six, all_six, 0},
        {"a KAPITAL entry of a list becomes CAPITAL", Json::array({"KAPITAL", "ASSETS", "LIABILITIES", "EQUITY",
                                                                   "REVENUE", "EXPENSES", "FREEGROUP"}),
         Json::array({"KAPITAL", "ASSETS", "LIABILITIES", "EQUITY", "REVENUE", "EXPENSES", "FREEGROUP"}),
         Json::array({"CAPITAL", "ASSETS", "LIABILITIES", "EQUITY", "REVENUE", "EXPENSES", "FREEGROUP"}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The currency has nothing to do with classes. It is there to show that a save of the
        // class list keeps the other settings.
        store_.put(DataSetId::accounting_settings, Json{{"lista_klasa", c.stored}, {"default_valuta", "EUR"}});
        // Counted after the put, since only the saves of the two steps below are of interest.
        const auto writes = store_.writes(DataSetId::accounting_settings);
        auto& data = make();
        // Loads without the start-up steps, so that seeding and the rewrite can be run and checked
        // one after the other.
        ASSERT_TRUE(data.load_accounting_data());
        data.ensure_canonical_accounting_defaults();
        EXPECT_EQ(data.settings_data()["lista_klasa"], c.after_seeding);
        data.fix_kapital_in_settings();
        EXPECT_EQ(data.settings_data()["lista_klasa"], c.after_fix);
        EXPECT_EQ(store_.stored(DataSetId::accounting_settings)["lista_klasa"], c.after_fix);
        EXPECT_EQ(store_.stored(DataSetId::accounting_settings)["default_valuta"], "EUR");
        EXPECT_EQ(store_.writes(DataSetId::accounting_settings) - writes, c.settings_saves);
    }
}

TEST_F(AccountingDataTest, SoftDeletedBaseSubclassComesBackActiveOthersStay) {
    store_.put(DataSetId::accounting_subclasses,
               Json{{"SALARY", {{"name", "Salary"}, {"class", "EXPENSES"}, {"active", false},
                                {"created_date", "2023-01-01 00:00:00"}}},
                    {"INVENTORY", {{"name", "Inventory"}, {"class", "ASSETS"}, {"created_date", "2023-01-01 00:00:00"}}},
                    {"RENT", {{"name", "Rent"}, {"class", "EXPENSES"}, {"active", true}}}});
    // Moved away from the fixture's date, so that a record revived now can be told from its old
    // 2023 date.
    clock_.set(QDateTime(QDate(2025, 2, 3), QTime(8, 0, 0)));
    auto& data = make();
    data.load_all_accounting_data();
    const Json stored = store_.stored(DataSetId::accounting_subclasses);
    EXPECT_EQ(stored["SALARY"]["active"], true);
    // Reviving sets a new creation date along with the flag; the old date is not kept.
    EXPECT_EQ(stored["SALARY"]["created_date"], "2025-02-03 08:00:00");
    // Without `active` a sub-class counts as active and is left alone.
    EXPECT_EQ(stored["INVENTORY"]["created_date"], "2023-01-01 00:00:00");
    EXPECT_EQ(stored["RENT"]["name"], "Rent");
    // The five base sub-classes and RENT, which is no base one and stays as it was.
    EXPECT_EQ(stored.size(), 6u);
}

TEST_F(AccountingDataTest, ChartNormalisation) {
    store_.put(DataSetId::accounting_kontni_okvir,
               Json{{"2410", {{"broj", "2410"}, {"naziv", "Banka"}, {"klasa", "Aktiva"}}},
                    {"9000", {{"broj", "9000"}, {"klasa", "oprema"}, {"tip_izvestaja", "Income Statement"}}},
                    {"6000", {{"broj", "6000"}, {"klasa", "REVENUE"}, {"tip_izvestaja", "Balance Sheet"}}},
                    {"0100", {{"broj", "0100"}, {"naziv", "Bez klase"}, {"tip_izvestaja", "x"}}}});
    const auto writes = store_.writes(DataSetId::accounting_kontni_okvir);
    auto& data = make();
    data.load_all_accounting_data();
    const Json chart = store_.stored(DataSetId::accounting_kontni_okvir);
    EXPECT_EQ(chart["2410"]["klasa"], "ASSETS");
    EXPECT_EQ(chart["2410"]["tip_izvestaja"], "Balance Sheet");
    // A user class is upper-cased and keeps its report type.
    EXPECT_EQ(chart["9000"]["klasa"], "OPREMA");
    EXPECT_EQ(chart["9000"]["tip_izvestaja"], "Income Statement");
    EXPECT_EQ(chart["6000"]["tip_izvestaja"], "Income Statement");
    EXPECT_EQ(chart["0100"]["tip_izvestaja"], "x");
    EXPECT_FALSE(chart["0100"].contains("klasa"));
    EXPECT_EQ(data.kontni_okvir_data(), chart);
    // One save covers the changes of all accounts.
    EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), writes + 1);

    // A second start finds nothing to change and writes nothing.
    auto& again = make();
    again.load_all_accounting_data();
    EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), writes + 1);
}

TEST_F(AccountingDataTest, ChartNormalisationGivesMissingNumberFromKey) {
    // A chart stored in one document (an older layout) keeps its keys but
    // not a missing number.
    Json whole = Json::array(
            {Json{{"1000", {{"naziv", "Kasa"}, {"klasa", "ASSETS"}, {"tip_izvestaja", "Balance Sheet"}}}}});
    ASSERT_TRUE(core::save_data(whole, "accounting_kontni_okvir"));
    auto& data = make();
    ASSERT_TRUE(data.load_accounting_data());
    // Shows that loading did not supply the number, so what the next steps find was added by the
    // normalisation. Class and report type are already in order, so the missing number alone must
    // count as a change.
    ASSERT_FALSE(data.kontni_okvir_data()["1000"].contains("broj"));
    EXPECT_TRUE(data.normalize_chart_of_accounts());
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir)["1000"]["broj"], "1000");
}

TEST_F(AccountingDataTest, ChartWithAClassThatIsNotTextIsLeftAlone) {
    store_.put(DataSetId::accounting_kontni_okvir,
               Json{{"1000", {{"broj", "1000"}, {"klasa", "aktiva"}}}, {"2000", {{"broj", "2000"}, {"klasa", 2}}}});
    const auto writes = store_.writes(DataSetId::accounting_kontni_okvir);
    auto& data = make();
    ASSERT_TRUE(data.load_accounting_data());
    const Json before = data.kontni_okvir_data();
    EXPECT_FALSE(data.normalize_chart_of_accounts());
    EXPECT_EQ(data.kontni_okvir_data(), before);
    EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), writes);
}

TEST_F(AccountingDataTest, ReloadThatCannotReadWritesNothing) {
    // A readable journal beside the unreadable settings: one failed set is enough for the load to
    // count as failed, and the readable ones are not written either.
    store_.put(DataSetId::accounting_knjizenja, Json{{"T1", {{"konto", "1000"}, {"duguje", 10}}}});
    store_.make_unreadable(DataSetId::accounting_settings);
    std::map<DataSetId, std::int64_t> writes;
    // Counts are taken for each accounting set, since the put above may already have been counted.
    for (const auto id : ACCOUNTING_SETS) writes[id] = store_.writes(id);
    auto& data = make();
    data.load_all_accounting_data();
    EXPECT_FALSE(data.loaded_ok());
    EXPECT_EQ(data.settings_data(), Json::object()) << "an unread set is held empty";
    ASSERT_EQ(log_.entries.size(), 1u);
    EXPECT_EQ(log_.entries[0].tip, "Greška");
    EXPECT_EQ(log_.entries[0].opis.rfind("Error loading accounting data: ", 0), 0u);
    // The unread settings are never seeded over, not even by a later
    // operation: a set whose read failed is not written.
    for (const auto id : ACCOUNTING_SETS) EXPECT_EQ(store_.writes(id), writes[id]) << core::table_name(id);
    // Called by hand after the failed load. The settings held are an empty object, which looks
    // just like a first start, so seeding by content alone would overwrite what could not be read.
    EXPECT_FALSE(data.fix_kapital_in_settings());
    data.ensure_canonical_accounting_defaults();
    EXPECT_EQ(store_.writes(DataSetId::accounting_settings), writes[DataSetId::accounting_settings]);
}

TEST_F(AccountingDataTest, ReloadShapesAndEmptiesTheMapping) {
    store_.put(DataSetId::accounting_mapping, Json::array({{{"konto", "1000"}, {"klasa", "ASSETS"}}}));
    store_.put(DataSetId::accounting_bilans, Json::array({{{"x", 1}}}));
    store_.put(DataSetId::accounting_knjizenja, Json{{"T1", {{"konto", "1000"}}}});
    auto& data = make();
    ASSERT_TRUE(data.load_accounting_data());
    // The mapping was stored with a record, yet a reload leaves it an empty object, while the list
    // of bilans keeps its shape and content.
    EXPECT_EQ(data.mapping_data, Json::object());
    EXPECT_EQ(data.bilans_data(), Json::array({{{"x", 1}}}));
    EXPECT_TRUE(data.uspeh_data().empty());
    // The record was stored without an id and gets its key as transaction_id.
    EXPECT_EQ(data.knjizenja_data()["T1"]["transaction_id"], "T1");
}

TEST_F(AccountingDataTest, KeyedSave) {
    struct Case {
        const char* name;
        Json data;
        bool refuse;
        bool result;
        std::vector<LogEntry> log;
        Json stored;
    };
    const std::string jn = "accounting_knjizenja";
    // ITEM_n takes the position in the list and not a count of missing ids: the second record has
    // its own T9, so the third becomes ITEM_2. The plain 5 is wrapped in a record with its value
    // and index. Text gives false and writes nothing, and a refused save gives false with the
    // reason in the log.
    const std::vector<Case> cases = {
        {"a map is saved as it is", Json{{"A", {{"opis", "x"}}}}, false, true,
         {{"Sistem", "Data saved successfully to " + jn}}, Json{{"A", {{"opis", "x"}, {"transaction_id", "A"}}}}},
        {"a list of records without ids is saved under ITEM_n",
         Json::array({{{"opis", "a"}}, {{"opis", "b"}, {"transaction_id", "T9"}}, {{"opis", "c"}}, 5}), false, true,
         {{"Upozorenje", "Warning: Data for " + jn + " is not a dictionary"},
          {"Sistem", "Data saved successfully to " + jn}},
         Json{{"ITEM_0", {{"opis", "a"}, {"transaction_id", "ITEM_0"}}},
              {"T9", {{"opis", "b"}, {"transaction_id", "T9"}}},
              {"ITEM_2", {{"opis", "c"}, {"transaction_id", "ITEM_2"}}},
              {"ITEM_3", {{"data", 5}, {"index", 3}, {"transaction_id", "ITEM_3"}}}}},
        {"text cannot become a map", "abc", false, false,
         {{"Upozorenje", "Warning: Data for " + jn + " is not a dictionary"},
          {"Greška", "Error: Cannot convert data for " + jn + " to dictionary"}},
         Json::object()},
        {"a failed save is no success", Json{{"A", {{"opis", "x"}}}}, true, false,
         {{"Greška", "Error saving data to " + jn + ": database is locked"}}, Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_.put(DataSetId::accounting_knjizenja, Json::object());
        // The store is shared by all the cases, so a refusal set for one must not reach the next.
        store_.refuse_saves.clear();
        if (c.refuse) store_.refuse_saves.insert(DataSetId::accounting_knjizenja);
        // The stored log also grows from case to case; remembering its length lets the comparison
        // below start at this case's first entry.
        const std::size_t logged = test::stored_log().size();
        RecordingLog log;
        core::SetsOwner sets;
        sets.set_context(core::Context(clock_));
        AccountingData data(sets, sets.fresh(), log.sink());
        EXPECT_EQ(data._save_accounting_data(DataSetId::accounting_knjizenja, c.data), c.result);
        // What was stored is logged with it; what was not, directly.
        std::vector<LogEntry> entries = log.entries;
        const auto stored_log = test::stored_log();
        // Entries logged directly go first, which matches the expected order: the warning about
        // the shape, then the success that was stored with the data.
        entries.insert(entries.end(), stored_log.begin() + static_cast<std::ptrdiff_t>(logged), stored_log.end());
        EXPECT_EQ(entries, c.log);
        EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), c.stored);
    }
}

// The page's road: the main window's owner of the sets over the real store.
TEST_F(AccountingDataTest, StartUpThroughTheOwnerOfTheSets) {
    // The number is missing and the class is an alias, so a correct result shows that the start-up
    // steps ran over the real store too.
    Json chart = {{"2410", {{"naziv", "Banka"}, {"klasa", "aktiva"}}}};
    ASSERT_TRUE(core::save_set(DataSetId::accounting_kontni_okvir, chart).ok());
    core::SetsOwner sets;
    sets.set_context(core::Context(clock_));
    AccountingData data(sets, sets.fresh(), log_.sink());
    data.load_all_accounting_data();
    ASSERT_TRUE(data.loaded_ok());

    const auto stored = core::load_set(DataSetId::accounting_kontni_okvir);
    ASSERT_TRUE(stored.ok);
    EXPECT_EQ(stored.data["2410"]["klasa"], "ASSETS");
    EXPECT_EQ(stored.data["2410"]["broj"], "2410");
    // The saved chart must also replace the owner's copy; otherwise its other readers would go on
    // with the class aktiva.
    EXPECT_EQ(sets.get(DataSetId::accounting_kontni_okvir), stored.data) << "the owner holds what was saved";
    EXPECT_EQ(core::load_set(DataSetId::accounting_subclasses).data.size(), 5u);
    EXPECT_EQ(core::load_set(DataSetId::accounting_settings).data["lista_klasa"],
              "ASSETS\nLIABILITIES\nEQUITY\nREVENUE\nEXPENSES\nFREEGROUP");

    // A second start reads what the first one wrote and changes nothing.
    auto& again = make();
    again.load_all_accounting_data();
    EXPECT_EQ(again.kontni_okvir_data(), stored.data);
    EXPECT_EQ(again.subclasses_data(), core::load_set(DataSetId::accounting_subclasses).data);
}

TEST(StandardizeClassName, AliasesAndUserClasses) {
    // Blanks and letter case do not matter for the aliases, and singular and plural both work. An
    // unknown name is upper-cased, including letters such as š. KAPITAL is no alias and stays
    // itself, while capital becomes EQUITY, so once KAPITAL is rewritten to CAPITAL the name has a
    // known class.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"  aktiva ", "ASSETS"},
        {"Pasiva", "LIABILITIES"},
        {"capital", "EQUITY"},
        {"Prihodi", "REVENUE"},
        {"prihod", "REVENUE"},
        {"RASHODI", "EXPENSES"},
        {"rashod", "EXPENSES"},
        {"kapital", "KAPITAL"},
        {"FreeGroup", "FREEGROUP"},
        {"troškovi šume", "TROŠKOVI ŠUME"},
        {"Assets", "ASSETS"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(standardize_class_name(in), out) << in;
}

TEST(StoragePayload, NormalisedToOneMap) {
    EXPECT_EQ(_normalize_storage_payload(Json{{"a", 1}}), (Json{{"a", 1}}));
    EXPECT_EQ(_normalize_storage_payload(Json::array({{{"a", 1}}})), (Json{{"a", 1}}));
    // Objects in a list are merged in order and a later value wins: a is 1, then 3, and b stays 2.
    // The 7 is no object and is skipped. A payload with no object in it gives an empty map instead
    // of an error.
    EXPECT_EQ(_normalize_storage_payload(Json::array({{{"a", 1}, {"b", 2}}, 7, {{"a", 3}}})),
              (Json{{"a", 3}, {"b", 2}}));
    EXPECT_EQ(_normalize_storage_payload(Json::array({7})), Json::object());
    EXPECT_EQ(_normalize_storage_payload("x"), Json::object());
    EXPECT_EQ(_normalize_storage_payload(nullptr), Json::object());
}

TEST(StoragePayload, ChartDictUpperCasesClassFields) {
    Json chart = {{"1000", {{"klasa", " assets "}, {"tip_izvestaja", "Balance Sheet"}, {"naziv", "Kasa"}}},
                  {"2000", "not an account"}};
    // Works in place and returns the same object, so the caller's chart is changed even if the
    // result is ignored.
    Json& same = _normalize_chart_dict(chart);
    EXPECT_EQ(&same, &chart);
    // Class and report type are trimmed and upper-cased, the name is left as written, and a
    // missing podklasa is added as empty text. An entry that is no object passes through
    // untouched.
    EXPECT_EQ(chart["1000"],
              (Json{{"klasa", "ASSETS"}, {"tip_izvestaja", "BALANCE SHEET"}, {"naziv", "Kasa"}, {"podklasa", ""}}));
    EXPECT_EQ(chart["2000"], "not an account");
}

}  // namespace
}  // namespace vlx::accounting
