// What the click benchmarks share: the dialogs answered as a user answers
// them, a page opened as the user opens it, a click run to the next idle of
// the window, and the floors, one SQLite transaction on an open connection
// writing the rows a click alters.
#pragma once

#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include "app/main_window.h"
#include "core/data_sets.h"
#include "core/json.h"
#include "core/utils_storage.h"
#include "row_write.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"

namespace vlx::bench {

// Every question answered yes; a message of error or warning kind ends the
// benchmark, since the click did not do its work.
class Answers : public ui::Dialogs {
public:
    void info(const QString&, const QString&) override {}
    void warning(const QString&, const QString& text) override { refused = text; }
    void error(const QString&, const QString& text) override { refused = text; }
    bool ask_yes_no(const QString&, const QString&) override { return true; }
    std::optional<QString> ask_text(const QString&, const QString&, bool) override { return std::nullopt; }
    QString choose_folder(const QString&, const QString&) override { return {}; }
    QString choose_open_file(const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }

    // False, with the benchmark stopped, when the click was refused.
    bool check(benchmark::State& state) {
        if (refused.isEmpty()) return true;
        state.SkipWithError(refused.toStdString().c_str());
        return false;
    }
    QString refused;
};

// The page of the window's table, opened as the user opens it.
template <class Page>
Page* shown_page(app::MainWindow& window, std::string_view field, Answers& answers) {
    auto* page = dynamic_cast<Page*>(window.page(field));
    if (!page) return nullptr;
    window.notebook->setCurrentWidget(page->page());
    page->set_dialogs(&answers);
    QApplication::processEvents();
    return page;
}

inline void select_row(QTableView* view, int row) {
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Quiet: the pages' console lines stay out of the benchmark's table.
template <class F>
void quietly(F&& f) {
    std::cout.setstate(std::ios::failbit);
    f();
    std::cout.clear();
}

// What the user does before the button (a row chosen, a form typed), done
// and painted with the clock stopped: a click is timed from its button.
template <class Prepare>
void before_click(benchmark::State& state, Prepare prepare) {
    state.PauseTiming();
    quietly([&] {
        prepare();
        QApplication::processEvents();
    });
    state.ResumeTiming();
}

// Runs the page's button and the window until it is idle again (what the
// views lay out and paint after it); false, with the benchmark stopped,
// when the click was refused or `taken` says it did not do its work.
template <class Click, class Taken>
bool clicked(benchmark::State& state, Answers& answers, Click click, Taken taken, const char* not_taken) {
    quietly([&] {
        click();
        QApplication::processEvents();
    });
    if (!answers.check(state)) return false;
    if (taken()) return true;
    state.SkipWithError(not_taken);
    return false;
}

// One row written by a floor: an update of a stored row, an insertion, or
// the deletion of the set's oldest row (the log's trim).
struct RowWrite {
    enum Kind { update, insert, delete_oldest } kind;
    core::DataSetId set;
    Json row;  // update: the row as it is stored now, changed by `change`
    std::function<void(Json&, int)> change = {};
    std::int64_t offset = 7;  // update: the row of id min(id) + offset
};

// One transaction writing `writes`, each text made from its row in the
// loop, as the program must make it.
inline void rows_floor(benchmark::State& state, std::vector<RowWrite> writes) {
    SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, core::STORE_BUSY_TIMEOUT_MS);
    struct Prepared {
        RowWrite write;
        std::unique_ptr<SQLite::Statement> statement;
        std::int64_t id = 0;
    };
    std::vector<Prepared> prepared;
    for (auto& w : writes) {
        const std::string table = "\"" + std::string(core::table_name(w.set)) + "\"";
        Prepared p{std::move(w), nullptr, 0};
        switch (p.write.kind) {
        case RowWrite::update:
            p.id = db.execAndGet("SELECT min(id) + " + std::to_string(p.write.offset) + " FROM " + table).getInt64();
            p.statement = std::make_unique<SQLite::Statement>(db, "UPDATE " + table + " SET json = ? WHERE id = ?");
            break;
        case RowWrite::insert:
            p.statement = std::make_unique<SQLite::Statement>(db, "INSERT INTO " + table + " (json) VALUES (?)");
            break;
        case RowWrite::delete_oldest:
            p.statement = std::make_unique<SQLite::Statement>(
                    db, "DELETE FROM " + table + " WHERE id = (SELECT min(id) FROM " + table + ")");
            break;
        }
        prepared.push_back(std::move(p));
    }
    int n = 0;
    for (auto _ : state) {
        ++n;
        db.exec("BEGIN IMMEDIATE");
        for (auto& p : prepared) {
            if (p.write.kind != RowWrite::delete_oldest) {
                Json row = p.write.row;
                if (p.write.change) p.write.change(row, n);
                p.statement->bind(1, core::to_stored_text(row));
                if (p.write.kind == RowWrite::update) p.statement->bind(2, p.id);
            }
            p.statement->exec();
            p.statement->reset();
        }
        db.exec("COMMIT");
    }
}

// One transaction writing the one row of a set stored as one row (the
// stock map), its text made before the loop. Two texts take turns, one
// entry with a note and without, so each write changes the row as a
// receipt does: SQLite leaves unwritten the pages of a row it is given
// again as stored.
inline void ready_row_floor(benchmark::State& state, core::DataSetId id, const std::string& grown_key) {
    const std::string table = "\"" + std::string(core::table_name(id)) + "\"";
    SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, core::STORE_BUSY_TIMEOUT_MS);
    Json value = core::load_set(id).data;
    value[grown_key]["napomena"] = "a receipt's row";
    const std::string grown = core::to_stored_text(value);
    value[grown_key].erase("napomena");
    const std::string texts[2] = {grown, core::to_stored_text(value)};
    const std::int64_t row_id = db.execAndGet("SELECT max(id) FROM " + table).getInt64();
    write_row_in_turns(state, db, table, row_id, texts);
}

inline Json log_row(const char* opis) {
    return {{"id", 99999},          {"datum_vreme", "2026-03-14 09:30:05"}, {"tip_operacije", "Dodavanje"},
            {"opis", opis},         {"detalji", {{"tab", "Cenovnik"}}},     {"korisnik", "Sistem"}};
}
inline RowWrite log_insert(const char* opis) { return {RowWrite::insert, core::DataSetId::logovi, log_row(opis)}; }
inline RowWrite log_trim() { return {RowWrite::delete_oldest, core::DataSetId::logovi, {}}; }

inline Json stored(core::DataSetId id) { return core::load_set(id).data; }

}  // namespace vlx::bench
