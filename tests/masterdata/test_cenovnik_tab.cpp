// The price-list page offscreen with scripted dialogs: add, find, edit and
// delete, the refusals in the status line, the code tools over the stored
// list, failed saves, and one round trip through the main window.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/main_window.h"
#include "app/startup.h"
#include "i18n/jezici.h"
#include "masterdata/cenovnik_tab.h"
#include "masterdata/material_edit_dialog.h"
#include "masterdata/ui/cenovnik_model.h"
#include "support/dialog_seen.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/masterdata_pages.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/status_line.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using core::MessageKind;
using ::testing::HasSubstr;
using test::make_item;
using test::stored;
using test::stored_log;

// FakeMaterialEditor stands in for the edit dialog. Each function queued in editor_.answers gets
// the form as it stands and returns the form to save, or nothing to cancel; editor_.shown and
// editor_.refusals record what the page asked and what it turned down.
class CenovnikTabTest : public test::MasterdataPageTest<CenovnikTab, test::FakeMaterialEditor> {
protected:
    void open() { open_page(&CenovnikTab::refresh_cenovnik); }

    // Fills the add form without submitting it. `tip` is the label shown in the box, not the
    // stored type: "Finished Product" is stored as "Finished goods". Left empty, it leaves the box
    // as it is.
    void type(const QString& naziv, const QString& sifra, const QString& cena, const QString& tip = {}) {
        tab_->naziv_entry()->setText(naziv);
        tab_->sifra_entry()->setText(sifra);
        tab_->cena_entry()->setText(cena);
        if (!tip.isEmpty()) tab_->tip_combo()->setCurrentText(tip);
    }
    // The shown rows' cells of one column, in table order.
    std::vector<std::string> column(std::string_view key) const {
        std::vector<std::string> out;
        // The result of column_of() is dereferenced at once, so `key` must be one of the model's
        // columns.
        const int c = *CenovnikModel::column_of(key);
        // Reads through the table's model and not tab_->model(), so a search narrows and orders
        // the result just as the user sees it.
        const auto* m = tab_->table()->model();
        for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->index(r, c).data().toString().toStdString());
        return out;
    }
    void select(int row) { test::select_row(tab_->table(), row); }
    // The window's language from now on; the page is built in it by open().
    static void speak(const std::string& language) {
        // The source is set before osvezi_jezik() makes it count. Labels of a page that is already
        // built keep their old language, which the next test relies on.
        i18n::set_company_record_source([language] { return Json{{"jezik", language}}; });
        i18n::osvezi_jezik();
    }
};

// The type box holds the stored type as each item's data: what is stored
// never comes from comparing the label shown with a translation, also when
// the page was built before the window turned to Serbian and still shows
// the English labels.
TEST_F(CenovnikTabTest, EachTypeChosenInASerbianWindowIsStoredAsItsType) {
    struct Built {
        const char* name;
        const char* language;  // the page is built in it; the window then speaks Serbian
        const char* labels[2];
    };
    for (const Built& b : {Built{"built in Serbian", "srpski", {"Materijal", "Gotov proizvod"}},
                           Built{"built before the window turned Serbian", "english", {"Material", "Finished Product"}}}) {
        SCOPED_TRACE(b.name);
        // Tears the fixture down and sets it up by hand, so that the second pass gets a new page
        // and an empty list within the same test.
        TearDown();
        SetUp();
        speak(b.language);
        open();
        // This follows open() on purpose. In the second pass the box keeps its English labels
        // while translations are already Serbian, so matching label against translation would fail
        // there.
        speak("srpski");
        QComboBox* box = tab_->tip_combo();
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0), b.labels[0]);
        EXPECT_EQ(box->itemText(1), b.labels[1]);
        struct Case {
            const char* naziv;
            int chosen;
            const char* stored;
        };
        // The stored type expected is the same in both passes, though item 1 reads "Gotov
        // proizvod" in one and "Finished Product" in the other. Item 1 goes first because each add
        // sets the box back to 0, which the second case then selects.
        for (const Case& c : {Case{"Kutija", 1, "Finished goods"}, Case{"Karton", 0, "Material"}}) {
            SCOPED_TRACE(c.naziv);
            type(c.naziv, "", "12.50");
            box->setCurrentIndex(c.chosen);
            tab_->dodaj_materijal();
            const Json list = stored(DataSetId::cenovnik);
            ASSERT_FALSE(list.empty());
            EXPECT_EQ(list.back()["naziv"], c.naziv);
            EXPECT_EQ(list.back()["tip_proizvoda"], c.stored);
            EXPECT_EQ(box->currentIndex(), 0) << "the form starts again from Material";
        }
    }
}

