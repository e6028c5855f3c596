// The pallets page over a stored working folder: the on-hand check on the
// page (records of 6 and 5 take 10, refuse 12), the availability hint with
// its lot pickers, editing, deleting, the label printed by the real printer
// and read back with pdftotext, the report folder, and a failed save shown
// with the list back to what is stored.
#include "production/palete_tab.h"

#include <functional>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "documents/paletna_etiketa.h"
#include "production/ui/palete_model.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/pdf_text.h"
#include "support/page_test.h"
#include "support/workdir.h"
#include "ui/notebook.h"

namespace vlx::production {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Opens the page over four stored sets, with the real label printer and a fake lot picker that
// notes what it was offered. A test changes the page's surroundings through `pick_answer_`, the
// dialogs' queued answers and the hooks it sets on the tab.
class PaleteTabTest : public test::PageTest<PaleteTab> {
protected:
    // The order matters: the base set-up comes first, and the sets are stored before the page
    // opens, so that the page finds them when it reads its lists.
    void SetUp() override {
        PageTest::SetUp();
        // Two records of one code hold 6 + 5 = 11. They differ in quantity, price and date, so a
        // test can tell which of them was shown.
        Json gotovi = Json::parse(R"([
            {"transaction_id": "t1", "naziv": "Kutija", "sifra_proizvoda": "300001", "kolicina": 6, "cena": 10,
             "jedinica": "kom", "datum_kreiranja": "2024-01-01 08:00:00"},
            {"transaction_id": "t2", "naziv": "Kutija", "sifra_proizvoda": "300001", "kolicina": 5, "cena": 13,
             "jedinica": "kom", "datum_kreiranja": "2024-02-01 08:00:00"}])");
        // Folija stands in the price list alone and has no stock entry, which makes it the case
        // with a price and unit but quantity 0.
        Json cenovnik = Json::parse(R"([
            {"sifra_proizvoda": "400001", "naziv": "Lepak", "cena": 2, "jedinica": "kg", "tip_proizvoda": "Materijal"},
            {"sifra_proizvoda": "400002", "naziv": "Folija", "cena": 4, "jedinica": "m", "tip_proizvoda": "Materijal"}])");
        // A single entry for Lepak, so that its hint needs no choice between lots.
        Json zalihe = Json::parse(R"({"400001": {"naziv_materijala": "Lepak", "sifra_proizvoda": "400001",
            "kolicina": 7, "cena": 2, "jedinica": "kg", "datum": "2024-03-01", "serije": [], "istorija": []}})");
        // PAL-0003 is left out so that the page has a gap to suggest. The last record lacks
        // product, quantity and date, and the list must still show it.
        Json palete = Json::parse(R"([
            {"transaction_id": "_p1", "broj_palete": "PAL-0001", "subjekt": "Interno", "proizvod": "Kutija",
             "sifra_proizvoda": "300001", "kolicina": 5.0, "datum": "2024-06-01", "napomena": "Lomljivo",
             "datum_kreiranja": "2024-06-01 10:00:00"},
            {"broj_palete": "PAL-0002", "subjekt": "Kupac 1", "proizvod": "Lepak", "sifra_proizvoda": "400001",
             "kolicina": 2, "datum": "2024-06-02"},
            {"broj_palete": "PAL-0004", "subjekt": "Kupac 2"}])");
        ASSERT_TRUE(core::save_set(core::DataSetId::gotovi_proizvodi, gotovi).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::cenovnik, cenovnik).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::zalihe, zalihe).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::palete, palete).ok());
        open_page({.before_create = [this](PaleteTab& tab) {
            tab.set_label_printer(&documents::print_pallet_label);
            // Keeps the offer for the test to look at and answers with `pick_answer_`, which is
            // empty until a test sets it and then means a cancel.
            tab.set_pick_lot([this](QWidget*, const PalletAvailability& a, const std::string& unit) {
                picked_ = a;
                picked_unit_ = unit;
                return pick_answer_;
            });
        }});
    }
    // Replaces the earlier selection with the whole row. The number is a position in the list at
    // that moment, so after a deletion the same row can be another pallet.
    void select(int row) {
        tab_->palete_tree()->selectionModel()->select(tab_->palete_model()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Leaves the pallet number and the date as the page has filled them in.
    void fill(const QString& product, const QString& qty) {
        tab_->subjekt_combo()->setCurrentText("Kupac 1");
        tab_->proizvod_combo()->setCurrentText(product);
        tab_->kolicina_entry()->setText(qty);
    }
    // Needs at least one box shown before the call, as it reads the last element.
    std::string last_text() const { return dialogs_.shown.back().text.toStdString(); }
    QStringList choices(QComboBox* combo) const {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }

    // Empty stands for a cancelled picker. Otherwise it holds the `id` of the chosen row, such as
    // "t2".
    std::optional<Json> pick_answer_;
    // The last offer the picker got. A test resets it to see that a later step did not open the
    // picker.
    PalletAvailability picked_;
    std::string picked_unit_;
};

TEST_F(PaleteTabTest, RecordsOfSixAndFiveTakeTenAndRefuseTwelve) {
    // Stays attached to the model until the test ends, so the changes made by the steps below are
    // checked as well as the first state.
    QAbstractItemModelTester tester(tab_->palete_model());
    EXPECT_EQ(tab_->broj_entry()->text(), "PAL-0003") << "the gap is filled first";
    // No subjects are stored, so the built-in choices appear.
    EXPECT_EQ(choices(tab_->subjekt_combo()),
              (QStringList{"Kupac 1", "Kupac 2", "Dobavljač 1", "Dobavljač 2", "Interno"}));
    // The list is in order of the text: Folija comes first although the price list is its source.
    // Kutija shows the 6.0 of its first record, while the check further down counts 11.
    EXPECT_EQ(choices(tab_->proizvod_combo()),
              (QStringList{"Folija (400002) - Stanje: 0.0", "Kutija (300001) - Stanje: 6.0",
                           "Lepak (400001) - Stanje: 7.0"}));
    ASSERT_EQ(tab_->palete_model()->rowCount(), 3);
    // Quantities show two decimals, and a record without one shows an empty cell rather than 0.00.
    EXPECT_EQ(tab_->palete_model()->index(0, PaleteModel::kolicina).data().toString(), "5.00");
    EXPECT_EQ(tab_->palete_model()->index(2, PaleteModel::kolicina).data().toString(), "");

    const Json before = stored(core::DataSetId::palete);
    // 12 is above the 11 on hand, so the page must refuse, store nothing, log nothing and call no
    // refresh.
    fill("Kutija (300001) - Stanje: 6.0", "12");
    tab_->dodaj_paletu();
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_THAT(last_text(), HasSubstr("Required: 12.0, Available: 11.0"));
    EXPECT_EQ(stored(core::DataSetId::palete), before);
    EXPECT_TRUE(stored(core::DataSetId::logovi).empty());
    EXPECT_EQ(refreshes_, 0);

    // Just the quantity and the note are typed now. The subject and product expected in the stored
    // record show that the refusal left the form filled.
    tab_->kolicina_entry()->setText("10");
    tab_->napomena_entry()->setText("Gore");
    tab_->dodaj_paletu();
    ASSERT_EQ(dialogs_.count("info"), 1u) << last_text();
    EXPECT_THAT(last_text(), HasSubstr("PAL-0003"));
    const Json palete = stored(core::DataSetId::palete);
    ASSERT_EQ(palete.size(), 4u);
    // A new pallet goes to the end of the list, behind the three stored ones.
    const Json& p = palete[3];
    EXPECT_EQ(p["broj_palete"], "PAL-0003");
    EXPECT_EQ(p["subjekt"], "Kupac 1");
    EXPECT_EQ(p["proizvod"], "Kutija");
    EXPECT_EQ(p["sifra_proizvoda"], "300001");
    EXPECT_DOUBLE_EQ(p["kolicina"].get<double>(), 10.0);
    EXPECT_EQ(p["napomena"], "Gore");
    EXPECT_EQ(stored(core::DataSetId::gotovi_proizvodi)[0]["kolicina"], 6) << "a pallet moves no stock";
    const Json log = stored(core::DataSetId::logovi);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["detalji"]["broj_palete"], "PAL-0003");
    EXPECT_EQ(refreshes_, 1) << "an addition calls the refresh callback";
    EXPECT_EQ(tab_->palete_model()->rowCount(), 4);
    // 3 has just been used and 4 was taken before, so the next free number is 5.
    EXPECT_EQ(tab_->broj_entry()->text(), "PAL-0005");
    EXPECT_TRUE(tab_->kolicina_entry()->text().isEmpty());
    EXPECT_TRUE(tab_->proizvod_combo()->currentText().isEmpty());
    EXPECT_TRUE(tab_->napomena_entry()->text().isEmpty());

    // Recorded pallets are not subtracted: another pallet may take all 11.
    tab_->broj_entry()->setText("PAL-0006");
    // With a small s the text is none of the offered choices, so this is what a user might type.
    // It must lead to the same product.
    fill("Kutija (300001) - stanje: 6.0", "11");
    tab_->dodaj_paletu();
    EXPECT_EQ(dialogs_.count("info"), 2u) << last_text();
}

