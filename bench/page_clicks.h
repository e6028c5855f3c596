// The clicks the click benchmarks run through the real window, each as the
// user runs it on its page, over a folder written by factory_data.h's makers.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "click_bench.h"
#include "ui/application.h"

namespace vlx::bench {

using Click = void (*)(benchmark::State&, app::MainWindow&, Answers&);

// One price item edited (row 7).
void price_edit(benchmark::State& state, app::MainWindow& window, Answers& answers);
// A receipt of 5 on the stock entry of price item 28.
void stock_receipt(benchmark::State& state, app::MainWindow& window, Answers& answers);
// A balanced two-line document posted from the draft.
void journal_posting(benchmark::State& state, app::MainWindow& window, Answers& answers);
// The journal line of row 7 edited from its row: Edit, a new amount, Update.
void journal_edit(benchmark::State& state, app::MainWindow& window, Answers& answers);
// A one-line delivery note of the finished goods 1 to 100 in turn.
void delivery_note(benchmark::State& state, app::MainWindow& window, Answers& answers);
// A collected income on account 7.
void income_record(benchmark::State& state, app::MainWindow& window, Answers& answers);
// The finance record of row 7 switched between paid and not paid.
void finance_status(benchmark::State& state, app::MainWindow& window, Answers& answers);

// A floor: its name is the click's with "_floor".
using Floor = std::pair<std::string, std::function<void(benchmark::State&)>>;

// Starts the window over the working folder, runs the clicks and the
// floors (after them, since they add rows) and prints each click's ratio
// to its floor under `heading`. The exit code.
int run_clicks(ui::Application& app, int argc, char** argv, std::vector<std::pair<const char*, Click>> clicks,
               std::vector<Floor> floors, const char* heading);

// A floor writing `writes`, taken from the rows as they are stored when it runs.
inline Floor rows_floor_of(const char* click, std::function<std::vector<RowWrite>()> writes) {
    return {std::string(click) + "_floor", [writes](benchmark::State& state) { rows_floor(state, writes()); }};
}

// The rows a delivery note writes: the note, its finished goods and the log.
inline std::vector<RowWrite> delivery_note_writes() {
    return {{RowWrite::insert, core::DataSetId::otpremnice, stored(core::DataSetId::otpremnice)[7],
             [](Json& r, int n) { r["broj"] = "OTP-F" + std::to_string(n); }},
            {RowWrite::update, core::DataSetId::gotovi_proizvodi, stored(core::DataSetId::gotovi_proizvodi)[7],
             [](Json& r, int n) { r["kolicina"] = 1000.0 - n; }},
            log_insert("Nova otpremnica"), log_trim()};
}

// The rows an income writes: the record, its account (account 7) and the log.
inline std::vector<RowWrite> income_record_writes() {
    return {{RowWrite::insert, core::DataSetId::finansije, stored(core::DataSetId::finansije)[0],
             [](Json& r, int n) { r["id"] = "PRI_F" + std::to_string(n); }},
            {RowWrite::update, core::DataSetId::bankovni_racuni, stored(core::DataSetId::bankovni_racuni)[7],
             [](Json& r, int n) { r["stanje"] = 1.0e6 + n; }},
            log_insert("Dodat prihod"), log_trim()};
}

}  // namespace vlx::bench
