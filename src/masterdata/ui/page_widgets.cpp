// The widgets the master-data pages and edit dialogs share (page_widgets.h).
#include "masterdata/ui/page_widgets.h"

#include <algorithm>
#include <exception>

#include <QAbstractItemView>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>

#include "i18n/jezici.h"
#include "ui/responsive_utils.h"

namespace vlx::masterdata {

std::pair<QWidget*, QWidget*> scrollable_page(QTabWidget* notebook, const QString& title) {
    try {
        return vlx::ui::ScrollableTab::add_to(notebook, title);
    } catch (const std::exception&) {
        // The fallback page is made without a parent; addTab gives it one, which then owns it.
        // Returning it twice lets a caller fill the second widget without knowing which kind of
        // page it got.
        auto* page = new QWidget;
        notebook->addTab(page, title);
        return {page, page};
    }
}

QTableView* list_view(QWidget* parent, const QString& name, QAbstractItemModel* model, std::span<const int> widths) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Widths come after setModel because the header has no columns to size before that. Columns
    // beyond the end of `widths` keep the default width.
    for (std::size_t c = 0; c < widths.size(); ++c) view->setColumnWidth(static_cast<int>(c), widths[c]);
    return view;
}

// A view has no selection model until a model is set, so that case counts as no selection.
std::optional<int> first_selected_row(const QTableView* view) {
    if (!view || !view->selectionModel()) return std::nullopt;
    const QModelIndexList chosen = view->selectionModel()->selectedRows();
    if (chosen.isEmpty()) return std::nullopt;
    int first = chosen.front().row();
    // The selected rows come in no promised order, so the smallest is sought: rows 7 and 3 give 3.
    for (const auto& index : chosen) first = std::min(first, index.row());
    return first;
}

bool exec_save_cancel(QDialog& dialog, QBoxLayout* layout, std::function<bool()> saved) {
    auto* buttons = new QHBoxLayout();
    auto* save = new QPushButton(i18n::prevod("save"), &dialog);
    save->setDefault(true);
    auto* cancel = new QPushButton(i18n::prevod("cancel"), &dialog);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // `saved` is moved into the connection, which keeps it for as long as the button lives, and
    // the dialog is caught by reference, as it outlives its own button.
    QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, saved = std::move(saved)] {
        // When `saved` returns false the dialog stays open with its entries, so the user can
        // correct them and press save again. An empty function counts as a yes.
        if (!saved || saved()) dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // exec blocks until the dialog ends. Cancel and the Escape key both reject it, so each gives
    // false.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vlx::masterdata
