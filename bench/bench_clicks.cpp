// From the click to the result, through the real window over a small
// factory's folder (factory_data.h): a price edit, a stock receipt, a
// journal posting, a delivery note and an income record, each as the page's
// button runs it (the operation, its commit with its log entry, and the
// refresh_all that follows), beside its floor: one SQLite transaction on an
// open connection writing the rows the change alters, their texts made.
// Same program, same file. The floors run last, since they add rows.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "accounting/accounting_tab.h"
#include "accounting/ui/journal_view.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/data_sets.h"
#include "core/utils_storage.h"
#include "documents/otpremnice_tab.h"
#include "factory_data.h"
#include "finance/finansije_tab.h"
#include "masterdata/cenovnik_tab.h"
#include "masterdata/material_edit_dialog.h"
#include "ratio_reporter.h"
#include "stock/zalihe_tab.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;

// Every question answered yes; a message of error or warning kind ends the
// benchmark, since the click did not do its work.
class Answers : public vlx::ui::Dialogs {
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

// The edit dialog as a user answers it: a new price, the rest as shown.
class PriceEditor : public vlx::masterdata::MaterialEditor {
public:
    std::optional<vlx::masterdata::MaterialForm> edit_material(const vlx::masterdata::MaterialRow&,
                                                               const vlx::masterdata::MaterialForm& typed) override {
        auto form = typed;
        form.cena = std::to_string(13 + ++edits % 50) + ".25";
        return form;
    }
    int edits = 0;
};

template <class Page>
Page* shown_page(vlx::app::MainWindow& window, std::string_view field, Answers& answers) {
    auto* page = dynamic_cast<Page*>(window.page(field));
    if (!page) return nullptr;
    window.notebook->setCurrentWidget(page->page());  // the user opens the page first
    page->set_dialogs(&answers);
    return page;
}

void select_row(QTableView* view, int row) {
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

// Runs the page's button; false, with the benchmark stopped, when the click
// was refused or `taken` says it did not do its work.
template <class Click, class Taken>
bool clicked(benchmark::State& state, Answers& answers, Click click, Taken taken, const char* not_taken) {
    quietly(click);
    if (!answers.check(state)) return false;
    if (taken()) return true;
    state.SkipWithError(not_taken);
    return false;
}

// ---- the clicks -------------------------------------------------------------------

void price_edit(benchmark::State& state, vlx::app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<vlx::masterdata::CenovnikTab>(window, "cenovnik_tab", answers);
    if (!page) return state.SkipWithError("no price-list page");
    static PriceEditor editor;  // the page keeps it
    page->set_editor(&editor);
    for (auto _ : state) {
        select_row(page->table(), 7);
        if (!clicked(state, answers, [&] { page->izmeni_materijal(); }, [] { return true; }, "")) break;
    }
}

void stock_receipt(benchmark::State& state, vlx::app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<vlx::stock::ZaliheTab>(window, "zalihe_tab", answers);
    if (!page) return state.SkipWithError("no stock page");
    const QString code = QString::fromStdString(vlx::bench::price_code(28));
    for (auto _ : state) {
        page->material_combo()->setEditText(QStringLiteral("Kutija štampana 28 – 3 sloja (%1)").arg(code));
        page->code_field()->setText(code);
        page->quantity_field()->setText(QStringLiteral("5"));
        page->date_field()->setText(QStringLiteral("2026-03-14"));
        if (!clicked(state, answers, [&] { page->dodaj_ulaz_zalihe(); },
                     [&] { return page->quantity_field()->text() != QStringLiteral("5"); }, "receipt not taken"))
            break;
    }
}

void journal_posting(benchmark::State& state, vlx::app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<vlx::accounting::AccountingTab>(window, "accounting_tab", answers);
    if (!page || !page->journal()) return state.SkipWithError("no accounting page");
    auto* journal = page->journal();
    page->notebook()->setCurrentWidget(journal);  // the user posts from the journal sub-tab
    QApplication::processEvents();
    const auto line = [&](const char* konto, const char* duguje, const char* potrazuje) {
        auto form = journal->read_form();
        form.datum = "2025-03-15";
        form.broj_dokumenta = "";
        form.opis = "Uplata kupca";
        form.konto = konto;
        form.duguje = duguje;
        form.potrazuje = potrazuje;
        journal->set_form(form);
        journal->add_draft_entry();
    };
    for (auto _ : state) {
        line("1001", "250", "");
        line("1003", "", "250");
        if (!clicked(state, answers, [&] { journal->knjizi_dokument(); }, [&] { return journal->draft().empty(); },
                     "posting not taken"))
            break;
    }
}

void delivery_note(benchmark::State& state, vlx::app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<vlx::documents::OtpremniceTab>(window, "otpremnice_tab", answers);
    if (!page) return state.SkipWithError("no delivery-notes page");
    int note = 0;
    for (auto _ : state) {
        // Products in turn, so the run never empties the stock of one.
        const int product = 1 + note++ % 100;
        page->kupac_combo()->setCurrentText(QStringLiteral("Kupac 7"));
        page->proizvod_combo()->setCurrentText(QStringLiteral("Kutija štampana %1 – 3 sloja (%2)")
                                                       .arg(product)
                                                       .arg(QString::fromStdString(vlx::bench::price_code(product))));
        page->kolicina_entry()->setText(QStringLiteral("1"));
        page->jedinica_entry()->setText(QStringLiteral("kom"));
        page->cena_entry()->setText(QStringLiteral("120.5"));
        page->dodaj_stavku_otpremnice();
        if (!clicked(state, answers, [&] { page->kreiraj_otpremnicu(); }, [&] { return page->stavke().empty(); },
                     "note not created"))
            break;
    }
}

void income_record(benchmark::State& state, vlx::app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<vlx::finance::FinansijeTab>(window, "finansije_tab", answers);
    if (!page) return state.SkipWithError("no finances page");
    const auto& f = page->prihod_form();
    for (auto _ : state) {
        f.opis->setText(QStringLiteral("Kutije"));
        f.sifra->setText(QString::fromStdString(vlx::bench::price_code(5)));
        f.datum->setText(QStringLiteral("2025-03-14"));
        f.osnovica->setText(QStringLiteral("1000"));
        f.racun->setCurrentText(QString::fromStdString(vlx::bench::account_label(7)));
        f.status->setCurrentIndex(0);
        if (!clicked(state, answers, [&] { page->dodaj_prihod(); }, [&] { return f.opis->text().isEmpty(); },
                     "record not added"))
            break;
    }
}

// ---- the floors -------------------------------------------------------------------

// One row written by a floor: an update of a stored row, an insertion, or
// the deletion of the set's oldest row (the log's trim).
struct RowWrite {
    enum Kind { update, insert, delete_oldest } kind;
    DataSetId set;
    Json row;  // update: the row as it is stored now, changed by `change`
    std::function<void(Json&, int)> change = {};
};

// One transaction writing `writes`, each text made from its row in the
// loop, as the program must make it.
void floor(benchmark::State& state, std::vector<RowWrite> writes) {
    SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, vlx::core::STORE_BUSY_TIMEOUT_MS);
    struct Prepared {
        RowWrite write;
        std::unique_ptr<SQLite::Statement> statement;
        std::int64_t id = 0;
    };
    std::vector<Prepared> prepared;
    for (auto& w : writes) {
        const std::string table = "\"" + std::string(vlx::core::table_name(w.set)) + "\"";
        Prepared p{std::move(w), nullptr, 0};
        switch (p.write.kind) {
        case RowWrite::update:
            p.id = db.execAndGet("SELECT min(id) + 7 FROM " + table).getInt64();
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
                p.statement->bind(1, vlx::core::to_stored_text(row));
                if (p.write.kind == RowWrite::update) p.statement->bind(2, p.id);
            }
            p.statement->exec();
            p.statement->reset();
        }
        db.exec("COMMIT");
    }
}