TEST_F(CenovnikTabTest, AddStoresTheItemLogsItAndClearsTheForm) {
    open();
    // Both models are watched for the whole test, the full one and the filtered one. In Fatal mode
    // an inconsistent signal or index ends the program at once instead of being logged.
    QAbstractItemModelTester source(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester shown(tab_->filter(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(notebook_->tabText(0), "Price List");
    EXPECT_EQ(tab_->table()->model()->headerData(0, Qt::Horizontal).toString(), "Product Code (6 digits)");

    // Each field needs work before it can be stored: the code 123 is padded to 000123, the decimal
    // comma gives 12.5, and the label becomes the stored type.
    type("Karton", "123", "12,50", "Finished Product");
    tab_->dodaj_materijal();
    const Json list = stored(DataSetId::cenovnik);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0]["sifra_proizvoda"], "000123");
    EXPECT_DOUBLE_EQ(list[0]["cena"].get<double>(), 12.5);
    EXPECT_EQ(list[0]["tip_proizvoda"], "Finished goods");
    EXPECT_EQ(sets_->get(DataSetId::cenovnik), list) << "the owner holds what was stored";
    EXPECT_EQ(refreshes_, 1);
    EXPECT_EQ(status(), "Material 'Karton' successfully added");
    EXPECT_THAT(status_colour(), HasSubstr("green"));
    // The form goes back to its starting state after a successful add: empty texts, pcs and
    // Material. A refused add keeps it, as the tests below check.
    EXPECT_TRUE(tab_->naziv_entry()->text().isEmpty());
    EXPECT_TRUE(tab_->cena_entry()->text().isEmpty());
    EXPECT_EQ(tab_->jedinica_combo()->currentText(), "pcs");
    EXPECT_EQ(tab_->tip_combo()->currentText(), "Material");
    EXPECT_EQ(column(fields::SIFRA_PROIZVODA), std::vector<std::string>{"000123"});
    EXPECT_EQ(column(fields::CENA), std::vector<std::string>{"12.50"});
    // The name cell carries its row's code under Qt::UserRole, so a row can be traced to its item
    // whatever its cells display.
    EXPECT_EQ(tab_->model()->index(0, *CenovnikModel::column_of(fields::NAZIV)).data(Qt::UserRole).toString(),
              "000123");

    const Json log = stored_log();
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0]["tip_operacije"], "Add");
    EXPECT_EQ(log[0]["opis"], "Material added to price list: Karton");
    EXPECT_EQ(log[0]["detalji"]["tab"], "Price List");

    // A price of 0 warns, and the add goes on.
    type("Folija", "", "0", "Material");
    tab_->dodaj_materijal();
    ASSERT_EQ(stored(DataSetId::cenovnik).size(), 2U);
    // An empty code field gets a generated code. It is 100001 although the list already holds
    // 000123, so numbering does not simply go on from that low code.
    EXPECT_EQ(stored(DataSetId::cenovnik)[1]["sifra_proizvoda"], "100001");
    // Warning and success share the line, joined by " | ", so neither replaces the other.
    EXPECT_EQ(status(), "Price must be positive | Material 'Folija' successfully added");
}

// The warning that comes with an add stays readable beside its success.
TEST_F(CenovnikTabTest, ANameAlreadyListedIsSaidWithTheSuccess) {
    test::store_set(DataSetId::cenovnik,
                    Json::array({make_item("100001", "Lepak PVAc D3"), make_item("100002", "Pekara Zlatni Klas")}));
    open();
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Names are compared trimmed and without regard to case, while the message quotes the name as
    // typed, less the outer spaces. The stored names stay in the list, so the later cases find
    // them too.
    const Case cases[] = {
        {"  Lepak PVAc D3  ", "Material 'Lepak PVAc D3' already exists in the price list | "
                              "Material 'Lepak PVAc D3' successfully added"},
        {"lepak pvac d3", "Material 'lepak pvac d3' already exists in the price list | "
                          "Material 'lepak pvac d3' successfully added"},
        {"pekara zlatni klas", "Material 'pekara zlatni klas' already exists in the price list | "
                               "Material 'pekara zlatni klas' successfully added"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed, "", "5");
        tab_->dodaj_materijal();
        QTest::qWait(20);  // nothing comes after to replace it
        EXPECT_EQ(status(), c.shown);
        // With both messages on the line the warning's colour wins over the success green.
        EXPECT_THAT(status_colour(), HasSubstr("orange"));
    }
    EXPECT_EQ(stored(DataSetId::cenovnik).size(), 5U) << "each add went on";
}

