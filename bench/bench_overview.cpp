// The stock-overview page's refresh, PDF report and workbook over 1 000 and
// 10 000 materials (five lots each, a price-list item each) and 2 000
// finished goods, beside the floor of one load of the same three data sets,
// in the same program on the same file. Ratios at the end of each size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/process_state.h"
#include "core/utils_storage.h"
#include "stock/pregled_zaliha_tab.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;

constexpr int PRODUCTS = 2000;
// stock_map() writes the quantity 50.0 as a constant, which is 5 lots of 10.0, so it has to change
// together with this number. The lot dates put a single digit after "2024-0", which holds for up
// to 9 lots.
constexpr int LOTS = 5;

// Gives six-digit codes: materials start at 100000, and finished_goods() adds 500000 to its index,
// so its codes start at 600000. With at most 10 000 materials the two ranges do not meet.
std::string code_of(int i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 100000 + i);
    return code;
}

// A map from code to stock entry, each with its lots inside. The lot prices climb from 12.5 to
// 16.5 and their dates from January to May 2024, so the lots of one material differ; the entry's
// own price is that of the first lot.
Json stock_map(int materials) {
    Json map = Json::object();
    for (int i = 0; i < materials; ++i) {
        const std::string code = code_of(i);
        Json lots = Json::array();
        for (int l = 0; l < LOTS; ++l)
            lots.push_back({{"id", std::to_string(l + 1)},
                            {"kolicina", 10.0},
                            {"cena_po_jedinici", 12.5 + l},
                            {"datum", "2024-0" + std::to_string(1 + l) + "-01"},
                            {"tip_transakcije", "ulaz"},
                            {"napomena", "Prijem od dobavljača"},
                            {"sifra_proizvoda", code},
                            {"preostala_kolicina", 10.0}});
        map[code] = {{"kolicina", 50.0},          {"jedinica", "kom"},          {"cena", 12.5},
                     {"sifra_proizvoda", code},    {"naziv_materijala", "Karton petoslojni " + code},
                     {"serije", std::move(lots)}, {"istorija", Json::array()}};
    }
    return map;
}

// An array, unlike the stock map. It uses the same codes and names as stock_map(), so each
// material has exactly one price-list item.
Json price_list(int materials) {
    Json list = Json::array();
    for (int i = 0; i < materials; ++i)
        list.push_back({{"sifra_proizvoda", code_of(i)}, {"naziv", "Karton petoslojni " + code_of(i)},
                        {"cena", 12.5}, {"jedinica", "kom"}, {"tip_proizvoda", "Material"},
                        {"datum_dodavanja", "2024-01-01"}, {"transaction_id", "CEN_20240101_090000_0a1b2c3d"}});
    return list;
}

Json finished_goods() {
    Json list = Json::array();
    for (int i = 0; i < PRODUCTS; ++i)
        list.push_back({{"sifra_proizvoda", code_of(500000 + i)}, {"naziv", "Kutija " + std::to_string(i)},
                        {"kolicina", 20.0}, {"jedinica", "kom"}, {"cena", 100.0},
                        {"datum_kreiranja", "2024-05-02"}, {"transaction_id", "PROD_20240502_1"}});
    return list;
}

