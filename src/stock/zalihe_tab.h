// The material-stock page: receipts, issues and adjustments with FIFO lots.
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

namespace vlx::stock {

class ZaliheTab : public QObject {
    Q_OBJECT
public:
    ZaliheTab(QWidget* parent, SharedJson zalihe_data_in, SharedJson cenovnik_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_zalihe();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson zalihe_data;
    SharedJson cenovnik_data;

private:
    QWidget* parent_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::stock
