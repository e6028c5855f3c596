// The dashboard sub-tab: eight key figures, six quick actions that select
// other sub-tabs, and the ten most recent journal lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

#include "accounting/dashboard.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace vlx::accounting {

class AccountingTab;
class DashboardReportsView;

class DashboardView : public QWidget {
public:
    DashboardView(AccountingTab& tab, QWidget* parent);

    void set_figures(const DashboardFigures& figures);
    // The recent journal entries, drawn while the dashboard is in view (else
    // when it is next shown), and only when the journal, the language or the
    // currency moved since they were drawn.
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
    // The steps of the constructor, top of the view to bottom.
    void build_heading(QWidget* inner, QVBoxLayout* layout);
    void build_metrics(QWidget* inner, QVBoxLayout* layout);
    void build_bottom_row(QWidget* inner, QVBoxLayout* layout);
    QGroupBox* build_quick_actions(QWidget* inner);
    QGroupBox* build_recent_activity(QWidget* inner);

    AccountingTab& tab_;
    std::array<QLabel*, 8> values_{};
    QPlainTextEdit* activity_ = nullptr;
    DashboardReportsView* reports_ = nullptr;
    struct ActivityFrom {
        std::uint64_t journal = 0;
        std::string language, currency;
        bool operator==(const ActivityFrom&) const = default;
    };
    std::optional<ActivityFrom> activity_from_;
};

}  // namespace vlx::accounting
