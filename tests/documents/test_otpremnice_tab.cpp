// The delivery-notes page over a stored working folder: lines are checked
// one by one, a note that cannot be drawn whole is refused with nothing
// drawn and no confirmation, created notes print into "PDF_izvestaji", the
// edit moves only the difference, deletion returns the stock, and the
// refresh shows what another workstation stored.
#include "documents/otpremnice_tab.h"

#include <QApplication>
#include <QRect>
#include <deque>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <gmock/gmock.h>
#include <QSignalSpy>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/stock_builders.h"
#include "support/page_test.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "ui/notebook.h"

namespace vlx::documents {
namespace {

using ::testing::HasSubstr;

constexpr const char* kSada = "2024-06-01 10:00:00";

// Reads the total kept on a record itself; the lots under "serije" carry their own quantities and
// are not summed here.
double qty(const Json& r) { return core::number_field(r, "kolicina"); }

// Each test starts from the same stored folder and an open page. It fills the page's widgets
// through tab_, calls the page's own actions, then checks two sides: dialogs_.shown for what the
// user was told and stored() for what reached the folder. Stock figures in the tests all derive
// from the 4 pieces that SetUp stores, so changing that quantity changes nearly every expected
// number.
class OtpremniceTabTest : public test::PageTest<OtpremniceTab> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // One record of 4 pieces backed by one lot with 4 remaining. The record's total and the
        // lots' remainders have to agree, otherwise draws by lot and checks by total would tell
        // different stories.
        Json gotovi = Json::parse(R"([{"sifra_proizvoda": "200001", "naziv": "Kutija", "kolicina": 4, "cena": 50,
            "jedinica": "kom", "serije": [{"id": "PROD_1", "datum": "2024-01-01", "kolicina": 4,
            "cena_po_jedinici": 50, "preostala_kolicina": 4}]}])");
        Json kupci = Json::parse(R"([{"naziv": "Kupac & Sin"}])");
        Json cenovnik = Json::parse(R"([{"sifra_proizvoda": "200001", "naziv": "Kutija", "cena": 100,
            "jedinica": "kom", "tip_proizvoda": "finished_product"}])");
        Json zalihe = test::make_stock({test::EntrySpec("400001", {test::LotSpec(10, 2.0, "2024-01-01")})});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // half-stored folder or a page that was never opened.
        ASSERT_TRUE(core::save_set(core::DataSetId::gotovi_proizvodi, gotovi).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::kupci, kupci).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::cenovnik, cenovnik).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::zalihe, zalihe).ok());
        // Opened last, so that the page's first filling already finds the customer, the product
        // and its stock.
        open_page();
    }
    // Goes through the entry fields as a user would, so the page's own checks decide. A refused
    // line leaves a dialog in dialogs_.shown and nothing in stavke(). The customer is not touched
    // here; a test that creates a note sets it separately.
    void add_line(const QString& product, const QString& kolicina, const QString& cena = "100") {
        tab_->proizvod_combo()->setCurrentText(product);
        tab_->kolicina_entry()->setText(kolicina);
        tab_->jedinica_entry()->setText("kom");
        tab_->cena_entry()->setText(cena);
        tab_->dodaj_stavku_otpremnice();
    }
    // ClearAndSelect drops an earlier selection and Rows widens the index to the whole row, so the
    // page's action finds exactly one selected row.
    void select(QTableView* view, int row) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Gives an empty text when no dialog was shown, because back() on an empty container is
    // undefined. That lets it be streamed into a failure message at any point.
    QString last_shown() const { return dialogs_.shown.empty() ? QString() : dialogs_.shown.back().text; }
};

