/*
 * Times user actions on the pages of the program's real main window. run_clicks starts the
 * program, and its ready callback registers the clicks and floors, runs them and prints each click
 * against its floor. A click function finds its page, fills in the form with the clock stopped,
 * then times the button and the repaint, and leaves the loop once a click is refused or shows no
 * effect. All clicks share one window, one Answers and one stored folder, so each works on data
 * the earlier ones changed. The codes, names and accounts they type are those made in
 * factory_data.cpp.
 */
#include "page_clicks.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "accounting/accounting_tab.h"
#include "accounting/ui/journal_view.h"
#include "app/startup.h"
#include "documents/otpremnice_tab.h"
#include "factory_data.h"
#include "finance/finansije_tab.h"
#include "masterdata/cenovnik_tab.h"
#include "masterdata/material_edit_dialog.h"
#include "ratio_reporter.h"
#include "stock/zalihe_tab.h"

namespace vlx::bench {

namespace {

// The edit dialog as a user answers it: a new price, the rest as shown.
class PriceEditor : public masterdata::MaterialEditor {
public:
    std::optional<masterdata::MaterialForm> edit_material(const masterdata::MaterialRow&,
                                                          const masterdata::MaterialForm& typed,
                                                          const masterdata::MaterialSave& save) override {
        auto form = typed;
        // The price differs from the one before, so each save has a change to write: the first
        // edit gives 14.25, the 49th 62.25, the 50th 13.25.
        form.set(masterdata::fields::CENA, std::to_string(13 + ++edits % 50) + ".25");
        if (save(form)) return std::nullopt;  // refused: the window would stay open
        return form;
    }
    // Keeps counting across calls, since the editor is static and the library may call a benchmark
    // function several times to settle its iteration count.
    int edits = 0;
};

}  // namespace

// ---- the clicks -------------------------------------------------------------------

void price_edit(benchmark::State& state, app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<masterdata::CenovnikTab>(window, "cenovnik_tab", answers);
    if (!page) return state.SkipWithError("no price-list page");
    // Static because the page holds the pointer after this function returns.
    static PriceEditor editor;  // the page keeps it
    page->set_editor(&editor);
    for (auto _ : state) {
        before_click(state, [&] { select_row(page->table(), 7); });
        // No field shows that the edit was taken, so only a warning or error caught by `answers`
        // stops the run.
        if (!clicked(state, answers, [&] { page->izmeni_materijal(); }, [] { return true; }, "")) break;
    }
}

void stock_receipt(benchmark::State& state, app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<stock::ZaliheTab>(window, "zalihe_tab", answers);
    if (!page) return state.SkipWithError("no stock page");
    // Item 28 divides by four, so it is a material with a stock entry, the eighth one made.
    const QString code = QString::fromStdString(price_code(28));
    const auto fill = [&] {
        page->material_combo()->setEditText(QStringLiteral("Kutija štampana 28 – 3 sloja (%1)").arg(code));
        page->code_field()->setText(code);
        page->quantity_field()->setText(QStringLiteral("5"));
        page->date_field()->setText(QStringLiteral("2026-03-14"));
    };
    const auto receipt = [&] {
        // Success is read from the form: the quantity no longer shows the "5" that `fill` typed.
        // `fill` must therefore run before each receipt, and both places must use the same number.
        return clicked(state, answers, [&] { page->dodaj_ulaz_zalihe(); },
                       [&] { return page->quantity_field()->text() != QStringLiteral("5"); }, "receipt not taken");
    };
    // The first receipt after the map was read writes every entry's text
    // once; the receipts timed are those after it.
    fill();
    if (!receipt()) return;
    for (auto _ : state) {
        before_click(state, fill);
        if (!receipt()) break;
    }
}

void journal_posting(benchmark::State& state, app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<accounting::AccountingTab>(window, "accounting_tab", answers);
    if (!page || !page->journal()) return state.SkipWithError("no accounting page");
    auto* journal = page->journal();
    page->notebook()->setCurrentWidget(journal);  // the user posts from the journal sub-tab
    QApplication::processEvents();
    // Starts from the form as it stands, so fields not set here keep their content, then adds the
    // line to the draft. Nothing is posted yet.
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
        // The two lines balance, 250 debit on 1001 against 250 credit on 1003, and both accounts
        // are in the chart, which runs from 1000 to 1499.
        before_click(state, [&] {
            line("1001", "250", "");
            line("1003", "", "250");
        });
        // An empty draft is the sign that the posting went through. Stopping otherwise also keeps
        // old lines from piling up in the next document.
        if (!clicked(state, answers, [&] { journal->knjizi_dokument(); }, [&] { return journal->draft().empty(); },
                     "posting not taken"))
            break;
    }
}

// A line of the journal edited from its row: the row chosen, Edit, a new
// amount typed and Update.
void journal_edit(benchmark::State& state, app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<accounting::AccountingTab>(window, "accounting_tab", answers);
    if (!page || !page->journal()) return state.SkipWithError("no accounting page");
    auto* journal = page->journal();
    page->notebook()->setCurrentWidget(journal);
    QApplication::processEvents();
    int edit = 0;
    for (auto _ : state) {
        before_click(state, [&] {
            select_row(journal->grid(), 7);
            // Opening the row for editing comes after choosing it and before reading the form, and
            // stays outside the timing; the click timed is the Update.
            journal->izmeni_knjizenje();
            auto form = journal->read_form();
            // Gives 101.5 first, then up to 149.5 and round again from 100.5, so successive edits
            // never write the same amount.
            form.potrazuje = std::to_string(100 + ++edit % 50) + ".5";
            journal->set_form(form);
        });
        // One button serves here for the update, and the edit counts as done once the journal has
        // no row left as its target.
        if (!clicked(state, answers, [&] { journal->post_button()->click(); },
                     [&] { return !journal->update_target(); }, "edit not taken"))
            break;
    }
}

