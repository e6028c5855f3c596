// The long operations of the backup page and the accounting statements over
// the small factory's folder (factory_data.h), each beside its floor in the
// same run: the backup to ZIP beside a plain copy of the database file plus
// `zip -1` of that copy; the restore from that ZIP beside unzipping it and
// copying the file; the restores from the local backup and from the ZIP,
// and the local one with the window's reading of every set again, beside
// copying the backup's rows into the live file in one transaction; the
// balance sheet's first "calculate" beside one walk over the held journal.
// The archive sizes go beside the times, and the default deflate level of
// `zip` shows what the faster level costs in size. The parts of a restore
// (the check of the copy, the check of the live file, the reading of every
// set) are timed on their own, to show where it goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include "accounting/accounting_data.h"
#include "accounting/statements.h"
#include "core/config_manager.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/sql_names.h"
#include "core/utils_storage.h"
#include "factory_data.h"
#include "ratio_reporter.h"
#include "system/backup.h"
#include "system/restore.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace backup = vlx::system::backup;
namespace restore = vlx::system::restore;

// A clock a second further on each time it is asked, so every backup gets a
// name of its own.
class SteppingClock : public vlx::system::Clock {
public:
    QDateTime now() const override {
        t_ = t_.addSecs(1);
        return t_;
    }

private:
    mutable QDateTime t_{QDate(2025, 3, 14), QTime(9, 0, 0)};
};

struct Folder {
    QTemporaryDir dir;
    QString out;      // where the archives go
    QString archive;  // one backup to ZIP, for the restores
    SteppingClock clock;
    bool ok = false;

    Folder() {
        QDir::setCurrent(dir.path());
        vlx::core::get_config();
        if (!vlx::bench::write_factory_folder()) return;
        out = QDir(dir.path()).filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        const QString keep = QDir(dir.path()).filePath(QStringLiteral("keep"));
        QDir().mkpath(keep);
        const auto kept = backup::backup_u_folder(keep, context());
        archive = kept.zip_path;
        const auto local = backup::kreiraj_backup(context());
        const auto copy = backup::newest_database_copy(QString::fromLatin1(backup::BACKUP_DIR.data()), false);
        if (copy) local_copy = QFileInfo(*copy).absoluteFilePath();
        ok = kept.ok && local.ok && copy;
    }
    QString local_copy;  // the database copy of the local backup
    backup::Context context() const {
        backup::Context ctx;
        ctx.clock = &clock;
        return ctx;
    }
    QString database() const { return QDir(dir.path()).filePath(QStringLiteral("velmora.db")); }
};

Folder& folder() {
    static Folder f;
    return f;
}

bool run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void remove_all_in(const QString& path) {
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

void BM_backup_zip(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto result = backup::backup_u_folder(f.out, f.context());
        if (!result.ok) return state.SkipWithError(result.failure.text().c_str());
        state.PauseTiming();
        bytes = QFileInfo(result.zip_path).size();
        remove_all_in(f.out);
        state.ResumeTiming();
    }
    state.counters["archive_MB"] = static_cast<double>(bytes) / 1e6;
}

// The floor: the database file copied as it is, then `zip` at `level`.
void zip_floor(benchmark::State& state, const char* level) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    const QString copy = QDir(f.out).filePath(QStringLiteral("copy.db"));
    const QString zip = QDir(f.out).filePath(QStringLiteral("copy.zip"));
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!QFile::copy(f.database(), copy)) return state.SkipWithError("copy failed");
        if (!run(QStringLiteral("zip"), {QString::fromLatin1(level), QStringLiteral("-q"), zip, copy}))
            return state.SkipWithError("zip failed (is zip installed?)");
        state.PauseTiming();
        bytes = QFileInfo(zip).size();
        remove_all_in(f.out);
        state.ResumeTiming();
    }
    state.counters["archive_MB"] = static_cast<double>(bytes) / 1e6;
}
void BM_copy_and_zip_1(benchmark::State& state) { zip_floor(state, "-1"); }
void BM_copy_and_zip_6(benchmark::State& state) { zip_floor(state, "-6"); }