TEST_F(PaleteTabTest, TheAvailabilityHintAndItsLotPickers) {
    // Sets the text, asks for the hint and returns what the label then says.
    const auto choose = [this](const QString& text) {
        tab_->proizvod_combo()->setCurrentText(text);
        tab_->prikazi_zalihe_products();
        return tab_->availability_label()->text().toStdString();
    };
    // Two finished-goods records: the picker offers both; a cancel leaves
    // the picker's own summary, a choice shows that record.
    EXPECT_THAT(choose("Kutija (300001) - Stanje: 6.0"), HasSubstr("11.0 kom"));
    // The summary counts both records: 6 + 5 = 11.0 from two transactions.
    EXPECT_THAT(tab_->availability_label()->text().toStdString(), HasSubstr("2 transaction(s)"));
    ASSERT_EQ(picked_.rows.size(), 2u);
    // The rows keep the order of the stored records, so the second is "t2".
    EXPECT_EQ(picked_.rows[1]["id"], "t2");
    EXPECT_EQ(picked_unit_, "kom");
    EXPECT_EQ(tab_->sifra_entry()->text(), "300001");
    // Chooses the record of 5, and the hint falls from 11.0 with two transactions to 5.0 with one.
    pick_answer_ = Json("t2");
    EXPECT_THAT(choose("Kutija (300001) - Stanje: 6.0"), HasSubstr("5.0 kom"));
    EXPECT_THAT(tab_->availability_label()->text().toStdString(), HasSubstr("- 1 transaction"));

    // Cleared so that the two rows of the earlier offer cannot be taken for a new one.
    picked_ = {};
    EXPECT_THAT(choose("Lepak (400001) - Stanje: 7.0"), HasSubstr("7.0 kg"));
    EXPECT_TRUE(picked_.rows.empty()) << "one stock entry needs no picker";
    // Without a stock entry the quantity is 0, and the unit "m" comes from the price list.
    EXPECT_THAT(choose("Folija (400002) - Stanje: 0.0"), HasSubstr("0 m"));
    EXPECT_EQ(tab_->sifra_entry()->text(), "400002");
    EXPECT_EQ(choose("Nepoznato (999999)"), "Product/Material not found!");
    // The code of the previous choice must not stay beside a product that was not found.
    EXPECT_TRUE(tab_->sifra_entry()->text().isEmpty());
    // An empty choice clears the hint and is not reported as an unknown product.
    EXPECT_EQ(choose(""), "");
}

