// The activity log: the record it appends, the 5000-entry cap, a row that
// cannot be read left alone, failed appends told to the application log and
// the user, and appends from two workstations at once.
#include "system/activity_log.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QString>
#include <QtGlobal>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class ActivityLogTest : public vlx::test::WorkdirTest {
protected:
    // Reads the raw text of the rows over a separate connection, without parsing it, so a row that
    // is not valid JSON can be compared like the others.
    static std::vector<std::string> stored_rows() {
        SQLite::Database db("velmora.db");
        SQLite::Statement q(db, "SELECT json FROM logovi ORDER BY id");
        std::vector<std::string> rows;
        while (q.executeStep()) rows.emplace_back(q.getColumn(0).getText());
        return rows;
    }
    // Builds n entries with ids 1 to n and texts "e1" to "en". After a trim, the text of the first
    // entry tells how many were dropped: "e3" in front means that two are gone.
    static Json entries(std::size_t n) {
        Json log = Json::array();
        for (std::size_t i = 1; i <= n; ++i)
            log.push_back({{"id", i}, {"datum_vreme", "2025-01-01 08:00:00"}, {"tip_operacije", "Dodavanje"},
                           {"opis", "e" + std::to_string(i)}, {"detalji", {{"tab", "Kupci"}}}, {"korisnik", "Sistem"}});
        return log;
    }
};

TEST_F(ActivityLogTest, EntryHasItsSixFieldsInOrder) {
    struct Case {
        const char* behaviour;
        Json detalji;
        Json stored;
    };
    const Case cases[] = {
        {"details as given", Json{{"tab", "Otpremnice"}, {"broj_otpremnice", "OTP-0001"}},
         Json{{"tab", "Otpremnice"}, {"broj_otpremnice", "OTP-0001"}}},
        {"no details", Json(), Json::object()},
        {"empty details", Json::object(), Json::object()},
    };
    // The store is not emptied between the cases, so the log grows by one entry per case, and n is
    // both the expected size and the id of the newest entry.
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ASSERT_TRUE(add_log_to_system("Dodavanje", "Nova otpremnica: OTP-0001", c.detalji));
        const Json log = load_data("logovi");
        ASSERT_EQ(log.size(), ++n);
        const Json& entry = log.back();
        std::vector<std::string> keys;
        // The keys are collected in stored order, because comparing whole objects need not show a
        // changed order.
        for (auto it = entry.begin(); it != entry.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "datum_vreme", "tip_operacije", "opis", "detalji", "korisnik"}));
        EXPECT_EQ(entry["id"], n);
        EXPECT_TRUE(std::regex_match(entry["datum_vreme"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
        EXPECT_EQ(entry["tip_operacije"], "Dodavanje");
        EXPECT_EQ(entry["opis"], "Nova otpremnica: OTP-0001");
        EXPECT_EQ(entry["detalji"], c.stored);
        EXPECT_EQ(entry["korisnik"], "Sistem");
    }
    // The fourth argument replaces the default user "Sistem", which the cases above rely on.
    ASSERT_TRUE(add_log_to_system("Izmena", "Kupac: Đorđe", Json::object(), "Marko"));
    EXPECT_EQ(load_data("logovi").back()["korisnik"], "Marko");
}

TEST_F(ActivityLogTest, ABatchStoresItsEntriesTogetherWhenItEnds) {
    // Starts one entry below the cap: Marko's entry fills the log to 5000, and the two held
    // entries then push out e1 and e2.
    ASSERT_TRUE(save_data(entries(MAX_LOG_ENTRIES - 1), "logovi"));
    int log_writes = 0;
    // Counts the writes that touch the log table; the comparison adds 1 for "logovi" and 0 for
    // another table.
    set_commit_step_hook([&](std::string_view table) { log_writes += table == "logovi"; });
    {
        const LogBatch batch;
        {
            const LogBatch inner;  // nested: the outer one stores
            ASSERT_TRUE(add_log_to_system("Sistem", "Chart refreshed"));
        }
        ASSERT_TRUE(add_log_to_system("Sistem", "Journal refreshed", Json{{"tab", "Knjizenje"}}));
        ASSERT_TRUE(add_log_to_system("Izmena", "Kupac: Đorđe", Json::object(), "Marko"));  // another user: now
        // 4999 entries plus Marko's make the cap, which shows that the two "Sistem" entries are
        // still held back at this point.
        EXPECT_EQ(load_data("logovi").size(), MAX_LOG_ENTRIES);
        EXPECT_EQ(load_data("logovi").back()["korisnik"], "Marko");
    }
    // Removed after the outer batch has ended, so that its write is counted, and before log_writes
    // goes out of scope, since the hook refers to it.
    set_commit_step_hook({});
    EXPECT_EQ(log_writes, 2) << "Marko's entry, then the batch in one write";
    const Json log = load_data("logovi");
    ASSERT_EQ(log.size(), MAX_LOG_ENTRIES) << "the oldest trimmed as single appends trim";
    EXPECT_EQ(log.front()["opis"], "e3");
    const Json& last = log[MAX_LOG_ENTRIES - 1];
    EXPECT_EQ(log[MAX_LOG_ENTRIES - 2]["opis"], "Chart refreshed");
    EXPECT_EQ(last["opis"], "Journal refreshed");
    EXPECT_EQ(last["detalji"], (Json{{"tab", "Knjizenje"}}));
    EXPECT_EQ(last["korisnik"], "Sistem");
    // The ids go on from the 5000 rows stored before the batch is written: "Chart refreshed" gets
    // 5001 and "Journal refreshed" 5002.
    EXPECT_EQ(last["id"], MAX_LOG_ENTRIES + 2);
}

TEST_F(ActivityLogTest, FullLogDropsItsOldestEntry) {
    ASSERT_TRUE(save_data(entries(MAX_LOG_ENTRIES), "logovi"));
    // Two rounds show what a full log does repeatedly. The first drops e1 and leaves e2 in front,
    // the second drops e2 and leaves e3.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(add_log_to_system("Brisanje", "Kupac obrisan"));
        const Json log = load_data("logovi");
        ASSERT_EQ(log.size(), MAX_LOG_ENTRIES);
        EXPECT_EQ(log.front()["opis"], "e" + std::to_string(round + 1));
        // The same id in both rounds: it is the number of rows before the append plus 1, and a
        // full log has 5000 rows each time. Ids are therefore not unique once entries are being
        // dropped.
        EXPECT_EQ(log.back()["id"], MAX_LOG_ENTRIES + 1);
        EXPECT_EQ(log.back()["opis"], "Kupac obrisan");
        EXPECT_EQ(log[MAX_LOG_ENTRIES - 2]["opis"], round == 1 ? "e5000" : "Kupac obrisan");
    }
}