void delivery_note(benchmark::State& state, app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<documents::OtpremniceTab>(window, "otpremnice_tab", answers);
    if (!page) return state.SkipWithError("no delivery-notes page");
    int note = 0;
    for (auto _ : state) {
        // Products in turn, so the run never empties the stock of one.
        const int product = 1 + note++ % 100;
        // The product text must match the name and code finished_goods made: product 3 is "Kutija
        // štampana 3 – 3 sloja (100003)". Adding the item to the note is preparation; creating the
        // note is what is timed.
        before_click(state, [&] {
            page->kupac_combo()->setCurrentText(QStringLiteral("Kupac 7"));
            page->proizvod_combo()->setCurrentText(QStringLiteral("Kutija štampana %1 – 3 sloja (%2)")
                                                           .arg(product)
                                                           .arg(QString::fromStdString(price_code(product))));
            page->kolicina_entry()->setText(QStringLiteral("1"));
            page->jedinica_entry()->setText(QStringLiteral("kom"));
            page->cena_entry()->setText(QStringLiteral("120.5"));
            page->dodaj_stavku_otpremnice();
        });
        // The note's item list is empty again after a note is created, which tells success from a
        // click that did nothing.
        if (!clicked(state, answers, [&] { page->kreiraj_otpremnicu(); }, [&] { return page->stavke().empty(); },
                     "note not created"))
            break;
    }
}

void income_record(benchmark::State& state, app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<finance::FinansijeTab>(window, "finansije_tab", answers);
    if (!page) return state.SkipWithError("no finances page");
    const auto& f = page->prihod_form();
    for (auto _ : state) {
        // All fields are typed again for each record. The description has to be non-empty here,
        // because its being cleared is the sign that the record was added.
        before_click(state, [&] {
            f.opis->setText(QStringLiteral("Kutije"));
            f.sifra->setText(QString::fromStdString(price_code(5)));
            f.datum->setText(QStringLiteral("2025-03-14"));
            f.osnovica->setText(QStringLiteral("1000"));
            // Must be the full label, here "Banka 7 - 160-100007-55", one of the folder's 20
            // accounts.
            f.racun->setCurrentText(QString::fromStdString(account_label(7)));
            f.status->setCurrentIndex(0);
        });
        if (!clicked(state, answers, [&] { page->dodaj_prihod(); }, [&] { return f.opis->text().isEmpty(); },
                     "record not added"))
            break;
    }
}

void finance_status(benchmark::State& state, app::MainWindow& window, Answers& answers) {
    auto* page = shown_page<finance::FinansijeTab>(window, "finansije_tab", answers);
    if (!page) return state.SkipWithError("no finances page");
    // An expense of the folder's, paid and not paid in turn: each change
    // moves its account.
    const std::string id = page->model()->key_at(7).toStdString();
    // Odd changes set "Paid", even ones "Not Paid". The record's id was taken once before the
    // loop, so the same record is changed even if the rows move.
    int change = 0;
    for (auto _ : state) {
        const char* status = ++change % 2 ? "Paid" : "Not Paid";
        if (!clicked(state, answers, [&] { page->promeni_status(id, status); }, [] { return true; }, ""))
            break;
    }
}


// A floor must bear its click's name with "_floor" added, as the ratios are looked up by that
// name.
int run_clicks(ui::Application& app, int argc, char** argv, std::vector<std::pair<const char*, Click>> clicks,
               std::vector<Floor> floors, const char* heading) {
    app::StartupOptions options;
    options.run_event_loop = false;
    // Captures this function's arguments by reference, which holds because the callback is run
    // within run_velmora, before this function returns.
    options.on_ready = [&](app::MainWindow& window) {
        // The sets still read in the background since the start are read
        // before the first click, so no click waits for them.
        quietly([&] {
            window.sets().reload_changed();
            QApplication::processEvents();
        });
        // Lifts the mute set before the start, so the benchmark's table can be printed.
        std::cout.clear();
        Answers answers;
        for (const auto& [name, run] : clicks)
            benchmark::RegisterBenchmark(name, [&window, &answers, run = run](benchmark::State& state) {
                // Clears a refusal left by an earlier click, which would otherwise stop this one
                // at its first check.
                answers.refused.clear();
                run(state, window, answers);
            })->Unit(benchmark::kMillisecond)->MinTime(2.0);
        for (const auto& [name, run] : floors)
            benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n%s", heading);
        for (const auto& [name, run] : clicks) reporter.print_ratios("", std::string(name) + "_floor", {name});
        benchmark::Shutdown();
    };
    // Muted from here until the callback clears the stream; a print to std::cout in between is
    // lost.
    std::cout.setstate(std::ios::failbit);  // the program's own start-up lines
    return app::run_velmora(app, options);
}

}  // namespace vlx::bench
