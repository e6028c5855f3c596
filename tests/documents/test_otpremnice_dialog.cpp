// The edit dialog works on a copy of the note's lines: adding takes the code
// and unit of the finished product of that name, deleting asks first, and
// only Save hands the edited form back.
#include "documents/otpremnice_dialog.h"

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/fake_dialogs.h"

namespace vlx::documents {
namespace {

// The unit `pak` appears in the product but is not typed in the dialog, so finding it on an added
// line shows that it came from this record.
const Json kGotovi = Json::parse(R"([{"sifra_proizvoda": "200001", "naziv": "Kutija", "jedinica": "pak", "kolicina": 3}])");
const Json kCenovnik = Json::parse(R"([{"naziv": "Karton"}, {"naziv": "Lepak", "tip_proizvoda": "Usluga"},
                                       {"naziv": "Kutija B", "tip_proizvoda": "finished_product"}])");
const Json kNote = Json::parse(R"({"broj": "OTP-0001", "kupac": "Kupac", "datum": "2024-06-01",
    "stavke": [{"proizvod": "Kutija", "sifra_proizvoda": "200001", "kolicina": 2, "jedinica": "pak", "cena": 10}]})");

// Runs `script` on the dialog once it is shown.
void when_shown(std::function<void(QDialog*)> script) {
    // The dialog is modal and blocks its caller, so the script must be queued before the dialog
    // opens. The timer then fires from the dialog's own event loop. The script is copied into the
    // callback because this function has returned by then.
    QTimer::singleShot(0, [script] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        script(dialog);
    });
}

template <class W>
W* child(QDialog* d, const char* name) {
    // Widgets are found by object name, so renaming one in the dialog breaks these tests.
    W* w = d->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(OtpremniceDialog, ChoicesAddDeleteSaveAndCancel) {
    // Finished goods come first, then the price list without entries of type `finished_product`,
    // which drops `Kutija B`.
    EXPECT_EQ(edit_product_choices(kGotovi, kCenovnik), (std::vector<std::string>{"Kutija", "Karton", "Lepak"}));

    test::FakeDialogs dialogs;
    when_shown([&](QDialog* d) {
        child<QComboBox>(d, "proizvod")->setCurrentText("Kutija");
        child<QLineEdit>(d, "kolicina")->setText("0");
        child<QLineEdit>(d, "cena")->setText("5");
        child<QPushButton>(d, "dodaj")->click();  // refused: not above 0
        // A decimal comma is accepted and read as 1.5.
        child<QLineEdit>(d, "kolicina")->setText("1,5");
        child<QPushButton>(d, "dodaj")->click();
        auto* table = child<QTableWidget>(d, "stavke");
        // The note's own line plus one added; the refused attempt left no row.
        EXPECT_EQ(table->rowCount(), 2);
        table->selectRow(0);
        // The answer is queued before the click because the question is asked during it. Row 0 is
        // the original line, so the added one remains.
        dialogs.yes_no_answers.push_back(true);
        child<QPushButton>(d, "obrisi")->click();
        child<QLineEdit>(d, "datum")->setText("2024-06-02");
        child<QPushButton>(d, "sacuvaj")->click();
    });
    const auto form = edit_note_dialog(nullptr, kNote, kGotovi, kCenovnik, dialogs);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(form->broj, "OTP-0001");
    EXPECT_EQ(form->datum, "2024-06-02");
    ASSERT_EQ(form->stavke.size(), 1u);
    EXPECT_EQ(form->stavke[0]["sifra_proizvoda"], "200001");
    EXPECT_EQ(form->stavke[0]["jedinica"], "pak");
    EXPECT_DOUBLE_EQ(form->stavke[0]["kolicina"].get<double>(), 1.5);

    when_shown([](QDialog* d) {
        child<QLineEdit>(d, "broj")->setText("X");
        child<QPushButton>(d, "odustani")->click();
    });
    // Cancelling returns no form at all, so the changed number is dropped.
    EXPECT_FALSE(edit_note_dialog(nullptr, kNote, kGotovi, kCenovnik, dialogs).has_value());
}

}  // namespace
}  // namespace vlx::documents
