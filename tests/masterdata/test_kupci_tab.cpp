// The customers page offscreen with scripted dialogs: every described field
// on the form, in the table, the record and the log; add, edit and delete
// with their message boxes and log entries, an edit whose customer is gone,
// failed saves, and one round trip through the main window.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/kupci_tab.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/ui/kupci_model.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/masterdata_pages.h"
#include "support/workdir.h"
#include "ui/notebook.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using test::make_customer;
using test::stored;
using test::stored_log;

// Each test writes its records into the store first and calls open() afterwards, so the page fills
// its table from them. The page, the scripted dialogs, the scripted edit dialog and the refresh
// counter used below are all inherited.
class KupciTabTest : public test::MasterdataPageTest<KupciTab, test::FakeCustomerEditor> {
protected:
    void open() { open_page(&KupciTab::refresh_kupci); }
    // Fills three entries and leaves the rest as they are. The tax number is typed with blanks
    // around it, so a stored "101" shows that the page trims what was typed.
    void type(const QString& naziv, const QString& adresa = "Glavna 1") {
        tab_->field(fields::NAZIV)->setText(naziv);
        tab_->field(fields::ADRESA)->setText(adresa);
        tab_->field(fields::PIB)->setText(" 101 ");
    }
    // Reads the names through the model and not from the store, so a test can check the table
    // apart from what was saved. Rows come out in table order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        const int naziv = *KupciModel::column_of(fields::NAZIV);
        for (int r = 0; r < tab_->model()->rowCount(); ++r)
            out.push_back(tab_->model()->index(r, naziv).data().toString().toStdString());
        return out;
    }
    // The newest message box. It needs at least one box to have been shown, because back() on an
    // empty list is undefined.
    const test::FakeDialogs::Shown& last_box() const { return dialogs_.shown.back(); }
};

