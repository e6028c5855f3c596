// Rows made when shown: a long list is drawn by keys alone, each row's cells
// made the first time the view asks for them, once; a row whose source is
// gone shows nothing and is made again when asked later.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

#include "support/paints_seen.h"
#include "ui/rows_model.h"

namespace vlx::ui {
namespace {

TEST(RowsModel, RowsAreMadeWhenAskedForAndOnlyOnce) {
    RowsModel model({"id", "iznos"});
    std::vector<std::size_t> made;
    bool source_there = true;
    model.set_rows_made({"A", "B", "C"}, [&](std::size_t r) {
        if (!source_there) return QStringList();
        made.push_back(r);
        return QStringList{QString("row %1").arg(r), QString::number(10.0 * static_cast<double>(r), 'f', 2)};
    });

    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data(Qt::UserRole).toString(), "C");
    EXPECT_EQ(model.key_at(1), "B");
    EXPECT_TRUE(made.empty()) << "keys need no cells";

    source_there = false;
    EXPECT_EQ(model.index(1, 1).data().toString(), "") << "nothing to make it from";
    source_there = true;
    EXPECT_EQ(model.index(1, 1).data().toString(), "10.00") << "made once its source is back";
    EXPECT_EQ(model.index(1, 0).data().toString(), "row 1");
    EXPECT_EQ(made, std::vector<std::size_t>{1}) << "made once";

    ASSERT_EQ(model.rows().size(), 3u);
    EXPECT_EQ(model.rows()[2].cells.value(0), "row 2");
    EXPECT_EQ(made, (std::vector<std::size_t>{1, 0, 2})) << "the rest made when every row is asked for";
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    model.set_rows({{{"x", "1.00"}, "X"}});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "x") << "ready rows replace the made ones";
}

