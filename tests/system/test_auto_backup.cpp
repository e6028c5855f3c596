// The automatic-backup cycle: the interval check, every row of the
// four-state transition table with a hand-fired timer, and exactly when
// "backup_settings.json" is written.
#include <QFile>

#include "backup_fixtures.h"
#include "system/auto_backup.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

using State = AutoBackup::State;

TEST(ParseInterval, AcceptsWholeMinutesWithinTheTimerRange) {
    const struct {
        const char* text;
        std::optional<int> minutes;
        // A piece of the refusal text that must appear; unused for accepted input, where it is
        // empty.
        const char* reason_part;
    } cases[] = {
        {" 15 ", 15, ""},
        {"+7", 7, ""},
        {"1", 1, ""},
        {"35791", 35791, ""},
        {"0", std::nullopt, "Interval must be greater than 0"},
        {"-5", std::nullopt, "Interval must be greater than 0"},
        {"abc", std::nullopt, "whole number"},
        {"1.5", std::nullopt, "whole number"},
        {"", std::nullopt, "whole number"},
        {"- 5", std::nullopt, "whole number"},
        // 35792 minutes x 60 000 ms no longer fits the timer's int.
        {"35792", std::nullopt, "at most 35791 minutes"},
        {"99999999999999999999999", std::nullopt, "at most 35791 minutes"},
    };
    // Spaces around the number and a leading plus are accepted, a space after the sign is not. A
    // number far too long for an int gets the same "at most" refusal as 35792, not the one for
    // text that is no number.
    for (const auto& c : cases) {
        const IntervalParse p = parse_interval(c.text);
        EXPECT_EQ(p.minutes, c.minutes) << '"' << c.text << '"';
        if (!c.minutes) {
            EXPECT_NE(p.reason.text().find(c.reason_part), std::string::npos) << p.reason.text();
        }
    }
    // Checks the limit from both sides: 35791 x 60 000 = 2 147 460 000 still fits an int, while
    // one minute more gives 2 147 520 000 and does not. The arithmetic is done in long long so
    // that it cannot overflow itself.
    EXPECT_LE(static_cast<long long>(MAX_AUTO_BACKUP_INTERVAL) * MS_PER_MINUTE, 2147483647LL);
    EXPECT_GT(static_cast<long long>(MAX_AUTO_BACKUP_INTERVAL + 1) * MS_PER_MINUTE, 2147483647LL);
}

// Runs AutoBackup against a hand-fired timer, a fixed clock and hooks that merely record, so a
// test sees the number of backups, the status lines and the refusals without a real backup or any
// waiting.
class AutoBackupTest : public vlx::test::WorkdirTest {
protected:
    // The settings file is read while the object is made, so a test has to write it before calling
    // this. The hooks refer to the fixture's members, which outlive the returned object.
    std::unique_ptr<AutoBackup> make() {
        AutoBackup::Hooks hooks;
        hooks.run_backup = [this] { ++backups; };
        hooks.status = [this](const std::string& line) { lines.push_back(line); };
        hooks.show_interval_error = [this](const vlx::core::Failure& refusal) { errors.push_back(refusal.text()); };
        return std::make_unique<AutoBackup>(timer, hooks, clock);
    }
    // Writes the file as an earlier run would have left it, but without last_updated, which
    // loading does not need.
    void write_settings(bool enabled, bool paused, int interval = 60) {
        Json s = {{"auto_backup_enabled", enabled}, {"auto_backup_interval", interval}, {"auto_backup_paused", paused}};
        workdir_->write("backup_settings.json", s.dump());
    }
    // Requires that the file exists and holds valid JSON, because the parse result is used without
    // a check.
    Json settings_file() const { return *parse_json(workdir_->read("backup_settings.json")); }

    vlx::test::FakeTimer timer;
    vlx::test::FixedClock clock{vlx::test::fixed_time()};
    int backups = 0;
    std::vector<std::string> lines;
    std::vector<std::string> errors;
};

// on_accepted switches on with the interval "15", on_refused tries to with "0"; the switch in the
// test below maps the others to their calls.
enum class Event { on_accepted, on_refused, off, pause, resume, fire };

// One transition. The backups, the file and the status line are those caused by the event alone,
// since the test clears what the start-up produced before it sends the event.
struct Row {
    const char* name;
    State from;
    Event event;
    State to;
    int backups;
    bool timer_pending;
    bool file_written;
    const char* line;  // the last status line, or "" for none
};

