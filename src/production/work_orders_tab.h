// The work-orders page: production runs that consume materials by FIFO.
// The page's place, title and refresh operations are wired; its body comes
// with a later version.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "core/json.h"

class QWidget;

namespace vlx::ui {
class Notebook;
}

namespace vlx::production {

class WorkOrdersTab : public QObject {
    Q_OBJECT
public:
    WorkOrdersTab(QWidget* parent, SharedJson work_orders_data_in, SharedJson bom_data_in, SharedJson gotovi_proizvodi_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_work_orders();
    void refresh_dropdowns();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson work_orders_data;
    SharedJson bom_data;
    SharedJson gotovi_proizvodi_data;

private:
    QWidget* parent_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::production
