// A floor shared by the benchmarks: one stored row written over and over,
// each write in a transaction of its own, the two texts taking turns (SQLite
// leaves unwritten a row it is given again as stored).
#pragma once

#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <string>

namespace vlx::bench {

inline void write_row_in_turns(benchmark::State& state, SQLite::Database& db, const std::string& table,
                               std::int64_t row_id, const std::string (&texts)[2]) {
    SQLite::Statement update(db, "UPDATE " + table + " SET json = ? WHERE id = ?");
    int n = 0;
    for (auto _ : state) {
        db.exec("BEGIN IMMEDIATE");
        update.bindNoCopy(1, texts[n++ % 2]);
        update.bind(2, row_id);
        update.exec();
        update.reset();
        db.exec("COMMIT");
    }
}

}  // namespace vlx::bench