// Every row of the transition table; impossible events (a dash) are left out.
const Row kRows[] = {
    {"off: switched on", State::off, Event::on_accepted, State::running, 1, true, true,
     "🤖 Automatic backup on (interval: 15 min)"},
    {"off: refused interval", State::off, Event::on_refused, State::off, 0, false, false, ""},
    {"off: pause", State::off, Event::pause, State::off_and_paused, 0, false, true, "⏸️ Automatic backup paused"},
    {"off: continue", State::off, Event::resume, State::off, 0, false, true,
     "[WARNING] Automatic backup is not switched on"},
    {"running: switched off", State::running, Event::off, State::off, 0, false, true, "⏸️ Automatic backup off"},
    {"running: pause", State::running, Event::pause, State::paused, 0, false, true, "⏸️ Automatic backup paused"},
    {"running: continue", State::running, Event::resume, State::running, 1, true, true,
     "▶️ Automatic backup resumed"},
    {"running: timer fires", State::running, Event::fire, State::running, 1, true, false, ""},
    {"paused: switched off", State::paused, Event::off, State::off_and_paused, 0, false, true,
     "⏸️ Automatic backup off"},
    {"paused: pause", State::paused, Event::pause, State::paused, 0, false, true, "⏸️ Automatic backup paused"},
    {"paused: continue", State::paused, Event::resume, State::running, 1, true, true,
     "▶️ Automatic backup resumed"},
    {"off and paused: switched on", State::off_and_paused, Event::on_accepted, State::paused, 0, false, true,
     "🤖 Automatic backup on (interval: 15 min)"},
    {"off and paused: refused interval", State::off_and_paused, Event::on_refused, State::off_and_paused, 0, false,
     false, ""},
    {"off and paused: pause", State::off_and_paused, Event::pause, State::off_and_paused, 0, false, true,
     "⏸️ Automatic backup paused"},
    {"off and paused: continue", State::off_and_paused, Event::resume, State::off, 0, false, true,
     "[WARNING] Automatic backup is not switched on"},
};

TEST_F(AutoBackupTest, EveryRowOfTheTransitionTable) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // The four states are two stored flags: running is enabled and not paused, paused is both,
        // off is neither, and off_and_paused is paused without being enabled.
        const bool enabled = row.from == State::running || row.from == State::paused;
        const bool paused = row.from == State::paused || row.from == State::off_and_paused;
        // 30 minutes here against the 15 of on_accepted, so the armed time shows which interval
        // was used.
        write_settings(enabled, paused, 30);
        // Drops the callback and the pending shot left by the previous row, whose AutoBackup no
        // longer exists.
        timer = vlx::test::FakeTimer{};
        auto ab = make();
        // From the running state this already makes a backup, reports a line and arms the timer,
        // which is why the counters are cleared after it and not before.
        ab->inicijalizuj_auto_backup();
        ASSERT_EQ(ab->state(), row.from);
        ASSERT_EQ(timer.pending(), row.from == State::running);
        // With the file gone, its presence after the event proves that the event wrote it.
        QFile::remove("backup_settings.json");
        backups = 0;
        lines.clear();
        errors.clear();

        switch (row.event) {
            // The return value tells whether the backup is switched on, not whether it runs: from
            // off_and_paused it is true although the state becomes paused.
            case Event::on_accepted: EXPECT_TRUE(ab->toggle_auto_backup(true, "15")); break;
            case Event::on_refused: EXPECT_FALSE(ab->toggle_auto_backup(true, "0")); break;
            case Event::off: EXPECT_FALSE(ab->toggle_auto_backup(false, "")); break;
            case Event::pause: ab->pauziraj_auto_backup(); break;
            case Event::resume: ab->nastavi_auto_backup(); break;
            // fire() clears the pending flag before it runs the callback, so a timer found pending
            // afterwards was armed again by the cycle itself.
            case Event::fire: timer.fire(); break;
        }

        EXPECT_EQ(ab->state(), row.to);
        EXPECT_EQ(backups, row.backups);
        EXPECT_EQ(timer.pending(), row.timer_pending);
        EXPECT_EQ(workdir_->exists("backup_settings.json"), row.file_written);
        if (*row.line) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), row.line);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        EXPECT_EQ(errors.size(), row.event == Event::on_refused ? 1u : 0u);
        if (row.timer_pending) {
            // A newly accepted interval gives 15 x 60 x 1000 = 900 000 ms; resuming or firing
            // keeps the stored 30 minutes, 1 800 000 ms.
            const int minutes = row.event == Event::on_accepted ? 15 : 30;
            EXPECT_EQ(timer.armed_ms, minutes * 60 * 1000);
        }
    }
}