void BM_restore_zip(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    for (auto _ : state) {
        const auto result = restore::restore_iz_fajla(f.archive, f.context());
        if (!result.ok) return state.SkipWithError(result.failure.text().c_str());
    }
}

// The floor: the archive unpacked by `unzip`, its database copy put in place
// of a file with a plain copy.
void BM_unzip_and_copy(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    const QString unpacked = QDir(f.out).filePath(QStringLiteral("unpacked"));
    const QString target = QDir(f.out).filePath(QStringLiteral("restored.db"));
    for (auto _ : state) {
        if (!run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), f.archive, QStringLiteral("-d"), unpacked}))
            return state.SkipWithError("unzip failed");
        const auto copy = backup::newest_database_copy(unpacked, true);
        if (!copy || !QFile::copy(*copy, target)) return state.SkipWithError("copy failed");
        state.PauseTiming();
        remove_all_in(f.out);
        state.ResumeTiming();
    }
}

void BM_restore_folder(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    for (auto _ : state) {
        const auto result = restore::restore_iz_backup(f.context());
        if (!result.ok) return state.SkipWithError(result.failure.text().c_str());
    }
}

// Every set the window holds, read again as the window reads them after a
// restore (each on a thread of its own, the progress told).
std::vector<DataSetId> every_set() {
    std::vector<DataSetId> ids;
    for (const auto& set : vlx::core::DATA_SETS) ids.push_back(set.id);
    return ids;
}

struct WindowSets {
    vlx::core::SetsOwner sets;
    WindowSets() { sets.load(every_set()); }
};

void BM_restore_folder_and_reload(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    static WindowSets held;
    const vlx::core::Progress told = [](std::size_t, std::size_t) { return true; };
    std::size_t read = 0;
    for (auto _ : state) {
        const auto result = restore::restore_iz_backup(f.context());
        if (!result.ok) return state.SkipWithError(result.failure.text().c_str());
        read = held.sets.reload_changed(told);
    }
    state.counters["sets_read"] = static_cast<double>(read);
}

// The floor of a restore: the backup's rows copied into the live file in
// one transaction on one connection, the live rows deleted first, with the
// restore's page cache. The connection is opened for each copy, as a
// restore opens its own: nothing of the live file is in its cache.
void BM_copy_rows_floor(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    for (auto _ : state) {
        SQLite::Database db(f.database().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_URI,
                            vlx::core::STORE_BUSY_TIMEOUT_MS);
        {
            SQLite::Statement attach(db, "ATTACH DATABASE ? AS copy");
            attach.bind(1, "file:" + f.local_copy.toStdString() + "?mode=ro");
            attach.exec();
        }
        db.exec("PRAGMA cache_size = -262144");
        std::vector<std::string> tables;
        {
            SQLite::Statement list(db, "SELECT name FROM copy.sqlite_master WHERE type = 'table'");
            while (list.executeStep()) tables.push_back(list.getColumn(0).getString());
        }
        const auto in_copy = [&](std::string_view table) {
            return std::find(tables.begin(), tables.end(), std::string(table)) != tables.end();
        };
        db.exec("BEGIN IMMEDIATE");
        for (const auto table : vlx::core::DATA_SET_TABLES)
            if (in_copy(table)) db.exec("DELETE FROM main." + vlx::core::ident(table));
        for (const auto table : vlx::core::DATA_SET_TABLES)
            if (in_copy(table))
                db.exec("INSERT INTO main." + vlx::core::ident(table) +
                        " (id, json, created_at, updated_at) SELECT id, json, created_at, updated_at FROM copy." +
                        vlx::core::ident(table) + " ORDER BY id");
        db.exec("COMMIT");
    }
}

