// Local and folder backups, the size text, the information box and the
// status refresh, over real files in a throw-away working folder.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/Transaction.h>

#include "backup_fixtures.h"
#include "system/backup.h"
#include "core/config_manager.h"
#include "core/utils_storage.h"
#include "support/fault_vfs.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace vlx::system::backup {
namespace {

using vlx::test::FixedClock;
using vlx::test::fixed_time;

// Collects what a backup reports and fixes when it happens: status lines land in a vector, and the
// clock stands at 2025-03-14 09:30:05, so names such as tarvid_pro_backup_20250314_093005.db can
// be written out in the expectations. The paths are relative, so they resolve inside the working
// folder of the base class.
class BackupTest : public vlx::test::WorkdirTest {
protected:
    // The base class goes first, since the configuration and the relative paths used afterwards
    // belong to its working folder. The context only borrows from the fixture: the status callback
    // captures this, and the clock is passed by address.
    void SetUp() override {
        WorkdirTest::SetUp();
        get_config();  // "config.ini" with the default path velmora.db
        ctx.status = [this](const std::string& line) { lines.push_back(line); };
        ctx.clock = &clock;
    }
    int count_lines_starting(const std::string& prefix) const {
        int n = 0;
        // Searching backwards from position 0 can match only at the very start, which makes rfind
        // a starts-with test. The comparison binds tighter than +=, so each line adds 0 or 1.
        for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    // Compares the whole line, so wording, marker and punctuation must all agree; use the prefix
    // count where a line ends in a varying text.
    bool has_line(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Declared before the context that points at it, so it is destroyed after the context.
    FixedClock clock{fixed_time()};
    Context ctx;
    std::vector<std::string> lines;
};

TEST(SizeText, BoundsOfEachUnit) {
    // The unit is picked from the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB, and 1023.999 is then printed as 1024.0. Megabytes are the
    // largest unit, which is why 5 GB reads 5120.0 MB.
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5ULL * 1024 * 1024 * 1024, "5120.0 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST_F(BackupTest, FolderSizeWalksSubfoldersAndAMissingFolderIsZero) {
    EXPECT_EQ(izracunaj_velicinu_backup("nowhere"), "0 B");
    QDir().mkpath("tree/sub");
    // The two files add up to 1000 + 24 = 1024 bytes, exactly the first value shown in KB. If the
    // subfolder were skipped, the text would be "1000 B".
    workdir_->write("tree/a.bin", std::string(1000, 'a'));
    workdir_->write("tree/sub/b.bin", std::string(24, 'b'));
    EXPECT_EQ(folder_size("tree"), 1024u);
    EXPECT_EQ(izracunaj_velicinu_backup("tree"), "1.0 KB");
}

// A byte copy of the main file would miss rows still in the write-ahead
// log; the online backup sees them.
TEST_F(BackupTest, LocalBackupCopiesTheDatabaseWithRowsStillInTheWal) {
    // The writer stays open through the whole test. Closing the last connection would move the log
    // into the main file and remove it, and a plain file copy would then hold the rows too.
    SQLite::Database writer("velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    writer.exec("PRAGMA journal_mode=WAL");
    // Switches off the automatic checkpoint, so no commit moves rows from the log into the main
    // file before the backup runs.
    writer.exec("PRAGMA wal_autocheckpoint=0");
    writer.exec("CREATE TABLE cenovnik (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL)");
    writer.exec("INSERT INTO cenovnik (json) VALUES ('{\"naziv\": \"Kutija A\"}'), ('{\"naziv\": \"Kutija B\"}')");
    workdir_->write("cenovnik.json", "[]");
    workdir_->write("kupci.json", "[{\"naziv\": \"Čačak d.o.o.\"}]");

    const LocalBackup result = kreiraj_backup(ctx);

    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(result.broj_fajlova, 2);
    // The name carries the time of the fixed clock, to the second.
    const QString copy = "data_backup/tarvid_pro_backup_20250314_093005.db";
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(vlx::test::read_rows(copy.toStdString()),
              (std::vector<std::string>{"{\"naziv\": \"Kutija A\"}", "{\"naziv\": \"Kutija B\"}"}));
    // The copy is in rollback-journal mode: reading it leaves nothing beside it.
    const std::string header = vlx::test::read_file(copy).substr(0, 20);
    // Bytes 18 and 19 of an SQLite header are the write and read format versions: 1 stands for a
    // rollback journal, 2 for write-ahead logging. The source is in WAL mode, so a copy of its
    // pages alone would show 2 here.
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    // Looked at after read_rows has opened the copy, so files that reading creates and leaves
    // behind would show up.
    EXPECT_TRUE(QDir("data_backup").entryList({"*-wal", "*-shm"}, QDir::Files).isEmpty());
    EXPECT_EQ(workdir_->read("data_backup/kupci.json"), "[{\"naziv\": \"Čačak d.o.o.\"}]");

    const auto info = parse_json(workdir_->read("data_backup/backup_info.json"));
    ASSERT_TRUE(info);
    std::vector<std::string> keys;
    for (const auto& [k, v] : info->items()) keys.push_back(k);
    // The expected order is not alphabetical, so the keys must be written, and parsed again, in
    // the order they were added.
    EXPECT_EQ(keys, (std::vector<std::string>{"datum_kreiranja", "broj_fajlova", "fajlovi", "velicina_backup"}));
    EXPECT_EQ((*info)["datum_kreiranja"], "2025-03-14 09:30:05");
    EXPECT_EQ((*info)["broj_fajlova"], 2);
    // The list names the whole data set, not only what was copied: 19 names here against a count
    // of 2.
    ASSERT_EQ((*info)["fajlovi"].size(), 19u);
    EXPECT_EQ((*info)["fajlovi"][18], "accounting_settings.json");
    // Only the unit is checked, because the size includes the database copy, whose exact length is
    // not fixed by the test.
    EXPECT_NE((*info)["velicina_backup"].get<std::string>().find("KB"), std::string::npos);

    EXPECT_TRUE(has_line("🗄️ Database backup: tarvid_pro_backup_20250314_093005.db"));
    EXPECT_TRUE(has_line("[OK] Backed up: kupci.json"));
    // Of the 19 names in the data set, cenovnik.json and kupci.json exist, which leaves 17 to warn
    // about. A name added to the data set changes this number and the list size above.
    EXPECT_EQ(count_lines_starting("[WARNING] File does not exist: "), 17);
    EXPECT_TRUE(has_line("[OK] Backup successfully created! 2 Files"));
}

TEST_F(BackupTest, TwoBackupsInOneSecondKeepBothDatabaseCopies) {
    vlx::test::make_database("velmora.db", {"first"});
    ASSERT_TRUE(kreiraj_backup(ctx).ok);
    // A second call on the same path adds a row instead of starting afresh, as the rows expected
    // from the second copy show.
    vlx::test::make_database("velmora.db", {"second"});
    ASSERT_TRUE(kreiraj_backup(ctx).ok);

    const QString first = "data_backup/tarvid_pro_backup_20250314_093005.db";
    const QString second = "data_backup/tarvid_pro_backup_20250314_093005_1.db";
    // The first copy must still hold one row; had the second backup written over it, both rows
    // would be here.
    EXPECT_EQ(vlx::test::read_rows(first.toStdString()), std::vector<std::string>{"first"});
    EXPECT_EQ(vlx::test::read_rows(second.toStdString()), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(newest_database_copy("data_backup", false), QDir("data_backup").filePath(
                                                              "tarvid_pro_backup_20250314_093005_1.db"));
}

TEST_F(BackupTest, NewestCopyComparesTheSameSecondCounterAsANumber) {
    QDir().mkpath("copies");
    // As text, "_9" sorts after "_10", so only a numeric comparison of the counter finds the right
    // copy. The two names dated 2099 would win by date but differ in letter case from the real
    // pattern, so they must not count as copies. The contents are a single "x", so the choice
    // cannot rest on opening the files.
    for (const char* name : {"tarvid_pro_backup_20250314_093005_9.db", "tarvid_pro_backup_20250314_093005_10.db",
                             "tarvid_pro_backup_20250101_000000.db", "TARVID_PRO_BACKUP_20991231_000000.db",
                             "tarvid_pro_backup_20991231_000000.DB"})
        workdir_->write(std::string("copies/") + name, "x");
    EXPECT_EQ(newest_database_copy("copies", false),
              QDir("copies").filePath("tarvid_pro_backup_20250314_093005_10.db"));
}

// The database copy is the one real backup: when it fails, the user must
// not see the success box.
TEST_F(BackupTest, AFailedDatabaseCopyIsAFailedBackup) {
    workdir_->write("velmora.db", "this is no database, only text long enough to be read as one");
    workdir_->write("kupci.json", "[]");

    const LocalBackup result = kreiraj_backup(ctx);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure.text().find("Database backup error"), std::string::npos);
    // One failure is told at two levels, once by the database step and once by the backup as a
    // whole, and each line must appear exactly once.
    EXPECT_EQ(count_lines_starting("[ERROR] Database backup error: "), 1);
    EXPECT_EQ(count_lines_starting("[ERROR] Error creating backup: "), 1);
    EXPECT_FALSE(workdir_->exists("data_backup/kupci.json")) << "a refused backup keeps nothing of its own";
    EXPECT_FALSE(newest_database_copy("data_backup", false).has_value());
    // Unfinished copies carry the ending .part, and the failed run must remove its own.
    EXPECT_EQ(QDir("data_backup").entryList({"*.part"}, QDir::Files).size(), 0);
}

// The online backup copies pages as they are, so a damaged live file gives
// a damaged copy; the check on the copy is what tells.
TEST_F(BackupTest, ADamagedLiveDatabaseIsAFailedBackupWithoutACopy) {
    {
        // Lives in a block of its own so that the connection is closed, and its pages are in the
        // file, before the bytes are overwritten below.
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The page size takes effect only before the first table is created. Fixing it makes the
        // offset used below fall on the start of a page.
        db.exec("PRAGMA page_size=4096");
        db.exec("CREATE TABLE cenovnik (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL)");
        // Each text is 1002 characters long, so at most four rows fit on a page and the 200 rows
        // need at least fifty. The damaged page therefore lies well within the table.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                "INSERT INTO cenovnik (json) SELECT printf('\"%1000d\"', i) FROM n");
    }
    {
        // The header of a page in the middle of the table's tree.
        QFile file("velmora.db");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages count from 1, so offset 12288 is the start of page 4. A page header takes 8 or 12
        // bytes; overwriting 12 covers either kind, and 0xff is no valid page type.
        ASSERT_TRUE(file.seek(4096 * 3));
        file.write(QByteArray(12, '\xff'));
    }
    QTemporaryDir target;
    // Both kinds of backup must reach the same verdict on the copy, so the same expectations run
    // over each.
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "local backup" : "folder backup");
        const Failure failure = local ? kreiraj_backup(ctx).failure : backup_u_folder(target.path(), ctx).failure;
        // The match stops at the opening bracket, because what follows is the detail of the check
        // and may vary.
        EXPECT_EQ(failure.text().rfind("The copy of the database fails the check (", 0), 0u) << failure.text();
        EXPECT_NE(failure.text().find("the live database is damaged"), std::string::npos) << failure.text();
    }
    EXPECT_TRUE(database_copies("data_backup", false).empty());
    EXPECT_TRUE(QDir("data_backup").entryList({"*.part"}, QDir::Files).isEmpty());
}

TEST_F(BackupTest, AMissingDatabaseIsAWarningOutsideDatabaseModeAndAFailureInIt) {
    LocalBackup result = kreiraj_backup(ctx);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(has_line("[WARNING] The database does not exist"));
    // No data file exists either, so a backup that carried nothing still counts as a success
    // outside database mode.
    EXPECT_EQ(result.broj_fajlova, 0);

    // Nothing on disk changes between the two runs; the mode alone turns the missing file from a
    // warning into a failure.
    get_config().enable_database_mode("velmora.db");
    result = kreiraj_backup(ctx);
    EXPECT_FALSE(result.ok);
}

// Adds a destination outside the working folder, in the place of a stick or other folder the user
// picks. It is removed with its contents when the test ends.
class FolderBackupTest : public BackupTest {
protected:
    QTemporaryDir target;
};

// File operations that find the disk full at one file name.
class FullDiskAt : public FileOps {
public:
    explicit FullDiskAt(QString name) : name_(std::move(name)) {}
    // Refuses before the real operation starts, so nothing is created at the destination. Other
    // names go through to the real file operations.
    bool copy_file(const QString& from, const QString& to, QString& error) override {
        if (full(to, error)) return false;
        return FileOps::copy_file(from, to, error);
    }
    bool write_file(const QString& path, const QByteArray& bytes, QString& error) override {
        if (full(path, error)) return false;
        return FileOps::write_file(path, bytes, error);
    }

private:
    bool full(const QString& path, QString& error) const {
        // A prefix match also catches a temporary name built on the target, such as
        // kupci.json.part. An empty name would match every file, so the object must not be put in
        // use without one.
        if (!QFileInfo(path).fileName().startsWith(name_)) return false;
        error = QStringLiteral("No space left on device");
        return true;
    }
    QString name_;
};

// A backup refused for a full disk keeps nothing of its own: "data_backup"
// and the information box stay as the last backup that succeeded left them,
// and no half-made folder stays on the stick.
TEST_F(FolderBackupTest, ABackupRefusedForAFullDiskLeavesTheLastOneThatSucceeded) {
    // The database copy opens its files through the disk that fails on cue.
    struct ThroughFaultVfs {
        // The fault VFS is registered before the store is told to use it by name.
        ThroughFaultVfs() {
            vlx::test::register_fault_vfs();
            set_store_vfs(vlx::test::FAULT_VFS_NAME);
        }
        // Runs on an early return from an ASSERT as well, so armed faults and the replaced VFS do
        // not reach later tests.
        ~ThroughFaultVfs() {
            vlx::test::clear_faults();
            set_store_vfs(nullptr);
        }
    } through_fault_vfs;
    // Arms write faults on both the database file and its journal, so the copy meets a full disk
    // whichever of the two it writes first.
    const std::vector<vlx::test::Fault> disk_full = {
        {vlx::test::FaultFile::database, vlx::test::FaultStep::write, 2, 1000000, SQLITE_FULL},
        {vlx::test::FaultFile::journal, vlx::test::FaultStep::write, 2, 1000000, SQLITE_FULL}};
    const std::string no_space = "No space left on device\nNothing of this backup was kept.";
    struct Case {
        const char* behaviour;
        bool zip;
        std::vector<vlx::test::Fault> faults;  // of the database copy
        const char* full_at;                   // the file the disk is full at, or none
        std::string told;
    };
    // The cases fail at different depths. With a full disk at kupci.json or backup_info.json the
    // database copy has already succeeded, so the backup must take back a finished copy, not
    // merely a partial one.
    const Case cases[] = {
        {"the database copy", false, disk_full, nullptr,
         "Database backup error: database or disk is full\nNothing of this backup was kept."},
        {"a copy of the older file form", false, {}, "kupci.json", no_space},
        {"the backup information", false, {}, "backup_info.json", no_space},
        {"the database copy on the stick", true, disk_full, nullptr,
         "Database backup error: database or disk is full\nNothing of this backup was kept."},
        {"a copy of the older file form on the stick", true, {}, "kupci.json", no_space},
    };
    vlx::test::make_database("velmora.db", {"row"});
    workdir_->write("kupci.json", "[\"older\"]");
    ASSERT_TRUE(kreiraj_backup(ctx).ok);
    const std::string info_before = backup_info_text().text;
    ASSERT_NE(info_before.find("Created on: 2025-03-14 09:30:05"), std::string::npos) << info_before;

    // Changes the source after the good backup. A refused run that had already replaced
    // data_backup/kupci.json would leave "newer" there, and the snapshot would no longer match.
    workdir_->write("kupci.json", "[\"newer\"]");
    const auto last_good = workdir_->snapshot();
    // Moves the clock to 10:30:05, so a leftover copy would have a name of its own and a rewritten
    // information file would show another time.
    clock.set(fixed_time().addSecs(3600));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        for (const auto& fault : c.faults) vlx::test::arm_fault(fault);
        FullDiskAt full(c.full_at ? QString::fromUtf8(c.full_at) : QString());
        // The database cases keep the real file operations, because the object built for them has
        // an empty name and would refuse every write.
        if (c.full_at) ctx.fs = &full;
        const Failure failure = c.zip ? backup_u_folder(target.path(), ctx).failure : kreiraj_backup(ctx).failure;
        vlx::test::clear_faults();
        // The object above lives for one pass of the loop while the context outlives it, so the
        // pointer is put back before the pass ends.
        ctx.fs = &real_file_ops();

        EXPECT_EQ(failure.text(), c.told);
        EXPECT_EQ(workdir_->snapshot(), last_good) << "no copy, no partial file, no journal beside it";
        EXPECT_EQ(backup_info_text().text, info_before);
        // Hidden entries are listed too, so a dot-named leftover would also fail the test.
        EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

TEST_F(FolderBackupTest, WritesADeflatedArchiveOfTopLevelMembersWithTheirTimes) {
    vlx::test::make_database("velmora.db", {"row"});
    workdir_->write("cenovnik.json", "[{\"naziv\": \"Kutija\"}]");
    workdir_->write("logovi.json", "[]");                 // 13th: in the archive
    workdir_->write("accounting_settings.json", "{}");    // 19th: only in local backups
    const QDateTime old_time(QDate(2024, 5, 1), QTime(8, 0, 0));
    {
        QFile f("cenovnik.json");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Gives the source a time far from that of the backup, so the check below can tell whether
        // the archive kept the file's own time or took the time of archiving.
        ASSERT_TRUE(f.setFileTime(old_time, QFileDevice::FileModificationTime));
    }

    const FolderBackup result = backup_u_folder(target.path(), ctx);

    ASSERT_TRUE(result.ok) << result.failure.text();
    const QString zip_path = QDir(target.path()).filePath("velmora_backup_20250314_093005.zip");
    EXPECT_EQ(result.zip_path, zip_path);
    // The files are gathered in a folder named like the archive without its ending, and it must be
    // gone once the archive exists.
    EXPECT_FALSE(QFileInfo::exists(QDir(target.path()).filePath("velmora_backup_20250314_093005")));
    EXPECT_TRUE(has_line("[OK] Backup ZIP created: " + zip_path.toStdString()));

    int err = 0;
    // Asks libzip for extra consistency checks on opening. A null result means failure, with the
    // reason in err.
    zip_t* za = zip_open(zip_path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr);
    std::map<std::string, zip_stat_t> members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st), 0);
        // The name pointer belongs to the open archive, so the key copies the text. After
        // zip_close the name inside the stored struct must not be read.
        members[st.name] = st;
    }
    std::vector<std::string> names;
    for (const auto& [n, st] : members) names.push_back(n);
    // The map sorts the names, so the order inside the archive does not matter. Names without a
    // slash are top-level members, and accounting_settings.json must be absent.
    EXPECT_EQ(names, (std::vector<std::string>{"cenovnik.json", "logovi.json", "tarvid_pro_backup_20250314_093005.db"}));
    for (const auto& [n, st] : members) EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << n;
    // ZIP times have a resolution of two seconds.
    EXPECT_LE(std::llabs(static_cast<long long>(members["cenovnik.json"].mtime) - old_time.toSecsSinceEpoch()), 2);
    zip_close(za);

