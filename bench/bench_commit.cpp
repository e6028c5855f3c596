// What one commit per operation costs: a commit of one set beside the plain
// whole-set save of the same set, a delivery note's commit of three sets
// (finished goods, stock, notes) with its log entry beside the three saves
// and the log append it replaces, and a one-row edit of a large set (20 000
// price items, 100 000 journal lines, the stock map's one row) beside its
// floor, one SQLite transaction writing the one changed row; and the stock
// movements a page commits, the issue beside the receipt, over maps of
// 5 000 and 100 000 entries. Same program, same file, same data.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "core/loaded_sets.h"
#include "core/process_state.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "row_write.h"
#include "factory_data.h"
#include "ratio_reporter.h"
#include "stock/stock_movements.h"
#include "system/activity_log.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;

constexpr std::size_t ITEMS = 2000;
constexpr std::size_t PRICE_ITEMS = 20000;
constexpr std::size_t JOURNAL_LINES = 100000;

Json price_items() {
    Json list = Json::array();
    for (std::size_t i = 0; i < PRICE_ITEMS; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06zu", i);
        list.push_back({{"sifra_proizvoda", code},
                        {"naziv", "Kutija od petoslojnog kartona 600×400×400 mm"},
                        {"jedinica", "kom"},
                        {"cena", 120.5},
                        {"kategorija", "Ambalaža"}});
    }
    return list;
}

Json journal_lines() {
    Json map = Json::object();
    for (std::size_t i = 0; i < JOURNAL_LINES; ++i) {
        const std::string id = "TXN_20250314_093005_" + std::to_string(i);
        const bool debit = i % 2 == 0;
        vlx::bench::put(map, id,
                        {{"transaction_id", id},
                         {"datum", "2025-03-14"},
                         {"broj_dokumenta", "DOC_" + std::to_string(i / 2)},
                         {"opis", "Knjiženje " + std::to_string(i)},
                         {"konto", debit ? "2410" : "6040"},
                         {"duguje", debit ? 100.0 : 0.0},
                         {"potrazuje", debit ? 0.0 : 100.0},
                         {"valuta", "RSD"}});
    }
    return map;
}

Json finished_goods() {
    Json list = Json::array();
    for (std::size_t i = 0; i < ITEMS; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06zu", i);
        list.push_back({{"sifra_proizvoda", code},
                        {"naziv", "Kutija od petoslojnog kartona 600×400×400 mm"},
                        {"kolicina", 40.0},
                        {"jedinica", "kom"},
                        {"cena", 120.5},
                        {"serije", Json::array({{{"id", "GP_" + std::string(code)}, {"kolicina", 40.0},
                                                 {"preostala_kolicina", 40.0}, {"datum", "2025-03-14"}}})}});
    }
    return list;
}

Json stock_map() {
    Json map = Json::object();
    for (std::size_t i = 0; i < ITEMS; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06zu", 500000 + i);
        Json lots = Json::array();
        for (int l = 0; l < 5; ++l)
            lots.push_back({{"id", "MAT_" + std::string(code) + "_" + std::to_string(l)},
                            {"kolicina", 100.0},
                            {"preostala_kolicina", 60.0},
                            {"cena_po_jedinici", 12.75},
                            {"datum", "2025-03-1" + std::to_string(l)}});
        vlx::bench::put(map, code, {{"naziv_materijala", "Talasasti karton B-talas"}, {"kolicina", 300.0},
                                    {"jedinica", "m²"}, {"cena", 12.75}, {"serije", std::move(lots)}});
    }
    return map;
}

Json notes() {
    Json list = Json::array();
    for (std::size_t i = 0; i < ITEMS; ++i)
        list.push_back({{"broj", "OTP-" + std::to_string(i)},
                        {"kupac", "Kartonaža Šabac d.o.o."},
                        {"datum", "2025-03-14"},
                        {"status", "Kreirano"},
                        {"ukupno", 2410.0},
                        {"stavke", Json::array({{{"naziv", "Kutija"}, {"sifra", "000001"}, {"kolicina", 20.0},
                                                 {"jedinica", "kom"}, {"cena", 120.5}}})}});
    return list;
}

// Makes `dir` the working folder, the store opened afresh in it when the
// folder changes (each folder below is a file of its own).
void enter(const QTemporaryDir& dir) {
    if (QDir::currentPath() == QDir(dir.path()).absolutePath()) return;
    vlx::core::reset_process_state();
    QDir::setCurrent(dir.path());
}