TEST_F(CenovnikTabTest, TypedPricesAndRefusals) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("000123", "Karton")}));
    open();
    struct Case {
        const char* behaviour;
        const char* naziv;
        const char* sifra;
        const char* cena;
        // This decides which branch checks the case: a value means that the add must store that
        // price, nothing means that it must change nothing.
        std::optional<double> stored_price;  // nothing: refused
        const char* message;
    };
    // "2,350" is refused because its comma may group thousands or mark decimals; in "1,234.50" the
    // point settles it. A price of spaces counts as not filled in, not as bad text. "0123" is
    // padded to 000123 before the comparison and so meets the stored code.
    const Case cases[] = {
        {"a decimal comma", "Folija", "", "12,50", 12.5, "Material 'Folija' successfully added"},
        {"thousands grouped before the decimals", "Traka", "", "1,234.50", 1234.5, "Material 'Traka' successfully added"},
        {"a text that reads two ways", "Lepak", "", "2,350", std::nullopt,
         "Price: \"2,350\" can mean 2350 or 2,35; type the one you mean"},
        {"text that is no price", "Lepak", "", "abc", std::nullopt, "Invalid price: Price must be a number"},
        {"a negative price", "Lepak", "", "-1", std::nullopt, "Invalid price: Price must be positive"},
        {"no price", "Lepak", "", "  ", std::nullopt, "Please fill all required fields"},
        {"a loosely equal code", "Kutija", "0123", "5", std::nullopt, "Product code '000123' already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Taken anew for each case, since the accepted ones make the list and the log longer.
        const Json before = stored(DataSetId::cenovnik);
        const std::size_t logged = stored_log().size();
        type(c.naziv, c.sifra, c.cena);
        tab_->dodaj_materijal();
        EXPECT_EQ(status(), c.message);
        const Json after = stored(DataSetId::cenovnik);
        if (c.stored_price) {
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_DOUBLE_EQ(after.back()["cena"].get<double>(), *c.stored_price);
            EXPECT_EQ(stored_log().size(), logged + 1);
        } else {
            EXPECT_THAT(status_colour(), HasSubstr("red")) << "a refusal in the colour of an error";
            EXPECT_EQ(after, before) << "nothing stored";
            EXPECT_EQ(stored_log().size(), logged) << "nothing logged";
            // The user can correct the one wrong field without typing the others again.
            EXPECT_EQ(tab_->naziv_entry()->text().toStdString(), c.naziv) << "the form keeps what was typed";
        }
    }
}

TEST_F(CenovnikTabTest, SearchFindsItemsAndClearShowsThemAll) {
    // The first item is stored with the short code 123, so that the table's padded display can be
    // told from the stored value.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("123", "Karton", 12.5), make_item("100002", "Folija", 3.0),
                                                      make_item("100003", "Traka", 1200.0, "Finished goods", "m")}));
    open();
    EXPECT_EQ(column(fields::SIFRA_PROIZVODA), (std::vector<std::string>{"000123", "100002", "100003"}));
    struct Case {
        const char* term;
        std::vector<std::string> names;
    };
    // Prices are searched as stored and not as displayed: 12.5 finds Karton, while "12.50", the
    // text in its cell, finds nothing. Letter case does not matter, the type is searched too, and
    // a blank term shows the whole list.
    const Case cases[] = {
        {"folija", {"Folija"}},        {"12.5", {"Karton"}}, {"12.50", {}},
        {"1200.0", {"Traka"}},         {"finished", {"Traka"}}, {" ", {"Karton", "Folija", "Traka"}},
    };
    for (const auto& c : cases) {
        // Setting the text is enough; no call to filter_table() is needed for the rows to follow.
        tab_->search_entry()->setText(c.term);
        EXPECT_EQ(column(fields::NAZIV), c.names) << '"' << c.term << '"';
    }
    tab_->search_entry()->setText("karton");
    // The same item reads 123 while a search is on and 000123 once it is cleared, so a displayed
    // code may differ in form from the stored one.
    EXPECT_EQ(column(fields::SIFRA_PROIZVODA), std::vector<std::string>{"123"}) << "the search shows codes as stored";
    tab_->clear_search();
    EXPECT_TRUE(tab_->search_entry()->text().isEmpty());
    EXPECT_EQ(column(fields::SIFRA_PROIZVODA), (std::vector<std::string>{"000123", "100002", "100003"}));
}