TEST_F(OtpremniceTabTest, CreationIsWholeOrNothingAndPrints) {
    // The testers listen to the models' change signals, so they have to exist before the first
    // line is added in order to check each insertion and removal below.
    QAbstractItemModelTester list_tester(tab_->otpremnice_model());
    QAbstractItemModelTester lines_tester(tab_->stavke_model());
    // With no note stored the first number is proposed. The field is read-only, so the number
    // comes from the page and not from typing.
    EXPECT_EQ(tab_->broj_entry()->text(), "OTP-0001");
    EXPECT_TRUE(tab_->broj_entry()->isReadOnly());

    // A quantity of zero is refused as a line, just as the 5 against a stock of 4 that follows.
    add_line("Kutija (200001)", "0");
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    add_line("Kutija (200001)", "5");
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    EXPECT_TRUE(tab_->stavke().empty());
    // Two lines of 3 against 4 each pass on the form...
    add_line("Kutija (200001)", "3");
    add_line("Kutija (200001)", "3");
    ASSERT_EQ(tab_->stavke().size(), 2u);
    EXPECT_EQ(tab_->stavke_model()->rowCount(), 2);

    // ...and the note is refused with nothing drawn and no confirmation.
    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    // Counting the dialogs before the call lets the next check prove that the refusal is told
    // once, not once for each line.
    const auto shown_before = dialogs_.shown.size();
    tab_->kreiraj_otpremnicu();
    ASSERT_EQ(dialogs_.shown.size(), shown_before + 1);
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    // The lines ask for 3 + 3 = 6 against 4. The first line alone could have been drawn, which
    // would leave 1; the full 4 shows that no part of the note was.
    EXPECT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 4.0);
    EXPECT_TRUE(stored(core::DataSetId::otpremnice).empty());
    // The confirmation of a created note carries its number, as checked further down, so the
    // absence of the number means no confirmation was given.
    EXPECT_THAT(tab_->status_label()->text().toStdString(), ::testing::Not(HasSubstr("OTP-0001")));

    // Row 1 is the second of the two equal lines. Without it the note asks for 3, which the 4 in
    // stock can cover.
    select(tab_->stavke_tree(), 1);
    tab_->obrisi_stavku();
    ASSERT_EQ(tab_->stavke().size(), 1u);
    tab_->kreiraj_otpremnicu();
    // 4 - 3 = 1. The refused attempt must not have left a draw behind, or this figure would be
    // lower.
    EXPECT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 1.0);
    ASSERT_EQ(stored(core::DataSetId::otpremnice).size(), 1u);
    // One log entry for two attempts: the refused note logged nothing.
    EXPECT_EQ(stored(core::DataSetId::logovi).size(), 1u);
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("OTP-0001"));
    // A stored note frees the form for the next one: the number advances and the lines are gone.
    EXPECT_EQ(tab_->broj_entry()->text(), "OTP-0002");
    EXPECT_TRUE(tab_->stavke().empty());
    EXPECT_EQ(tab_->otpremnice_model()->rowCount(), 1);

    // The folder does not exist before the first print.
    tab_->set_open_folder([](const QString&) { return true; });
    // The replaced opener reports success whatever it is given, so the warning can only come from
    // the page noticing that the folder is missing.
    tab_->otvori_pdf_folder();
    EXPECT_EQ(dialogs_.shown.back().kind, "warning");
    select(tab_->otpremnice_tree(), 0);
    tab_->stampaj_otpremnicu();
    EXPECT_EQ(dialogs_.shown.back().kind, "info") << last_shown().toStdString();
    // The number is fixed in the file name while the part after it varies from print to print,
    // hence the wildcard.
    EXPECT_EQ(QDir("PDF_izvestaji").entryList({"otpremnica_OTP-0001_*.pdf"}).size(), 1);
    // Printing has created the folder, so the same call now reaches the opener and ends with an
    // information message.
    tab_->otvori_pdf_folder();
    EXPECT_EQ(dialogs_.shown.back().kind, "info");
}

