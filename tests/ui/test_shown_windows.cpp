// What a window gets at its first show, however late it was built: its
// developer tags go once (unless DEBUG_UI keeps them), the window it started
// with keeps its own texts, its fields are wide enough for their texts, and
// a table's columns for their titles and within the table's width.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/shown_texts.h"
#include "ui/shown_windows.h"

using namespace vlx::ui;

namespace {

struct DebugUi {
    explicit DebugUi(const char* value) {
        if (value) qputenv("DEBUG_UI", value); else qunsetenv("DEBUG_UI");
    }
    ~DebugUi() { qunsetenv("DEBUG_UI"); }
};

class ShownWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { prepare_windows_when_shown(&started_); }
    QWidget started_;
};

TEST_F(ShownWindowsTest, AWindowBuiltLaterLosesItsTagsOnceWhenFirstShown) {
    DebugUi off(nullptr);
    auto* kept = new QLabel("[OK] Spreman", &started_);
    started_.show();
    vlx::test::settle();
    EXPECT_EQ(kept->text(), "[OK] Spreman") << "the start-up walk had its turn at the first window";

    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* save = new QPushButton("[SAVE] Sačuvaj izmenu", &dialog);
    auto* twice = new QLabel("[DATA] [LIST] Stavke", &dialog);
    layout->addWidget(save);
    layout->addWidget(twice);
    dialog.show();
    vlx::test::settle();
    EXPECT_EQ(save->text(), "Sačuvaj izmenu");
    EXPECT_EQ(twice->text(), "[LIST] Stavke");
    dialog.hide();
    dialog.show();
    vlx::test::settle();
    EXPECT_EQ(twice->text(), "[LIST] Stavke") << "one tag, once";

    DebugUi on("TRUE");
    QDialog debugging;
    auto* tagged = new QPushButton("[ERROR] Otkaži", &debugging);
    debugging.show();
    vlx::test::settle();
    EXPECT_EQ(tagged->text(), "[ERROR] Otkaži");
}

TEST_F(ShownWindowsTest, AWindowOpensWideEnoughForWhatItsFieldsHold) {
    QDialog dialog;
    dialog.resize(200, 100);
    auto* grid = new QGridLayout(&dialog);
    const QStringList texts = {"Prodaja kutija po otpremnici OTP-0001", "2025-03-28", "EUR",
                               "Pekara Zlatni Klas doo Kragujevac"};
    std::vector<QLineEdit*> fields;
    for (int i = 0; i < texts.size(); ++i) {
        grid->addWidget(new QLabel(QStringLiteral("Polje %1:").arg(i), &dialog), i / 2, (i % 2) * 2);
        fields.push_back(new QLineEdit(texts[i], &dialog));
        grid->addWidget(fields.back(), i / 2, (i % 2) * 2 + 1);
    }
    auto* fixed = new QLineEdit(QStringLiteral("fiksno polje sa dugim tekstom"), &dialog);
    fixed->setFixedWidth(60);
    grid->addWidget(fixed, 2, 0);
    dialog.show();
    vlx::test::settle();
    for (auto* field : fields)
        EXPECT_GE(vlx::test::text_room(field), field->fontMetrics().horizontalAdvance(field->text()))
                << field->text().toStdString() << " in " << field->width() << " px";
    EXPECT_EQ(fixed->width(), 60) << "a fixed width stays";
    EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
    EXPECT_GE(dialog.minimumWidth(), dialog.minimumSizeHint().width()) << "and cannot be squeezed below it";
}

