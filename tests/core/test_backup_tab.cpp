// The backup page offscreen: its build, the status log, the boxes that close
// each backup, the automatic-backup controls, and that a timer shot during
// an open backup never starts a second one inside it.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "backup_fixtures.h"
#include "core/backup_tab.h"
#include "core/config_manager.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "ui/notebook.h"

namespace vlx::core {
namespace {

// Dialogs whose information box can run something while it is open, as the
// GUI loop of a modal box would run a timer shot.
class OpenBoxDialogs : public vlx::test::FakeDialogs {
public:
    // Runs inside the next information box, after the box is recorded. While it is empty, the box
    // returns at once.
    std::function<void()> while_info_open;
    void info(const QString& t, const QString& x) override {
        FakeDialogs::info(t, x);
        if (while_info_open) {
            // The function is moved into a local before the call, so it stays alive while it runs
            // even if it sets the member again.
            auto run = std::move(while_info_open);
            run();
        }
    }
};

// The tab is given pointers to the window and the dialogs, so it is declared after them and
// destroyed before them.
class BackupTabTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        get_config();
    }
    // Each test calls this itself instead of SetUp, so that it can first put a database or a
    // settings file in place for the build to find. Dialogs and timer go in before create_tab
    // because the build may already run a backup and arm the timer.
    void build() {
        tab = std::make_unique<BackupTab>(&window, [this] { ++refreshes; });
        tab->set_dialogs(&dialogs);
        auto fake = std::make_unique<vlx::test::FakeTimer>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. The tab
        // owns the timer from then on, and the test only looks at it and fires it.
        timer = fake.get();
        tab->set_timer(std::move(fake));
        tab->create_tab(&notebook);
    }
    // A missing button is recorded as a failure under its name and comes back as null. The build
    // test calls this in a loop for that check alone.
    QPushButton* button(const char* name) const {
        auto* b = tab->frame()->findChild<QPushButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    QStringList log_lines() const { return tab->status_text()->toPlainText().split('\n'); }
    // Counts the copies on disk, so the tests do not rely on what the page says it did.
    int database_copies() const {
        return static_cast<int>(QDir("data_backup").entryList({"tarvid_pro_backup_*.db"}, QDir::Files).size());
    }

    QWidget window;
    vlx::ui::Notebook notebook;
    OpenBoxDialogs dialogs;
    vlx::test::FakeTimer* timer = nullptr;
    std::unique_ptr<BackupTab> tab;
    int refreshes = 0;
};

TEST_F(BackupTabTest, BuildAddsThePageRefreshesAndStampsEveryLine) {
    build();
    ASSERT_EQ(notebook.count(), 1);
    EXPECT_EQ(notebook.tabText(0), "Backup");
    EXPECT_TRUE(QFileInfo("data_backup").isDir());
    const QStringList lines = log_lines();
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression stamped(R"(^\[\d\d:\d\d:\d\d\] )");
    // A message that broke over two lines would leave an unstamped one and fail here.
    for (const QString& line : lines) EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines.first().endsWith("[REFRESH] Refreshing backup status..."));
    EXPECT_TRUE(lines.last().endsWith("[OK] Backup status refreshed"));
    EXPECT_EQ(tab->auto_backup_interval_entry()->text(), "60");
    EXPECT_FALSE(tab->auto_backup_check()->isChecked());
    EXPECT_FALSE(timer->pending());
    for (const char* name : {"kreiraj_backup", "backup_u_folder", "prikazi_backup_info", "restore_iz_backup",
                             "restore_iz_fajla", "obrisi_sve_podatke", "resetuj_aplikaciju", "kreiraj_backup_sada",
                             "pauziraj_auto_backup", "nastavi_auto_backup", "osvezi_status", "ocisti_status"})
        button(name);

    button("ocisti_status")->click();
    // An empty log would also split into one (empty) line, so the text checked next is what proves
    // that clearing logs its own entry.
    ASSERT_EQ(log_lines().size(), 1);
    EXPECT_TRUE(log_lines().first().endsWith("🗑️ Status očišćen"));
}

