/*
 * Lets the user pick one lot from a list and hands back its id. select_transaction_dialog runs a
 * TransactionSelectionDialog modally, which shows the lots through LotRowsModel in the order of
 * the JSON array. The row number is the only link from the selection back to the record, so the
 * table must not be sorted apart from the model. The totals in the summary come from the caller
 * and are not recomputed from the rows.
 */
#include "stock/inventory_dialogs.h"

#include <cmath>

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/numbers.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "stock/stock_fields.h"
#include "ui/dialogs.h"

namespace vlx::stock {

namespace f = fields;

namespace {

QString q(std::string_view text) { return core::to_qstring(text); }

// A row that is no record, a missing key and a value that cannot be read as a number all give 0.0,
// so such a cell shows a formatted zero and not a blank.
double number_or_zero(const Json& row, std::string_view key) {
    if (!row.is_object()) return 0.0;
    const auto it = row.find(key);
    if (it == row.end()) return 0.0;
    return core::number_of(*it).value_or(0.0);
}

// Widths in pixels, in the order of the model's columns. A column added to the model without a
// width here would get 0 and be invisible.
constexpr int COLUMN_WIDTHS[LotRowsModel::ColumnCount] = {150, 100, 120, 150};

}  // namespace

// Anything but an array gives an empty table, so the other methods can index rows_ by position.
LotRowsModel::LotRowsModel(Json rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows.is_array() ? std::move(rows) : Json::array()) {}

// A valid parent is a cell, and cells of a flat table have no children; only the root reports
// rows. columnCount follows the same rule.
int LotRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LotRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// Gives null for a row outside the table, an empty string for a record without an id, and
// otherwise the id with its stored JSON type. The key is checked first because reading a missing
// key from a const record is not allowed.
Json LotRowsModel::id_at(int row) const {
    if (row < 0 || row >= rowCount()) return Json();
    const Json& record = rows_[static_cast<std::size_t>(row)];
    if (!record.is_object() || !record.contains(f::ID)) return Json("");
    return record[std::string(f::ID)];
}

QVariant LotRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    // Any column answers this role with the row number, which serves as the position in the JSON
    // array.
    if (role == Qt::UserRole) return index.row();
    if (role != Qt::DisplayRole) return {};
    const Json& row = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case Id: return q(core::text_of(row, f::ID));
        // Lots are shown with two decimals, while the dialog's summary uses quantity_text, so the
        // same quantity can look different in the two places.
        case Kolicina: return q(core::format_two_decimals(number_or_zero(row, f::KOLICINA)));
        case Cena: return q(i18n::format_valuta(number_or_zero(row, f::CENA)));
        case Datum: return q(core::text_of(row, f::DATUM));
        default: return {};
    }
}

QVariant LotRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Id: return i18n::prevod("transakcija_id");
        case Kolicina: return i18n::prevod("kolicina");
        case Cena: return i18n::prevod("cena");
        case Datum: return i18n::prevod("datum");
        default: return {};
    }
}

// The guard keeps infinities and NaN out of the display and avoids dividing by a quantity that is
// zero within the tolerance; both cases give 0. Otherwise 40 units costing 500 give 12.5. A
// negative quantity is divided as it is.
double average_price(double total_quantity, double total_cost) {
    if (!std::isfinite(total_quantity) || !std::isfinite(total_cost) ||
        core::je_nula(total_quantity, core::QUANTITY_TOLERANCE))
        return 0.0;
    return total_cost / total_quantity;
}

TransactionSelectionDialog::TransactionSelectionDialog(QWidget* parent, std::string_view code, std::string_view name,
                                                       const Json& rows, double total_quantity, double total_cost,
                                                       std::string_view unit, ui::Dialogs* dialogs)
    : QDialog(parent) {
    // A Dialogs passed in is only borrowed and must outlive this window. With null the window
    // makes and owns its own, which has to exist before dialogs_ is pointed at it.
    if (!dialogs) own_dialogs_ = std::make_unique<ui::WidgetDialogs>(this);
    dialogs_ = dialogs ? dialogs : own_dialogs_.get();
    const QString izbor = i18n::prevod("izbor_transakcije");
    setWindowTitle(izbor + " - " + q(code) + " - " + q(name));
    setWindowModality(Qt::ApplicationModal);
    resize(600, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);

    heading_ = new QLabel(izbor + " " + i18n::prevod("za") + ": " + q(code) + " - " + q(name), this);
    heading_->setFont(QFont("Arial", 12, QFont::Bold));
    heading_->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(heading_);

    // The price shown is the average over the given totals, not the price of a single lot.
    summary_ = new QLabel(i18n::prevod("ukupno_dostupno") + ": " + q(core::quantity_text(total_quantity)) + " " +
                              q(unit) + " (" + i18n::prevod("cena") + ": " +
                              q(i18n::format_valuta(average_price(total_quantity, total_cost))) + ")",
                          this);
    summary_->setFont(QFont("Arial", 10));
    summary_->setContentsMargins(0, 5, 0, 5);
    layout->addWidget(summary_);

    model_ = new LotRowsModel(rows, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(false);
    table_->verticalHeader()->hide();
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < LotRowsModel::ColumnCount; ++c) table_->setColumnWidth(c, COLUMN_WIDTHS[c]);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 10, 0, 10);
    buttons->setSpacing(5);
    buttons->addStretch(1);
    select_ = new QPushButton(i18n::prevod("izaberi_transakciju"), this);
    cancel_ = new QPushButton(i18n::prevod("otkazi"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one. Together with keyPressEvent this leaves the choice to a deliberate click or the space
    // bar.
    for (auto* b : {select_, cancel_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(select_, &QPushButton::clicked, this, &TransactionSelectionDialog::select_chosen);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the full type behind own_dialogs_ is known, as its unique_ptr needs for
// deleting.
TransactionSelectionDialog::~TransactionSelectionDialog() = default;

QString TransactionSelectionDialog::summary_text() const { return summary_->text(); }
QString TransactionSelectionDialog::heading_text() const { return heading_->text(); }

// QDialog would reject on Escape and press a default button on Enter. Accepting the event without
// acting stops both and keeps the key from travelling on to the parent; other keys keep their
// usual handling.
void TransactionSelectionDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter: event->accept(); return;
        default: QDialog::keyPressEvent(event);
    }
}

// Without a selection the window warns and stays open, with chosen_ unchanged.
void TransactionSelectionDialog::select_chosen() {
    const auto selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        dialogs_->warning(i18n::prevod("upozorenje"), i18n::prevod("molimo_izaberite_transakciju"));
        return;
    }
    // Single selection leaves one row here; taking the smallest makes the result the topmost row
    // should several ever be selected.
    int top = selected.front().row();
    for (const auto& index : selected) top = std::min(top, index.row());
    // Stored before accept(), so whoever reacts to the acceptance can already read it.
    chosen_ = model_->id_at(top);
    accept();
}

// Blocks until the window closes. Cancelling or closing gives nothing, while accepting a lot
// without an id gives an empty string, so callers have to tell the two apart.
std::optional<Json> select_transaction_dialog(QWidget* parent, std::string_view code, std::string_view name,
                                              const Json& rows, double total_quantity, double total_cost,
                                              std::string_view unit) {
    TransactionSelectionDialog dialog(parent, code, name, rows, total_quantity, total_cost, unit);
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : std::nullopt;
}

}  // namespace vlx::stock