TEST_F(KupciTabTest, AddStoresTheCustomerWithTheNextCode) {
    // The second entry is a plain string and not a customer object. It has to stay in the store in
    // its place, yet give no row in the table and not disturb the numbering: the next code follows
    // 000007 and becomes 000008, whereas counting entries would give 000003.
    test::store_set(DataSetId::kupci, Json::array({make_customer("000007", "Beta"), "no record"}));
    open();
    // In Fatal mode the tester ends the run as soon as the model's signals and contents disagree.
    // It is attached before the add, so the row insertion below is checked as it happens.
    QAbstractItemModelTester tester(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(notebook_->tabText(0), "Clients");
    EXPECT_EQ(tab_->model()->headerData(4, Qt::Horizontal).toString(), "Tax ID");
    EXPECT_EQ(names(), std::vector<std::string>{"Beta"});

    // Both spies start after open(), so the signals of the first fill are not counted.
    QSignalSpy reset(tab_->model(), &QAbstractItemModel::modelReset);
    QSignalSpy put_in(tab_->model(), &QAbstractItemModel::rowsInserted);
    type("  Alfa ");
    tab_->dodaj_kupca();
    EXPECT_EQ(put_in.count(), 1) << "the new customer's row comes";
    // A model reset would make an attached view drop its selection, so an add has to arrive as an
    // insertion alone.
    EXPECT_EQ(reset.count(), 0) << "the rows shown before stay";
    const Json kupci = stored(DataSetId::kupci);
    // Fatal, because the next lines read entries 1 and 2 by position, and reading past the end of
    // a const Json array is undefined.
    ASSERT_EQ(kupci.size(), 3U);
    EXPECT_EQ(kupci[1], "no record") << "kept as it was";
    EXPECT_EQ(kupci[2]["sifra_kupca"], "000008");
    EXPECT_EQ(kupci[2]["naziv"], "Alfa");
    EXPECT_EQ(kupci[2]["pib"], "101");
    EXPECT_EQ(last_box().kind, "info");
    EXPECT_EQ(last_box().title, "Success");
    EXPECT_EQ(last_box().text, "Customer 'Alfa' has been successfully added!!");
    EXPECT_EQ(names(), (std::vector<std::string>{"Beta", "Alfa"}));
    // Row 1 is the new customer, whose email was not typed. The name found under Qt::UserRole in
    // that cell therefore belongs to the row and does not come from the cell's own text.
    EXPECT_EQ(tab_->model()->index(1, *KupciModel::column_of(fields::EMAIL)).data(Qt::UserRole).toString(), "Alfa");
    EXPECT_TRUE(tab_->field(fields::NAZIV)->text().isEmpty()) << "the form is emptied";
    EXPECT_EQ(refreshes_, 0) << "an add does not refresh the other pages";
    EXPECT_EQ(stored_log().back()["tip_operacije"], "Dodavanje");
    EXPECT_EQ(stored_log().back()["opis"], "Dodat kupac: Alfa");

    struct Case {
        const char* naziv;
        const char* message;
    };
    // The successful add emptied the form, so each pass types it again. The address is filled in
    // both cases, which leaves the name as the only cause of refusal: first one already taken,
    // then one that is nothing but blanks.
    for (const Case& c : {Case{"Alfa", "Customer already exists!"}, Case{"   ", "Please enter customer name!"}}) {
        type(c.naziv);
        tab_->dodaj_kupca();
        EXPECT_EQ(last_box().kind, "error");
        EXPECT_EQ(last_box().title, "Error");
        EXPECT_EQ(last_box().text, c.message);
        EXPECT_EQ(stored(DataSetId::kupci).size(), 3U);
    }
    // Only the first add logged; the two refused ones left no entry.
    EXPECT_EQ(stored_log().size(), 1U);
}

TEST_F(KupciTabTest, EditReplacesTheRecordAndKeepsCodeAndDate) {
    test::store_set(DataSetId::kupci, Json::array({make_customer("000001", "Alfa", "2024-12-01"),
                                                   make_customer("000002", "Beta")}));
    open();
    // No row is selected yet, so the page must warn and stop before the edit dialog. The count of
    // one shown dialog further down also proves that this call opened none.
    tab_->izmeni_kupca();
    EXPECT_EQ(last_box().kind, "warning");
    EXPECT_EQ(last_box().text, "Please select a customer to edit!");

    test::select_row(tab_->table(), 0);
    // The script runs when the page opens the edit dialog. It receives the form as the dialog was
    // filled, changes two fields and hands the others back untouched. The blank after the new name
    // tells the trimmed record apart from texts that quote the name as typed.
    editor_.answers.push_back([](CustomerForm typed) {
        typed.set(fields::NAZIV, "Alfa d.o.o. ");
        typed.set(fields::ADRESA, "Nova 2");
        return std::optional<CustomerForm>(typed);
    });
    tab_->izmeni_kupca();
    ASSERT_EQ(editor_.shown.size(), 1U);
    // Each shown entry pairs the customer's name before the edit with the form handed to the
    // dialog.
    EXPECT_EQ(editor_.shown[0].first, "Alfa");
    EXPECT_EQ(editor_.shown[0].second[fields::TELEFON], "011 123");
    EXPECT_EQ(tab_->field(fields::ADRESA)->text(), "Glavna 1") << "the form shows the customer";

    const Json record = stored(DataSetId::kupci)[0];
    EXPECT_EQ(record["naziv"], "Alfa d.o.o.");
    EXPECT_EQ(record["adresa"], "Nova 2");
    // The script set neither the code nor the date, so both have to be carried over from the old
    // record when it is replaced.
    EXPECT_EQ(record["sifra_kupca"], "000001");
    EXPECT_EQ(record["datum_dodavanja"], "2024-12-01");
    EXPECT_EQ(names(), (std::vector<std::string>{"Alfa d.o.o.", "Beta"}));
    EXPECT_EQ(refreshes_, 1);
    // The message and the log entry quote the name with its trailing blank, while the record above
    // holds it trimmed.
    EXPECT_EQ(last_box().text, "Customer 'Alfa d.o.o. ' has been successfully modified!");
    EXPECT_EQ(stored_log().back()["opis"], "Izmenjen kupac: Alfa d.o.o. ");
}

TEST_F(KupciTabTest, EditOfACustomerNoLongerThereStoresAndLogsNothing) {
    test::store_set(DataSetId::kupci, Json::array({make_customer("000001", "Alfa")}));
    open();
    test::select_row(tab_->table(), 0);
    const Json elsewhere = Json::array({make_customer("000001", "Alfa Nova")});
    // The script runs inside izmeni_kupca(), so its captures by reference are still alive. It
    // first changes the store and then reloads the held sets. When the answer comes back, the page
    // looks for "Alfa" in a list that now holds only "Alfa Nova".
    editor_.answers.push_back([&](CustomerForm typed) {
        // Renamed at another workstation while the dialog was open.
        test::store_set(DataSetId::kupci, elsewhere);
        sets_->load({DataSetId::kupci});
        typed.set(fields::ADRESA, "Nova 2");
        return std::optional<CustomerForm>(typed);
    });
    tab_->izmeni_kupca();
    EXPECT_EQ(last_box().kind, "error");
    EXPECT_EQ(last_box().text, "Customer not found");
    EXPECT_EQ(dialogs_.count("info"), 0U) << "no success";
    // Compares the whole list, so neither the new address nor a second record may have slipped in.
    EXPECT_EQ(stored(DataSetId::kupci), elsewhere);
    EXPECT_TRUE(stored_log().empty());
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(KupciTabTest, DeleteRemovesEveryCustomerOfTheNameAfterTheQuestion) {
    // Two customers share a name made of digits, which has to be matched and logged as text: taken
    // as the number 7 it would lose its zeros and the log check below would fail.
    test::store_set(DataSetId::kupci, Json::array({make_customer("000001", "007"), make_customer("000002", "Beta"),
                                                   make_customer("000003", "007")}));
    open();
    tab_->obrisi_kupca();
    EXPECT_EQ(last_box().text, "Please select a customer to delete!");

    // Row 2 is the second "007", code 000003. The deletion goes by name, so row 0 with code 000001
    // must go as well, and only Beta is left.
    test::select_row(tab_->table(), 2);
    dialogs_.yes_no_answers = {false};
    tab_->obrisi_kupca();
    EXPECT_EQ(last_box().kind, "question");
    EXPECT_EQ(last_box().title, "Confirmation");
    EXPECT_EQ(last_box().text, "Are you sure you want to delete the customer '007'?");
    EXPECT_EQ(stored(DataSetId::kupci).size(), 3U);

    // The declined question left the selection in place, so the second call needs no new one.
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_kupca();
    EXPECT_EQ(stored(DataSetId::kupci), (Json::array({make_customer("000002", "Beta")})));
    EXPECT_EQ(names(), std::vector<std::string>{"Beta"});
    EXPECT_EQ(last_box().text, "Customer '007' has been successfully deleted!");
    EXPECT_EQ(stored_log().back()["detalji"], (Json{{"naziv_kupca", "007"}, {"tab", "Kupci"}}));
    // The declined deletion asked for no refresh; the single one comes from the confirmed
    // deletion.
    EXPECT_EQ(refreshes_, 1);
}

TEST_F(KupciTabTest, FailedSaveShowsTheFailureAndNoSuccess) {
    const Json kupci = Json::array({make_customer("000001", "Alfa"), make_customer("000002", "Beta")});
    test::store_set(DataSetId::kupci, kupci);
    open();
    // Set after the records are stored and the page is open, because the preparation itself has to
    // save.
    test::refuse_saves(DataSetId::kupci);

    type("Gama");
    tab_->dodaj_kupca();
    EXPECT_EQ(last_box().kind, "error");
    EXPECT_THAT(last_box().text.toStdString(), ::testing::StartsWith("Not saved: "));
    EXPECT_EQ(tab_->field(fields::NAZIV)->text(), "Gama") << "the form is kept";

    test::select_row(tab_->table(), 0);
    // Only one answer is queued. The first showing uses it and its save fails; the dialog is then
    // shown again, finds no answer and the edit ends. That gives two showings but one error box.
    editor_.answers.push_back([](CustomerForm typed) {
        typed.set(fields::ADRESA, "Nova 2");
        return std::optional<CustomerForm>(typed);
    });
    tab_->izmeni_kupca();
    EXPECT_EQ(editor_.shown.size(), 2U) << "the dialog stays open after a failed save";

    test::select_row(tab_->table(), 0);
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_kupca();

    EXPECT_EQ(dialogs_.count("info"), 0U) << "no success box";
    // One error each for the add, the edit and the deletion.
    EXPECT_EQ(dialogs_.count("error"), 3U);
    EXPECT_EQ(stored(DataSetId::kupci), kupci);
    EXPECT_TRUE(stored_log().empty());
    EXPECT_EQ(refreshes_, 0);
}

// Every field of the customer's description is an entry of the form under
// its label, a column of the table under the same label, a field of the
// stored record and of the log details, and the edit dialog's, and its label
// is in every language's table: a field added to the description needs
// nothing more.
TEST_F(KupciTabTest, EveryDescribedFieldIsTypedShownStoredAndLogged) {
    // The store is empty here, so the customer added below is entry 0 in the store and row 0 in
    // the table.
    open();
    const auto tables = i18n::load_defined_tables().tables;
    const auto labels = tab_->page()->findChildren<QLabel*>();
    // The text contains the field's own key, so two fields swapped anywhere on the way would show
    // up. The blanks around it test trimming: for the key naziv, " typed naziv " must be stored as
    // "typed naziv".
    const auto typed_text = [](const RecordField& field) { return " typed " + std::string(field.key) + " "; };
    int columns = 0;
    for (const RecordField& field : CUSTOMER_FIELDS) {
        SCOPED_TRACE(std::string(field.key));
        for (const auto language : i18n::kLanguageCodes)
            EXPECT_TRUE(tables.at(std::string(language)).count(field.label_key)) << language << " lacks the label";
        const QString label = i18n::prevod(field.label_key) + ":";
        // Exactly one label must match, so a missing label and a doubled one both fail.
        EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [&](const QLabel* l) { return l->text() == label; }), 1)
                << "the form labels its entry";
        ASSERT_NE(tab_->field(field.key), nullptr);
        tab_->field(field.key)->setText(QString::fromStdString(typed_text(field)));
        // The total is compared with the model's column count, which catches a table column that
        // no described field accounts for.
        if (field.column()) ++columns;
    }
    ASSERT_EQ(tab_->model()->columnCount(), columns);
    tab_->dodaj_kupca();
    ASSERT_EQ(stored(DataSetId::kupci).size(), 1U) << last_box().text.toStdString();

    const Json record = stored(DataSetId::kupci)[0];
    const Json details = stored_log().back()["detalji"];
    test::select_row(tab_->table(), 0);
    // Answers with no form, as a cancelled dialog would. The edit is started only to record what
    // the dialog was handed.
    editor_.answers.push_back([](CustomerForm) { return std::optional<CustomerForm>(); });
    tab_->izmeni_kupca();
    ASSERT_EQ(editor_.shown.size(), 1U);
    for (const RecordField& field : CUSTOMER_FIELDS) {
        SCOPED_TRACE(std::string(field.key));
        const std::string trimmed = core::trim_ascii(typed_text(field));
        EXPECT_EQ(record[std::string(field.key)], trimmed) << "stored trimmed";
        // The record is read by the field's key and the log details by its log_name(), since the
        // two may differ.
        EXPECT_EQ(details[std::string(field.log_name())], trimmed) << "logged as stored";
        EXPECT_EQ(editor_.shown[0].second[field.key], trimmed) << "the edit dialog is handed it";
        const auto column = KupciModel::column_of(field.key);
        ASSERT_EQ(column.has_value(), field.column());
        // The check above has shown that the model and the description agree on having no column,
        // so the table has nothing to compare for this field.
        if (!column) continue;
        EXPECT_EQ(tab_->model()->headerData(*column, Qt::Horizontal).toString(), i18n::prevod(field.label_key));
        EXPECT_EQ(tab_->model()->index(0, *column).data().toString().toStdString(), trimmed);
    }
}

