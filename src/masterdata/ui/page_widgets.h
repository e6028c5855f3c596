// What the master-data pages and their edit dialogs build alike: the
// scrolling page in the notebook, the list view over a table model, a button
// that runs an action, the top selected row, and the save and cancel buttons
// that end an edit dialog.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>

#include <QBoxLayout>
#include <QObject>
#include <QPushButton>
#include <QString>

class QAbstractItemModel;
class QDialog;
class QTabWidget;
class QTableView;
class QWidget;

namespace vlx::masterdata {

// A scrolling page added as the notebook's last page: the page, and the
// frame its content goes in (the page itself where no scrolling page could
// be built).
std::pair<QWidget*, QWidget*> scrollable_page(QTabWidget* notebook, const QString& title);

// A list view named `name` over `model`: read only, whole rows selected,
// one at a time, no row numbers, its scroll bar always shown, each column
// as wide as `widths` says.
QTableView* list_view(QWidget* parent, const QString& name, QAbstractItemModel* model, std::span<const int> widths);

// The top row of those selected in `view`, in the view's model; nothing
// without a selection.
std::optional<int> first_selected_row(const QTableView* view);

// A button reading `text` at the end of `row` that runs `action` when
// clicked, while `receiver` lives.
template <class Action>
QPushButton* action_button(QWidget* parent, QBoxLayout* row, const QString& text, QObject* receiver, Action action) {
    auto* button = new QPushButton(text, parent);
    QObject::connect(button, &QPushButton::clicked, receiver, std::move(action));
    row->addWidget(button);
    return button;
}

// Puts the save button (the default) and the cancel button at the end of
// `layout`, the dialog's own, and runs `dialog` modal: whether it was saved.
// With `saved`, the save button closes the dialog only when `saved` says so.
bool exec_save_cancel(QDialog& dialog, QBoxLayout* layout, std::function<bool()> saved = {});

}  // namespace vlx::masterdata