TEST_F(BackupTabTest, CreateBackupEndsWithTheSuccessBoxOnlyWhenTheDatabaseWasCopied) {
    vlx::test::make_database("velmora.db", {"row"});
    workdir_->write("kupci.json", "[]");
    build();
    button("kreiraj_backup")->click();
    ASSERT_EQ(dialogs.count("info"), 1u);
    EXPECT_EQ(dialogs.shown.back().title, "Success");
    // The box speaks of 1 file although kupci.json lies beside the database.
    EXPECT_TRUE(dialogs.shown.back().text.startsWith("Backup successfully created!!\n1 Files\nSize: "))
        << dialogs.shown.back().text.toStdString();
    EXPECT_EQ(database_copies(), 1);

    workdir_->write("velmora.db", "no database here, just some text to fill the first page of a file");
    button("kreiraj_backup")->click();
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.shown.back().title, "Error");
    EXPECT_TRUE(dialogs.shown.back().text.startsWith("Error creating backup:\nDatabase backup error: "));
    // Still the one success box from the first half: the failed backup adds an error box and
    // nothing else.
    EXPECT_EQ(dialogs.count("info"), 1u);
}

TEST_F(BackupTabTest, CancelledFolderChooserWritesNothing) {
    build();
    // The build has already logged its refresh, so the test compares line counts rather than
    // expecting an empty log.
    const int before = static_cast<int>(log_lines().size());
    button("backup_u_folder")->click();
    EXPECT_EQ(static_cast<int>(log_lines().size()), before);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BackupTabTest, CheckBoxRefusesABadIntervalAndStartsTheCycleWithAGoodOne) {
    vlx::test::make_database("velmora.db", {"row"});
    build();
    // Zero is the nearest value outside the allowed range. The refusal must also untick the box
    // and leave no settings file, or the next start could read a cycle that never began.
    tab->auto_backup_interval_entry()->setText("0");
    tab->auto_backup_check()->click();
    EXPECT_FALSE(tab->auto_backup_check()->isChecked());
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.shown.back().text, "Invalid interval: Interval mora biti veći od 0");
    EXPECT_FALSE(workdir_->exists("backup_settings.json"));

    tab->auto_backup_interval_entry()->setText("5");
    // This click ticks the box only because the refusal above unticked it again.
    tab->auto_backup_check()->click();
    EXPECT_TRUE(tab->auto_backup_check()->isChecked());
    EXPECT_EQ(dialogs.count("info"), 1u);
    EXPECT_TRUE(timer->pending());
    // Minutes become milliseconds: 5 * 60 * 1000 = 300000.
    EXPECT_EQ(timer->armed_ms, 5 * 60 * 1000);
    EXPECT_TRUE(log_lines().last().endsWith("🤖 Automatski backup uključen (interval: 5 min)"));
    EXPECT_TRUE(workdir_->exists("backup_settings.json"));
}

TEST_F(BackupTabTest, ATimerShotWhileABackupBoxIsOpenDoesNotStartASecondBackup) {
    vlx::test::make_database("velmora.db", {"row"});
    workdir_->write("backup_settings.json", R"({"auto_backup_enabled": true, "auto_backup_interval": 1,
                                                "auto_backup_paused": false})");
    build();  // the page build runs one automatic backup
    EXPECT_EQ(database_copies(), 1);
    ASSERT_TRUE(timer->pending());
    EXPECT_TRUE(tab->auto_backup_check()->isChecked());
    EXPECT_TRUE(log_lines().last().endsWith("🤖 Automatic backup initialized"));

    // Set after the build, so a box shown during the build cannot use up the single shot. The
    // timer then fires while the manual backup's own box is still open, which is when a second
    // backup could start inside the first.
    dialogs.while_info_open = [this] { timer->fire(); };
    button("kreiraj_backup_sada")->click();

    EXPECT_EQ(database_copies(), 2);  // the manual one; the shot inside its box was skipped
    EXPECT_EQ(dialogs.count("info"), 2u);
    EXPECT_TRUE(timer->pending());  // and the cycle goes on
    bool skipped = false;
    // Every line is searched, because the place of the warning among the backup's own lines is not
    // fixed.
    for (const QString& line : log_lines()) skipped |= line.contains("[WARNING] Druga operacija je u toku");
    EXPECT_TRUE(skipped);
}

}  // namespace
}  // namespace vlx::core