    QProcess unzip;
    // A second program reads the archive and checks the CRC of each member, so the result does not
    // rest on libzip alone. The test needs unzip on the path; if it cannot start, the wait returns
    // false.
    unzip.start("unzip", {"-t", zip_path});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

    QProcess extract;
    // With -o, unzip overwrites without asking; a prompt would have nobody to answer it and would
    // hold the test until the timeout.
    extract.start("unzip", {"-o", "-q", zip_path, "-d", "unpacked"});
    ASSERT_TRUE(extract.waitForFinished(30000));
    EXPECT_EQ(vlx::test::read_rows("unpacked/tarvid_pro_backup_20250314_093005.db"), std::vector<std::string>{"row"});
}

TEST_F(FolderBackupTest, NothingToCarryGivesAnEmptyArchive) {
    const FolderBackup result = backup_u_folder(target.path(), ctx);
    ASSERT_TRUE(result.ok) << result.failure.text();
    int err = 0;
    // By default libzip leaves no file behind for an archive without entries, so opening the
    // result from disk proves that one was really written.
    zip_t* za = zip_open(result.zip_path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr) << err;
    EXPECT_EQ(zip_get_num_entries(za, 0), 0);
    zip_close(za);
}

TEST_F(FolderBackupTest, ASecondBackupInTheSameSecondFailsInsteadOfOverwriting) {
    vlx::test::make_database("velmora.db", {"row"});
    // Unlike the local copies, which get a counter such as _1, an archive name already taken
    // within the second is refused.
    ASSERT_TRUE(backup_u_folder(target.path(), ctx).ok);
    QDir().mkpath(QDir(target.path()).filePath("velmora_backup_20250314_093005"));  // a leftover working folder
    const FolderBackup second = backup_u_folder(target.path(), ctx);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(count_lines_starting("[ERROR] Error during backup: "), 1);
}

