// The statistics page. The computation, the texts and the exports are plain
// functions; the page reads the sets, puts the text in the panel and shows
// what an export answered.
#include "finance/statistika_tab.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/text.h"
#include "core/utils.h"
#include "core/utils_storage.h"
#include "finance/statistics_report.h"
#include "finance/statistika_dialogs.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/first_show.h"

namespace vlx::finance {
namespace {

using core::to_qstring;
using i18n::prevod;

// A button of such a box: its text, its object name and what it runs.
struct BoxButton {
    QString text;
    const char* name;
    std::function<void()> action;
};

// A titled box at the end of `layout`, `margins` around it, holding the
// buttons in a row in their order; each runs its action while `page` lives.
void add_button_box(QWidget* page, QVBoxLayout* layout, const QString& title, const QMargins& margins,
                    const std::vector<BoxButton>& buttons) {
    // The buttons belong to the box and the box to `page`, so deleting the page removes them all.
    auto* box = new QGroupBox(title, page);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(5);
    for (const BoxButton& b : buttons) {
        auto* button = new QPushButton(b.text, box);
        button->setObjectName(b.name);
        // The connection stores its own copy of the action, so the list of buttons may be a
        // temporary, as it is in create_tab. With `page` as context no action runs after the page
        // is destroyed.
        QObject::connect(button, &QPushButton::clicked, page, b.action);
        row->addWidget(button);
    }
    row->addStretch(1);
    // The margins lie outside the frame of the box, so they need a layout around it; the margins
    // of `row` only keep the buttons off the frame from within.
    auto* around = new QHBoxLayout;
    around->setContentsMargins(margins);
    around->addWidget(box);
    layout->addLayout(around);
}

// Every set comes from the loaded sets, which read again only what someone
// wrote since; after a failed read, what was read last.
Json read_set(const core::LoadedSets& sets, core::DataSetId id) {
    // Null, [] and {} are all replaced by the empty value of this set, so the computations get the
    // form that belongs to `id` even when nothing was read.
    Json value = sets.last_good(id);
    if (value.is_null() || value.empty()) return core::empty_value(id);
    return value;  // moved out, not copied as a conditional's operand would be
}

// The sets a refresh reads: the statistics' own and the company record.
std::vector<core::DataSetId> refreshed_sets() {
    // The company record is added because the report's header and amounts depend on it, though
    // refresh_statistike takes it straight from the loaded sets and not through `inputs_`.
    std::vector<core::DataSetId> ids(std::begin(stats::STATISTICS_SETS), std::end(stats::STATISTICS_SETS));
    ids.push_back(core::DataSetId::podaci_firme);
    return ids;
}

}  // namespace

// No widget is made here. Until create_tab runs, `page_` and `statistika_text_` are null, which is
// why the methods that write to the panel test for it first.
StatistikaTab::StatistikaTab(const vlx::ui::PageContext& context)
    : context_(context), comprehensive_reports_(stats::get_comprehensive_reports()) {}

// Defined here and not in the header because the header only declares Dialogs, and the unique_ptr
// needs the complete type to delete it.
StatistikaTab::~StatistikaTab() = default;

QString StatistikaTab::title() const { return prevod("statistika"); }

// The step captures `this`, so it must not be run after the page object is gone.
std::vector<vlx::ui::RefreshStep> StatistikaTab::refresh_steps() {
    return {{"refresh_statistike", [this] { refresh_statistike(); }}};
}

// The real dialogs are made at the first use only. Dialogs given through set_dialogs before that
// are used as they are and none are created; the returned reference is never null-backed, since
// the pointer is filled just above the return.
vlx::ui::Dialogs& StatistikaTab::dialogs() {
    if (!dialogs_) {
        own_dialogs_ = std::make_unique<vlx::ui::WidgetDialogs>(context_.root);
        dialogs_ = own_dialogs_.get();
    }
    return *dialogs_;
}

// Builds from top to bottom: heading, the two button boxes, then the text panel, which takes the
// remaining height through its stretch of 1. The button actions capture `this`, so the page object
// must live as long as the widgets can be clicked.
void StatistikaTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget;
    page_->setObjectName("statistika_tab");
    notebook->addTab(page_, title());
    auto* layout = new QVBoxLayout(page_);

    auto* heading = new QLabel(title(), page_);
    QFont heading_font("Arial", 16);
    heading_font.setBold(true);
    heading->setFont(heading_font);
    heading->setAlignment(Qt::AlignCenter);
    heading->setContentsMargins(0, 20, 0, 20);
    layout->addWidget(heading);

