/*
 * Runs the accounting page: it loads the books, builds the sub-tabs, refreshes them and swaps the
 * whole content for a lock screen and back. create_tab opens the page at once or on its first
 * showing, and open_page then reads the data, opens the lock and builds the interface. Each swap
 * goes through clear_page, which resets the view pointers and ui_elements_created_ before the old
 * widgets go, so handlers test these before touching a view. is_refreshing_ keeps a refresh from
 * starting inside another. Dashboard figures are computed again only when something they depend on
 * has changed.
 */
#include "accounting/accounting_tab.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "accounting/settings_rules.h"
#include "accounting/ui/chart_view.h"
#include "accounting/ui/dashboard_view.h"
#include "accounting/ui/import_export_view.h"
#include "accounting/ui/journal_view.h"
#include "accounting/ui/statements_view.h"
#include "accounting/ui/settings_view.h"
#include "accounting/ui/statement_source.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "system/activity_log.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/progress_dialog.h"

namespace vlx::accounting {

namespace {

using core::to_qstring;
using core::to_std_string;
using i18n::prevod;

// A currency's caption is the text of this prefix and its code in lower case.
constexpr std::string_view CURRENCY_KEY_PREFIX = "currency_";
// The scale of the page's first opening, and where reading the books ends
// on it; building and drawing the sub-tabs is the rest.
constexpr std::size_t OPEN_UNITS = 1000;
// Reading moves the bar from 0 to 600 of 1000; the remaining 400 are for building and drawing.
constexpr std::size_t OPEN_READ_SHARE = 600;

void log_entry(std::string_view tip, std::string_view opis) { system::add_log_to_system(tip, opis); }

// Keeps a flag raised for one scope.
class Raised {
public:
    // The destructor lowers the flag on every way out of the scope, exceptions included. It always
    // sets false rather than the earlier value, so a nested use would lower the flag too soon;
    // test the flag before creating one.
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

// Hands the page's size changes to a function.
class ResizeFilter : public QObject {
public:
    // The parent owns the filter through Qt. The callback captures the page object, so the filter
    // must be removed before that object goes.
    ResizeFilter(QObject* parent, std::function<void(int, int)> on_resize)
        : QObject(parent), on_resize_(std::move(on_resize)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            on_resize_(resize->size().width(), resize->size().height());
        }
        // The event is only observed: the base class returns false, so the widget still handles
        // its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int, int)> on_resize_;
};

}  // namespace

// Prepares the store, dialogs, statement source and data, but no widgets; those wait for
// create_tab. The books are read here only when the page is not built on first showing, and
// data_loaded_ tells open_page not to read them again.
AccountingTab::AccountingTab(const ui::PageContext& context) : context_(context) {
    store_ = std::make_unique<LoadedSetsAccountingStore>(*context_.sets, context_.fresh);
    own_dialogs_ = std::make_unique<ui::WidgetDialogs>(context_.root);
    dialogs_ = own_dialogs_.get();
    statements_ = std::make_unique<CalculatorStatements>();
    data_ = std::make_unique<AccountingData>(*context_.sets, context_.fresh);
    if (!context_.build_when_shown) {
        data_->load_all_accounting_data();
        data_loaded_ = true;
    }
}

AccountingTab::~AccountingTab() = default;

QString AccountingTab::title() const { return prevod("accounting_tab", "Accounting"); }

std::vector<ui::RefreshStep> AccountingTab::refresh_steps() {
    return {{"refresh_accounting", [this] { refresh_accounting(); }}};
}

// The dialogs passed in stay the caller's and must outlive their use here; null goes back to the
// page's own.
void AccountingTab::set_dialogs(ui::Dialogs* dialogs) { dialogs_ = dialogs ? dialogs : own_dialogs_.get(); }

// Takes ownership of the source. Null restores the calculator, so statements_ is never empty when
// the figures are computed.
void AccountingTab::set_statement_source(std::unique_ptr<StatementSource> source) {
    statements_ = source ? std::move(source) : std::make_unique<CalculatorStatements>();
}

std::string AccountingTab::now_text() const {
    return to_std_string(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// For the code "EUR" the key is "currency_eur". The code itself is passed as the fallback text for
// currencies that have no caption.
std::string AccountingTab::currency_label() const {
    const std::string code = settings_currency(data_->settings_data());
    const std::string key = std::string(CURRENCY_KEY_PREFIX) + to_std_string(to_qstring(code).toLower());
    return i18n::get_prevod(key, code);
}

void AccountingTab::create_tab(ui::Notebook* notebook) {
    page_ = new QWidget(notebook);
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(0, 0, 0, 0);
    notebook->addTab(page_, title());
    // Asked after addTab, because adding the first tab to a notebook selects it, and a page
    // already in view has to be built right away.
    if (context_.build_when_shown && !notebook->is_selected(page_)) {
        // The books are the largest sets: read and drawn once the user looks.
        notebook->add_page_shown_reaction(page_, [this] {
            // The reaction may run at every showing; the flag limits the build to the first.
            if (!opened_) open_page();
        });
        return;
    }
    open_page();
}

void AccountingTab::open_page() {
    const system::LogBatch batch;  // the build's log lines: one write
    // Set before the slow work, so a showing of the page that arrives meanwhile does not start a
    // second opening. It also lets refresh_accounting through from here on.
    opened_ = true;
    // The books are the largest sets: their first read, and the first
    // drawing of the journal and the chart, show their progress, the
    // dialog up before the read begins.
    ui::WorkProgress progress(page_, prevod("napredak_otvaranje_racunovodstva"), ui::WorkProgress::Cancel::never,
                              data_loaded_ ? ui::WorkProgress::Show::after_half_a_second
                                           : ui::WorkProgress::Show::at_once);
    const core::Progress told = progress.callback();
    const ui::BusyCursor busy;
    if (!data_loaded_) {
        data_->load_all_accounting_data(core::progress_part(told, 0, OPEN_READ_SHARE, OPEN_UNITS));
        data_loaded_ = true;
    }
    // Brings the bar to the same point when the constructor has already read the books and the
    // loading above was skipped.
    core::report_progress(told, OPEN_READ_SHARE, OPEN_UNITS);
    // The first opening asks for no password; one is asked for after lock_module. The lock opens
    // before the build because refresh_accounting draws only while it is open.
    lock_.open();
    try {
        create_unlocked_interface();
        core::report_progress(told, OPEN_UNITS, OPEN_UNITS);
    } catch (const std::exception& e) {
        log_entry("Greška", std::string("Accounting UI init error: ") + e.what());
        // The build may have stopped halfway, leaving some views set and others null. Clearing
        // resets them all, so the error label stands alone and later refreshes skip the views.
        clear_page();
        auto* label = new QLabel(prevod("accounting_module_failed"), page_);
        label->setStyleSheet(QStringLiteral("color: red;"));
        page_->layout()->addWidget(label);
    }
}

// Empties the page for the next content. The flag and the pointers are reset first, so an event
// handler that runs during the teardown finds nothing to use; the widgets follow afterwards. page_
// and its layout stay for reuse.
void AccountingTab::clear_page() {
    ui_elements_created_ = false;
    notebook_ = nullptr;
    status_label_ = nullptr;
    dashboard_ = nullptr;
    // The next dashboard starts without figures, so the remembered state must not make
    // update_dashboard_metrics skip it.
    figures_from_.reset();
    chart_ = nullptr;
    settings_ = nullptr;
    import_export_ = nullptr;
    journal_ = nullptr;
    balance_ = nullptr;
    income_ = nullptr;
    // The filter is a child of the page but no widget, so the loop below does not find it. Left in
    // place, it would react to resizes alongside the one the next build installs.
    if (resize_filter_) {
        page_->removeEventFilter(resize_filter_);
        resize_filter_->deleteLater();
        resize_filter_ = nullptr;
    }
    // The old content may be the sender of the click that replaces it.
    for (QWidget* child : page_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Takes the widget out of the page and its layout at once, while the deletion waits for
        // the event loop. Hiding it first keeps it from showing as a window of its own.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

// The container must already have a layout, as the header is added to it at the end. The clock
// text is fixed at build time; the status label is kept in a member so that tab changes can
// rewrite it.
void AccountingTab::create_enterprise_header(QWidget* container) {
    auto* header = new QWidget(container);
    auto* layout = new QVBoxLayout(header);
    auto* title = new QLabel(prevod("enterprise_header"), header);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
    auto* subtitle = new QLabel(prevod("enterprise_subtitle"), header);
    subtitle->setStyleSheet(QStringLiteral("font-size: 12pt;"));
    auto* status_row = new QHBoxLayout();
    status_row->addWidget(new QLabel(QStringLiteral("🕒 ") + to_qstring(now_text()), header));
    status_row->addStretch();
    status_label_ = new QLabel(prevod("module_active"), header);
    status_label_->setObjectName(QStringLiteral("enterprise_status"));
    status_label_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 10pt;"));
    status_row->addWidget(status_label_);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addLayout(status_row);
    auto* separator = new QFrame(header);
    separator->setFrameShape(QFrame::HLine);
    layout->addWidget(separator);
    container->layout()->addWidget(header);
}

void AccountingTab::update_enterprise_status(const QString& tab_name) {
    // There is no status label while the page is locked or its build has failed.
    if (!status_label_) return;
    status_label_->setText(QStringLiteral("[OK] Active: ") + tab_name + QStringLiteral(" | 🕒 ") +
                           QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
}

// Builds the full interface in place of whatever the page shows. It does not test the lock;
// open_page and try_unlock open it before they call this.
void AccountingTab::create_unlocked_interface() {
    clear_page();
    auto* content = new QWidget(page_);
    content->setObjectName(QStringLiteral("accounting_unlocked"));
    auto* layout = new QVBoxLayout(content);
    page_->layout()->addWidget(content);
    create_enterprise_header(content);

    notebook_ = new QTabWidget(content);
    layout->addWidget(notebook_, 1);
    // Each view gets this object as its host and the notebook as its parent, so deleting the
    // content deletes the views too.
    dashboard_ = new DashboardView(*this, notebook_);
    figures_from_.reset();
    notebook_->addTab(dashboard_, prevod("dashboard"));
    journal_ = new JournalView(*this, notebook_);
    notebook_->addTab(journal_, to_qstring(JOURNAL));
    chart_ = new ChartView(*this, notebook_);
    notebook_->addTab(chart_, to_qstring(CHART));
    balance_ = new StatementsView(*this, exports::Statement::balance_sheet, notebook_);
    notebook_->addTab(balance_, to_qstring(BALANCE));
    income_ = new StatementsView(*this, exports::Statement::income_statement, notebook_);
    notebook_->addTab(income_, to_qstring(INCOME));
    import_export_ = new ImportExportView(*this, notebook_);
    notebook_->addTab(import_export_, to_qstring(IMPORT_EXPORT));
    settings_ = new SettingsView(*this, notebook_);
    notebook_->addTab(settings_, prevod("podesavanja"));

    data_->load_accounting_data();
    // Connected after the tabs are in, since adding the first one already emits currentChanged.
    // With the notebook as context object, the connection ends when the notebook is deleted.
    QObject::connect(notebook_, &QTabWidget::currentChanged, notebook_, [this](int index) { on_tab_changed(index); });
    add_responsive_functionality();
    // Has to be set before the refresh below, which otherwise loads the data but draws nothing.
    ui_elements_created_ = true;
    std::cout << "[REFRESH] Auto-refreshing all tabs after complete initialization..." << std::endl;
    refresh_all_accounting_tabs();
    log_entry("Sistem", "Enterprise Accounting interface unlocked and initialized");
}

void AccountingTab::add_responsive_functionality() {
    resize_filter_ = new ResizeFilter(page_, [this](int w, int h) { on_accounting_resize(w, h); });
    page_->installEventFilter(resize_filter_);
    log_entry("Sistem", "Responsive styling applied to accounting tab");
    log_entry("Sistem", "Responsive functionality added to accounting tab");
}

void AccountingTab::on_accounting_resize(int width, int height) {
    // Leaves 20 pixels of width and 100 of height around the notebook, and never asks for a
    // negative size on a tiny page.
    if (notebook_) notebook_->resize(std::max(0, width - 20), std::max(0, height - 100));
    // The tighter side sets the scale, measured against 1400 by 800 and kept within 0.7 to 1.3. At
    // 1050 by 800 the factors are 0.75 and 1.0, so 0.75 applies and the sizes are 12, 9 and 6, the
    // last cut down from 6.75. At 700 by 800 the factor 0.5 is raised to 0.7, which gives 11, 8
    // and 6.
    const double scale = std::clamp(std::min(width / 1400.0, height / 800.0), 0.7, 1.3);
    const int title = static_cast<int>(16 * scale);
    const int header = static_cast<int>(12 * scale);
    const int normal = static_cast<int>(9 * scale);
    log_entry("Sistem", "Font sizes adjusted - Title: " + std::to_string(title) + ", Header: " +
                                std::to_string(header) + ", Normal: " + std::to_string(normal));
}

void AccountingTab::refresh_all_accounting_tabs() {
    if (is_refreshing_) {
        std::cout << "[WARNING] Refresh already in progress, skipping to prevent infinite loop" << std::endl;
        return;
    }
    // Raised only after the test above, and lowered on leaving, also when a view throws. Meanwhile
    // on_tab_changed does nothing, so signals set off by the redraw cause no further work.
    Raised raised(is_refreshing_);
    const system::LogBatch batch;  // the refresh's log lines: one write
    try {
        std::cout << "[REFRESH] Starting controlled refresh of all accounting tabs..." << std::endl;
        data_->load_accounting_data();
        if (ui_elements_created_) {
            journal_->refresh_knjizenje();
            chart_->refresh_kontni_okvir();
            import_export_->refresh_mapping();
            // Sub-tabs out of view draw when they are shown.
            balance_->refresh_when_seen();
            income_->refresh_when_seen();
            // The figures need full statements, so they are computed only while the dashboard is
            // in front; otherwise on_tab_changed does it when the user goes there.
            if (notebook_->currentWidget() == dashboard_) update_dashboard_metrics();
            dashboard_->refresh_activity();
        } else {
            std::cout << "[WARNING] UI elements not created yet, skipping visual refresh" << std::endl;
        }
        log_entry("Sistem", "All enterprise accounting tabs refreshed successfully");
    } catch (const std::exception& e) {
        log_entry("Greška", std::string("Error refreshing accounting tabs: ") + e.what());
    }
}

void AccountingTab::refresh_accounting() {
    if (!opened_) return;  // read and drawn when first shown
    const system::LogBatch batch;  // the refresh's log lines: one write
    try {
        // If a full refresh is already running, it has loaded the data itself; the views are then
        // redrawn from what is held.
        if (!is_refreshing_) data_->load_accounting_data();
        if (ui_elements_created_ && lock_.is_unlocked()) {
            chart_->refresh_kontni_okvir();
            journal_->refresh_knjizenje();
            import_export_->refresh_mapping();
        }
    } catch (const std::exception& e) {
        log_entry("Greška", std::string("Error refreshing accounting: ") + e.what());
    }
}

void AccountingTab::on_tab_changed(int index) {
    // Signals during a build, a teardown or a refresh are ignored; the refresh at the end of a
    // build draws the views anyway.
    if (is_refreshing_ || !ui_elements_created_ || !notebook_) return;
    try {
        const QString title = notebook_->tabText(index);
        update_enterprise_status(title);
        // Compared by widget, so the order of the tabs and their translated titles can change
        // freely.
        if (notebook_->widget(index) == dashboard_) {
            update_dashboard_metrics();
            dashboard_->refresh_activity();
        }
        log_entry("Sistem", "Enterprise tab changed to: " + to_std_string(title));
    } catch (const std::exception& e) {
        log_entry("Greška", std::string("Error handling tab change: ") + e.what());
    }
}

void AccountingTab::update_dashboard_metrics() {
    if (!dashboard_) {
        std::cout << "[WARNING] Dashboard UI elements not created yet, skipping metrics update" << std::endl;
        return;
    }
    try {
        // Everything the figures depend on: the versions of the journal and the chart, today's
        // date, the language and the currency caption. If all are equal to the last drawn state,
        // the work is skipped; past midnight the date alone is enough to compute again.
        FiguresFrom from{core::version_of(data_->sets(), core::DataSetId::accounting_knjizenja),
                         core::version_of(data_->sets(), core::DataSetId::accounting_kontni_okvir), QDate::currentDate(),
                         i18n::get_jezik_sistem().trenutni_jezik(), currency_label()};
        if (figures_from_ == from) return;
        // Forgotten before computing, so that if the statements or the drawing throw, the next
        // call tries again instead of taking the old figures for current ones.
        figures_from_.reset();
        const Statements s = statements_->statements(data_->knjizenja_data(), data_->kontni_okvir_data());
        dashboard_->set_figures(dashboard_figures(s.balance, s.income, data_->knjizenja_data(),
                                                  data_->kontni_okvir_data(), from.currency));
        // Remembered only once the figures are on screen, and moved last because the currency in
        // it is used just above.
        figures_from_ = std::move(from);
    } catch (const std::exception& e) {
        std::cout << "Error updating dashboard metrics: " << e.what() << std::endl;
        log_entry("Greška", std::string("Error updating dashboard metrics: ") + e.what());
    }
}

void AccountingTab::select_subtab(int index) {
    // An index out of range, or a call while the page is locked, is ignored.
    if (notebook_ && index >= 0 && index < notebook_->count()) notebook_->setCurrentIndex(index);
}

void AccountingTab::show_store_failure(std::string_view error_key, const core::Failure& failure) {
    dialogs_->error(prevod("greska"), prevod(error_key) + QStringLiteral(": ") + to_qstring(save_failure_text(failure)));
}

void AccountingTab::lock_module() {
    // Locked first, so a refresh that arrives during the swap already finds the module closed.
    lock_.lock();
    create_locked_interface();
}

// Replaces the content with a screen that offers only the unlock button. The views are deleted,
// but the loaded data stays in data_, so unlocking builds them anew without another first read.
void AccountingTab::create_locked_interface() {
    clear_page();
    auto* content = new QWidget(page_);
    content->setObjectName(QStringLiteral("accounting_locked"));
    auto* outer = new QVBoxLayout(content);
    outer->addStretch();
    auto* frame = new QWidget(content);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(50, 50, 50, 50);
    // Adds to the frame's layout as it is called, so the order of the calls is the order on the
    // screen.
    auto centred = [&](QLabel* label, const QString& style) {
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(style);
        layout->addWidget(label);
    };
    centred(new QLabel(QStringLiteral("🔒"), frame), QStringLiteral("font-size: 48pt;"));
    centred(new QLabel(prevod("racunovodstveni_modul"), frame), QStringLiteral("font-weight: bold; font-size: 16pt;"));
    centred(new QLabel(prevod("potreban_pristup"), frame), QStringLiteral("font-size: 12pt;"));
    auto* button = new QPushButton(QStringLiteral("🔓 ") + prevod("unlock_module"), frame);
    button->setObjectName(QStringLiteral("unlock_module"));
    QObject::connect(button, &QPushButton::clicked, button, [this] { try_unlock(); });
    layout->addWidget(button, 0, Qt::AlignCenter);
    centred(new QLabel(prevod("kliknite_za_otkljucavanje"), frame), QStringLiteral("color: grey; font-size: 10pt;"));
    outer->addWidget(frame, 0, Qt::AlignCenter);
    outer->addStretch();
    page_->layout()->addWidget(content);
}

void AccountingTab::try_unlock() {
    const auto entry = dialogs_->ask_text(prevod("pristup"), prevod("unesite_sifru_za_racunovodstvo"), true);
    // A cancelled dialog leaves the lock screen as it is. An empty entry is not a cancel: it is
    // checked like any other and opens the module when no password is set.
    if (!entry) return;
    // The stored value is read at each attempt, so a password changed since the locking counts at
    // once.
    if (!lock_.try_unlock(to_std_string(*entry), lock::stored_password())) {
        dialogs_->error(prevod("greska"), prevod("pogresna_sifra"));
        return;
    }
    create_unlocked_interface();
}

void AccountingTab::change_password() {
    const QString title = prevod("sifra_racunovodstva");
    const auto stored = lock::stored_password();
    // The current password is asked for only if one is stored; a first password can be set without
    // it.
    if (stored) {
        const auto current = dialogs_->ask_text(title, prevod("unesite_trenutnu_sifru"), true);
        if (!current) return;
        // Checks the entry without going through lock_, so a right or wrong answer here does not
        // change whether the module is locked.
        if (!lock::accepts(to_std_string(*current), stored)) {
            dialogs_->error(prevod("greska"), prevod("pogresna_sifra"));
            return;
        }
    }
    const auto first = dialogs_->ask_text(title, prevod("unesite_novu_sifru"), true);
    if (!first) return;
    const auto second = dialogs_->ask_text(title, prevod("ponovite_novu_sifru"), true);
    if (!second) return;
    // Both entries are compared before anything is written, so a refusal leaves the stored
    // password as it was. Two empty entries are accepted and give a result that holds nothing.
    const auto made = lock::new_password(to_std_string(*first), to_std_string(*second));
    if (!made) {
        dialogs_->error(prevod("greska"), to_qstring(made.error().text()));
        return;
    }
    // The result itself succeeded, but its value may be nothing; in that case the key is removed
    // and the message below reports a removal instead of a new password.
    if (const auto saved = lock::store_password(made.value()); !saved) {
        dialogs_->error(prevod("greska"), to_qstring(saved.error().text()));
        return;
    }
    dialogs_->info(prevod("uspeh"), prevod(made.value() ? "sifra_racunovodstva_postavljena"
                                                        : "sifra_racunovodstva_uklonjena"));
}

}  // namespace vlx::accounting