TEST_F(CenovnikTabTest, EditKeepsATypeTheListDoesNotOffer) {
    // "Gotov proizvod" is not among the types stored by the box, which are Material and Finished
    // goods. An edit that leaves the type alone must not turn it into one of those.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Kutija", 10.0, "Gotov proizvod"),
                                                      make_item("100002", "Karton", 2.0)}));
    open();
    struct Case {
        const char* behaviour;
        int row;
        const char* tip;  // nullptr: the type field as the dialog opened it
        const char* stored_type;
    };
    // The cases build on each other: the second edits the row the first has saved. In the third,
    // "Gotov" is neither the row's own type nor an offered one, and the item ends up as Material.
    const Case cases[] = {
        {"only the price changes", 0, nullptr, "Gotov proizvod"},
        {"a type chosen from the list", 0, "Finished goods", "Finished goods"},
        {"another type", 1, "Gotov", "Material"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        select(c.row);
        // The answer changes the form it was handed rather than building a new one, so fields it
        // does not set come back as the dialog opened them.
        editor_.answers.push_back([&c](MaterialForm typed) {
            typed.set(fields::CENA, "15,75");
            if (c.tip) typed.set(fields::TIP_PROIZVODA, c.tip);
            return std::optional<MaterialForm>(typed);
        });
        tab_->izmeni_materijal();
        const Json item = stored(DataSetId::cenovnik)[static_cast<std::size_t>(c.row)];
        EXPECT_EQ(item["tip_proizvoda"], c.stored_type);
        EXPECT_DOUBLE_EQ(item["cena"].get<double>(), 15.75);
        EXPECT_EQ(item["datum_dodavanja"], "2025-03-01") << "the date stays";
    }
    // The dialog showed the row as the table shows it.
    EXPECT_EQ(editor_.shown[0].first[fields::SIFRA_PROIZVODA], "100001");
    // The number 10.0 reaches the dialog as the text "10.00", the form in which the table displays
    // it.
    EXPECT_EQ(editor_.shown[0].second[fields::CENA], "10.00");
    EXPECT_EQ(editor_.shown[0].second[fields::TIP_PROIZVODA], "Gotov proizvod");
    // One refresh for each of the three saved edits.
    EXPECT_EQ(refreshes_, 3);
    EXPECT_EQ(stored_log().back()["tip_operacije"], "Edit");
    EXPECT_EQ(stored_log().back()["opis"], "Material updated: Karton");

    // Pending events run for 150 ms first, so a late message or timer that replaced the success
    // would be caught.
    QTest::qWait(150);
    EXPECT_EQ(status(), "Material 'Karton' successfully updated");
}

// The cells of every row of a model, in row order.
std::vector<std::vector<std::string>> cells_of(const QAbstractItemModel& m) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < m.rowCount(); ++r) {
        rows.emplace_back();
        // This takes the display text alone, so two models that differ in another role, such as
        // Qt::UserRole, still compare as equal.
        for (int c = 0; c < m.columnCount(); ++c) rows.back().push_back(m.index(r, c).data().toString().toStdString());
    }
    return rows;
}