// The parts of a restore on their own: the check of the backup's copy, the
// quick check of the live file, and one read of every set.
void BM_part_check_copy(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    for (auto _ : state)
        if (restore::check_database_copy(f.local_copy)) return state.SkipWithError("the copy fails its check");
}

void BM_part_check_live(benchmark::State& state) {
    auto& f = folder();
    if (!f.ok) return state.SkipWithError("no factory folder");
    for (auto _ : state)
        if (restore::live_database_damaged(f.database())) return state.SkipWithError("the live file is damaged");
}

void BM_part_read_every_set(benchmark::State& state) {
    if (!folder().ok) return state.SkipWithError("no factory folder");
    for (auto _ : state) {
        vlx::core::SetsOwner sets;
        sets.load(every_set());
        benchmark::DoNotOptimize(sets.get(DataSetId::accounting_knjizenja).size());
    }
}

// The held sets as the accounting page has them after the start-up.
struct Held {
    vlx::core::SetsOwner sets;
    vlx::accounting::LoadedSetsAccountingStore store{sets, sets.fresh()};
    Held() { sets.load({DataSetId::accounting_knjizenja, DataSetId::accounting_kontni_okvir}); }
};

Held& held() {
    static Held h;
    return h;
}

// What the page's "calculate" runs: the chart as loaded and the stored
// computation over the held journal.
void BM_balance_sheet_calculate(benchmark::State& state) {
    if (!folder().ok) return state.SkipWithError("no factory folder");
    auto& h = held();
    std::size_t accounts = 0;
    for (auto _ : state) {
        const auto chart = h.store.load(DataSetId::accounting_kontni_okvir);
        h.store.read(DataSetId::accounting_knjizenja, [&](const Json& journal, bool, const std::string&) {
            const auto computed = vlx::accounting::statements::izracunaj_bilans_stanja(journal, chart.data, "");
            if (computed) accounts = computed->totals.size();
        });
        benchmark::DoNotOptimize(accounts);
    }
    state.counters["accounts"] = static_cast<double>(accounts);
}

// The floor: one walk over the held journal, reading each line's account and
// both amounts.
void BM_journal_walk(benchmark::State& state) {
    if (!folder().ok) return state.SkipWithError("no factory folder");
    auto& h = held();
    for (auto _ : state) {
        double sum = 0.0;
        std::size_t konta = 0;
        for (const auto& [id, line] : h.sets.get(DataSetId::accounting_knjizenja).items()) {
            const auto konto = line.find("konto");
            if (konto != line.end() && konto->is_string()) konta += konto->get_ref<const std::string&>().size();
            for (const char* field : {"duguje", "potrazuje"}) {
                const auto amount = line.find(field);
                if (amount != line.end() && amount->is_number()) sum += amount->get<double>();
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(konta);
    }
}

}  // namespace

BENCHMARK(BM_backup_zip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_copy_and_zip_1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_copy_and_zip_6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_restore_zip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_unzip_and_copy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_restore_folder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_restore_folder_and_reload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_copy_rows_floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_part_check_copy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_part_check_live)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_part_read_every_set)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_balance_sheet_calculate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_journal_walk)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios("Backup to ZIP beside a plain copy of the database plus zip -1 of it", "BM_copy_and_zip_1",
                          {"BM_backup_zip", "BM_copy_and_zip_6"});
    reporter.print_ratios("Restore from ZIP beside unzipping it and copying the file", "BM_unzip_and_copy",
                          {"BM_restore_zip"});
    reporter.print_ratios("Restores beside copying the backup's rows into the live file in one transaction (goal 3x)",
                          "BM_copy_rows_floor",
                          {"BM_restore_folder", "BM_restore_zip", "BM_restore_folder_and_reload", "BM_part_check_copy",
                           "BM_part_check_live", "BM_part_read_every_set"});
    reporter.print_ratios("Balance sheet's calculate beside one walk over the held journal", "BM_journal_walk",
                          {"BM_balance_sheet_calculate"});
    benchmark::Shutdown();
    return 0;
}