TEST_F(AutoBackupTest, PageBuildRunsOnlyWhenOnAndNotPausedAndNeverWritesTheFile) {
    const struct {
        bool enabled, paused;
        int backups;
    } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}, {false, true, 0}};
    for (const auto& c : cases) {
        write_settings(c.enabled, c.paused);
        // The whole text is compared later, so a rewrite with the same settings but a new
        // last_updated would be noticed as well.
        const std::string before = workdir_->read("backup_settings.json");
        backups = 0;
        lines.clear();
        auto ab = make();
        ab->inicijalizuj_auto_backup();
        EXPECT_EQ(backups, c.backups);
        EXPECT_EQ(timer.pending(), c.backups == 1);
        EXPECT_EQ(lines.size(), c.backups == 1 ? 1u : 0u);
        if (c.backups == 1) {
            EXPECT_EQ(lines.back(), "🤖 Automatic backup initialized");
        }
        EXPECT_EQ(workdir_->read("backup_settings.json"), before);
        // The timer belongs to the fixture and is shared by the cases. Without this, the shot
        // armed in the first case would still be pending in the second, which expects none.
        timer.cancel();
    }
}

TEST_F(AutoBackupTest, TheCycleGoesOnFromEachRunAndTheFileHoldsTheDocumentedForm) {
    auto ab = make();
    ASSERT_TRUE(ab->toggle_auto_backup(true, " 2 "));
    // Switching on makes a backup at once, without waiting for the first interval; the two shots
    // below bring the count to 3.
    EXPECT_EQ(backups, 1);
    timer.fire();
    timer.fire();
    EXPECT_EQ(backups, 3);
    // The interval given as " 2 " is still in use after two rounds: 2 x 60 x 1000 = 120 000 ms.
    EXPECT_EQ(timer.armed_ms, 2 * 60 * 1000);

    const Json file = settings_file();
    std::vector<std::string> keys;
    for (const auto& [k, v] : file.items()) keys.push_back(k);
    // The order of the keys is checked as well as their names, and the exact list also rules out
    // an extra key.
    EXPECT_EQ(keys, (std::vector<std::string>{"auto_backup_enabled", "auto_backup_interval", "auto_backup_paused",
                                              "last_updated"}));
    EXPECT_EQ(file["auto_backup_enabled"], true);
    EXPECT_EQ(file["auto_backup_interval"], 2);
    // The time comes from the fixture's fixed clock, which makes an exact comparison possible.
    EXPECT_EQ(file["last_updated"], "2025-03-14 09:30:05");
}

TEST_F(AutoBackupTest, RefusedIntervalShowsTheReasonAndKeepsTheOldInterval) {
    auto ab = make();
    EXPECT_FALSE(ab->toggle_auto_backup(true, "-5"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid interval: Interval must be greater than 0");
    EXPECT_FALSE(ab->toggle_auto_backup(true, "40000"));
    EXPECT_NE(errors[1].find("35791"), std::string::npos);
    // No file exists at the start, so 60 is the default interval; neither -5 nor 40000 has
    // replaced it.
    EXPECT_EQ(ab->settings().interval, 60);
    EXPECT_EQ(ab->state(), State::off);
    EXPECT_FALSE(workdir_->exists("backup_settings.json"));
}

TEST_F(AutoBackupTest, LoadingTakesDefaultsForAbsentKeysAndIgnoresBadValues) {
    const struct {
        const char* name;
        // Null stands for no file at all, which differs from a file with unusable content.
        const char* file;
        AutoBackupSettings expected;
    } cases[] = {
        {"no file", nullptr, {false, 60, false}},
        {"absent keys", "{\"auto_backup_enabled\": true}", {true, 60, false}},
        {"not json", "{oops", {false, 60, false}},
        {"not an object", "[true, 5]", {false, 60, false}},
        {"bad types keep the defaults", R"({"auto_backup_enabled": "yes", "auto_backup_interval": 1.5,
                                             "auto_backup_paused": true})",
         {false, 60, true}},
        {"interval out of range", R"({"auto_backup_interval": 0})", {false, 60, false}},
        {"stored values", R"({"auto_backup_enabled": true, "auto_backup_interval": 5, "auto_backup_paused": true})",
         {true, 5, true}},
    };
    // Each key is judged on its own. In the row with bad types, "yes" and 1.5 fall back to false
    // and 60, while the valid paused value beside them is still taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case, which the case without a file would otherwise
        // load.
        QFile::remove("backup_settings.json");
        if (c.file) workdir_->write("backup_settings.json", c.file);
        auto ab = make();
        EXPECT_EQ(ab->settings().enabled, c.expected.enabled);
        EXPECT_EQ(ab->settings().interval, c.expected.interval);
        EXPECT_EQ(ab->settings().paused, c.expected.paused);
    }
}

}  // namespace
}  // namespace vlx::system