// A 20 000-item list must not be drawn again for one price: the edit
// redraws its own row, and what the table shows stays what a whole draw
// of the held list shows.
TEST_F(CenovnikTabTest, AnEditRedrawsItsOwnRowAndAListChangedElsewhereIsDrawnWhole) {
    // The entry that is no item gets no row, which shifts the numbering: Karton is at index 2 in
    // the list but in row 1 of the table. An edit that confused the two would change or redraw the
    // wrong one.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Kutija", 10.0), "not an item",
                                                      make_item("100002", "Karton", 2.0),
                                                      make_item("100003", "Traka", 1.0)}));
    open();
    QAbstractItemModelTester tester(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are attached after open(), so the first filling of the table is not among the
    // signals counted.
    QSignalSpy resets(tab_->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(tab_->model(), &QAbstractItemModel::dataChanged);
    // Builds a new model from the list held at the time of the call, so the comparison is with the
    // state after the edit.
    const auto whole_draw = [this] {
        CenovnikModel fresh;
        fresh.set_items(sets_->get(DataSetId::cenovnik), true);
        return cells_of(fresh);
    };
    select(1);
    editor_.answers.push_back([](MaterialForm typed) {
        typed.set(fields::CENA, "2,40");
        typed.set(fields::NAZIV, "Karton B");
        return std::optional<MaterialForm>(typed);
    });
    tab_->izmeni_materijal();
    EXPECT_EQ(resets.count(), 0);
    // One signal whose two corners both lie in row 1: the edit repainted that row and nothing
    // else.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.front().at(1).toModelIndex().row(), 1);
    EXPECT_EQ(cells_of(*tab_->model()), whole_draw());
    EXPECT_EQ(tab_->model()->index(1, *CenovnikModel::column_of(fields::NAZIV)).data().toString(), "Karton B");
    // The entry that is no item must survive the save as well; the table comparison cannot show
    // this, because that entry has no row.
    EXPECT_EQ(stored(DataSetId::cenovnik), sets_->get(DataSetId::cenovnik));

    // Another workstation stores its list: the next refresh draws it whole.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100009", "Folija", 3.0)}));
    // The stored list now differs from the one drawn, so redrawing a single row would not do and
    // the model is reset, for the first time since the spies were attached.
    context_.refresh_all();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(cells_of(*tab_->model()), whole_draw());
    EXPECT_EQ(tab_->model()->rowCount(), 1);
}

TEST_F(CenovnikTabTest, EditRefusalKeepsTheDialogOpen) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Kutija", 10.0)}));
    open();
    // Nothing is selected yet, so the page asks for a selection and does not open the editor.
    tab_->izmeni_materijal();
    EXPECT_EQ(status(), "Please select a material");
    EXPECT_TRUE(editor_.shown.empty());

    select(0);
    MaterialForm kept;
    // The first answer is refused for its price and the same dialog asks again, which uses up the
    // second answer. That one receives the form with "abc" still in it, notes it in `kept` and
    // cancels.
    editor_.answers.push_back([](MaterialForm typed) {
        typed.set(fields::CENA, "abc");
        return std::optional<MaterialForm>(typed);
    });
    editor_.answers.push_back([&kept](MaterialForm typed) {
        kept = typed;
        return std::optional<MaterialForm>();
    });  // then cancel
    tab_->izmeni_materijal();
    ASSERT_EQ(editor_.shown.size(), 1U) << "the dialog stayed open";
    EXPECT_EQ(editor_.refusals, std::vector<QString>{"Price must be a number"});
    EXPECT_EQ(kept[fields::CENA], "abc") << "with what was typed";
    // The line still carries the message of the first call, which shows that the refusal went to
    // the dialog alone.
    EXPECT_EQ(status(), "Please select a material") << "nothing said behind the dialog";
    EXPECT_DOUBLE_EQ(stored(DataSetId::cenovnik)[0]["cena"].get<double>(), 10.0);
    EXPECT_TRUE(stored_log().empty());
}

// The real dialog: a price too large to store is refused inside it, in the
// colour of an error, and the dialog stays open with the price typed.
TEST_F(CenovnikTabTest, AnEditRefusalShowsInTheDialogInTheErrorColour) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Kutija", 10.0)}));
    open();
    // Takes the place of the fake editor for this test. The tab is given its address, so the
    // object has to outlive the call to izmeni_materijal().
    MaterialEditDialog real(&window_);
    tab_->set_editor(&real);
    select(0);
    // Forty nines still fit in a double as a number near 1e40, so the text parses and it is the
    // size that gets refused.
    const QString forty = QString(40, QLatin1Char('9'));
    test::DialogSeen seen;
    // Registered before izmeni_materijal() opens the dialog, since the steps inside run while that
    // call is still under way.
    test::when_dialog_shown([&](QDialog* dialog) {
        QLineEdit* price = nullptr;
        // The price field is recognised by its content, the 10.0 of the item shown as "10.00". A
        // change of the item's price or of the display format has to be followed here.
        for (auto* e : dialog->findChildren<QLineEdit*>())
            if (e->text() == "10.00") price = e;
        ASSERT_NE(price, nullptr);
        price->setText(forty);
        test::click_button(dialog, "Save");
        // The state is taken right after Save and before the dialog is closed, while the refusal
        // and the typed price can still be read from it.
        seen.take(dialog);
        // A refused save leaves the dialog open, and it has to be dismissed for izmeni_materijal()
        // to return.
        if (dialog->isVisible()) dialog->reject();
    });
    tab_->izmeni_materijal();
    EXPECT_TRUE(seen.open_after_save) << "the refusal kept the dialog open";
    EXPECT_THAT(seen.refusal.toStdString(), HasSubstr("too large"));
    EXPECT_EQ(seen.refusal_colour, QColor(vlx::ui::ERROR_COLOUR));
    EXPECT_TRUE(seen.typed.contains(forty)) << "with the price typed";
    EXPECT_DOUBLE_EQ(stored(DataSetId::cenovnik)[0]["cena"].get<double>(), 10.0);
    EXPECT_EQ(status(), "") << "nothing said behind the dialog";
}