// A note moves quantities: the list gains its row, the form's lines go, the
// product choices stay as they were until a name or code moves.
TEST_F(OtpremniceTabTest, ANoteAddsItsRowAndTheChoicesFollowNamesNotQuantities) {
    // This first note is made before any spy exists, so that the counts below belong to the second
    // note alone.
    add_line("Kutija (200001)", "1");
    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    tab_->kreiraj_otpremnicu();
    ASSERT_EQ(tab_->otpremnice_model()->rowCount(), 1);
    QSignalSpy list_reset(tab_->otpremnice_model(), &QAbstractItemModel::modelReset);
    QSignalSpy list_inserted(tab_->otpremnice_model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy choices_reset(tab_->proizvod_combo()->model(), &QAbstractItemModel::modelReset);

    // The first note took 1 of 4, so 2 of the remaining 3 still pass the check.
    add_line("Kutija (200001)", "2");
    // Set up after the line was added, so these two see only what creating the note does to the
    // table of lines.
    QSignalSpy lines_reset(tab_->stavke_model(), &QAbstractItemModel::modelReset);
    QSignalSpy lines_removed(tab_->stavke_model(), &QAbstractItemModel::rowsRemoved);
    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    tab_->kreiraj_otpremnicu();
    ASSERT_EQ(stored(core::DataSetId::otpremnice).size(), 2u);
    // A reset would make a view drop its selection and scroll position; a single inserted row
    // leaves both alone.
    EXPECT_EQ(list_reset.count(), 0);
    EXPECT_EQ(list_inserted.count(), 1);
    // The emptied form's lines go as rows: the table's headings stay drawn.
    EXPECT_EQ(tab_->stavke_model()->rowCount(), 0);
    EXPECT_EQ(lines_reset.count(), 0);
    EXPECT_EQ(lines_removed.count(), 1);
    ASSERT_EQ(tab_->otpremnice_model()->rowCount(), 2);
    // Column 0 shows the number, and the new note stands after the older one.
    EXPECT_EQ(tab_->otpremnice_model()->index(1, 0).data().toString(), "OTP-0002");
    EXPECT_EQ(choices_reset.count(), 0) << "only quantities moved";

    // A second owner of the same folder plays another workstation. The page's own owner does not
    // learn of the new name until it is refreshed.
    core::SetsOwner other;
    other.load({core::DataSetId::gotovi_proizvodi});
    Json gotovi = other.get(core::DataSetId::gotovi_proizvodi);
    gotovi[0]["naziv"] = "Kutija velika";
    ASSERT_TRUE(vlx::test::commit_set(other, core::DataSetId::gotovi_proizvodi, std::move(gotovi)));
    tab_->refresh_otpremnice();
    // The spy has been counting since before the second note, so the single reset belongs to the
    // changed name.
    EXPECT_EQ(choices_reset.count(), 1);
    // The choice text is built as name and code in brackets. Index 0 shows that the renamed entry
    // replaced the old one rather than being added behind it.
    EXPECT_EQ(tab_->proizvod_combo()->findText("Kutija velika (200001)"), 0);
}

TEST_F(OtpremniceTabTest, PickingAProductShowsItsStockAndTheLotChoiceOnlyInforms) {
    int picked = 0;
    // Stands in for the lot dialog: it counts its openings and returns no lot, which the page
    // takes as a cancelled choice.
    tab_->set_pick_lot([&](QWidget*, const Availability&) -> std::optional<Json> {
        ++picked;
        return std::nullopt;
    });
    tab_->proizvod_combo()->setCurrentText("Kutija (200001)");
    tab_->prikazi_zalihe_products();
    EXPECT_EQ(picked, 0);  // one record: no choice to make
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("4.0 kom"));
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("- 1 transakcija"));
    // The code field is filled from the chosen product, not typed.
    EXPECT_EQ(tab_->sifra_entry()->text(), "200001");

    // Two records holding stock: the choice opens; cancelled, the label
    // keeps the totals of both.
    Json gotovi = stored(core::DataSetId::gotovi_proizvodi);
    // The copy has its own 4 pieces, so the product now has 4 + 4 = 8 in two records. The
    // transaction_id on the second is what tells them apart.
    gotovi.push_back(gotovi[0]);
    gotovi[1]["transaction_id"] = "PROD_2";
    // save_set writes to the folder past the page's owner, which is why the owner has to reload
    // before the page refills its choices.
    ASSERT_TRUE(core::save_set(core::DataSetId::gotovi_proizvodi, gotovi).ok());
    sets_->reload_changed();  // as refresh_all does before the pages redraw
    tab_->refresh_kupci_proizvodi();
    tab_->proizvod_combo()->setCurrentText("Kutija (200001)");
    tab_->prikazi_zalihe_products();
    EXPECT_EQ(picked, 1);
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("8.0 kom"));
    // More than one record changes the wording of the count as well as the number.
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("- 2 transakcija(e)"));

    // A text that matches no product must also clear the code left from the previous choice;
    // otherwise the field would show 200001 beside an unknown name.
    tab_->proizvod_combo()->setCurrentText("Nema takvog");
    tab_->prikazi_zalihe_products();
    EXPECT_TRUE(tab_->sifra_entry()->text().isEmpty());
    EXPECT_FALSE(tab_->status_label()->text().isEmpty());
}

