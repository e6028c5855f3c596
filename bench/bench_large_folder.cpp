// From the click to the result on a folder grown to 100 000 delivery notes,
// 100 000 finance records and 100 000 stock entries (five lots each), the
// other sets as the factory's: a delivery note, a finance record's status
// change, an income record and a stock receipt through the real window, to
// its next idle, each beside its floor in the same run: one SQLite
// transaction on an open connection writing the rows the change alters,
// their texts made; the stock map's one row from a text made beforehand.
// A click costs what it touches: within 3x of its floor, the receipt within
// 2x.
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "core/data_sets.h"
#include "core/utils_storage.h"
#include "factory_data.h"
#include "page_clicks.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
using namespace vlx::bench;

constexpr int RECORDS = 100000;

bool write_large_folder() {
    vlx::core::storage();
    constexpr int ACCOUNTS = 20, CUSTOMERS = 300, GOODS = 2000;
    const std::pair<DataSetId, Json (*)()> sets[] = {
            {DataSetId::cenovnik, [] { return price_list(20000); }},
            {DataSetId::zalihe, [] { return stock(RECORDS, 5); }},
            {DataSetId::gotovi_proizvodi, [] { return finished_goods(GOODS); }},
            {DataSetId::kupci, [] { return customers(CUSTOMERS); }},
            {DataSetId::otpremnice, [] { return notes(RECORDS, CUSTOMERS, GOODS); }},
            {DataSetId::bankovni_racuni, [] { return bank_accounts(ACCOUNTS, 0); }},
            {DataSetId::finansije, [] { return finance_records(RECORDS, ACCOUNTS, CUSTOMERS); }},
            {DataSetId::accounting_kontni_okvir, [] { return chart(500); }},
            {DataSetId::accounting_knjizenja, [] { return journal(1000, 2023, 3, 500); }},
            {DataSetId::logovi, [] { return log_entries(5000); }},
    };
    // One set made at a time: the folder is large.
    for (const auto& [id, make] : sets) {
        Json value = make();
        if (!vlx::core::save_set(id, value)) {
            std::fprintf(stderr, "could not store %s\n", std::string(vlx::core::table_name(id)).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vlx::ui::Application app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    std::cerr << "writing the folder of 100 000 records...\n";
    if (!write_large_folder()) return 1;

    std::vector<Floor> floors;
    floors.push_back(rows_floor_of("delivery_note", delivery_note_writes));
    // The record's row and its account's row (record 7 is on account 7).
    floors.push_back(rows_floor_of("finance_status", [] {
        return std::vector<RowWrite>{
                {RowWrite::update, DataSetId::finansije, stored(DataSetId::finansije)[7],
                 [](Json& r, int n) { r["status"] = n % 2 ? "Paid" : "Not Paid"; }},
                {RowWrite::update, DataSetId::bankovni_racuni, stored(DataSetId::bankovni_racuni)[7],
                 [](Json& r, int n) { r["stanje"] = 1.0e6 + n; }}};
    }));
    floors.push_back(rows_floor_of("income_record", income_record_writes));
    floors.push_back({"stock_receipt_floor", [](benchmark::State& state) { ready_row_floor(state, DataSetId::zalihe, price_code(28)); }});

    return run_clicks(app, argc, argv,
                      {{"delivery_note", delivery_note},
                       {"finance_status", finance_status},
                       {"income_record", income_record},
                       {"stock_receipt", stock_receipt}},
                      std::move(floors), "click to result beside its floor (goal: within 3x, the receipt within 2x)");
}