TEST_F(CenovnikTabTest, DeleteRemovesEveryItemOfTheCodeAfterTheQuestion) {
    // Two items share the code 100005 under different names, with another item between them.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100005", "Kutija"), make_item("100006", "Traka"),
                                                      make_item("100005", "Kutija B")}));
    open();
    select(0);
    // First the answer is no: the question is asked and the list stays at three. The row stays
    // selected, so the second call needs no new selection.
    dialogs_.yes_no_answers = {false};
    tab_->obrisi_materijal();
    EXPECT_EQ(stored(DataSetId::cenovnik).size(), 3U);
    ASSERT_EQ(dialogs_.shown.size(), 1U);
    EXPECT_EQ(dialogs_.shown[0].title, "Confirmation");
    EXPECT_EQ(dialogs_.shown[0].text, "Are you sure you want to delete the material 'Kutija'?");

    dialogs_.yes_no_answers = {true};
    tab_->obrisi_materijal();
    // The question names Kutija alone, yet Kutija B goes as well, because items are removed by
    // code and not by row.
    EXPECT_EQ(stored(DataSetId::cenovnik), (Json::array({make_item("100006", "Traka")})));
    EXPECT_EQ(column(fields::NAZIV), std::vector<std::string>{"Traka"});
    EXPECT_EQ(status(), "Material 'Kutija' successfully deleted");
    EXPECT_EQ(stored_log().back()["tip_operacije"], "Delete");
    EXPECT_EQ(refreshes_, 0) << "a delete does not refresh the other pages";
}

TEST_F(CenovnikTabTest, ToolsWorkOnTheStoredList) {
    open();
    // Another workstation stores a list after this page was filled.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "A"), make_item("100001", "B"),
                                                      Json{{"naziv", "C"}, {"sifra_proizvoda", 42}}, Json{{"naziv", "D"}}}));
    tab_->ocisti_duplikate();
    // Duplicates are judged by code and the first is kept, so B goes and A stays. D has no code
    // and is not counted as a duplicate.
    EXPECT_EQ(status(), "Cleaned 1 duplicate(s). Before: 4, After: 3");
    EXPECT_THAT(status_colour(), HasSubstr("blue"));
    EXPECT_EQ(column(fields::NAZIV), (std::vector<std::string>{"A", "C", "D"}));
    tab_->formatiraj_sifre();
    // C's number 42 becomes the text "000042". A already has six digits and D has nothing to
    // format, so the count is 1.
    EXPECT_EQ(status(), "Formatted 1 product code(s) to 6-digit format.");
    tab_->azuriraj_sifre_proizvoda();
    EXPECT_EQ(status(), "Product codes updated");
    // D is the one item that still lacked a code. It gets 100000, which lies below the 100001
    // already in use, so the order of the codes does not tell which was given last.
    EXPECT_EQ(column(fields::SIFRA_PROIZVODA), (std::vector<std::string>{"100001", "000042", "100000"}));
    EXPECT_EQ(stored(DataSetId::cenovnik), sets_->get(DataSetId::cenovnik));
    tab_->ocisti_duplikate();
    // A second run finds nothing to remove and says so in green, while a cleaning that changed the
    // list is reported in blue.
    EXPECT_EQ(status(), "No duplicates found.");
    EXPECT_THAT(status_colour(), HasSubstr("green"));
    EXPECT_TRUE(stored_log().empty()) << "the tools log nothing";
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(CenovnikTabTest, GenerateCodeNeedsAName) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "A")}));
    open();
    // No name has been typed, so no code is made and the code field stays empty.
    tab_->generate_product_code_auto();
    EXPECT_EQ(status(), "Please enter product name");
    EXPECT_TRUE(tab_->sifra_entry()->text().isEmpty());
    tab_->naziv_entry()->setText("Traka");
    tab_->generate_product_code_auto();
    EXPECT_EQ(tab_->sifra_entry()->text(), "100002");
    EXPECT_EQ(status(), "Generated unique code: 100002");
    // The code is put into the form and nowhere else. Until the item is added, the number stays
    // free in the stored list.
    EXPECT_EQ(stored(DataSetId::cenovnik).size(), 1U) << "the code is not reserved";
}