// A database of about 20 MB, so its copy reports progress before it ends.
static void make_large_database(const std::string& path) {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE cenovnik (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL)");
    // One transaction around all inserts; otherwise each of the 5000 rows would be a commit with
    // its own syncs.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO cenovnik (json) VALUES (?)");
    for (int i = 0; i < 5000; ++i) {
        // Each row holds a little over 4000 bytes, and 5000 of them give the 20 MB.
        insert.bind(1, "{\"naziv\": \"" + std::to_string(i) + std::string(4000, 'x') + "\"}");
        insert.exec();
        // SQLite refuses to bind a statement that has been stepped and not reset, so the next pass
        // depends on this.
        insert.reset();
    }
    transaction.commit();
}

TEST_F(FolderBackupTest, ProgressRisesToTheWholeAndAStopAtAnyStageLeavesNothingInTheFolder) {
    make_large_database("velmora.db");
    workdir_->write("cenovnik.json", "[]");

    std::vector<std::size_t> seen;
    // Returning true lets the backup go on; the runs further down return false to stop it.
    ctx.progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, PROGRESS_UNITS);
        seen.push_back(done);
        return true;
    };
    const FolderBackup whole = backup_u_folder(target.path(), ctx);
    ASSERT_TRUE(whole.ok) << whole.failure.text();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.front(), PROGRESS_UNITS / 2);  // the database copy reported on its way
    EXPECT_EQ(seen.back(), PROGRESS_UNITS);
    // The clock does not move, so the next run would want the same archive name and be refused for
    // that instead of being canceled. The folder must also be empty for the checks that follow.
    ASSERT_TRUE(QFile::remove(whole.zip_path));

    struct Case {
        const char* name;
        std::function<bool(std::size_t done)> stops;
    };
    // The first case stops at the first report, which was shown above to come in the lower half.
    // The second lets the first half pass and stops in the part after it.
    const Case cases[] = {
        {"during the database copy", [](std::size_t) { return true; }},
        {"while compressing", [](std::size_t done) { return done > PROGRESS_UNITS / 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case says when to stop while the callback says whether to go on, hence the negation.
        ctx.progress = [&](std::size_t done, std::size_t) { return !c.stops(done); };
        const FolderBackup stopped = backup_u_folder(target.path(), ctx);
        EXPECT_FALSE(stopped.ok);
        EXPECT_TRUE(stopped.canceled);
        EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// The local backup tells its progress through every step: the database
// copy, the check that reads the copy again, the data-set files, and last
// once the information file is written. A stop of the ZIP backup while its
// copy is checked is a cancel, not a failure of the copy.
TEST_F(BackupTest, LocalBackupProgressCoversTheCopyItsCheckAndTheFilesToItsEnd) {
    make_large_database("velmora.db");
    workdir_->write("cenovnik.json", "[]");
    std::vector<std::size_t> seen;
    bool info_written_at_last = false;
    ctx.progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, PROGRESS_UNITS);
        seen.push_back(done);
        // Overwritten at each report, so the value left at the end belongs to the last one. The
        // folder starts without a backup, so the file exists only once this run has written it.
        info_written_at_last = QFileInfo::exists("data_backup/backup_info.json");
        return true;
    };
    const LocalBackup whole = kreiraj_backup(ctx);
    ASSERT_TRUE(whole.ok) << whole.failure.text();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), PROGRESS_UNITS);
    EXPECT_TRUE(info_written_at_last);
    // The copy takes the first half of its share, its check the second.
    const auto told_at = [&](std::size_t at) { return std::find(seen.begin(), seen.end(), at) != seen.end(); };
    // The database copy and its check share the first 900 units: 450 for making the copy and 450
    // for reading it again. Both marks must be reported exactly, not merely passed.
    EXPECT_TRUE(told_at(450)) << "the copy made";
    EXPECT_TRUE(told_at(900)) << "the copy checked";
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](std::size_t d) { return d < 450; }), 1)
        << "the copy tells how far it has got";

    QTemporaryDir target;
    // The local backup warned about the 18 data files that do not exist; without clearing them,
    // the count of warnings below could not be zero.
    lines.clear();
    ctx.progress = [](std::size_t done, std::size_t) { return done <= 150; };  // within the check of the copy
    const FolderBackup stopped = backup_u_folder(target.path(), ctx);
    EXPECT_TRUE(stopped.canceled);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(count_lines_starting("[ERROR]"), 0) << "a cancel is no error";
    EXPECT_EQ(count_lines_starting("[WARNING]"), 0) << "the page says it, once";
}

