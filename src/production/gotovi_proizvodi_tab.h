// The finished-goods page: production from bills of materials, issues, lots.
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

class GotoviProizvodiTab : public QObject {
    Q_OBJECT
public:
    GotoviProizvodiTab(QWidget* parent, SharedJson gotovi_proizvodi_data_in, SharedJson cenovnik_data_in, SharedJson zalihe_data_in, SharedJson bom_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_gotovi_proizvodi();
    void refresh_dropdowns();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson gotovi_proizvodi_data;
    SharedJson cenovnik_data;
    SharedJson zalihe_data;
    SharedJson bom_data;

private:
    QWidget* parent_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::production