TEST_F(CenovnikTabTest, FailedSaveShowsTheFailureAndNoSuccess) {
    const Json list = Json::array({make_item("100001", "Kutija"), make_item("100002", "Traka")});
    test::store_set(DataSetId::cenovnik, list);
    open();
    // Called after open(), so the page is filled normally and it is the saves from here on that
    // fail.
    test::refuse_saves(DataSetId::cenovnik);

    type("Folija", "", "4");
    tab_->dodaj_materijal();
    EXPECT_THAT(status(), ::testing::StartsWith("Not saved: "));
    EXPECT_THAT(status(), HasSubstr("saving refused"));
    EXPECT_THAT(status_colour(), HasSubstr("red"));
    // The typed item is not lost when the storage fails, so the user can try again.
    EXPECT_EQ(tab_->naziv_entry()->text(), "Folija") << "the form is kept";
    EXPECT_EQ(refreshes_, 0);

    select(0);
    editor_.answers.push_back([](MaterialForm typed) {
        typed.set(fields::CENA, "9");
        return std::optional<MaterialForm>(typed);
    });
    tab_->izmeni_materijal();
    // For an edit the failure is told inside the dialog, unlike add and delete, which use the
    // status line.
    ASSERT_EQ(editor_.refusals.size(), 1U) << "the dialog says it and stays open after a failed save";
    EXPECT_THAT(editor_.refusals[0].toStdString(), ::testing::StartsWith("Not saved: "));

    select(0);
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_materijal();
    EXPECT_THAT(status(), ::testing::StartsWith("Not saved: "));

    // After a failed add, edit and delete, the stored list, the held copy and the table must still
    // agree. A page that changed its copy before the save succeeded would differ here.
    EXPECT_EQ(stored(DataSetId::cenovnik), list);
    EXPECT_EQ(sets_->get(DataSetId::cenovnik), list);
    EXPECT_TRUE(stored_log().empty()) << "no log entry for what was not stored";
    EXPECT_EQ(column(fields::NAZIV), (std::vector<std::string>{"Kutija", "Traka"}));
}

// The refusal names the list as the page calls it, in the window's language.
TEST_F(CenovnikTabTest, AListThatCouldNotBeReadIsNotWrittenOver) {
    struct Case {
        const char* language;
        const char* shown;
    };
    const Case cases[] = {
        {"english", "Not saved: the stored data could not be read (Price List)"},
        {"srpski", "Nije sačuvano: sačuvane podatke nije moguće pročitati (Cenovnik)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // A fresh fixture for each language, as the set damaged in the first pass must not carry
        // over into the second.
        TearDown();
        SetUp();
        speak(c.language);
        test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Kutija")}));
        // Adds a row that cannot be parsed beside the good one, which makes two stored rows.
        test::corrupt_set(DataSetId::cenovnik);
        open();
        // One unreadable row makes the whole list count as unread, so the page opens empty and
        // does not show Kutija alone.
        EXPECT_EQ(tab_->table()->model()->rowCount(), 0);
        type("Folija", "", "4");
        tab_->dodaj_materijal();
        EXPECT_EQ(status(), c.shown);
        // Saving the empty list plus Folija would have wiped out Kutija; the refusal prevents
        // this.
        EXPECT_EQ(test::row_count(DataSetId::cenovnik), 2) << "both stored rows are still there";
    }
}

TEST_F(CenovnikTabTest, AListThatStopsReadingKeepsWhatWasReadLastAndSaysSo) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Kutija"), make_item("100002", "Traka")}));
    open();
    ASSERT_EQ(column(fields::NAZIV), (std::vector<std::string>{"Kutija", "Traka"}));

    // Another workstation leaves a row that does not read; the refresh fails to read the list.
    test::corrupt_set(DataSetId::cenovnik);
    // The reload notices the change and marks the set as unread; the page learns of it at the
    // refresh that follows. The order matters, since the refresh displays what the reload has
    // found.
    sets_->reload_changed();
    ASSERT_FALSE(sets_->read_ok(DataSetId::cenovnik));
    tab_->refresh_cenovnik();
    // This differs from a list that fails at its first reading, which shows no rows: here the rows
    // read earlier stay.
    EXPECT_EQ(column(fields::NAZIV), (std::vector<std::string>{"Kutija", "Traka"}));
    EXPECT_EQ(status(), "The stored data could not be read; the list shows what was read last.");
    EXPECT_THAT(status_colour(), HasSubstr("red"));
    tab_->search_entry()->setText("Tra");
    tab_->filter_table();
    EXPECT_EQ(column(fields::NAZIV), std::vector<std::string>{"Traka"}) << "the search looks at the rows shown";
    tab_->clear_search();

    // What the user does with it is refused, and nothing is stored.
    type("Folija", "", "4");
    tab_->dodaj_materijal();
    EXPECT_EQ(status(), "Not saved: the stored data could not be read (Price List)");
    // Three stored rows: the two items and the unreadable one, with Folija not among them.
    EXPECT_EQ(test::row_count(DataSetId::cenovnik), 3);
    sets_->reload_changed();
    tab_->refresh_cenovnik();
    // The refusal had replaced the notice on the status line; the next refresh that still finds
    // the list unreadable puts it back.
    EXPECT_EQ(status(), "The stored data could not be read; the list shows what was read last.");

    // Readable again: the stored list, and the notice gone.
    SQLite::Database("velmora.db", SQLite::OPEN_READWRITE).exec("DELETE FROM cenovnik WHERE json = '{not json'");
    sets_->reload_changed();
    tab_->refresh_cenovnik();
    EXPECT_EQ(column(fields::NAZIV), (std::vector<std::string>{"Kutija", "Traka"}));
    // A refresh that reads the list again takes its own notice away, with nothing shown in its
    // place.
    EXPECT_EQ(status(), "");
}