TEST_F(ActivityLogTest, RowThatCannotBeReadStaysAndDoesNotStopAppends) {
    ASSERT_TRUE(save_data(entries(2), "logovi"));
    // JSON cut off after a key. It goes in through plain SQL below, because save_data takes a
    // parsed value and could not produce such a row.
    const std::string broken = "{\"id\": 3, \"opis\": ";
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO logovi (json) VALUES ('" + broken + "')");
    }
    const auto before = stored_rows();
    ASSERT_TRUE(add_log_to_system("Dodavanje", "Novi kupac"));
    ASSERT_TRUE(add_log_to_system("Izmena", "Kupac izmenjen"));
    const auto after = stored_rows();
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));  // every old row as it was
    EXPECT_EQ(after[2], broken);
    const auto newest = parse_stored_document(after.back());
    ASSERT_TRUE(newest);
    EXPECT_EQ((*newest)["opis"], "Kupac izmenjen");
    // Two good rows and the broken one make three, so the first append gets id 4 and this one 5.
    EXPECT_EQ((*newest)["id"], 5);  // rows stored before it, the unreadable one counted, plus 1
}

TEST_F(ActivityLogTest, DetailsThatCannotBeStoredLeaveTheLog) {
    ASSERT_TRUE(save_data(entries(3), "logovi"));
    const auto before = stored_rows();
    CaptureStdout();
    // NaN has no form in JSON, so the entry fails when it is turned into text. The comparison of
    // raw rows below shows that the failure neither adds nor rewrites a row.
    EXPECT_FALSE(add_log_to_system("Dodavanje", "Uplata", Json{{"iznos", std::nan("")}}));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Error adding log: value without a JSON form"));
    EXPECT_EQ(stored_rows(), before);
}