    add_button_box(page_, layout, prevod("kontrole"), QMargins(20, 10, 20, 10),
                   {{prevod("osvezi_statistike"), "osvezi_statistike", [this] { refresh_statistike(); }},
                    {prevod("export_excel"), "export_excel", [this] { export_statistika_excel(); }},
                    {prevod("export_pdf"), "export_pdf", [this] { export_statistika_pdf(); }},
                    {prevod("detaljne_statistike"), "detaljne_statistike",
                     [this] { refresh_detaljna_finansijska_statistika(); }}});
    add_button_box(page_, layout, prevod("sveobuhvatni_izveštaji"), QMargins(10, 5, 10, 5),
                   {{prevod("pregled_sistema"), "pregled_sistema", [this] { show_system_overview_report(); }},
                    {"🔗 " + prevod("lanac_materijala"), "lanac_materijala", [this] { show_material_chain_report(); }},
                    {prevod("finansijski_izveštaj"), "finansijski_izvestaj", [this] { show_financial_report(); }}});

    statistika_text_ = new QPlainTextEdit(page_);
    statistika_text_->setObjectName("statistika_text");
    statistika_text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    statistika_text_->setWordWrapMode(QTextOption::WordWrap);
    statistika_text_->setFont(QFont("Consolas", 10));
    statistika_text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* text_margin = new QHBoxLayout;
    text_margin->setContentsMargins(20, 10, 20, 10);
    text_margin->addWidget(statistika_text_);
    layout->addLayout(text_margin, 1);

    // This comes last because the callback writes to `statistika_text_`, which has to exist by
    // then. The same refresh_statistike serves the button and the refresh step.
    first_show_.fill(context_, notebook, page_, [this] { refresh_statistike(); });
}

// Before create_tab there is no panel and the text is empty. The exports take their content from
// here, so they hold whichever of the report or the analysis was shown last.
QString StatistikaTab::panel_text() const { return statistika_text_ ? statistika_text_->toPlainText() : QString(); }

// Brings the loaded sets up to date, copies those that changed into `inputs_`, then computes the
// whole report from `inputs_` and replaces the panel's text. The order matters: versions compared
// before fresh() would miss what it reads in.
void StatistikaTab::refresh_statistike() {
    if (!statistika_text_ || first_show_.pending()) return;  // drawn when first shown
    // What moved since, and the stock movements and the company record
    // too, when not held yet.
    context_.fresh(refreshed_sets());
    const core::LoadedSets& sets = *context_.sets;
    // A set is copied again only when its version moved.
    for (std::size_t i = 0; i < std::size(stats::STATISTICS_SETS); ++i) {
        // The index ties `copied_versions_[i]` to `STATISTICS_SETS[i]`, so both arrays must keep
        // the same order and length.
        const core::DataSetId id = stats::STATISTICS_SETS[i];
        // An entry is empty until its set was first copied, so the first refresh copies every set.
        // Later, a set copied at version 3 is skipped while it is still at 3 and copied again once
        // it stands at 4.
        if (copied_versions_[i] && *copied_versions_[i] == core::version_of(sets, id)) continue;
        *stats::input_of(inputs_, id) = read_set(sets, id);
        // Recorded after the copy, so if reading the set throws, the old version stays and the
        // next refresh tries that set again.
        copied_versions_[i] = core::version_of(sets, id);
    }
    const auto& inputs = inputs_;
    statistika_text_->setPlainText(to_qstring(stats::statistics_panel_text(
            inputs, sets.get(core::DataSetId::podaci_firme), stats::timestamp_now())));
}

// Shows a record computed elsewhere: it neither calls fresh() nor touches `inputs_`, and takes the
// company record as currently held.
void StatistikaTab::prikazi_statistike(const Json& stats_record) {
    if (!statistika_text_) return;
    const auto lines = stats::statistics_report_lines(stats_record, context_.sets->get(core::DataSetId::podaci_firme),
                                                      stats::timestamp_now());
    statistika_text_->setPlainText(to_qstring(stats::join_lines(lines)));
}

// The analysis replaces the report in the same panel, and the next refresh_statistike replaces it
// in turn. Both sets are copied at each call, apart from `inputs_` and its versions, so the two
// views do not disturb each other.
void StatistikaTab::refresh_detaljna_finansijska_statistika() {
    if (!statistika_text_) return;
    // What another workstation stored since is read again, nothing else.
    context_.fresh({core::DataSetId::finansije, core::DataSetId::work_orders});
    const core::LoadedSets& sets = *context_.sets;
    statistika_text_->setPlainText(to_qstring(stats::detailed_panel_text(read_set(sets, core::DataSetId::finansije),
                                                                         read_set(sets, core::DataSetId::work_orders),
                                                                         stats::timestamp_now())));
}