TEST_F(OtpremniceTabTest, RefusalsAndTheAvailabilityLabelReadAsThePageWordsThem) {
    add_line("Kutija (200001)", "5");
    ASSERT_EQ(dialogs_.shown.back().kind, "error");
    // The whole text is compared: the product's name without its code, both quantities with one
    // decimal, the available one first.
    EXPECT_EQ(last_shown().toStdString(), "Insufficient stock for product 'Kutija'!\nAvailable: 4.0, Requested: 5.0");

    tab_->proizvod_combo()->setCurrentText("Nema takvog");
    tab_->prikazi_zalihe_products();
    EXPECT_EQ(tab_->status_label()->text().toStdString(), "Product/Material not found!");

    // With nothing to choose from, the reload says so while the page is shown.
    const auto shown_before = dialogs_.shown.size();
    Json none = Json::array();
    // The price list names the same product as the finished goods, so it is emptied together with
    // them to leave the product choice nothing to offer.
    for (const auto id : {core::DataSetId::kupci, core::DataSetId::gotovi_proizvodi, core::DataSetId::cenovnik})
        ASSERT_TRUE(core::save_set(id, none).ok());
    sets_->reload_changed();
    tab_->refresh_kupci_proizvodi();
    // Exactly two messages for three emptied sets, customers first and products second; the empty
    // price list brings none of its own.
    ASSERT_EQ(dialogs_.shown.size(), shown_before + 2);
    EXPECT_EQ(dialogs_.shown[shown_before].kind, "warning");
    EXPECT_EQ(dialogs_.shown[shown_before].text.toStdString(),
              "No customers in system!\nPlease add customers in Customers tab.");
    EXPECT_EQ(dialogs_.shown[shown_before + 1].text.toStdString(),
              "No finished products in database!\nPlease add products in Finished Products tab.");
    // Behind another page a refresh of all pages stays silent.
    notebook_->addTab(new QWidget(), QStringLiteral("other"));
    // Making the other tab current hides this page. The sets are still empty, so only the page's
    // visibility differs from the refresh before.
    notebook_->setCurrentIndex(1);
    tab_->refresh_kupci_proizvodi();
    EXPECT_EQ(dialogs_.shown.size(), shown_before + 2);
}

