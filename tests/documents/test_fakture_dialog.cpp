// The invoice edit dialog works on a copy of the invoice's lines and hands
// back the edited form; the invoices page saves it on the list as stored
// now, and a failed save is shown with the list back to what is stored.
#include "documents/fakture_dialog.h"

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "documents/fakture_tab.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/page_test.h"
#include "support/workdir.h"
#include "ui/notebook.h"

namespace vlx::documents {
namespace {

using ::testing::HasSubstr;

// Kutija is the sole finished product here and carries a code and a unit. Karton stands in the
// price list by name alone, so a line for it has no code or unit to copy and shows the fallbacks.
const Json kGotovi = Json::parse(R"([{"sifra_proizvoda": "200001", "naziv": "Kutija", "jedinica": "pak"}])");
const Json kCenovnik = Json::parse(R"([{"naziv": "Karton"}])");

// Runs `script` on the dialog once it is shown.
void when_shown(std::function<void(QDialog*)> script) {
    // The zero timer fires from the event loop that the modal dialog runs, so this has to be
    // called before edit_invoice_dialog, which does not return until the dialog closes. The script
    // is captured by value because when_shown has returned by then; whatever the script itself
    // holds by reference must outlive the dialog.
    QTimer::singleShot(0, [script] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A fatal assertion leaves just this lambda, so the script is not run on a null dialog
        // while the test function itself goes on.
        ASSERT_NE(dialog, nullptr);
        script(dialog);
    });
}

template <class W>
W* child(QDialog* d, const char* name) {
    // The lookup goes by object name and widget class together. Renaming a widget in the dialog,
    // or changing its class, makes it fail here with the name in the message.
    W* w = d->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(FaktureDialogLines, OnlyLinesThatReadAreShown) {
    // An empty string, a missing field and a null all count as readable; the word "dva" and the
    // bare 7, which is no object, do not. The result holds positions in the original array, which
    // is why it jumps from 1 to 3.
    const Json lines = Json::parse(R"([{"kolicina": 2, "cena": 3}, {"kolicina": "", "cena": "1.5"},
        {"kolicina": "dva", "cena": 1}, {"cena": 4}, {"kolicina": 1, "cena": null}, 7])");
    EXPECT_EQ(readable_lines(lines), (std::vector<std::size_t>{0, 1, 3, 4}));
    EXPECT_TRUE(readable_lines(Json("text")).empty());
}

TEST(FaktureDialogLines, AnAddedLineNeedsEveryFieldAndPositiveNumbers) {
    // There are two refusals: a blank field, a lone space included, and a number that is zero or
    // does not parse. "abc" therefore shares its key with 0, while "1,5" passes because the comma
    // is read as a decimal point.
    struct Case {
        const char* name;
        std::string proizvod, kolicina, cena;
        std::string refusal;  // empty: accepted
    } cases[] = {
            {"a missing product", " ", "1", "2", "molimo_popunite_sva_polja"},
            {"a missing price", "Kutija", "1", "", "molimo_popunite_sva_polja"},
            {"a zero quantity", "Kutija", "0", "2", "kolicina_i_cena_moraju_biti_pozitivni_brojevi"},
            {"a zero price", "Kutija", "1", "0", "kolicina_i_cena_moraju_biti_pozitivni_brojevi"},
            {"a price that is no number", "Kutija", "1", "abc", "kolicina_i_cena_moraju_biti_pozitivni_brojevi"},
            {"a decimal comma", "Kutija", "1,5", "2", ""},
    };
    for (const auto& c : cases) {
        const auto line = invoice_dialog_line(c.proizvod, c.kolicina, c.cena, kGotovi);
        if (c.refusal.empty()) {
            ASSERT_TRUE(line.ok()) << c.name;
        } else {
            // Fatal, so that error() is not read from a result that was accepted.
            ASSERT_FALSE(line.ok()) << c.name;
            EXPECT_EQ(line.error().key, c.refusal) << c.name;
        }
    }
    const auto known = invoice_dialog_line("Kutija", "1,5", "2", kGotovi);
    // The whole object is compared, so an extra or missing field fails too. The code and the unit
    // come from the finished goods entry named Kutija, and "1,5" becomes the number 1.5.
    EXPECT_EQ(*known, Json::parse(R"({"sifra_proizvoda": "200001", "proizvod": "Kutija", "kolicina": 1.5,
        "jedinica": "pak", "cena": 2.0})"));
    const auto unknown = invoice_dialog_line("Karton", "1", "2", kGotovi);
    // Karton is not among the finished goods passed in: the line is still accepted, with an empty
    // code and the unit "kom".
    EXPECT_EQ((*unknown)["sifra_proizvoda"], "");
    EXPECT_EQ((*unknown)["jedinica"], "kom");
}

TEST(FaktureDialog, DeletingOneOfTwoLinesOfAProductKeepsTheOtherAndUnreadLinesStay) {
    const Json faktura = Json::parse(R"({"broj": "FAK-001", "kupac": "Alfa", "datum": "2024-06-01",
        "stavke": [{"proizvod": "Kutija", "kolicina": "x", "cena": 1},
                   {"proizvod": "Kutija", "sifra_proizvoda": "200001", "kolicina": 2, "cena": 10},
                   {"proizvod": "Kutija", "sifra_proizvoda": "200001", "kolicina": 3, "cena": 10}]})");
    test::FakeDialogs dialogs;
    // Capturing by reference holds because edit_invoice_dialog below runs the script before it
    // returns.
    when_shown([&](QDialog* d) {
        auto* table = child<QTableWidget>(d, "stavke");
        EXPECT_EQ(table->rowCount(), 2) << "the line whose quantity does not read is not shown";
        // Row 1 is the line with quantity 3 at price 10, hence 30.00.
        EXPECT_EQ(table->item(1, 5)->text(), "30.00");
        child<QPushButton>(d, "obrisi")->click();  // nothing selected
        table->selectRow(1);
        // The answer is queued before the click, since click() runs the handler at once and the
        // confirmation is asked inside it. The earlier click with no selection came before any
        // answer was queued and ends in the warning counted below.
        dialogs.yes_no_answers.push_back(true);
        child<QPushButton>(d, "obrisi")->click();
        EXPECT_EQ(table->rowCount(), 1);
        child<QComboBox>(d, "proizvod")->setCurrentText("Karton");
        child<QLineEdit>(d, "kolicina")->setText("4");
        child<QLineEdit>(d, "cena")->setText("0");
        child<QPushButton>(d, "dodaj")->click();  // refused: a price of 0
        // Just the price is typed again: a refused line has to leave the product and the quantity
        // in their fields, or the next click would not add 4 of Karton.
        child<QLineEdit>(d, "cena")->setText("2,5");
        child<QPushButton>(d, "dodaj")->click();
        child<QLineEdit>(d, "kupac")->setText(" Beta ");
        child<QPushButton>(d, "sacuvaj")->click();
    });
    const auto form = edit_invoice_dialog(nullptr, faktura, kGotovi, kCenovnik, dialogs);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(dialogs.count("warning"), 1u);
    EXPECT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(form->broj, "FAK-001");
    EXPECT_EQ(form->kupac, " Beta ") << "the dialog hands back what was typed; the save trims";
    // Three lines to begin with, one deleted and one added. The unread line keeps its place at the
    // front and the new one goes to the end.
    ASSERT_EQ(form->stavke.size(), 3u);
    EXPECT_EQ(form->stavke[0]["kolicina"], "x") << "a line that does not read is kept as it was";
    EXPECT_EQ(form->stavke[1]["kolicina"], 2) << "the other line of the same product stays";
    EXPECT_EQ(form->stavke[2]["proizvod"], "Karton");
    EXPECT_DOUBLE_EQ(form->stavke[2]["cena"].get<double>(), 2.5);