// On a disk whose every sync takes long (a shared folder, a busy machine),
// the local backup still tells its progress every few hundredths of a
// second from its start: its dialog is up within half a second of the
// press, not only once the copy's last step has written the file.
TEST_F(BackupTest, ALocalBackupOnASlowDiskTellsItsProgressThroughout) {
    make_large_database("velmora.db");
    struct SlowDisk {
        SlowDisk() {
            vlx::test::register_fault_vfs();
            set_store_vfs(vlx::test::FAULT_VFS_NAME);
            // Each sync now takes 400 milliseconds, longer than the gap between reports allowed at
            // the end of the test.
            vlx::test::slow_syncs(std::chrono::milliseconds(400));
        }
        // Takes the delay and the VFS away again even when an ASSERT ends the test early.
        ~SlowDisk() {
            vlx::test::clear_faults();
            set_store_vfs(nullptr);
        }
    } slow_disk;
    std::vector<std::chrono::steady_clock::time_point> told;
    ctx.progress = [&](std::size_t, std::size_t) {
        // The steady clock cannot be set back or forward, so the gaps stay true if the system time
        // changes during the run.
        told.push_back(std::chrono::steady_clock::now());
        return true;
    };
    const auto began = std::chrono::steady_clock::now();
    const LocalBackup whole = kreiraj_backup(ctx);
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(whole.ok) << whole.failure.text();
    // At least two slowed syncs' worth of time must have passed; otherwise the disk was not slow
    // and the gap check would prove nothing.
    ASSERT_GT(ended - began, std::chrono::milliseconds(800)) << "the copy's syncs took their time";
    // Counting from the start of the call makes the wait for the first report one of the measured
    // gaps.
    auto last = began;
    std::chrono::steady_clock::duration longest{};
    for (const auto at : told) {
        longest = std::max(longest, at - last);
        last = at;
    }
    // The limit lies below the 400 milliseconds of one sync, so a backup that falls silent during
    // even a single sync fails here.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 300)
        << "the longest stretch without a step";
}