// A table's columns: each at least its title, within the table's width
// while a column has room beyond its title and cells to give up, back to the
// built widths as the table widens; a column the user resized stays so.
TEST_F(ShownWindowsTest, ATableKeepsItsColumnsWithinItsWidthAndItsTitlesWhole) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"Product Code (6 digits)", "Name", "Qty"});
    model.setItem(0, 1, new QStandardItem("Lepak PVAc D3"));
    auto* table = new QTableView(&page);
    table->setModel(&model);
    for (int c = 0; c < 3; ++c) table->setColumnWidth(c, c == 0 ? 30 : 200);
    layout->addWidget(table);
    page.resize(700, 300);
    page.show();
    vlx::test::settle();
    const QHeaderView* header = table->horizontalHeader();
    const int code_title = header->fontMetrics().horizontalAdvance("Product Code (6 digits)");
    EXPECT_GE(header->sectionSize(0), code_title);
    EXPECT_EQ(header->sectionSize(1), 200) << "with room, a column keeps the width it was built with";

    page.resize(330, 300);
    vlx::test::settle();
    EXPECT_LE(header->length(), table->viewport()->width());
    EXPECT_GE(header->sectionSize(0), code_title) << "the title stays whole";
    EXPECT_GE(header->sectionSize(1), header->fontMetrics().horizontalAdvance("Lepak PVAc D3")) << "so do the cells";
    EXPECT_LT(header->sectionSize(2), 200);

    page.resize(700, 300);
    vlx::test::settle();
    EXPECT_EQ(header->sectionSize(1), 200);
    EXPECT_EQ(header->sectionSize(2), 200);

    table->horizontalHeader()->resizeSection(2, 260);  // as a drag of its edge does
    page.resize(330, 300);
    vlx::test::settle();
    EXPECT_EQ(header->sectionSize(2), 260) << "the user's width stays";
}

// A narrow table measures the cells in view again when one of them changes
// or a row comes in among them; a row changed or added below them leaves
// the columns as they are.
TEST_F(ShownWindowsTest, ATableMeasuresAgainWhenTheCellsInViewChange) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    QStandardItemModel model(200, 3);
    model.setHorizontalHeaderLabels({"Code", "Name", "Qty"});
    for (int r = 0; r < 200; ++r) model.setItem(r, 1, new QStandardItem("Box"));
    auto* table = new QTableView(&page);
    table->setModel(&model);
    for (int c = 0; c < 3; ++c) table->setColumnWidth(c, 300);
    layout->addWidget(table);
    page.resize(330, 300);
    page.show();
    vlx::test::settle();
    const QHeaderView* header = table->horizontalHeader();
    const int narrow = header->sectionSize(1);
    const QString wide = "Kutija stampana troslojna sa poklopcem";
    const int wide_text = header->fontMetrics().horizontalAdvance(wide);
    ASSERT_LT(narrow, wide_text);

    model.item(190, 1)->setText(wide);  // far below the rows in view
    model.appendRow({new QStandardItem(), new QStandardItem(wide), new QStandardItem()});
    vlx::test::settle();
    EXPECT_EQ(header->sectionSize(1), narrow);

    model.item(2, 1)->setText(wide);
    vlx::test::settle();
    EXPECT_GE(header->sectionSize(1), wide_text) << "a changed cell in view is measured";

    model.item(2, 1)->setText("Box");
    vlx::test::settle();
    EXPECT_EQ(header->sectionSize(1), narrow);
    // The same text in a larger font is measured again.
    QFont large = table->font();
    large.setPointSize(large.pointSize() * 4);
    model.item(2, 1)->setFont(large);
    vlx::test::settle();
    EXPECT_GT(header->sectionSize(1), narrow) << "a cell's font counts as its text does";
    model.item(2, 1)->setFont(table->font());
    vlx::test::settle();
    EXPECT_EQ(header->sectionSize(1), narrow);
    model.insertRow(0, {new QStandardItem(), new QStandardItem(wide), new QStandardItem()});
    vlx::test::settle();
    EXPECT_GE(header->sectionSize(1), wide_text) << "a row put in among those in view is measured";

    // The wide row taken out: the next change in view measures the rows
    // that are there now.
    model.removeRow(0);
    model.item(3, 1)->setText("Boxes");
    vlx::test::settle();
    EXPECT_LT(header->sectionSize(1), wide_text);
}

}  // namespace