    // A line is added before cancelling, so that there is a change to the working copy to throw
    // away; the caller gets no form at all.
    when_shown([](QDialog* d) {
        child<QComboBox>(d, "proizvod")->setCurrentText("Karton");
        child<QLineEdit>(d, "kolicina")->setText("1");
        child<QLineEdit>(d, "cena")->setText("1");
        child<QPushButton>(d, "dodaj")->click();
        child<QPushButton>(d, "odustani")->click();
    });
    EXPECT_FALSE(edit_invoice_dialog(nullptr, faktura, kGotovi, kCenovnik, dialogs).has_value());
}

// The invoices page with the dialog replaced by the form a user would save.
class FaktureEditTest : public test::PageTest<FaktureTab> {
protected:
    // The invoice is stored before the page opens, so the page lists it without a refresh. Its
    // total of 7 agrees with its line, 2 x 3.5, which lets a changed total later be put down to
    // the edit.
    void SetUp() override {
        PageTest::SetUp();
        Json fakture = Json::parse(R"([{"transaction_id": "_t1", "broj": "FAK-001", "kupac": "Alfa",
            "datum": "2024-01-01", "status": "Neplaćeno", "napomena": "n", "ukupna_vrednost": 7,
            "stavke": [{"proizvod": "Kutija", "kolicina": 2, "cena": 3.5}]}])");
        ASSERT_TRUE(core::save_set(core::DataSetId::fakture, fakture).ok());
        open_page({.before_create = [this](FaktureTab& tab) {
            tab.set_edit_dialog([this](QWidget*, const Json& faktura) -> std::optional<InvoiceForm> {
                opened_ = faktura;
                return answer_;
            });
        }});
    }
    void select_first() {
        tab_->fakture_tree()->selectionModel()->select(tab_->fakture_model()->index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Left empty, this acts as a user who cancels the dialog.
    std::optional<InvoiceForm> answer_;
    Json opened_;
};

TEST_F(FaktureEditTest, ASavedEditLandsInTheStoreWithTheTotalTheListShows) {
    tab_->izmeni_fakturu();
    EXPECT_EQ(dialogs_.count("warning"), 1u) << "nothing selected";

    // The customer has spaces around it to show that the save trims. The lines come to 2 x 3.5 + 4
    // x 2.5 = 17, the figure expected both in the store and in the list.
    answer_ = InvoiceForm{.kupac = " Beta ",
                          .datum = "2024-02-02",
                          .broj = "FAK-009",
                          .stavke = Json::parse(R"([{"proizvod": "Kutija", "kolicina": 2, "cena": 3.5},
                                         {"proizvod": "Karton", "kolicina": 4, "cena": 2.5}])")};
    select_first();
    tab_->izmeni_fakturu();
    EXPECT_EQ(opened_["broj"], "FAK-001");
    EXPECT_EQ(dialogs_.count("error"), 0u);
    const Json f = stored(core::DataSetId::fakture)[0];
    EXPECT_EQ(f["broj"], "FAK-009");
    EXPECT_EQ(f["kupac"], "Beta");
    // The form has no field for the id, the status or the note, so these must be carried over from
    // the stored invoice; building the record from the form alone would lose them.
    EXPECT_EQ(f["transaction_id"], "_t1");
    EXPECT_EQ(f["status"], "Neplaćeno");
    EXPECT_EQ(f["napomena"], "n");
    EXPECT_DOUBLE_EQ(f["ukupna_vrednost"].get<double>(), 17.0);
    EXPECT_EQ(tab_->fakture_model()->index(0, 4).data().toString(), "17.00");
    EXPECT_EQ(refreshes_, 1) << "an edit calls the refresh callback";
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("FAK-009"));
    const Json log = stored(core::DataSetId::logovi);
    // One entry exactly: the first call, which found no selection, logs nothing.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["tip_operacije"], "Izmena");
    EXPECT_EQ(log[0]["detalji"]["broj_stavki"], 2);
}