TEST_F(CenovnikTabTest, StatusLineColoursAndClearing) {
    open();
    struct Case {
        MessageKind kind;
        const char* colour;
    };
    // The colours do not follow the usual reading of the names: info is green and success is blue.
    // The delay of 60000 ms keeps a message from expiring before its colour is read.
    for (const Case& c : {Case{MessageKind::info, "green"}, Case{MessageKind::warning, "orange"},
                          Case{MessageKind::error, "red"}, Case{MessageKind::success, "blue"}}) {
        tab_->status_line().show_message("x", c.kind, 60000);
        EXPECT_THAT(status_colour(), HasSubstr(c.colour));
    }
    // A newer message waits its own delay: the earlier message's is dropped.
    tab_->status_line().show_message("first", MessageKind::info, 50);
    tab_->status_line().show_message("second", MessageKind::info, 300);
    // At about 120 ms the first message's 50 ms have run out. If its timer were still alive it
    // would have cleared the second message, which has until 300 ms.
    QTest::qWait(120);
    EXPECT_EQ(status(), "second");
    // By now some 520 ms have passed, so the second message's own delay has ended and the line is
    // empty.
    QTest::qWait(400);
    EXPECT_EQ(status(), "");
}

// Uses the working folder alone and not the page fixture, because run_velmora() builds the whole
// window with its own pages and data sets.
class CenovnikInMainWindowTest : public test::WorkdirTest {};

TEST_F(CenovnikInMainWindowTest, AddedItemSurvivesARefreshOfAllPages) {
    app::StartupOptions options;
    // Without the event loop run_velmora() returns by itself, and the test's work is done inside
    // on_ready.
    options.run_event_loop = false;
    // Set inside the callback and checked at the end; if on_ready were never called, the
    // expectations in it would be skipped unnoticed.
    bool ran = false;
    options.on_ready = [&](app::MainWindow& w) {
        ran = true;
        auto* tab = dynamic_cast<CenovnikTab*>(w.page("cenovnik_tab"));
        ASSERT_NE(tab, nullptr);
        w.notebook->setCurrentWidget(tab->page());  // the user is on the page
        tab->naziv_entry()->setText("Karton");
        tab->cena_entry()->setText("12,50");
        tab->dodaj_materijal();
        // The add has to be in the stored list by now. An item kept by the page alone could be
        // lost when the pages are refreshed.
        w.refresh_all();
        ASSERT_EQ(w.sets().get(DataSetId::cenovnik).size(), 1U);
        EXPECT_EQ(w.sets().get(DataSetId::cenovnik), stored(DataSetId::cenovnik));
        ASSERT_EQ(tab->table()->model()->rowCount(), 1);
        // The typed "12,50" has gone through parsing, storing and the refresh, and the table
        // displays it as "12.50".
        EXPECT_EQ(tab->table()->model()->index(0, *CenovnikModel::column_of(fields::CENA)).data().toString(), "12.50");
    };
    EXPECT_EQ(app::run_velmora(*qApp, options), 0);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vlx::masterdata