// A confirmation is read whole and leaves the entry fields as they were,
// in the window's first width and in its narrowest, where it wraps.
TEST_F(OtpremniceTabTest, AMessageIsShownWholeAndMovesNoField) {
    // Geometry is meaningful only once the window is shown and its layouts have run.
    window_.show();
    for (const int width : {990, 590}) {
        SCOPED_TRACE(width);
        window_.resize(width, 460);
        notebook_->resize(width, 460);
        // Lets the pending resize and layout events finish, so that the recorded rectangles are
        // those of the new width and not of the last one.
        QApplication::processEvents();
        QWidget* fields[] = {tab_->proizvod_combo(), tab_->kolicina_entry(), tab_->jedinica_entry(),
                             tab_->cena_entry()};
        std::vector<QRect> before;
        // Taken before the line is added, so any shift caused by the message shows as a difference
        // in the loop below.
        for (QWidget* f : fields) before.push_back(f->geometry());
        // Each pass adds one line of 1 piece, well within the stock of 4, so the message is a
        // confirmation at both widths.
        add_line("Kutija (200001)", "1");
        QApplication::processEvents();
        QLabel* status = tab_->status_label();
        ASSERT_THAT(status->text().toStdString(), HasSubstr("Kutija"));
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(fields[i]->geometry(), before[i]) << i;
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // smaller label would cut off its last lines.
        EXPECT_GE(status->height(), status->heightForWidth(status->width())) << "every line of the text has room";
        // Being wider than the short opening words on one line rules out a label squeezed into a
        // narrow column, where the height check alone could still pass.
        EXPECT_GT(status->width(), status->fontMetrics().horizontalAdvance(QStringLiteral("[OK] Item added!")));
    }
}

TEST_F(OtpremniceTabTest, AFailedSaveIsReportedWithoutConfirmationAndDrawsNoStock) {
    add_line("Kutija (200001)", "2");
    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    // The failure has to come late in the commit: with goods and stock already written, the checks
    // below show whether those writes are taken back.
    test::refuse_saves(core::DataSetId::otpremnice);  // the finished goods and stock are written first
    tab_->kreiraj_otpremnicu();
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    EXPECT_THAT(last_shown().toStdString(), HasSubstr("saving refused"));
    EXPECT_THAT(tab_->status_label()->text().toStdString(), ::testing::Not(HasSubstr("OTP-0001")));
    // The full 4 and not 2: the draw of the finished goods was undone together with the note that
    // could not be stored.
    EXPECT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 4.0);
    EXPECT_TRUE(stored(core::DataSetId::logovi).empty());
    EXPECT_EQ(tab_->stavke().size(), 1u);  // the form keeps its lines
}

TEST_F(OtpremniceTabTest, ALineIsNotCheckedAgainstFinishedGoodsThatDidNotRead) {
    {
        // The braces close this connection before the page reads the folder again, so the test
        // holds nothing open on the database.
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        // The good record stays in the table beside the row that is not JSON. One such row is
        // enough to make the whole set count as not read.
        db.exec("INSERT INTO gotovi_proizvodi (json) VALUES ('{not json')");
    }
    sets_->reload_changed();
    tab_->refresh_kupci_proizvodi();
    add_line("Kutija (200001)", "2");
    // 2 of 4 would fit, so the refusal comes from the unreadable set and not from a shortage.
    ASSERT_EQ(dialogs_.shown.back().kind, "error");
    EXPECT_THAT(last_shown().toStdString(), HasSubstr("could not be read (Finished Products)"));
    EXPECT_TRUE(tab_->stavke().empty());

    // Once they read again the next line reads them itself, without a refresh.
    SQLite::Database("velmora.db", SQLite::OPEN_READWRITE).exec("DELETE FROM gotovi_proizvodi WHERE json = '{not json'");
    // An accepted line opens no dialog, so an unchanged count is the proof that it passed.
    const std::size_t shown = dialogs_.shown.size();
    add_line("Kutija (200001)", "2");
    EXPECT_EQ(dialogs_.shown.size(), shown) << last_shown().toStdString();
    EXPECT_EQ(tab_->stavke().size(), 1u);
}