// One pallet goes through edit, label and folder, then another is deleted. The steps share the
// stored sets and the dialog log, so the counts near the end include what the edit did.
TEST_F(PaleteTabTest, EditPrintOpenTheFolderAndDelete) {
    // No row is selected yet, so none of the three actions may go further than its warning.
    for (auto action : {&PaleteTab::izmeni_paletu, &PaleteTab::stampaj_paletu_pdf, &PaleteTab::obrisi_paletu}) {
        ((*tab_).*action)();
    }
    EXPECT_EQ(dialogs_.count("warning"), 3u) << "each action asks for a selected pallet first";

    // Holds the answer of the first check, so that it can be looked at after the fake dialog has
    // returned.
    std::optional<core::Failure> zero_refused;
    // Plays the user in the dialog: quantity 0 is tried and refused by `check`, then 8 passes and
    // is returned for the page to store.
    tab_->set_edit_dialog([&](QWidget*, const Json& paleta, const CheckPalletEdit& check) -> std::optional<PalletEdit> {
        PalletEdit edit{.broj_palete = "PAL-0001",
                        .subjekt = "Kupac 2",
                        .proizvod = "Kutija",
                        .sifra_proizvoda = "300001",
                        .kolicina = "0",
                        .datum = "2024-06-03",
                        .napomena = "Lomljivo, ne slagati"};
        zero_refused = check(edit);
        // The dialog is given the record as stored, before any change.
        EXPECT_EQ(paleta["kolicina"], 5.0);
        edit.kolicina = "8";
        EXPECT_FALSE(check(edit).has_value());
        return edit;
    });
    select(0);
    tab_->izmeni_paletu();
    ASSERT_TRUE(zero_refused.has_value());
    EXPECT_EQ(zero_refused->key, "kolicina_mora_biti_pozitivna");
    const Json p = stored(core::DataSetId::palete)[0];
    EXPECT_EQ(p["subjekt"], "Kupac 2");
    EXPECT_DOUBLE_EQ(p["kolicina"].get<double>(), 8.0);
    // The identity of the pallet is not part of the edit and must stay.
    EXPECT_EQ(p["transaction_id"], "_p1");
    const Json log = stored(core::DataSetId::logovi);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["detalji"]["stara_kolicina"], 5.0);
    EXPECT_EQ(log[0]["detalji"]["nova_kolicina"], 8.0);
    EXPECT_EQ(refreshes_, 1) << "an edit calls the refresh callback";
    EXPECT_EQ(tab_->palete_model()->index(0, PaleteModel::subjekt).data().toString(), "Kupac 2");

    std::vector<QString> opened;
    tab_->set_open_folder([&](const QString& path) {
        opened.push_back(path);
        return true;
    });
    // No label has been printed yet, so there is no report folder. The page warns and does not
    // call the hook.
    tab_->otvori_pdf_folder();
    EXPECT_EQ(dialogs_.shown.back().kind, "warning") << "no report folder yet";
    EXPECT_TRUE(opened.empty());

    // Selects the row again, so that this step does not depend on the selection outliving the
    // edit.
    select(0);
    tab_->stampaj_paletu_pdf();
    ASSERT_EQ(dialogs_.shown.back().kind, "info") << last_text();
    EXPECT_EQ(dialogs_.shown.back().title, "Label Created");
    EXPECT_THAT(last_text(), HasSubstr("File: PDF_izvestaji/paleta_etiketa_PAL-0001_"));
    // The pattern leaves the end of the name open; just the pallet number in it is checked.
    const auto files = QDir("PDF_izvestaji").entryList({"paleta_etiketa_PAL-0001_*.pdf"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const auto pdf = test::read_pdf_text("PDF_izvestaji/" + files[0]);
    ASSERT_TRUE(pdf.ok) << pdf.error;
    // The values come from the edited pallet: the subject and the note are the new ones. The
    // pallet record has no price field, and the label shows an amount of 0,00 RSD.
    for (const char* expected : {"Pallet Label", "PAL-0001", "Kupac 2", "Kutija", "300001", "0,00 RSD",
                                 "Lomljivo, ne slagati"}) {
        EXPECT_THAT(pdf.all(), HasSubstr(expected)) << pdf.all();
    }
    // The text of a PDF can have any number of spaces between columns, hence the " +". The space
    // after the 8 keeps 80 or 8,5 from matching.
    EXPECT_THAT(pdf.all(), ::testing::ContainsRegex("300001 +8 ")) << "the code as description, then the quantity";

    tab_->otvori_pdf_folder();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QDir::currentPath()) << "the working directory, where the report folder stands";
    EXPECT_EQ(dialogs_.shown.back().kind, "info");
    // The hook reports failure by returning false, and the page turns that into a message.
    tab_->set_open_folder([](const QString&) { return false; });
    tab_->otvori_pdf_folder();
    EXPECT_EQ(last_text(), "You do not have permission to open folders");

    select(1);
    tab_->obrisi_paletu();  // answered no
    EXPECT_EQ(stored(core::DataSetId::palete).size(), 3u);
    // Queues one yes for the next question. The call before it had no answer queued, which counts
    // as a no and leaves the three pallets.
    dialogs_.yes_no_answers.push_back(true);
    select(1);
    tab_->obrisi_paletu();
    EXPECT_THAT(last_text(), HasSubstr("PAL-0002"));
    const Json left = stored(core::DataSetId::palete);
    ASSERT_EQ(left.size(), 2u);
    // PAL-0004 has moved up from index 2 to 1, so the middle record is the one that went.
    EXPECT_EQ(left[1]["broj_palete"], "PAL-0004");
    EXPECT_EQ(tab_->palete_model()->rowCount(), 2);
    EXPECT_EQ(refreshes_, 1) << "a deletion does not call the refresh callback";
    EXPECT_EQ(stored(core::DataSetId::logovi).size(), 1u) << "a deletion writes no log entry";
}