struct Folder {
    QTemporaryDir dir;
    Json gotovi = finished_goods(), zalihe = stock_map(), otpremnice = notes();
    Json cenovnik = price_items(), knjizenja = journal_lines();
    Folder() {
        enter(dir);
        vlx::core::storage();
        vlx::core::save_set(DataSetId::gotovi_proizvodi, gotovi);
        vlx::core::save_set(DataSetId::zalihe, zalihe);
        vlx::core::save_set(DataSetId::otpremnice, otpremnice);
        vlx::core::save_set(DataSetId::cenovnik, cenovnik);
        vlx::core::save_set(DataSetId::accounting_knjizenja, knjizenja);
        for (int i = 0; i < 5000; ++i) vlx::system::add_log_to_system("Dodavanje", "Nova otpremnica");
    }
};

Folder& folder() {
    static Folder f;
    enter(f.dir);
    return f;
}

vlx::core::LogEntry note_log() { return {"Dodavanje", "Nova otpremnica: OTP-9999", Json{{"tab", "Otpremnice"}}}; }

// Floors: what the whole-set saves alone do.
void BM_save_one_set(benchmark::State& state) {
    auto& f = folder();
    for (auto _ : state) {
        Json copy = f.zalihe;
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::zalihe, copy));
    }
}

void BM_three_saves_and_log(benchmark::State& state) {
    auto& f = folder();
    for (auto _ : state) {
        Json a = f.gotovi, b = f.zalihe, c = f.otpremnice;
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::gotovi_proizvodi, a));
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::zalihe, b));
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::otpremnice, c));
        const auto log = note_log();
        benchmark::DoNotOptimize(vlx::system::add_log_to_system(log));
    }
}

// Ours: one checked commit through the owner, as a page runs an operation
// that changes one record of each set (a new quantity every time).
void BM_commit_one_set(benchmark::State& state) {
    auto& f = folder();
    vlx::core::SetsOwner sets;
    sets.load({DataSetId::zalihe});
    double quantity = 0;
    for (auto _ : state) {
        quantity += 1;
        const auto done = commit(sets, [&](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
            Json zalihe = f.zalihe;
            zalihe["500001"]["kolicina"] = quantity;
            vlx::core::Change change;
            change.set(DataSetId::zalihe, std::move(zalihe));
            return change;
        });
        if (!done) state.SkipWithError(done.error().text().c_str());
    }
}

void BM_commit_delivery_note(benchmark::State& state) {
    auto& f = folder();
    vlx::core::SetsOwner sets;
    sets.load({DataSetId::gotovi_proizvodi, DataSetId::zalihe, DataSetId::otpremnice});
    double quantity = 0;
    for (auto _ : state) {
        quantity += 1;
        const auto done = commit(sets, [&](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
            Json gotovi = f.gotovi, zalihe = f.zalihe, otpremnice = f.otpremnice;
            gotovi[7]["kolicina"] = quantity;
            zalihe["500001"]["kolicina"] = quantity;
            otpremnice[7]["ukupno"] = quantity;
            vlx::core::Change change;
            change.set(DataSetId::gotovi_proizvodi, std::move(gotovi))
                    .set(DataSetId::zalihe, std::move(zalihe))
                    .set(DataSetId::otpremnice, std::move(otpremnice))
                    .log(note_log());
            return change;
        });
        if (!done) state.SkipWithError(done.error().text().c_str());
    }
}

// ---- one-row edits of large sets ----------------------------------------------

// The floor: one SQLite transaction on an open connection writing the one
// changed row, its text made.
void floor_row(benchmark::State& state, DataSetId id, const std::function<Json(double)>& row) {
    folder();
    const std::string table(vlx::core::table_name(id));
    SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, vlx::core::STORE_BUSY_TIMEOUT_MS);
    const std::int64_t row_id = db.execAndGet("SELECT min(id) + 7 FROM \"" + table + "\"").getInt64();
    SQLite::Statement update(db, "UPDATE \"" + table + "\" SET json = ? WHERE id = ?");
    double value = 0;
    for (auto _ : state) {
        value += 1;
        db.exec("BEGIN IMMEDIATE");
        update.bind(1, vlx::core::to_stored_text(row(value)));
        update.bind(2, row_id);
        update.exec();
        update.reset();
        db.exec("COMMIT");
    }
}

// Ours: the commit of the set with one record changed, as `LoadedSets::run`
// stores an operation's result. The copy the operation makes of the held set
// is made with the clock stopped: it is the page's, not the store's.
// The operation's change made with the clock stopped, then its commit.
void commit_change(benchmark::State& state, DataSetId id,
                   const std::function<vlx::core::Change(const vlx::core::LoadedSets&, double)>& make) {
    folder();
    vlx::core::SetsOwner sets;
    sets.load({id});
    double value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        value += 1;
        vlx::core::Change change = make(sets, value);
        state.ResumeTiming();
        const auto done = commit(sets, [&](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
            return std::move(change);
        });
        if (!done) state.SkipWithError(done.error().text().c_str());
    }
}

