// The lot picker, offscreen: its table model, its texts, and the id it
// returns: exactly the text the caller passed, the upper one of several
// selected rows, nothing on cancel; without a selection it warns and stays.
#include "stock/inventory_dialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "support/workdir.h"

namespace vlx::stock {
namespace {

// The tests address rows by position, and no row's id equals its position: index 2 holds id 10,
// index 3 the id with leading zeros. Index 1 has words where numbers belong and no date, and index
// 3 keeps its quantity as text.
const Json kRows = Json::parse(R"([
  {"id": "1", "kolicina": 4, "cena": 12.5, "datum": "2024-05-01"},
  {"id": "2", "kolicina": "mnogo", "cena": "skupo"},
  {"id": "10", "kolicina": 2.345, "cena": 3, "datum": "2024-06-01"},
  {"id": "000123", "kolicina": "1.5", "cena": 1, "datum": ""}
])");

class LotPickerTest : public test::WorkdirTest {
protected:
    // Adds each row to the selection through the selection model. Select without Clear keeps the
    // rows already chosen, and the selection model does not apply the view's selection mode, so
    // two rows can be selected here even where clicks allow only one.
    static void select_rows(TransactionSelectionDialog& dialog, std::initializer_list<int> rows) {
        auto* selection = dialog.table()->selectionModel();
        for (const int row : rows)
            selection->select(dialog.table()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The dialogs are given this object's address, so it must outlive them. As a fixture member it
    // does, because the dialogs are locals of the test bodies.
    test::FakeDialogs dialogs_;
};

TEST_F(LotPickerTest, ModelShowsRowsInTheOrderGiven) {
    LotRowsModel model(kRows);
    // Fatal ends the run at the first breach of Qt's rules for item models, so the checks below
    // only run on a model that views can work with.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), LotRowsModel::ColumnCount);
    const auto cell = [&](int row, int column) { return model.index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, LotRowsModel::Kolicina), "4.00");
    EXPECT_EQ(cell(0, LotRowsModel::Cena), "RSD 12.50");
    EXPECT_EQ(cell(1, LotRowsModel::Kolicina), "0.00") << "a quantity that is no number";
    EXPECT_EQ(cell(1, LotRowsModel::Cena), "RSD 0.00");
    EXPECT_EQ(cell(1, LotRowsModel::Datum), "");
    // The third decimal is rounded, not cut off: 2.345 reads 2.35.
    EXPECT_EQ(cell(2, LotRowsModel::Kolicina), "2.35");
    EXPECT_EQ(cell(3, LotRowsModel::Id), "000123");
    // UserRole gives the row's position, 2, and not its id, which is 10.
    EXPECT_EQ(model.index(2, 0).data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(model.headerData(LotRowsModel::Id, Qt::Horizontal).toString(), "Transaction ID");
    EXPECT_EQ(LotRowsModel(Json::array()).rowCount(), 0);
    EXPECT_EQ(LotRowsModel(Json()).rowCount(), 0) << "a missing list shows an empty table";
}

TEST_F(LotPickerTest, TitleHeadingAndSummary) {
    TransactionSelectionDialog dialog(nullptr, "100001", "Karton", kRows, 10.0, 25.0, "kom", &dialogs_);
    EXPECT_EQ(dialog.windowTitle(), "Transaction Selection - 100001 - Karton");
    EXPECT_EQ(dialog.heading_text(), "Transaction Selection for: 100001 - Karton");
    // The price is the value divided by the quantity: 25.0 / 10.0 = 2.50.
    EXPECT_EQ(dialog.summary_text(), "Total Available: 10.0 kom (Price: RSD 2.50)");
    EXPECT_EQ(dialog.size(), QSize(600, 400));
    // The value is still 25.0 but the quantity is 0, so there is nothing to divide by and the
    // price reads 0.00.
    TransactionSelectionDialog none(nullptr, "100001", "Karton", kRows, 0.0, 25.0, "m", &dialogs_);
    EXPECT_EQ(none.summary_text(), "Total Available: 0.0 m (Price: RSD 0.00)");
}

TEST_F(LotPickerTest, ChoosingARowReturnsItsIdAsPassed) {
    struct Row {
        const char* behaviour;
        // The list only refers to its array. That array lives as long as rows, since rows is
        // initialised with braces as an aggregate; a Row copied out of this scope would be left
        // with a dangling list.
        std::initializer_list<int> selected;
        Json expected;
    };
    // In the last case index 2 is selected before index 1, and the answer is id 2, which stands at
    // index 1. The position in the table decides, not the order of selecting.
    const Row rows[] = {
        {"the row of 10 among 1, 2 and 10", {2}, Json("10")},
        {"a code-like id keeps its zeros", {3}, Json("000123")},
        {"of two rows the upper one", {2, 1}, Json("2")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.behaviour);
        TransactionSelectionDialog dialog(nullptr, "100001", "Karton", kRows, 10.0, 25.0, "kom", &dialogs_);
        dialog.show();
        select_rows(dialog, row.selected);
        QTest::mouseClick(dialog.select_button(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(dialog.chosen());
        EXPECT_EQ(*dialog.chosen(), row.expected);
    }
    EXPECT_TRUE(dialogs_.shown.empty());
}

// The dialog returns one lot, so the user chooses one: a Ctrl-click moves
// the choice instead of adding a second row to it.
TEST_F(LotPickerTest, ACtrlClickOnASecondRowChoosesThatRowAlone) {
    TransactionSelectionDialog dialog(nullptr, "100001", "Karton", kRows, 10.0, 25.0, "kom", &dialogs_);
    dialog.show();
    QTableView* table = dialog.table();
    // visualRect answers in viewport coordinates, so the click goes to the viewport. Sent to the
    // table itself, it would land off by the size of the headers.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers,
                          table->visualRect(table->model()->index(row, 0)).center());
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    QTest::mouseClick(dialog.select_button(), Qt::LeftButton);
    ASSERT_TRUE(dialog.chosen());
    EXPECT_EQ(*dialog.chosen(), Json("10"));
}

TEST_F(LotPickerTest, WithoutASelectionItWarnsAndStaysOpen) {
    TransactionSelectionDialog dialog(nullptr, "100001", "Karton", Json::array(), 0.0, 0.0, "kom", &dialogs_);
    dialog.show();
    QTest::mouseClick(dialog.select_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.shown.size(), 1U);
    EXPECT_EQ(dialogs_.shown[0].kind, "warning");
    EXPECT_EQ(dialogs_.shown[0].title, "Warning");
    EXPECT_EQ(dialogs_.shown[0].text, "Please select a transaction!");
    EXPECT_TRUE(dialog.isVisible());
    // A plain QDialog is rejected by Escape, so this key press would close the picker if it kept
    // the default handling.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape is no way out";
    QTest::mouseClick(dialog.cancel_button(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.chosen());
}

TEST_F(LotPickerTest, TheCallWaitsForTheChoiceAndReturnsIt) {
    const auto pick = [](std::initializer_list<int> rows, bool cancel) {
        // The call below blocks until the picker closes, so the clicks are queued before it, and
        // the zero timer fires once the call runs its event loop. Capturing rows copies only the
        // reference to its array, which is enough: the array lives until the whole pick(...)
        // expression ends.
        QTimer::singleShot(0, [rows, cancel] {
            auto* dialog = qobject_cast<TransactionSelectionDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no modal picker";
                return;
            }
            EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
            select_rows(*dialog, rows);
            QTest::mouseClick(cancel ? dialog->cancel_button() : dialog->select_button(), Qt::LeftButton);
        });
        return select_transaction_dialog(nullptr, "100001", "Karton", kRows, 10.0, 25.0);
    };
    const auto chosen = pick({2}, false);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, Json("10"));
    // A row is selected before Cancel is pressed, so the empty result comes from the button and
    // not from a missing selection.
    EXPECT_FALSE(pick({2}, true)) << "cancelled";
}

}  // namespace
}  // namespace vlx::stock