TEST_F(OtpremniceTabTest, EditMovesTheDifferenceAndDeletionReturnsTheStock) {
    add_line("Kutija (200001)", "2");
    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    // A fixed date, so that the first opening of the edit dialog can be compared with a known
    // value.
    tab_->datum_entry()->setText("2024-06-01");
    tab_->kreiraj_otpremnicu();
    ASSERT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 2.0);
    select(tab_->otpremnice_tree(), 0);

    // Answers for successive openings of the dialog: first a note with a blank number, which is
    // refused, then the same note with its number.
    std::deque<std::optional<NoteForm>> answers;
    const Json line = Json{{"proizvod", "Kutija"}, {"sifra_proizvoda", "200001"}, {"kolicina", 3}, {"jedinica", "kom"},
                           {"cena", 100}};
    answers.push_back(NoteForm{.kupac = "Kupac & Sin",
                               .datum = "2024-06-02",
                               .broj = " ",
                               .stavke = Json::array({line})});  // empty number
    answers.push_back(NoteForm{.kupac = "Kupac & Sin",
                               .datum = "2024-06-02",
                               .broj = "OTP-0001",
                               .stavke = Json::array({line})});  // 2 -> 3
    int opened = 0;
    // The counter goes up before the checks, so it is 1 while the stored note is offered and 2
    // when the refused input comes back.
    tab_->set_edit_dialog([&](QWidget*, const Json& note) {
        ++opened;
        // Opened again after the refusal with what was typed.
        EXPECT_EQ(note["broj"], opened == 1 ? "OTP-0001" : " ");
        EXPECT_EQ(note["datum"], opened == 1 ? "2024-06-01" : "2024-06-02");
        auto a = answers.front();
        answers.pop_front();
        return a;
    });
    tab_->izmeni_otpremnicu();
    EXPECT_EQ(opened, 2);
    // The note held 2 and now holds 3, so only 1 more is taken from the 2 in stock. Drawing the
    // full 3 again would not have been possible.
    EXPECT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 1.0);
    EXPECT_EQ(stored(core::DataSetId::otpremnice)[0]["datum"], "2024-06-02");
    EXPECT_EQ(dialogs_.shown.back().kind, "info");

    // The edited note's row changed in place: it is still the one selected.
    dialogs_.yes_no_answers.push_back(false);
    // No row is selected again here; the deletion relies on the selection made before the edit.
    tab_->obrisi_otpremnicu();
    EXPECT_EQ(dialogs_.shown.back().kind, "question");
    // The answer was no, so the question alone must change nothing.
    EXPECT_EQ(stored(core::DataSetId::otpremnice).size(), 1u);
    dialogs_.yes_no_answers.push_back(true);
    tab_->obrisi_otpremnicu();
    EXPECT_TRUE(stored(core::DataSetId::otpremnice).empty());
    const Json fg = stored(core::DataSetId::gotovi_proizvodi);
    // The edited note's 3 pieces go back to the 1 left in stock: 1 + 3 = 4.
    EXPECT_DOUBLE_EQ(qty(fg[0]), 4.0);
    // The returned pieces form a lot of their own beside the original PROD_1 instead of being
    // merged into it.
    EXPECT_EQ(fg[0]["serije"].size(), 2u);
    // A lower bound only: the edit and the confirmed deletion each changed data that other pages
    // show.
    EXPECT_GE(refreshes_, 2);
}