TEST_F(PaleteTabTest, AFailedSaveIsShownAndTheListGoesBackToWhatIsStored) {
    // The three operations below are valid in themselves, so the save is the one thing that can
    // fail.
    test::refuse_saves(core::DataSetId::palete);
    const Json before = stored(core::DataSetId::palete);
    // 3 is well within the 11 on hand.
    fill("Kutija (300001) - Stanje: 6.0", "3");
    tab_->dodaj_paletu();
    // Queued after the addition, so that the answer belongs to the deletion's question.
    dialogs_.yes_no_answers.push_back(true);
    select(0);
    tab_->obrisi_paletu();
    // Returns a valid edit without calling the check, so the error box for this step comes from
    // the commit.
    tab_->set_edit_dialog([](QWidget*, const Json&, const CheckPalletEdit&) -> std::optional<PalletEdit> {
        return PalletEdit{.broj_palete = "PAL-0001",
                          .subjekt = "X",
                          .proizvod = "Kutija",
                          .sifra_proizvoda = "300001",
                          .kolicina = "2",
                          .datum = "2024-06-03"};
    });
    select(0);
    tab_->izmeni_paletu();
    // One box for each of the addition, the deletion and the edit.
    EXPECT_EQ(dialogs_.count("error"), 3u);
    EXPECT_EQ(dialogs_.count("info"), 0u) << "no success box after a failed save";
    EXPECT_EQ(refreshes_, 0);
    EXPECT_EQ(stored(core::DataSetId::palete), before);
    EXPECT_TRUE(stored(core::DataSetId::logovi).empty());
    // The deleted row is still listed and the subject is "Interno", not the "X" of the edit.
    ASSERT_EQ(tab_->palete_model()->rowCount(), 3);
    EXPECT_EQ(tab_->palete_model()->index(0, PaleteModel::subjekt).data().toString(), "Interno");
    EXPECT_EQ(tab_->kolicina_entry()->text(), "3") << "the form stays for another try";
}