class KupciInMainWindowTest : public test::WorkdirTest {};

TEST_F(KupciInMainWindowTest, AddedCustomerSurvivesARefreshOfAllPages) {
    app::StartupOptions options;
    options.run_event_loop = false;
    // The checks live in a callback. Without this flag the test would pass if the callback were
    // not called at all.
    bool ran = false;
    options.on_ready = [&](app::MainWindow& w) {
        ran = true;
        auto* tab = dynamic_cast<KupciTab*>(w.page("kupci_tab"));
        ASSERT_NE(tab, nullptr);
        test::FakeDialogs dialogs;
        tab->set_dialogs(&dialogs);
        tab->field(fields::NAZIV)->setText("Alfa");
        tab->dodaj_kupca();
        // After the refresh there must still be one row: the customer is neither lost nor shown
        // twice, and the held set equals the stored one.
        w.refresh_all();
        EXPECT_EQ(w.sets().get(DataSetId::kupci), stored(DataSetId::kupci));
        ASSERT_EQ(tab->model()->rowCount(), 1);
        EXPECT_EQ(tab->model()->index(0, *KupciModel::column_of(fields::NAZIV)).data().toString(), "Alfa");
    };
    EXPECT_EQ(app::run_velmora(*qApp, options), 0);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vlx::masterdata
