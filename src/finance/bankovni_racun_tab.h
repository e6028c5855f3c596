// The bank-accounts page: accounts, deposits and withdrawals.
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

namespace vlx::finance {

class BankovniRacunTab : public QObject {
    Q_OBJECT
public:
    BankovniRacunTab(QWidget* parent, SharedJson bankovni_racuni_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_bankovni_racun();

    QWidget* parent_widget() const { return parent_; }
    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson bankovni_racuni_data;

private:
    QWidget* parent_;
    std::function<void()> refresh_callback_;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::finance