// Runs `script` on the dialog once it is shown.
void when_shown(std::function<void(QDialog*)> script) {
    // Has to be called before the dialog opens. The timer fires once an event loop runs, which is
    // the dialog's own while it is open, so the script acts inside the blocking call. The script
    // is captured by value because this function has returned by then.
    QTimer::singleShot(0, [script] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal dialog open the pointer is null. The assertion leaves just this lambda,
        // before the script could use it.
        ASSERT_NE(dialog, nullptr);
        script(dialog);
    });
}

TEST(PaleteDialog, ARefusedSaveKeepsTheDialogOpen) {
    const Json paleta = Json::parse(R"({"broj_palete": "PAL-0001", "subjekt": "Interno", "proizvod": "Kutija",
        "sifra_proizvoda": "300001", "kolicina": 5.0, "datum": "2024-06-01"})");
    // Applies the real rules of the edit to a list holding this pallet alone, and hands back the
    // failure or nothing.
    const CheckPalletEdit check = [&](const PalletEdit& edit) -> std::optional<core::Failure> {
        const auto tried = izmeni_paletu_over("PAL-0001", edit, Json::array({paleta}));
        return tried.ok() ? std::nullopt : std::optional<core::Failure>(tried.error());
    };
    test::FakeDialogs dialogs;
    // Capturing by reference works here because the dialog closes, and the script ends, before the
    // locals go out of scope.
    when_shown([&](QDialog* d) {
        auto* kolicina = d->findChild<QLineEdit*>("kolicina");
        ASSERT_NE(kolicina, nullptr);
        EXPECT_EQ(kolicina->text(), "5.0") << "the stored quantity in plain decimal form";
        kolicina->setText("pet");
        // The click is handled before `click()` returns, so the next line already sees the result
        // of the refusal.
        d->findChild<QPushButton*>("sacuvaj")->click();
        EXPECT_TRUE(d->isVisible()) << "a refusal keeps the dialog open";
        // A decimal comma passes the check. The dialog returns the text as typed, "6,5", and does
        // not turn it into a number.
        kolicina->setText("6,5");
        d->findChild<QLineEdit*>("napomena")->setText("Novo");
        d->findChild<QPushButton*>("sacuvaj")->click();
    });
    const auto edit = edit_pallet_dialog(nullptr, paleta, check, dialogs);
    ASSERT_TRUE(edit.has_value());
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Quantity must be a number");
    EXPECT_EQ(edit->kolicina, "6,5");
    EXPECT_EQ(edit->napomena, "Novo");
    // The code was not touched in the dialog and comes back from the record.
    EXPECT_EQ(edit->sifra_proizvoda, "300001");

    // Cancelling returns no edit, which the caller can tell from an edit without changes.
    when_shown([](QDialog* d) { d->findChild<QPushButton*>("odustani")->click(); });
    EXPECT_FALSE(edit_pallet_dialog(nullptr, paleta, check, dialogs).has_value());
}

}  // namespace
}  // namespace vlx::production
