// The finances page: income and expense records with VAT, posted to bank
// accounts. The page's place, title, refresh operations and its reach into
// the main window are wired; its body comes with a later version.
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

class BankovniRacunTab;

// What the finances page uses of the main window: the root window as the
// master of its dialogs, the bank-accounts page to refresh after a posting,
// and the two data copies it replaces with its freshly loaded lists.
class FinansijeHost {
public:
    virtual ~FinansijeHost() = default;
    virtual QWidget* root_window() const = 0;
    virtual BankovniRacunTab* bankovni_racun_page() const = 0;
    virtual void set_bankovni_racuni_data(SharedJson data) = 0;
    virtual void set_kupci_data(SharedJson data) = 0;
};

class FinansijeTab : public QObject {
    Q_OBJECT
public:
    FinansijeTab(FinansijeHost* parent, SharedJson finansije_data_in, SharedJson kupci_data_in,
                 SharedJson bankovni_racuni_data_in, std::function<void()> refresh_callback = {});

    void create_tab(vlx::ui::Notebook* notebook);
    void refresh_finansije();
    // Reloads bank accounts and customers and hands both lists to the main window.
    void refresh_dropdowns();

    QWidget* page() const { return page_; }
    QString title() const;

    SharedJson finansije_data;
    SharedJson kupci_data;
    SharedJson bankovni_racuni_data;

private:
    FinansijeHost* parent_;
    std::function<void()> refresh_callback_;
    QWidget* dialog_master_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace vlx::finance