// Reports are written without a message box in the way.
class SilentDialogs : public vlx::ui::Dialogs {
public:
    void info(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    // The only message that is kept. BM_pdf and BM_workbook read this list to learn that an export
    // failed, as the calls themselves give them no result to check.
    void error(const QString&, const QString& text) override { errors.push_back(text); }
    // The questions get "no" or an empty answer at once, so nothing waits for a user in the middle
    // of a timed run.
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    std::optional<QString> ask_text(const QString&, const QString&, bool) override { return std::nullopt; }
    QString choose_folder(const QString&, const QString&) override { return {}; }
    QString choose_open_file(const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
    std::vector<QString> errors;
};

// Members are destroyed in reverse order, so the tab goes first, before the sets, notebook and
// dialogs it was given by pointer. Keep tab last.
struct Page {
    vlx::core::SetsOwner sets;
    vlx::ui::Notebook notebook;
    SilentDialogs dialogs;
    std::unique_ptr<vlx::stock::PregledZalihaTab> tab;
};

// Shared by the floor and the page, so that both sides of each ratio are about the same three
// sets.
const std::vector<DataSetId> kSets = {DataSetId::zalihe, DataSetId::cenovnik, DataSetId::gotovi_proizvodi};

void BM_floor_load(benchmark::State& state) {
    for (auto _ : state)
        for (DataSetId id : kSets) benchmark::DoNotOptimize(vlx::core::load_set(id).ok);
}

// The page's refresh over the held sets, as refresh_all runs it when no
// other page stored anything.
void BM_refresh(benchmark::State& state, Page& page) {
    for (auto _ : state) page.tab->refresh_pregled_zaliha();
}

// The three sets read again, then the refresh: what follows a change of all three.
void BM_reload_refresh(benchmark::State& state, Page& page) {
    for (auto _ : state) {
        // The refresh works on what page.sets holds, so the reading has to come first. Both steps
        // are timed.
        page.sets.load(kSets);
        page.tab->refresh_pregled_zaliha();
    }
}

void BM_pdf(benchmark::State& state, Page& page) {
    for (auto _ : state) page.tab->stampaj_pdf();
    // Checked after the loop, so one failed export in any iteration marks the whole run as failed
    // and no comparison rests on it.
    if (!page.dialogs.errors.empty()) state.SkipWithError("the PDF was not written");
}

void BM_workbook(benchmark::State& state, Page& page) {
    for (auto _ : state) page.tab->izvezi_excel();
    if (!page.dialogs.errors.empty()) state.SkipWithError("the workbook was not written");
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is made, because it picks its platform plugin then. A value
    // already in the environment is kept, so the page can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each size gets its own folder, page and reporter. At 10 000 materials that is 50 000 lots
    // and 10 000 price-list items, while the finished goods stay at 2 000.
    for (const int materials : {1000, 10000}) {
        QTemporaryDir dir;
        if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
        vlx::core::reset_process_state();  // the store opens the file of this folder
        Json zalihe = stock_map(materials);
        Json cenovnik = price_list(materials);
        Json gotovi = finished_goods();
        if (!vlx::core::save_set(DataSetId::zalihe, zalihe) || !vlx::core::save_set(DataSetId::cenovnik, cenovnik) ||
            !vlx::core::save_set(DataSetId::gotovi_proizvodi, gotovi))
            return 1;

        Page page;
        page.sets.load(kSets);
        vlx::ui::PageContext context;
        context.sets = &page.sets;
        context.fresh = page.sets.fresh();
    context.fresh = page.sets.fresh();
        // There are no other pages here to refresh, so the callback does nothing.
        context.refresh_all = [] {};
        page.tab = std::make_unique<vlx::stock::PregledZalihaTab>(context);
        // The silent dialogs go in before the tab is built and used, so a report cannot stop at a
        // message box.
        page.tab->set_dialogs(&page.dialogs);
        page.tab->create_tab(&page.notebook);

        // std::ref is required: registration copies its arguments, and a Page cannot be copied
        // because it owns the tab through a unique_ptr. The benchmarks therefore refer to this
        // round's page and must not outlive it.
        for (auto* b : {benchmark::RegisterBenchmark("BM_floor_load", BM_floor_load),
                        benchmark::RegisterBenchmark("BM_refresh", BM_refresh, std::ref(page)),
                        benchmark::RegisterBenchmark("BM_reload_refresh", BM_reload_refresh, std::ref(page)),
                        benchmark::RegisterBenchmark("BM_pdf", BM_pdf, std::ref(page)),
                        benchmark::RegisterBenchmark("BM_workbook", BM_workbook, std::ref(page))})
            b->Unit(benchmark::kMillisecond)->MinTime(1.0);
        // The benchmark names are the same for both sizes, so a new reporter for each keeps the
        // times of 1 000 materials out of the ratios for 10 000.
        vlx::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        char heading[160];
        std::snprintf(heading, sizeof heading,
                      "%d materials, %d finished goods: ratio to one load of the three sets (goal for the refresh: "
                      "within 3x)",
                      materials, PRODUCTS);
        reporter.print_ratios(heading, "BM_floor_load", {"BM_refresh", "BM_reload_refresh", "BM_pdf", "BM_workbook"},
                              true);
        // Without this the second round would also run the first round's benchmarks, whose page no
        // longer exists by then.
        benchmark::ClearRegisteredBenchmarks();
        page.tab.reset();
        // Leaves the temporary folder before dir removes it at the end of the round; some
        // platforms refuse to delete a process's current directory.
        QDir::setCurrent(QDir::tempPath());
    }
    vlx::core::reset_process_state();
    benchmark::Shutdown();
    return 0;
}