// A column cut while the table has room to its right takes that room; where
// the room is not there, the cut cell shows its whole text in its tooltip,
// a whole cell none, and a tooltip of the model's own stays the model's.
TEST_F(ShownWindowsTest, ACutColumnTakesTheFreeRoomAndACellStillCutShowsItsTextInItsTooltip) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"Date", "Type"});
    model.setItem(0, 0, new QStandardItem("2026-12-18 10:15:30"));
    model.setItem(0, 1, new QStandardItem("In"));
    auto* own = new QStandardItem("Pekara Zlatni Klas doo Kragujevac");
    own->setToolTip("Customer 000001");
    model.setItem(1, 0, own);
    auto* table = new QTableView(&page);
    table->setModel(&model);
    table->setColumnWidth(0, 60);
    table->setColumnWidth(1, 60);
    layout->addWidget(table);
    page.resize(700, 300);
    page.show();
    vlx::test::settle();
    const QHeaderView* header = table->horizontalHeader();
    EXPECT_GE(header->sectionSize(0), table->sizeHintForIndex(model.index(1, 0)).width())
            << "the cut column took the room to its right";
    EXPECT_EQ(header->sectionSize(1), 60) << "a whole column keeps its width";
    EXPECT_LE(header->length(), table->viewport()->width());

    const auto tip_over = [&](int row, int column) {
        const QRect cell = table->visualRect(model.index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return tip;
    };
    EXPECT_EQ(tip_over(0, 0), "") << "a whole cell has no tooltip";

    page.resize(160, 300);
    vlx::test::settle();
    ASSERT_LT(header->sectionSize(0), table->sizeHintForIndex(model.index(0, 0)).width()) << "now cut";
    EXPECT_EQ(tip_over(0, 0), "2026-12-18 10:15:30");
    EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole).toString(), "Customer 000001");
    EXPECT_EQ(tip_over(1, 0), "Customer 000001") << "the model's tooltip is not replaced";

    page.resize(700, 300);
    vlx::test::settle();
    EXPECT_GE(header->sectionSize(0), table->sizeHintForIndex(model.index(1, 0)).width()) << "and takes it again";
}

// A field given the longest text it takes shows that text whole in a grid
// that would squeeze it, a most width below it raised with it, in a window
// built before and shown after; a field given nothing keeps what the
// layout gives it.
TEST_F(ShownWindowsTest, AFieldGivenItsLongestTextShowsItWholeInASqueezedGrid) {
    QDialog dialog;
    dialog.resize(300, 100);
    auto* grid = new QGridLayout(&dialog);
    auto* code = new QLineEdit(&dialog);
    auto* amount = new QLineEdit(&dialog);
    auto* capped = new QLineEdit(&dialog);
    capped->setMaximumWidth(30);
    auto* name = new QComboBox(&dialog);
    name->setEditable(true);
    auto* plain = new QLineEdit(&dialog);
    takes_up_to(code, longest::code());
    takes_up_to(amount, longest::number());
    takes_up_to(capped, longest::date());
    takes_up_to(name, longest::text(25));
    QWidget* fields[] = {code, amount, capped, name, plain};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("Polje sa dugim nazivom %1:").arg(i), &dialog), 0, 2 * i);
        grid->addWidget(fields[i], 0, 2 * i + 1);
    }
    dialog.show();
    vlx::test::settle();
    for (QLineEdit* field : {code, amount, capped, name->lineEdit()}) {
        const QString longest = longest_taken(field == name->lineEdit() ? static_cast<QWidget*>(name) : field);
        ASSERT_FALSE(longest.isEmpty());
        field->setText(longest);
        EXPECT_GE(vlx::test::text_room(field), field->fontMetrics().horizontalAdvance(longest))
                << longest.toStdString() << " in " << field->width() << " px";
    }
    EXPECT_EQ(longest_taken(plain), QString());
}