Json log_row(const char* opis) {
    return {{"id", 99999},          {"datum_vreme", "2026-03-14 09:30:05"}, {"tip_operacije", "Dodavanje"},
            {"opis", opis},         {"detalji", {{"tab", "Cenovnik"}}},     {"korisnik", "Sistem"}};
}
RowWrite log_insert(const char* opis) { return {RowWrite::insert, DataSetId::logovi, log_row(opis)}; }
RowWrite log_trim() { return {RowWrite::delete_oldest, DataSetId::logovi, {}}; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vlx::ui::Application app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    std::cerr << "writing the factory folder...\n";
    if (!vlx::bench::write_factory_folder()) return 1;

    vlx::app::StartupOptions options;
    options.run_event_loop = false;
    options.on_ready = [&](vlx::app::MainWindow& window) {
        std::cout.clear();
        Answers answers;
        const auto click = [&](const char* name, void (*run)(benchmark::State&, vlx::app::MainWindow&, Answers&)) {
            benchmark::RegisterBenchmark(name, [&window, &answers, run](benchmark::State& state) {
                answers.refused.clear();
                run(state, window, answers);
            })->Unit(benchmark::kMillisecond)->MinTime(2.0);
        };
        click("price_edit", price_edit);
        click("stock_receipt", stock_receipt);
        click("journal_posting", journal_posting);
        click("delivery_note", delivery_note);
        click("income_record", income_record);

        // The floors, from the rows as they are stored when they run.
        const auto floor_of = [](const char* name, std::function<std::vector<RowWrite>()> writes) {
            benchmark::RegisterBenchmark(name, [writes](benchmark::State& state) { floor(state, writes()); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(1.0);
        };
        const auto stored = [](DataSetId id) { return vlx::core::load_set(id).data; };
        floor_of("price_edit_floor", [&] {
            return std::vector<RowWrite>{{RowWrite::update, DataSetId::cenovnik, stored(DataSetId::cenovnik)[7],
                                          [](Json& r, int n) { r["cena"] = 13.25 + n; }},
                                         log_insert("Material updated"), log_trim()};
        });
        // The stock map is one row: the receipt rewrites its text.
        floor_of("stock_receipt_floor", [&] {
            return std::vector<RowWrite>{
                    {RowWrite::update, DataSetId::zalihe, stored(DataSetId::zalihe),
                     [](Json& map, int n) { map[vlx::bench::price_code(28)]["kolicina"] = 300.0 + n; }},
                    log_insert("Dodat ulaz materijala"), log_trim()};
        });
        floor_of("journal_posting_floor", [&] {
            const Json line = stored(DataSetId::accounting_knjizenja).front();
            return std::vector<RowWrite>{
                    {RowWrite::insert, DataSetId::accounting_knjizenja, line,
                     [](Json& r, int n) { r["transaction_id"] = "KNJ_F" + std::to_string(2 * n); }},
                    {RowWrite::insert, DataSetId::accounting_knjizenja, line,
                     [](Json& r, int n) { r["transaction_id"] = "KNJ_F" + std::to_string(2 * n + 1); }},
                    log_insert("Knjiženje"), log_trim()};
        });
        floor_of("delivery_note_floor", [&] {
            return std::vector<RowWrite>{
                    {RowWrite::insert, DataSetId::otpremnice, stored(DataSetId::otpremnice)[7],
                     [](Json& r, int n) { r["broj"] = "OTP-F" + std::to_string(n); }},
                    {RowWrite::update, DataSetId::gotovi_proizvodi, stored(DataSetId::gotovi_proizvodi)[7],
                     [](Json& r, int n) { r["kolicina"] = 1000.0 - n; }},
                    log_insert("Nova otpremnica"), log_trim()};
        });
        floor_of("income_record_floor", [&] {
            return std::vector<RowWrite>{
                    {RowWrite::insert, DataSetId::finansije, stored(DataSetId::finansije)[0],
                     [](Json& r, int n) { r["id"] = "PRI_F" + std::to_string(n); }},
                    {RowWrite::update, DataSetId::bankovni_racuni, stored(DataSetId::bankovni_racuni)[7],
                     [](Json& r, int n) { r["stanje"] = 1.0e6 + n; }},
                    log_insert("Dodat prihod"), log_trim()};
        });

        benchmark::Initialize(&argc, argv);
        vlx::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\nclick to result beside its floor (goal: within 5x)");
        for (const char* name : {"price_edit", "stock_receipt", "journal_posting", "delivery_note", "income_record"})
            reporter.print_ratios("", std::string(name) + "_floor", {name});
        benchmark::Shutdown();
    };
    std::cout.setstate(std::ios::failbit);  // the program's own start-up lines
    return vlx::app::run_velmora(app, options);
}