TEST_F(OtpremniceTabTest, RefreshShowsTheNotesAndStockAnotherWorkstationStored) {
    // Another workstation, whose window was opened before, creates a note.
    core::SetsOwner other;
    // Loaded without a list of sets, since creating a note touches the notes, the finished goods
    // and the log together.
    other.load();
    const NoteForm form{.kupac = "Drugi kupac",
                        .datum = "2024-06-01",
                        .broj = "OTP-0001",
                        .stavke = Json::array({Json{{"proizvod", "Kutija"},
                                                    {"sifra_proizvoda", "200001"},
                                                    {"kolicina", 3},
                                                    {"jedinica", "kom"},
                                                    {"cena", 100}}})};
    // The same operation the page uses, but committed through the other owner, so the page's own
    // copy stays as it was until refreshed.
    ASSERT_TRUE(core::commit(other, documents::kreiraj_otpremnicu, form));
    EXPECT_EQ(tab_->otpremnice_model()->rowCount(), 0);

    tab_->refresh_otpremnice();  // the page's refresh button
    ASSERT_EQ(tab_->otpremnice_model()->rowCount(), 1);
    EXPECT_EQ(tab_->otpremnice_model()->index(0, 1).data().toString(), "Drugi kupac");
    // The form is checked against the stock left.
    add_line("Kutija (200001)", "2");
    EXPECT_EQ(dialogs_.shown.back().kind, "error") << "1 left of 4";
    // Exactly what is left, 4 - 3 = 1, is still accepted: a line may use up the stock but not
    // exceed it.
    add_line("Kutija (200001)", "1");
    EXPECT_EQ(tab_->stavke().size(), 1u);
}

// The lines of the note being composed belong to the customer they were
// entered under: a customer the user picks or types afterwards is told of
// them, and data replaced behind the page (a restore, a reset, a deletion of
// all data) take them away, so no later note carries them.
TEST_F(OtpremniceTabTest, TheDraftTellsOfAChangedCustomerAndIsEmptiedWhenTheDataAreReplaced) {
    // The customer is set before the line, because the line is remembered under the customer
    // chosen at that moment.
    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    add_line("Kutija (200001)", "1");
    ASSERT_EQ(tab_->stavke().size(), 1u);
    // Removes the confirmation of the added line, so that the text checked next can only be the
    // notice about the customer.
    tab_->status_label()->clear();

    // Real key strokes are sent to the combo's edit field, since the notice is meant for a
    // customer typed by the user. With everything selected, the first key replaces the old name.
    QLineEdit* typed = tab_->kupac_combo()->lineEdit();
    typed->selectAll();
    QTest::keyClicks(typed, "Drugi kupac");
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("1 line(s)"));
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("'Drugi kupac'"));
    EXPECT_EQ(tab_->stavke().size(), 1u) << "the user decides what to delete";

    tab_->status_label()->clear();
    tab_->kupac_combo()->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is emitted by hand to act as one.
    emit tab_->kupac_combo()->activated(0);
    EXPECT_TRUE(tab_->status_label()->text().isEmpty()) << "back to the customer the line was entered for";

    tab_->kolicina_entry()->setText("2");  // the next line half typed
    tab_->data_replaced();
    EXPECT_TRUE(tab_->stavke().empty());
    EXPECT_EQ(tab_->stavke_model()->rowCount(), 0);
    EXPECT_TRUE(tab_->kupac_combo()->currentText().isEmpty());
    EXPECT_TRUE(tab_->kolicina_entry()->text().isEmpty());
    // The number stays blank after the replacement until a refresh proposes one from the notes
    // then stored.
    EXPECT_TRUE(tab_->broj_entry()->text().isEmpty());
    tab_->refresh_otpremnice();
    EXPECT_EQ(tab_->broj_entry()->text(), "OTP-0001");

    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    // The customer is set but the draft has no lines left, so the note is refused and neither the
    // notes nor the stock change.
    tab_->kreiraj_otpremnicu();
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    EXPECT_TRUE(stored(core::DataSetId::otpremnice).empty());
    EXPECT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 4.0);
}

