/*
 * Builds the dashboard as one scrolled column and keeps its changing parts, the figure labels and
 * the activity text, up to date. The constructor runs the build steps from top to bottom and then
 * draws the activity text once. Later, set_figures writes new values into the labels that
 * build_metrics stored, and refresh_activity redraws the text only when what it was drawn from has
 * changed. The quick actions pick a sub-tab by its position or its title and have the
 * AccountingTab select it.
 */
#include "accounting/ui/dashboard_view.h"

#include <functional>
#include <vector>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "accounting/accounting_tab.h"
#include "accounting/ui/dashboard_reports_view.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "ui/responsive_utils.h"

namespace vlx::accounting {

namespace {

using core::to_qstring;
using i18n::prevod;

// The first sub-tab whose title, lower-cased, holds one of the words.
int find_lower(const QTabWidget* nb, std::initializer_list<const char*> words) {
    // Tab order decides, not word order: the title of tab 0 is tried against all the words before
    // tab 1 is looked at. Only the title is lower-cased, so a word passed with a capital letter
    // would never match.
    for (int i = 0; i < nb->count(); ++i) {
        const QString t = nb->tabText(i).trimmed().toLower();
        for (const char* w : words)
            if (t.contains(QString::fromUtf8(w))) return i;
    }
    return -1;
}

// Finds the word anywhere in a title, with case respected: "Import/Export" is found in "[X]
// Import/Export" but not in "import/export". Gives -1 when no title holds it.
int find_exact(const QTabWidget* nb, const char* word) {
    for (int i = 0; i < nb->count(); ++i)
        if (nb->tabText(i).contains(QString::fromUtf8(word))) return i;
    return -1;
}

}  // namespace

DashboardView::DashboardView(AccountingTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    QWidget* inner = ui::add_scrolled_body(new QVBoxLayout(this), this);
    auto* layout = new QVBoxLayout(inner);
    build_heading(inner, layout);

    reports_ = new DashboardReportsView(tab_, inner);
    layout->addWidget(reports_);
    layout->addSpacing(15);

    build_metrics(inner, layout);
    build_bottom_row(inner, layout);
    layout->addStretch();

    // Comes last because it writes into activity_, which build_bottom_row creates. The view is not
    // yet a page of the notebook at this point, so the visibility check lets this first draw
    // through.
    refresh_activity();
}

void DashboardView::build_heading(QWidget* inner, QVBoxLayout* layout) {
    auto* heading = new QLabel(prevod("enterprise_dashboard"), inner);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt; margin: 20px 0px;"));
    layout->addWidget(heading);
}

void DashboardView::build_metrics(QWidget* inner, QVBoxLayout* layout) {
    auto* metrics = new QGroupBox(prevod("key_financial_metrics"), inner);
    auto* grid = new QGridLayout(metrics);
    // The titles, the object names, the starting figures and values_ share one index, and
    // set_figures relies on the same order. A figure that is moved or added has to change in all
    // of them.
    const char* titles[8] = {"total_assets",  "total_liabilities", "net_worth",       "total_revenue",
                             "total_expenses", "net_income",       "journal_entries", "active_accounts"};
    const char* names[8] = {"assets_label",   "liabilities_label", "networth_label", "revenue_label",
                            "expenses_label", "netincome_label",   "entries_label",  "accounts_label"};
    const DashboardFigures start = initial_figures(tab_.currency_label());
    for (int i = 0; i < 8; ++i) {
        auto* cell = new QWidget(metrics);
        auto* cell_layout = new QVBoxLayout(cell);
        auto* title = new QLabel(prevod(titles[i]), cell);
        title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 10pt;"));
        auto* value = new QLabel(to_qstring(start[static_cast<std::size_t>(i)]), cell);
        value->setObjectName(QString::fromLatin1(names[i]));
        value->setStyleSheet(QStringLiteral("font-size: 12pt;"));
        cell_layout->addWidget(title);
        cell_layout->addWidget(value);
        values_[static_cast<std::size_t>(i)] = value;
        // Four cells to a row: index 5, net_income, lands in row 1, column 1.
        grid->addWidget(cell, i / 4, i % 4);
    }
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
    layout->addWidget(metrics);
}

void DashboardView::build_bottom_row(QWidget* inner, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    QGroupBox* actions = build_quick_actions(inner);
    QGroupBox* recent = build_recent_activity(inner);
    row->addWidget(actions, 1);
    row->addWidget(recent, 1);
    layout->addLayout(row);
}

QGroupBox* DashboardView::build_quick_actions(QWidget* inner) {
    auto* actions = new QGroupBox(prevod("quick_actions"), inner);
    auto* actions_layout = new QVBoxLayout(actions);
    // Each key serves twice: translated as the button's text, and untranslated as its object name,
    // which therefore stays the same in every language.
    const std::vector<std::pair<const char*, void (DashboardView::*)()>> buttons = {
            {"new_journal_entry", &DashboardView::open_knjizenje_tab},
            {"view_chart_accounts", &DashboardView::open_kontni_tab},
            {"generate_balance_sheet", &DashboardView::open_bilans_stanja_tab},
            {"generate_income_statement", &DashboardView::open_bilans_uspeha_tab},
            {"create_report", &DashboardView::open_izvestaji_tab},
            {"import_data", &DashboardView::open_import_export_tab},
    };
    for (const auto& [key, action] : buttons) {
        auto* button = new QPushButton(prevod(key), actions);
        button->setObjectName(QString::fromLatin1(key));
        // The member pointer is copied into the lambda, because the buttons vector is gone by the
        // time of a click.
        connect(button, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
        actions_layout->addWidget(button);
    }
    actions_layout->addStretch();
    return actions;
}

QGroupBox* DashboardView::build_recent_activity(QWidget* inner) {
    auto* recent = new QGroupBox(prevod("recent_activity"), inner);
    auto* recent_layout = new QVBoxLayout(recent);
    activity_ = new QPlainTextEdit(recent);
    activity_->setObjectName(QStringLiteral("activity_text"));
    activity_->setReadOnly(true);
    recent_layout->addWidget(activity_);
    auto* refresh = new QPushButton(prevod("refresh_activity"), recent);
    connect(refresh, &QPushButton::clicked, this, [this] { refresh_activity(); });
    recent_layout->addWidget(refresh);
    return recent;
}

void DashboardView::set_figures(const DashboardFigures& figures) {
    // Needs build_metrics to have run: until then values_ holds null pointers.
    for (std::size_t i = 0; i < values_.size(); ++i) values_[i]->setText(to_qstring(figures[i]));
}

void DashboardView::refresh_activity() {
    const QTabWidget* nb = tab_.notebook();
    // Skipped only when the view sits in the notebook behind another tab. activity_from_ is left
    // as it was, so a later call with the dashboard in front still sees the change.
    if (nb && nb->indexOf(this) >= 0 && nb->currentWidget() != this) return;  // drawn when shown
    ActivityFrom from{core::version_of(tab_.data().sets(), core::DataSetId::accounting_knjizenja),
                      i18n::get_jezik_sistem().trenutni_jezik(), tab_.currency_label()};
    // An empty activity_from_ equals no key, so the first draw goes ahead.
    if (activity_from_ == from) return;
    activity_->setPlainText(to_qstring(recent_activity_text(
            tab_.data().knjizenja_data(), i18n::get_prevod("recent_journal_entries"), from.currency)));
    // Set after the text, so the key describes what is on screen, and moved only once
    // from.currency has been used.
    activity_from_ = std::move(from);
}

// Goes by position, not by title: changing the order of the sub-tabs changes what this opens.
void DashboardView::open_knjizenje_tab() { tab_.select_subtab(1); }

void DashboardView::open_kontni_tab() {
    const QTabWidget* nb = tab_.notebook();
    // Tries the chart's title in either language, then the journal's, and ends at tab 0 when both
    // searches give -1. The two statement actions below follow the same steps with their own
    // titles.
    int i = find_lower(nb, {"chart of accounts", "kontni okvir"});
    if (i < 0) i = find_lower(nb, {"journal", "knjiženje"});
    tab_.select_subtab(i < 0 ? 0 : i);
}

void DashboardView::open_bilans_stanja_tab() {
    const QTabWidget* nb = tab_.notebook();
    int i = find_lower(nb, {"balance sheet", "bilans stanja"});
    if (i < 0) i = find_lower(nb, {"journal", "knjiženje"});
    tab_.select_subtab(i < 0 ? 0 : i);
}

void DashboardView::open_bilans_uspeha_tab() {
    const QTabWidget* nb = tab_.notebook();
    int i = find_lower(nb, {"income statement", "bilans uspeha"});
    if (i < 0) i = find_lower(nb, {"journal", "knjiženje"});
    tab_.select_subtab(i < 0 ? 0 : i);
}

void DashboardView::open_izvestaji_tab() {
    // No second search here: when no title holds the text, tab 0 is selected.
    const int i = find_exact(tab_.notebook(), "Balance Sheet");
    tab_.select_subtab(i < 0 ? 0 : i);
}

void DashboardView::open_import_export_tab() {
    const int i = find_exact(tab_.notebook(), "Import/Export");
    tab_.select_subtab(i < 0 ? 0 : i);
}

}  // namespace vlx::accounting