// One entry replaced where it stands, as the price-list and journal edits
// and the stock receipt give it.
void commit_entry(benchmark::State& state, DataSetId id, const std::function<std::size_t(const vlx::core::LoadedSets&)>& place_of,
                  const std::function<void(Json&, double)>& edit) {
    commit_change(state, id, [&](const vlx::core::LoadedSets& sets, double value) {
        const std::size_t place = place_of(sets);
        const Json& held = sets.get(id);
        Json entry = held.is_object()
                             ? (held.get_ref<const Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(place))->second
                             : held[place];
        edit(entry, value);
        vlx::core::Change change;
        change.replace(id, place, std::move(entry));
        return change;
    });
}

Json price_row(double cena) {
    return {{"sifra_proizvoda", "000007"}, {"naziv", "Kutija od petoslojnog kartona 600×400×400 mm"},
            {"jedinica", "kom"}, {"cena", cena}, {"kategorija", "Ambalaža"}};
}

void BM_price_edit_floor(benchmark::State& state) { floor_row(state, DataSetId::cenovnik, price_row); }
void BM_price_edit_commit(benchmark::State& state) {
    commit_entry(state, DataSetId::cenovnik, [](const vlx::core::LoadedSets&) { return std::size_t{7}; },
                 [](Json& item, double cena) { item["cena"] = cena; });
}

void BM_journal_edit_floor(benchmark::State& state) {
    floor_row(state, DataSetId::accounting_knjizenja, [](double amount) {
        Json line = folder().knjizenja["TXN_20250314_093005_7"];
        line["potrazuje"] = amount;
        return line;
    });
}
void BM_journal_edit_commit(benchmark::State& state) {
    commit_entry(
            state, DataSetId::accounting_knjizenja,
            [](const vlx::core::LoadedSets& sets) {
                return *vlx::core::place_of_key(sets, DataSetId::accounting_knjizenja, "TXN_20250314_093005_7");
            },
            [](Json& line, double amount) { line["potrazuje"] = amount; });
}

// The stock map is one row: its floor writes that row, its texts made once.
// Two take turns, one with an entry grown: SQLite leaves a row it is given
// again unchanged unwritten.
void BM_receipt_floor(benchmark::State& state) {
    Json grown = folder().zalihe;
    grown["500001"]["napomena"] = "a receipt's row";
    const std::string texts[2] = {vlx::core::to_stored_text(grown), vlx::core::to_stored_text(folder().zalihe)};
    SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, vlx::core::STORE_BUSY_TIMEOUT_MS);
    const std::int64_t row_id = db.execAndGet("SELECT max(id) FROM zalihe").getInt64();
    vlx::bench::write_row_in_turns(state, db, "zalihe", row_id, texts);
}
void BM_receipt_commit(benchmark::State& state) {
    commit_entry(
            state, DataSetId::zalihe,
            [](const vlx::core::LoadedSets& sets) { return *vlx::core::place_of_key(sets, DataSetId::zalihe, "500001"); },
            [](Json& entry, double quantity) {
                entry["kolicina"] = entry["kolicina"].get<double>() + quantity;
                entry["serije"].push_back({{"id", "MAT_500001_r" + std::to_string(static_cast<int>(quantity))},
                                           {"kolicina", quantity}, {"preostala_kolicina", quantity},
                                           {"cena_po_jedinici", 12.75}, {"datum", "2025-03-20"}});
            });
}

// ---- stock movements as the page commits them ---------------------------------