TEST_F(OtpremniceTabTest, ANumberTakenOnAnotherWorkstationIsRefusedAndTheNextOneProposed) {
    add_line("Kutija (200001)", "1");
    tab_->kupac_combo()->setCurrentText("Kupac & Sin");
    // The form holds this number before the other workstation stores a note under it, which is
    // what makes the two collide.
    ASSERT_EQ(tab_->broj_entry()->text(), "OTP-0001");
    core::SetsOwner other;
    other.load();
    const NoteForm form{.kupac = "Drugi kupac",
                        .datum = "2024-06-01",
                        .broj = "OTP-0001",
                        .stavke = Json::array({Json{{"proizvod", "Kutija"},
                                                    {"sifra_proizvoda", "200001"},
                                                    {"kolicina", 1},
                                                    {"jedinica", "kom"},
                                                    {"cena", 100}}})};
    ASSERT_TRUE(core::commit(other, documents::kreiraj_otpremnicu, form));

    tab_->kreiraj_otpremnicu();
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    EXPECT_THAT(last_shown().toStdString(), HasSubstr("OTP-0001"));
    EXPECT_EQ(stored(core::DataSetId::otpremnice).size(), 1u);
    EXPECT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 3.0) << "only the other note drew";
    // The refusal also brings the other workstation's note into the list, without a separate
    // refresh.
    EXPECT_EQ(tab_->otpremnice_model()->rowCount(), 1);
    EXPECT_EQ(tab_->broj_entry()->text(), "OTP-0002");

    // Customer and line are still on the form after the refusal, so nothing is entered again. The
    // stock goes 4 - 1 - 1 = 2.
    tab_->kreiraj_otpremnicu();  // the next try stores the note
    EXPECT_EQ(stored(core::DataSetId::otpremnice).size(), 2u);
    EXPECT_DOUBLE_EQ(qty(stored(core::DataSetId::gotovi_proizvodi)[0]), 2.0);
}

}  // namespace
// The page's next number reads only the notes added since it last asked,
// and every note again when the list was replaced; either way it is the
// number a whole read of the notes gives.
TEST_F(OtpremniceTabTest, TheNextNumberFollowsTheHeldNotes) {
    const auto notes = [](std::initializer_list<const char*> numbers) {
        Json list = Json::array();
        for (const char* n : numbers) list.push_back({{"broj", n}, {"stavke", Json::array()}});
        return list;
    };
    // The lowest free number is proposed, not the highest plus one: 1 and 3 are taken, so 2 comes
    // next, and the very large number does not pull the sequence up.
    Json first = notes({"OTP-0001", "OTP-0003", "OTP-20000000"});
    ASSERT_TRUE(core::save_set(core::DataSetId::otpremnice, first).ok());
    core::SetsOwner sets;
    sets.load({core::DataSetId::otpremnice});
    // Kept for the whole test, because it remembers what it has read between calls; a new one each
    // time would always read every note.
    NoteNumbers numbers;
    // Every answer is compared with generisi_broj_otpremnice over all held notes, so a shortcut
    // that drifts from the full read fails at the step where it happens.
    const auto next = [&] {
        const std::string held = numbers.next_of_held(sets);
        EXPECT_EQ(held, generisi_broj_otpremnice(sets.get(core::DataSetId::otpremnice)));
        return held;
    };
    EXPECT_EQ(next(), "OTP-0002");
    // Two separate commits that append, so the list grows without being replaced. With 1 to 4
    // taken the next number is 5.
    for (const char* broj : {"OTP-0002", "OTP-0004"}) {
        ASSERT_TRUE(commit(sets, [broj](const core::LoadedSets&) -> core::Result<core::Change> {
            core::Change change;
            return change.append(core::DataSetId::otpremnice, Json::array({{{"broj", broj}, {"stavke", Json::array()}}}));
        }));
    }
    EXPECT_EQ(next(), "OTP-0005");
    core::SetsOwner other;
    other.load({core::DataSetId::otpremnice});
    // Replaces the whole list with a shorter one. Numbers remembered from the dropped notes would
    // wrongly give 5 here instead of 3.
    ASSERT_TRUE(vlx::test::commit_set(other, core::DataSetId::otpremnice, notes({"OTP-0001", "OTP-0002"})));
    sets.reload_changed();
    EXPECT_EQ(next(), "OTP-0003") << "the numbers of notes deleted elsewhere are free again";
}

}  // namespace vlx::documents