// The shared frame of both exports: the callers supply the texts, the extension and the writer,
// and this puts together the file prompt, the progress display and the messages for success and
// failure.
void StatistikaTab::export_statistics(const QString& title, const char* extension, const QString& filter,
                                      const QString& progress_title,
                                      std::function<QString(const core::Failure&)> failed, const QString& done,
                                      std::function<core::Status(const std::string& path, const core::Progress&)> write) {
    vlx::ui::Export how;
    how.widget = page_;
    how.progress_title = progress_title;
    how.told = vlx::ui::ExportTold::in_boxes(dialogs());
    how.failed = std::move(failed);
    // `done` is copied into the callback, and the path it is given is ignored: the success message
    // does not name the file.
    how.done = [done](const QString&) { return done; };
    const vlx::ui::SaveChoice choice{title, filter, to_qstring(stats::proposed_file_name(extension)),
                                     vlx::ui::suffix_when_none(QString::fromLatin1(extension))};
    // The lambda refers to the `write` parameter, so it has to run before this function returns.
    vlx::ui::export_with_progress(how, dialogs(), choice, [&](const QString& path, const core::Progress& progress) {
        return write(path.toStdString(), progress);
    });
}

void StatistikaTab::export_statistika_pdf() {
    export_statistics(
            prevod("save_statistics_pdf"), ".pdf", "PDF files (*.pdf);;All files (*.*)",
            prevod("napredak_pdf_statistike"),
            [](const core::Failure& failure) {
                // The failure text is put into the translated sentence under the name "e", whereas
                // the workbook export appends it after a colon.
                return to_qstring(i18n::format_prevod("greska_pri_kreiranju_pdf", Json{{"e", failure.text()}}));
            },
            prevod("save_statistics_pdf_success", "Statistics successfully saved as PDF!"),
            [&](const std::string& path, const core::Progress& progress) {
                // The panel is read when the writer runs, after the path was chosen, not when the
                // button was pressed.
                return stats::export_statistika_pdf(path, panel_text().toStdString(),
                                                    context_.sets->get(core::DataSetId::podaci_firme),
                                                    core::resource_path("memorandum.png"), progress);
            });
}

void StatistikaTab::export_statistika_excel() {
    export_statistics(
            prevod("save_statistics_excel"), ".xlsx", "Excel files (*.xlsx);;All files (*.*)",
            prevod("napredak_izvoz_statistike"),
            [](const core::Failure& failure) {
                return prevod("greska_pri_kreiranju_excel", "Error creating Excel file") + ": " +
                       to_qstring(failure.text());
            },
            prevod("save_statistics_excel_success", "Statistics successfully saved as Excel!"),
            [&](const std::string& path, const core::Progress& progress) {
                return stats::export_statistika_excel(path, panel_text().toStdString(), progress);
            });
}

// Loads the data anew before computing, as all three report methods do, so the report does not
// rest on an earlier load. The finished record is then handed to the window.
QWidget* StatistikaTab::show_system_overview_report() {
    comprehensive_reports_.load_all_data();
    const Json report = comprehensive_reports_.generate_system_overview_report(stats::timestamp_now());
    return open_system_overview_window(context_.root, report, &dialogs());
}

QWidget* StatistikaTab::show_material_chain_report() {
    const auto name = dialogs().ask_text(prevod("material_selection", "Material Selection"),
                                         prevod("enter_material_name", "Enter material name for analysis:"));
    // Cancelling and confirming an empty name both end here, before any data is loaded.
    if (!name || name->isEmpty()) return nullptr;
    comprehensive_reports_.load_all_data();
    const Json report = comprehensive_reports_.generate_material_chain_report(name->toStdString());
    return open_material_chain_window(context_.root, *name, report);
}

// A cancelled prompt counts as an empty date and does not stop the report: cancelling the first
// and typing "2024-03-31" in the second asks for a report from "" to "2024-03-31".
QWidget* StatistikaTab::show_financial_report() {
    // Both are asked, whatever the first answer; neither is checked.
    const auto od = dialogs().ask_text(prevod("period"), prevod("date_from", "Date from (YYYY-MM-DD):"));
    const auto do_ = dialogs().ask_text(prevod("period"), prevod("date_to", "Date to (YYYY-MM-DD):"));
    comprehensive_reports_.load_all_data();
    const Json report = comprehensive_reports_.generate_financial_report(od ? od->toStdString() : std::string(),
                                                                         do_ ? do_->toStdString() : std::string());
    // The folder is settled when the window opens; a later set_reports_base affects only windows
    // opened after it.
    return open_financial_report_window(context_.root, report, &dialogs(),
                                        reports_base_.isEmpty() ? QDir::currentPath() : reports_base_);
}

}  // namespace vlx::finance