TEST_F(FaktureEditTest, AFailedSaveIsShownAndTheListShowsWhatIsStored) {
    // Set after the fixture has stored its invoice, which would otherwise be refused as well.
    test::refuse_saves(core::DataSetId::fakture);
    answer_ = InvoiceForm{.kupac = "Beta", .datum = "2024-02-02", .broj = "FAK-009", .stavke = Json::array()};
    select_first();
    tab_->izmeni_fakturu();
    EXPECT_EQ(dialogs_.count("error"), 1u);
    EXPECT_TRUE(tab_->status_label()->text().isEmpty()) << "no success label";
    EXPECT_EQ(refreshes_, 0);
    // Neither the list nor the store may keep FAK-009: a list left with the edit would show an
    // invoice that was not saved.
    EXPECT_EQ(tab_->fakture_model()->index(0, 0).data().toString(), "FAK-001");
    EXPECT_EQ(stored(core::DataSetId::fakture)[0]["broj"], "FAK-001");
    EXPECT_TRUE(stored(core::DataSetId::logovi).empty());
}

TEST_F(FaktureEditTest, CancellingChangesNothing) {
    // answer_ is not set here, so the dialog returns no form. The whole set is compared with this
    // copy, and cancelling must not raise a message either.
    const Json before = stored(core::DataSetId::fakture);
    select_first();
    tab_->izmeni_fakturu();
    EXPECT_EQ(stored(core::DataSetId::fakture), before);
    EXPECT_EQ(refreshes_, 0);
    EXPECT_TRUE(dialogs_.shown.empty());
}

}  // namespace
}  // namespace vlx::documents
