// The lot picker: a modal list of one product's lots (or stock records) with
// quantity, unit price and date, from which the user picks one. It reads and
// writes no data set; it returns the chosen row's id exactly as given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QAbstractTableModel>
#include <QDialog>

#include "core/json.h"

class QLabel;
class QPushButton;
class QTableView;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::stock {

// The picker's rows, in the order given; Qt::UserRole is the row's place.
class LotRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Kolicina, Cena, Datum, ColumnCount };

    explicit LotRowsModel(Json rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The `id` of a row as the caller passed it.
    Json id_at(int row) const;

private:
    Json rows_;
};

class TransactionSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // `dialogs` shows the warning when nothing is selected; without one, a
    // message box over the picker does.
    TransactionSelectionDialog(QWidget* parent, std::string_view code, std::string_view name, const Json& rows,
                               double total_quantity, double total_cost, std::string_view unit = "kom",
                               ui::Dialogs* dialogs = nullptr);
    ~TransactionSelectionDialog() override;

    // The chosen id once "Select Transaction" closed the dialog; nothing after
    // a cancel.
    const std::optional<Json>& chosen() const { return chosen_; }

    QTableView* table() const { return table_; }
    QPushButton* select_button() const { return select_; }
    QPushButton* cancel_button() const { return cancel_; }
    QString summary_text() const;
    QString heading_text() const;

protected:
    // Neither Escape nor Enter closes the picker: only its two buttons do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void select_chosen();

    LotRowsModel* model_;
    QTableView* table_;
    QPushButton* select_;
    QPushButton* cancel_;
    QLabel* heading_;
    QLabel* summary_;
    std::unique_ptr<ui::Dialogs> own_dialogs_;
    ui::Dialogs* dialogs_;
    std::optional<Json> chosen_;
};

// total_cost / total_quantity; 0 when the quantity is 0 or either is no number.
double average_price(double total_quantity, double total_cost);

// Shows the picker modally over `parent` and waits; the chosen row's `id`
// exactly as it stands in `rows`, or nothing when the user cancels or closes
// the window. `rows` holds records {id, kolicina, cena, datum}.
std::optional<Json> select_transaction_dialog(QWidget* parent, std::string_view code, std::string_view name,
                                              const Json& rows, double total_quantity, double total_cost,
                                              std::string_view unit = "kom");

}  // namespace vlx::stock