TEST(RowsModel, RowsPutInRemadeAndTakenOutFollowTheirSource) {
    RowsModel model({"id"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<QString> source{"a", "b", "c"};
    model.set_rows_made({"A", "B", "C"}, [&](std::size_t r) { return QStringList{source[r]}; });
    EXPECT_EQ(model.index(1, 0).data().toString(), "b");

    source[1] = "b2";
    EXPECT_EQ(model.index(1, 0).data().toString(), "b") << "made once";
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.remake_row(1, "B2");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.index(1, 0).data().toString(), "b2");
    EXPECT_EQ(model.key_at(1), "B2");

    // The source changes while the model moves its rows: the tester reads
    // the rows around them before and after.
    model.insert_rows_made(1, {"X"}, [&] { source.insert(source.begin() + 1, "x"); });
    model.remove_rows(0, 1, [&] { source.erase(source.begin()); });
    ASSERT_EQ(model.rowCount(), 3);
    source[1] = "not made again";
    std::vector<QString> keys, cells;
    for (int r = 0; r < model.rowCount(); ++r) {
        keys.push_back(model.key_at(r));
        cells.push_back(model.index(r, 0).data().toString());
    }
    EXPECT_EQ(keys, (std::vector<QString>{"X", "B2", "C"}));
    EXPECT_EQ(cells, (std::vector<QString>{"x", "b2", "c"})) << "the made rows moved with their keys";
}

// A form's table emptied after its document is stored (a posting, a note):
// the rows go, the headings stay as drawn, and a table already empty tells
// its views nothing.
TEST(RowsModel, EmptiedRowsGoWithoutTheHeadingsDrawnAgain) {
    RowsModel model({"account", "debit"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();    // as the pages' tables
    view.setFocusPolicy(Qt::NoFocus);  // the focus is on the form's button
    view.resize(400, 200);
    view.show();
    model.set_rows({{{"1001", "250.00"}, "A"}, {{"1003", "0.00"}, "B"}});
    QApplication::processEvents();

    vlx::test::PaintsSeen paints;
    QWidget* heading = view.horizontalHeader()->viewport();
    heading->installEventFilter(&paints);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.set_rows({});
    QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(paints.seen[heading], 0) << "the headings were drawn again";

    model.set_rows({});
    EXPECT_EQ(removed.count(), 1) << "an empty table emptied again";
    model.set_rows_made({"C"}, [](std::size_t) { return QStringList{"1002", "5.00"}; });
    model.set_rows({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.rows().empty()) << "no row left of the maker";
}

// Rows given again after an operation: what differs from the held rows is
// told as such (changed in place, put in, taken out), so a view redraws those
// rows and keeps its selection; rows of other records, or rows that replace
// rows made by a maker, are a new list.
std::vector<RowsModel::Row> rows_of(const QString& listed) {
    // "A1 B1 C2": each row its key and one cell, the key with its version.
    std::vector<RowsModel::Row> rows;
    for (const QString& text : listed.split(' ', Qt::SkipEmptyParts)) rows.push_back({{text}, text.left(1)});
    return rows;
}

TEST(RowsModel, RowsGivenAgainTellWhatChanged) {
    struct Case {
        const char* before;
        const char* after;
        const char* told;  // the signals, in order: c(first,last) i(first,last) r(first,last) reset
    };
    const Case cases[] = {
            {"A1 B1 C1", "A1 B1 C1", ""},
            {"A1 B1 C1", "A1 B2 C1", "c(1,1)"},
            {"A1 B1 C1 D1", "A2 B1 C1 D2", "c(0,3)"},
            {"A1 B1 C1", "A1 B1 C1 D1", "i(3,3)"},
            {"B1 C1", "A1 B1 C1", "i(0,0)"},
            {"A1 B1 C1", "A1 C1", "r(1,1)"},
            {"A1 B1 C1", "A1 B2 X1 C1", "c(1,1) i(2,2)"},
            {"A1 B1 X1 Y1 C1", "A1 B2 C1", "c(1,1) r(2,3)"},
            {"A1 B1 C1", "A1 X1 C1", "reset"},
            {"A1 B1", "X1 Y1 Z1", "reset"},
            {"A1 B1", "", "r(0,1)"},
            {"", "A1", "i(0,0)"},
    };
    for (const Case& c : cases) {
        RowsModel model({"cell"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.set_rows(rows_of(c.before));
        QStringList told;
        const auto range = [&](const char* kind, int first, int last) {
            told << QString("%1(%2,%3)").arg(kind).arg(first).arg(last);
        };
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
            range("c", a.row(), b.row());
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) { range("i", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) { range("r", first, last); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { told << "reset"; });

        model.set_rows(rows_of(c.after));
        EXPECT_EQ(told.join(' ').toStdString(), c.told) << c.before << " -> " << c.after;
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r) {
            EXPECT_EQ(model.key_at(r), model.index(r, 0).data().toString().left(1));
            shown << model.index(r, 0).data().toString();
        }
        EXPECT_EQ(shown.join(' ').toStdString(), c.after) << c.before;
    }

    // Rows a maker made are a new list when ready rows replace them.
    RowsModel model({"cell"});
    model.set_rows_made({"A"}, [](std::size_t) { return QStringList{"A1"}; });
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.set_rows(rows_of("A1"));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "A1");
}

TEST(RowsModel, TheSelectedRowStaysSelectedAsOtherRowsChangeOrGo) {
    RowsModel model({"cell"});
    QItemSelectionModel selection(&model);
    model.set_rows(rows_of("A1 B1 C1 D1"));
    selection.select(model.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    model.set_rows(rows_of("A1 B2 C1 D1"));  // another row edited
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.key_at(selection.selectedRows().front().row()), "C");

    model.set_rows(rows_of("B2 C1 D1"));  // a row above it deleted
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.key_at(selection.selectedRows().front().row()), "C");

    model.set_rows(rows_of("B2 C2 D1"));  // the selected row edited
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.index(selection.selectedRows().front().row(), 0).data().toString(), "C2");
}

}  // namespace
}  // namespace vlx::ui
