// The finances page's windows offscreen: the multi-item dialog's list and
// the refusal it shows, and the edit window, which stays open while a
// number does not read.
#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "finance/finansije_dialogs.h"
#include "support/dialog_seen.h"
#include "ui/status_line.h"
#include "ui/rows_model.h"
#include "finance_pages.h"

using namespace vlx::finance;
using vlx::Json;

namespace {

TEST(MultiItemDialog, DeletingTheSecondOfThreeRenumbersTheRest) {
    MultiItemSetup setup;
    setup.new_code = [] { return std::string("777777"); };
    MultiItemDialog dialog(Vrsta::prihod, setup, nullptr, nullptr);
    for (const char* opis : {"A", "B", "C"}) {
        dialog.opis()->setCurrentText(opis);
        dialog.subjekt()->setCurrentText("Kupac");
        dialog.kolicina()->setText("1");
        dialog.cena()->setText("10");
        dialog.racun()->setCurrentText("Banka - 1");
        dialog.dodaj_stavku();
    }
    ASSERT_EQ(dialog.stavke().size(), 3u);
    EXPECT_TRUE(dialog.sifra()->text().isEmpty());  // the drawn code is the item's, not the field's
    EXPECT_EQ(dialog.stavke()[0]["sifra_proizvoda"], "777777");
    EXPECT_EQ(dialog.pdv()->text(), "20");            // the rate and account stay for the next item
    EXPECT_EQ(dialog.racun()->currentText(), "Banka - 1");
    vlx::test::select_row(dialog.stavke_tree(), 1);
    dialog.obrisi_stavku();
    ASSERT_EQ(dialog.model()->rowCount(), 2);
    EXPECT_EQ(dialog.model()->data(dialog.model()->index(1, 0)).toString(), "2");
    EXPECT_EQ(dialog.model()->data(dialog.model()->index(1, 1)).toString(), "C");

    dialog.kolicina()->setText("0");
    dialog.opis()->setCurrentText("D");
    dialog.subjekt()->setCurrentText("Kupac");
    dialog.cena()->setText("1");
    dialog.dodaj_stavku();
    EXPECT_EQ(dialog.stavke().size(), 2u);
    // The refusal is said in the dialog, in the colour of an error.
    EXPECT_FALSE(dialog.refusal_line()->isHidden());
    EXPECT_FALSE(dialog.refusal_line()->text().isEmpty());
    EXPECT_EQ(vlx::test::text_colour(dialog.refusal_line()), QColor(vlx::ui::ERROR_COLOUR));
    EXPECT_EQ(dialog.kolicina()->text(), "0");  // the fields keep what was typed
}

// Every entry of the edit window stands in its grid beside its label: the
// income's window once held a category entry of its own, laid out nowhere,
// over the corner of the form.
TEST(FinanceEditor, EveryEntryOfTheWindowIsLaidOut) {
    for (const Vrsta vrsta : {Vrsta::prihod, Vrsta::rashod}) {
        SCOPED_TRACE(vrsta == Vrsta::prihod ? "income" : "expense");
        const Json record{{"id", "X_1"}, {"tip", vrsta == Vrsta::prihod ? "PRIHOD" : "RASHOD"}, {"opis", "A"}};
        QWidget parent;
        WidgetFinanceEditor editor(&parent);
        int entries = 0, laid_out = 0;
        QTimer::singleShot(10, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window) return;
            auto* frame = window->findChild<QGroupBox*>();
            for (auto* e : window->findChildren<QLineEdit*>()) {
                if (qobject_cast<QComboBox*>(e->parentWidget())) continue;  // a choice's own line
                ++entries;
                laid_out += frame && frame->layout()->indexOf(e) >= 0 ? 1 : 0;
            }
            window->reject();
        });
        editor.edit(vrsta, record, Choices{}, {});
        EXPECT_GT(entries, 0);
        EXPECT_EQ(laid_out, entries);
    }
}

TEST(FinanceEditor, StaysOpenWhileANumberDoesNotRead) {
    const Json record{{"id", "PRI_1"}, {"tip", "PRIHOD"},        {"opis", "A"},  {"osnovica", 1200.0},
                      {"pdv_procenat", 20}, {"ukupan_iznos", 1200.0}, {"status", "Naplaćeno"}};
    QWidget parent;
    WidgetFinanceEditor editor(&parent);
    int presses = 0;
    std::vector<QString> shown;
    std::vector<QString> refusals;
    QLineEdit* base = nullptr;  // the base amount's entry, found by what it opened with
    std::function<void()> step = [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window) {
            QTimer::singleShot(10, step);
            return;
        }
        QLineEdit* osnovica = nullptr;
        for (auto* e : window->findChildren<QLineEdit*>()) {
            shown.push_back(e->text());
            // The base comes before the total, which opens with the same number.
            if (presses == 0 && !osnovica && e->text() == QLatin1String("1200.0")) osnovica = e;
        }
        if (presses > 0) osnovica = base;
        base = osnovica;
        QPushButton* save = nullptr;
        for (auto* b : window->findChildren<QPushButton*>())
            if (!save) save = b;
        if (!osnovica || !save) return window->reject();
        osnovica->setText(presses == 0 ? "1,000" : "1300");
        save->click();
        if (auto* refusal = window->findChild<QLabel*>("edit_refusal");
            presses == 0 && refusal && refusal->isVisibleTo(window))
            refusals.push_back(refusal->text());
        if (++presses == 1) QTimer::singleShot(10, step);  // still open: type a number and save again
    };
    QTimer::singleShot(10, step);
    const auto saved = editor.edit(Vrsta::prihod, record, Choices{}, {});
    ASSERT_TRUE(saved);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(refusals, std::vector<QString>{QStringLiteral("Please enter valid numeric values! Base amount: 1,000")});
    EXPECT_EQ(saved->osnovica, "1300");
    EXPECT_EQ(saved->status, "Naplaćeno");  // a stored status outside the two is kept
    // The window opened with the record's numbers as stored.
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("1200.0")), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("20")), shown.end());
}

}  // namespace
