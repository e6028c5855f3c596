// The pro-forma invoices page.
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

namespace vlx::documents {

class FaktureTab : public QObject {
    Q_OBJECT
public:
    FaktureTab(QWidget* parent, SharedJson fakture_data_in, SharedJson gotovi_proizvodi_data_in, SharedJson kupci_data_in, SharedJson cenovnik_data_in, SharedJson zalihe_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_fakture(const QString& search_term = {});
    void refresh_kupci_proizvodi();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson fakture_data;
    SharedJson gotovi_proizvodi_data;
    SharedJson kupci_data;
    SharedJson cenovnik_data;
    SharedJson zalihe_data;

private:
    QWidget* parent_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::documents
