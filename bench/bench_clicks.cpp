// From the click to the result, through the real window over a small
// factory's folder (factory_data.h): a price edit, a stock receipt, a
// journal posting, a journal edit, a delivery note and an income record,
// each as the page's button runs it (the operation, its commit with its log
// entry, the refresh_all that follows and the window run until it is idle),
// beside its floor: one SQLite transaction on an open connection writing
// the rows the change alters, their texts made; the stock map's one row
// from a text made beforehand. Same program, same file. The floors run
// last, since they add rows.
#include <iostream>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "factory_data.h"
#include "page_clicks.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
using namespace vlx::bench;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vlx::ui::Application app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    std::cerr << "writing the factory folder...\n";
    if (!write_factory_folder()) return 1;

    std::vector<Floor> floors;
    floors.push_back(rows_floor_of("price_edit", [] {
        return std::vector<RowWrite>{{RowWrite::update, DataSetId::cenovnik, stored(DataSetId::cenovnik)[7],
                                      [](Json& r, int n) { r["cena"] = 13.25 + n; }},
                                     log_insert("Material updated"), log_trim()};
    }));
    // The stock map is one row: the receipt writes it, here from a text
    // made beforehand.
    floors.push_back({"stock_receipt_floor", [](benchmark::State& state) { ready_row_floor(state, DataSetId::zalihe, price_code(28)); }});
    floors.push_back(rows_floor_of("journal_posting", [] {
        const Json line = stored(DataSetId::accounting_knjizenja).front();
        return std::vector<RowWrite>{
                {RowWrite::insert, DataSetId::accounting_knjizenja, line,
                 [](Json& r, int n) { r["transaction_id"] = "KNJ_F" + std::to_string(2 * n); }},
                {RowWrite::insert, DataSetId::accounting_knjizenja, line,
                 [](Json& r, int n) { r["transaction_id"] = "KNJ_F" + std::to_string(2 * n + 1); }},
                log_insert("Knjiženje"), log_trim()};
    }));
    floors.push_back(rows_floor_of("journal_edit", [] {
        return std::vector<RowWrite>{{RowWrite::update, DataSetId::accounting_knjizenja,
                                      stored(DataSetId::accounting_knjizenja).at("KNJ_10000007"),
                                      [](Json& r, int n) { r["potrazuje"] = 100.5 + n % 50; }},
                                     log_insert("Izmenjeno knjiženje"), log_trim()};
    }));
    floors.push_back(rows_floor_of("delivery_note", delivery_note_writes));
    floors.push_back(rows_floor_of("income_record", income_record_writes));

    return run_clicks(app, argc, argv,
                      {{"price_edit", price_edit},
                       {"stock_receipt", stock_receipt},
                       {"journal_posting", journal_posting},
                       {"journal_edit", journal_edit},
                       {"delivery_note", delivery_note},
                       {"income_record", income_record}},
                      std::move(floors), "click to result beside its floor (goal: within 5x)");
}
