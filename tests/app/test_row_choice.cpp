// Tables whose actions take one row let the user choose one row: a Ctrl-click
// on a second row moves the choice there instead of adding to it, so an
// action never takes one of two chosen rows and leaves the other without a
// word. The log's table, whose deletion takes every chosen row, still
// chooses several.
#include <set>

#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "support/fake_dialogs.h"
#include "support/shown_texts.h"
#include "support/window_test.h"
#include "support/working_folder.h"
#include "ui/notebook.h"
#include "ui/theme.h"

using namespace vlx;
using app::MainWindow;

namespace {

class RowChoiceTest : public test::WindowTest {};

std::size_t chosen_rows(const QTableView* view) {
    std::set<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) rows.insert(index.row());
    return rows.size();
}

// Clicks the first row and Ctrl-clicks the second of every table `root`
// shows with two rows in view; `several` is how many rows a table of this
// page may then hold chosen.
void check_tables(QWidget* root, const std::string& where, std::size_t several) {
    for (auto* view : root->findChildren<QTableView*>()) {
        if (!view->isVisibleTo(root) || view->selectionMode() == QAbstractItemView::NoSelection) continue;
        if (!view->model() || view->model()->rowCount() < 2) continue;
        const QRect first = view->visualRect(view->model()->index(0, 0));
        const QRect second = view->visualRect(view->model()->index(1, 0));
        if (!view->viewport()->rect().contains(second.center())) continue;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
        EXPECT_EQ(chosen_rows(view), several) << where << ": table " << test::name_of(view);
        view->clearSelection();
    }
}

}  // namespace

TEST_F(RowChoiceTest, ACtrlClickOnASecondRowChoosesThatRowAlone) {
    test::seed_working_folder();
    test::FakeDialogs dialogs;
    const int rc = start([&](MainWindow& w) {
        test::answer_on_every_page(w, &dialogs);
        w.root->resize(1280, 800);
        for (int i = 0; i < w.notebook->count(); ++i) {
            w.notebook->setCurrentIndex(i);
            test::settle();
            QWidget* page = w.notebook->widget(i);
            const std::size_t several = page == w.page("logovi_tab")->page() ? 2 : 1;
            const std::string where = w.notebook->tabText(i).toStdString();
            check_tables(page, where, several);
            for (auto* inner : page->findChildren<QTabWidget*>()) {
                if (!inner->isVisibleTo(page)) continue;
                for (int t = 0; t < inner->count(); ++t) {
                    inner->setCurrentIndex(t);
                    test::settle();
                    check_tables(inner->widget(t), where + " / " + inner->tabText(t).toStdString(), several);
                }
            }
        }
    });
    EXPECT_EQ(rc, 0);
}
