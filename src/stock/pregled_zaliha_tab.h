// The stock-overview page with its reports.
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

class PregledZalihaTab : public QObject {
    Q_OBJECT
public:
    PregledZalihaTab(QWidget* parent, SharedJson zalihe_data_in, SharedJson gotovi_proizvodi_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_pregled_zaliha();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson zalihe_data;
    SharedJson gotovi_proizvodi_data;

private:
    QWidget* parent_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::stock
