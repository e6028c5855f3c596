// A posting over a chart that did not read is refused as a read failure,
// never as "no such account" from an empty chart, and writes nothing.
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "accounting/accounting_operations.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/accounting_store.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;

class PostingFailedRead : public test::WorkdirTest {};

// The sets are first saved whole, then one unreadable row is put beside the good chart rows, so
// that loading meets a chart that exists but does not parse.
TEST_F(PostingFailedRead, AChartThatDidNotReadRefusesThePostingWithNothingWritten) {
    // Both accounts of the draft are in the chart, so a refusal for a missing account could only
    // come from the failed read.
    Json chart = {{"2410", {{"broj", "2410"}, {"naziv", "Banka"}, {"klasa", "ASSETS"}, {"podklasa", "Banka"},
                            {"tip_izvestaja", "Balance Sheet"}}},
                  {"6000", {{"broj", "6000"}, {"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"podklasa", "Prihodi"},
                            {"tip_izvestaja", "Income Statement"}}}};
    Json journal = Json::object();
    Json settings = {{"lista_klasa", "ASSETS\nLIABILITIES\nEQUITY\nREVENUE\nEXPENSES"}};
    ASSERT_TRUE(core::save_set(DataSetId::accounting_kontni_okvir, chart).ok());
    ASSERT_TRUE(core::save_set(DataSetId::accounting_knjizenja, journal).ok());
    ASSERT_TRUE(core::save_set(DataSetId::accounting_settings, settings).ok());
    {
        // The block closes this second connection before the sets are loaded from the same
        // database.
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        // The row goes in by plain SQL because save_set takes a Json value and could not store
        // text that is not JSON.
        db.exec("INSERT INTO accounting_kontni_okvir (json) VALUES ('{not json')");
    }
    // Counted after the setup, so entries written by the saves above do not matter.
    const auto logs_before = test::stored_log().size();

    const test::FixedClock clock;
    core::SetsOwner sets;
    sets.load_changed({DataSetId::accounting_kontni_okvir, DataSetId::accounting_knjizenja,
                       DataSetId::accounting_settings});
    // The draft balances, 30 debit against 30 credit, which leaves the chart as the reason to
    // refuse it.
    const std::vector<journal::DraftLine> draft = {
        {.datum = "2025-03-20", .opis = "Nalog", .konto = "2410", .duguje = 30.0, .valuta = "RSD"},
        {.datum = "2025-03-20", .opis = "Nalog", .konto = "6000", .potrazuje = 30.0, .valuta = "RSD"}};
    sets.set_context(core::Context(clock));
    const auto ran = core::commit(sets, ops::post_draft, draft);
    ASSERT_FALSE(ran);
    const std::string text = ran.error().text();
    EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
    EXPECT_NE(text.find("(Accounting: chart of accounts)"), std::string::npos) << text;
    // A message about a missing account would name 2410, the first account of the draft.
    EXPECT_EQ(text.find("2410"), std::string::npos) << text;

    // Both the journal and the log are read back from storage, since a refused commit must leave
    // neither a posting nor a trace of one.
    EXPECT_TRUE(test::stored_set(DataSetId::accounting_knjizenja).empty());
    EXPECT_EQ(test::stored_log().size(), logs_before);
}

}  // namespace
}  // namespace vlx::accounting
