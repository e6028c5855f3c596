// The dashboard sub-tab: eight key figures, six quick actions that select
// other sub-tabs, and the ten most recent journal lines.
#pragma once

#include <array>

#include <QWidget>

#include "accounting/dashboard.h"

class QLabel;
class QPlainTextEdit;

namespace vlx::accounting {

class AccountingTab;
class DashboardReportsView;

class DashboardView : public QWidget {
public:
    DashboardView(AccountingTab& tab, QWidget* parent);

    void set_figures(const DashboardFigures& figures);
    void refresh_activity();

    void open_knjizenje_tab();
    void open_kontni_tab();
    void open_bilans_stanja_tab();
    void open_bilans_uspeha_tab();
    void open_izvestaji_tab();
    void open_import_export_tab();

    QLabel* value_label(std::size_t index) const { return values_.at(index); }
    QPlainTextEdit* activity_text() const { return activity_; }
    DashboardReportsView* reports() const { return reports_; }

private:
    AccountingTab& tab_;
    std::array<QLabel*, 8> values_{};
    QPlainTextEdit* activity_ = nullptr;
    DashboardReportsView* reports_ = nullptr;
};

}  // namespace vlx::accounting