TEST_F(BackupTest, InfoTextFromBackupInfoMarksMissingFieldsAndCopies) {
    EXPECT_TRUE(backup_info_text().no_backup_dir);
    QDir().mkpath("data_backup");
    workdir_->write("data_backup/kupci.json", "[1]");
    // Leaves out broj_fajlova and velicina_backup, which must show as N/A and not be worked out
    // from the folder. Of the two listed files only kupci.json exists, with its 3 bytes; bom.json
    // has to be marked as missing.
    workdir_->write("data_backup/backup_info.json",
                    R"({"datum_kreiranja": "2025-03-14 09:30:05", "fajlovi": ["kupci.json", "bom.json"]})");
    const InfoText info = backup_info_text();
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.text,
              "BACKUP INFORMATION:\n\nCreated on: 2025-03-14 09:30:05\nNumber of files: N/A\nSize: N/A\n\n"
              "Files in the backup:\n[OK] kupci.json (3 B)\n[ERROR] bom.json (missing)");

    // An information file that cannot be parsed is an error; the text does not fall back to the
    // plain listing used when the file is absent.
    workdir_->write("data_backup/backup_info.json", "{not json");
    EXPECT_FALSE(backup_info_text().ok);
}

TEST_F(BackupTest, InfoTextWithoutBackupInfoListsTheJsonFiles) {
    QDir().mkpath("data_backup");
    workdir_->write("data_backup/kupci.json", "[1]");
    // Counts toward the size, 3 + 2 = 5 bytes, but neither toward the number of JSON files nor in
    // the list.
    workdir_->write("data_backup/tarvid_pro_backup_20250314_093005.db", "xx");
    const InfoText info = backup_info_text();
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.text,
              "BACKUP INFORMATION:\n\nDirectory: data_backup\nNumber of JSON files: 1\nSize: 5 B\n\nFiles:\n"
              "[FILE] kupci.json (3 B)");
}

TEST_F(BackupTest, RefreshCreatesTheFolderAndListsTheLastFiveJsonFiles) {
    refresh_backup(ctx);
    EXPECT_TRUE(QFileInfo("data_backup").isDir());
    EXPECT_TRUE(has_line("[FOLDER] Created backup directory: data_backup"));

    // Drops the lines of the first refresh, so the counts below cover the second one alone.
    lines.clear();
    for (int i = 1; i <= 8; ++i) workdir_->write("data_backup/f" + std::to_string(i) + ".json", "[]");
    refresh_backup(ctx);
    EXPECT_TRUE(has_line("[DATA] Number of files: 8"));
    EXPECT_EQ(count_lines_starting("   [FILE] "), 5);
    // With eight files the last five are f4 to f8, so f4 is the first one shown and f3 the last
    // one left out; an error of one in either direction fails one of these two checks.
    EXPECT_EQ(count_lines_starting("   [FILE] f4.json ("), 1);
    EXPECT_EQ(count_lines_starting("   [FILE] f3.json ("), 0);
    // The closing line must come after the listing, so its position is checked and not only its
    // presence.
    EXPECT_EQ(lines.back(), "[OK] Backup status refreshed");
}

}  // namespace
}  // namespace vlx::system::backup