// Every line the "vlx" logger writes while it lives.
class AppLogCapture {
public:
    // Qt has one message handler for the whole process, so the previous one is kept and put back
    // by the destructor.
    AppLogCapture() { previous_ = qInstallMessageHandler(&AppLogCapture::handle); }
    ~AppLogCapture() {
        qInstallMessageHandler(previous_);
        // The list is static and outlives the object; emptied here, it does not carry lines over
        // into the next capture.
        lines().clear();
    }
    // Static because Qt takes a plain function as its handler, which has no object to store the
    // lines in.
    static std::vector<std::pair<QtMsgType, std::string>>& lines() {
        static std::vector<std::pair<QtMsgType, std::string>> l;
        return l;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (context.category && std::string(context.category) == "vlx") lines().emplace_back(type, message.toStdString());
    }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(ActivityLogTest, FailedAppendIsLoggedAsAnErrorAndReachesTheSinkOnceThereIsOne) {
    // The second connection below opens without OPEN_CREATE, so the database file has to exist by
    // then.
    storage();
    AppLogCapture log;
    std::vector<std::string> notices;
    {
        // Another workstation holds the write lock past the busy timeout.
        SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
        // that needs one. The append waits out its busy timeout and then fails.
        other.exec("BEGIN EXCLUSIVE");
        CaptureStdout();
        EXPECT_FALSE(add_log_to_system("Dodavanje", "Novi kupac"));
        // Ends the capture and drops the text. Google Test allows one stdout capture at a time, so
        // the next CaptureStdout depends on this.
        GetCapturedStdout();
        other.exec("ROLLBACK");
    }
    ASSERT_EQ(AppLogCapture::lines().size(), 1u);
    EXPECT_EQ(AppLogCapture::lines()[0].first, QtCriticalMsg);
    EXPECT_EQ(AppLogCapture::lines()[0].second, "Activity log entry not saved: Novi kupac (database is locked)");

    // Held until the sink is there, then handed over at once, in order.
    CaptureStdout();
    // A second failure of another kind, still without a sink, so that the order of the held
    // notices can be checked too.
    EXPECT_FALSE(add_log_to_system("Dodavanje", "Uplata", Json{{"iznos", std::nan("")}}));
    GetCapturedStdout();
    EXPECT_TRUE(notices.empty());
    // The held notices arrive during this call: the locked database first, the NaN value second.
    set_append_failure_sink([&](const std::string& notice) { notices.push_back(notice); });
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "Activity log entry not saved: Novi kupac (database is locked)",
                           "Activity log entry not saved: Uplata (value without a JSON form (not a finite number))"}));

    // With the sink in place a failure reaches it straight away; a stored
    // entry says nothing.
    install_text_lookup([](std::string_view key, std::string_view fallback) {
        // Translates a single key and returns the fallback for the others, so the start of the
        // notice changes while the rest is built as before.
        return key == "unos_u_log_nije_sacuvan" ? std::string("Unos u log nije sačuvan") : std::string(fallback);
    });
    CaptureStdout();
    EXPECT_FALSE(add_log_to_system("Brisanje", "Kupac", Json{{"x", std::nan("")}}));
    EXPECT_TRUE(add_log_to_system("Brisanje", "Kupac"));
    GetCapturedStdout();
    install_text_lookup(nullptr);
    // Two held notices and the one from the failed "Brisanje"; the stored entry after it added
    // none.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_THAT(notices.back(), ::testing::StartsWith("Unos u log nije sačuvan: Kupac ("));
    // The sink refers to the local `notices`, so it has to be gone before the test returns.
    set_append_failure_sink(nullptr);
}

TEST_F(ActivityLogTest, TwoWorkstationsAppendingAtOnceLoseNoEntry) {
    // Called before the threads start, so that the first use of the store is not part of the race.
    storage();
    constexpr int PER_STATION = 40;
    auto station = [](const std::string& name) {
        for (int i = 0; i < PER_STATION; ++i)
            ASSERT_TRUE(add_log_to_system("Dodavanje", name + " " + std::to_string(i)));
    };
    std::thread a(station, "A");
    std::thread b(station, "B");
    a.join();
    b.join();
    const Json log = load_data("logovi");
    ASSERT_EQ(log.size(), 2u * PER_STATION);
    // Ids 1 to 80 without a gap or a repeat. An id comes from the number of rows already stored,
    // so two appends that counted at the same moment would show up here as a duplicate.
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i]["id"], i + 1);
}

}  // namespace
}  // namespace vlx::system