// A folder of its own holding a stock map of `entries` entries with five
// lots each (60 of every 100 received left), a price list of their
// materials and a full log.
struct StockFolder {
    QTemporaryDir dir;
    explicit StockFolder(std::size_t entries) {
        enter(dir);
        Json zalihe = Json::object(), cenovnik = Json::array();
        for (std::size_t i = 0; i < entries; ++i) {
            const std::string code = std::to_string(500000 + i);
            Json lots = Json::array();
            for (int l = 0; l < 5; ++l)
                lots.push_back({{"id", "MAT_" + code + "_" + std::to_string(l)},
                                {"kolicina", 100.0},
                                {"cena_po_jedinici", 12.75},
                                {"datum", "2025-03-1" + std::to_string(l)},
                                {"tip_transakcije", "ulaz"},
                                {"napomena", ""},
                                {"sifra_proizvoda", code},
                                {"preostala_kolicina", 60.0}});
            vlx::bench::put(zalihe, code,
                            {{"kolicina", 300.0}, {"jedinica", "m²"}, {"cena", 12.75}, {"sifra_proizvoda", code},
                             {"naziv_materijala", "Talasasti karton " + code}, {"serije", std::move(lots)},
                             {"istorija", Json::array()}});
            if (i < 200)
                cenovnik.push_back({{"sifra_proizvoda", code}, {"naziv", "Talasasti karton " + code},
                                    {"jedinica", "m²"}, {"cena", 12.75}, {"tip_proizvoda", "Materijal"}});
        }
        vlx::core::storage();
        vlx::core::save_set(DataSetId::zalihe, zalihe);
        vlx::core::save_set(DataSetId::cenovnik, cenovnik);
        for (int i = 0; i < 5000; ++i) vlx::system::add_log_to_system("Dodavanje", "Nova otpremnica");
    }
};

StockFolder& stock_folder(std::size_t entries) {
    static std::map<std::size_t, std::unique_ptr<StockFolder>> folders;
    auto& f = folders[entries];
    if (!f) f = std::make_unique<StockFolder>(entries);
    enter(f->dir);
    return *f;
}

using Movement = vlx::core::Result<vlx::stock::MovementOutcome> (*)(const vlx::stock::MovementForm&,
                                                                     const vlx::core::Held&, const vlx::core::Context&);

// One movement of 1 through core::commit per iteration, each on the next
// of the first 200 entries, so no entry grows through the run. The first
// commit after the map was read writes every entry's text once; the
// movements timed are those after it.
void stock_movement(benchmark::State& state, std::size_t entries, Movement movement) {
    stock_folder(entries);
    vlx::core::SetsOwner sets;
    sets.load({DataSetId::zalihe, DataSetId::cenovnik});
    std::size_t next = 0;
    const auto once = [&] {
        const std::string code = std::to_string(500000 + next++ % 200);
        const vlx::stock::MovementForm form{.materijal = "Talasasti karton " + code + " (" + code + ")",
                                            .naziv = "Talasasti karton " + code,
                                            .sifra_proizvoda = code,
                                            .kolicina = "1",
                                            .datum = "2025-03-20"};
        const auto done = vlx::core::commit(sets, movement, form);
        if (!done) state.SkipWithError(done.error().text().c_str());
        return done.ok();
    };
    if (!once()) return;
    for (auto _ : state)
        if (!once()) break;
}

BENCHMARK(BM_save_one_set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_commit_one_set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_three_saves_and_log)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_commit_delivery_note)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_price_edit_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_price_edit_commit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_journal_edit_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_journal_edit_commit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_receipt_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_receipt_commit)->Unit(benchmark::kMillisecond);

constexpr std::size_t STOCK_SIZES[] = {5000, 100000};

void register_stock_movements() {
    for (const std::size_t entries : STOCK_SIZES) {
        const std::string n = std::to_string(entries);
        benchmark::RegisterBenchmark(("BM_stock_receipt_" + n).c_str(), [entries](benchmark::State& state) {
            stock_movement(state, entries, vlx::stock::dodaj_ulaz_zalihe);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_stock_issue_" + n).c_str(), [entries](benchmark::State& state) {
            stock_movement(state, entries, vlx::stock::dodaj_izlaz_zalihe);
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_stock_movements();
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios("One set: commit beside the whole-set save", "BM_save_one_set", {"BM_commit_one_set"});
    reporter.print_ratios("Delivery note: one commit beside three saves and a log append", "BM_three_saves_and_log",
                          {"BM_commit_delivery_note"});
    reporter.print_ratios("One price item of 20 000 edited: commit beside one transaction writing its row",
                          "BM_price_edit_floor", {"BM_price_edit_commit"});
    reporter.print_ratios("One journal line of 100 000 edited: commit beside one transaction writing its row",
                          "BM_journal_edit_floor", {"BM_journal_edit_commit"});
    reporter.print_ratios("A receipt on one stock entry: commit beside one transaction writing the map's row",
                          "BM_receipt_floor", {"BM_receipt_commit"});
    for (const std::size_t entries : STOCK_SIZES) {
        const std::string n = std::to_string(entries);
        const std::string heading = "A stock issue beside a receipt, through core::commit, on " + n + " entries";
        const std::string issue = "BM_stock_issue_" + n;
        reporter.print_ratios(heading.c_str(), "BM_stock_receipt_" + n, {issue.c_str()}, true);
    }
    benchmark::Shutdown();
    return 0;
}
