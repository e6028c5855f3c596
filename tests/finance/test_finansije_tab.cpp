// The finances page offscreen with scripted dialogs, edit windows and
// multi-item dialogs: additions and their postings, the automatic VAT,
// edits that keep balances true, deletion, search with export, failed
// saves, and the refreshes that show what another workstation stored.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <map>
#include <set>
#include <string_view>
#include <QScrollArea>
#include <QEvent>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/sets_owner.h"
#include "finance/finance_changes.h"
#include "finance/finansije_dialogs.h"
#include "finance/finansije_tab.h"
#include "finance/record_fields.h"
#include "ui/rows_model.h"
#include "ui/status_line.h"
#include "finance_pages.h"
#include "support/paints_seen.h"
#include "support/page_test.h"
#include "support/dialog_seen.h"
#include "support/fake_dialogs.h"
#include "support/fixed_context.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"

using namespace vlx::finance;
using vlx::Json;
using vlx::core::DataSetId;
using vlx::test::bank_account;
using vlx::test::stored;

namespace {

// Answers the edit window: each answer changes what the window showed. A
// save the check refuses keeps the window open for the next answer; with
// none left the window is cancelled.
struct ScriptedEditor : FinanceEditor {
    // Used from the front, one for each try at saving, and each is erased once it has run. A test
    // pushes its answers before the press that opens the window.
    std::vector<std::function<void(FinanceForm&)>> answers;
    // Runs once the check has accepted the form and before the caller gets it back, so a test can
    // change the stored data in the gap between check and save.
    std::function<void()> while_open;
    // The keys of the refusals in the order they came, not the texts shown for them.
    std::vector<std::string> refusals;
    // The form is built once from the record and kept through the loop, so a change that was
    // refused is still in it when the next answer runs, unless that answer overwrites it. The
    // choices offered are ignored.
    std::optional<FinanceForm> edit(Vrsta vrsta, const Json& record, const Choices&, const EditCheck& check) override {
        FinanceForm form = edit_form_of(record, vrsta);
        while (!answers.empty()) {
            answers.front()(form);
            answers.erase(answers.begin());
            if (const auto refused = check(form)) {
                refusals.push_back(refused->key);
                continue;
            }
            if (while_open) while_open();
            return form;
        }
        // Reached with no answers at all, and also when the last answer was refused: a test that
        // scripts one bad answer therefore sees a cancelled edit.
        return std::nullopt;
    }
};

// Runs the real dialog without showing it: the script fills and finishes it.
struct ScriptedOpener : MultiItemOpener {
    // May be left empty; the dialog is then built and dropped without being touched. The dialog
    // lives only until open returns, so the script must not keep the reference.
    std::function<void(MultiItemDialog&)> script;
    // Set by the accepted signal and not reset by open, so it is meaningful up to the first
    // accepted dialog; a test checks a refusal before it checks a success.
    bool closed = false;
    QString refusal;  // what the dialog said when the script ended
    void open(Vrsta vrsta, MultiItemSetup setup, Finish finish) override {
        MultiItemDialog dialog(vrsta, std::move(setup), std::move(finish), nullptr);
        // Connected before the script runs, because the script itself may finish the dialog and
        // the signal would otherwise be missed.
        QObject::connect(&dialog, &QDialog::accepted, [this] { closed = true; });
        if (script) script(dialog);
        // The dialog is not shown, so isVisible would be false for its children whatever they say.
        // isHidden tells whether the line itself was hidden, which is what matters here.
        refusal = dialog.refusal_line()->isHidden() ? QString() : dialog.refusal_line()->text();
    }
};

// Tests seed the store, call open, act on the page through its widgets and slots, and then read
// the result back from the store rather than from the page. Seeding after open stands for another
// writer, whose data the page sees only once something reads it again.
class FinansijeTabTest : public vlx::test::PageTest<FinansijeTab> {
protected:
    void open() {
        // The page is looked up through tab_ when the callback runs, not when it is assigned, so
        // it can be set before the page is opened. All refresh steps run in one go, in their
        // order.
        after_refresh_ = [this] {
            for (auto& step : tab_->refresh_steps()) step.run();
        };
        // The scripted editor and opener are handed over here, so no test that uses open starts
        // with a real modal window waiting for input.
        open_page({.before_create =
                           [this](FinansijeTab& tab) {
                               tab.set_editor(&editor_);
                               tab.set_multi_item_opener(&opener_);
                           },
                   .reread_on_refresh = true,
                   .page_refreshes = true});
    }
    // The rate is set to 0, so the total equals the base and a test can read its amounts straight
    // off the call: a base of 120 gives a total of 120.00. A test that needs VAT types the rate
    // after this call. The currency is left as the form has it.
    void fill(const EntryForm& f, const char* opis, const char* osnovica, const char* racun, int status_index) {
        f.opis->setText(opis);
        f.sifra->setText("123456");
        f.osnovica->setText(osnovica);
        f.pdv_procenat->setText("0");
        f.racun->setCurrentText(racun);
        f.status->setCurrentIndex(status_index);  // 0: settled
    }
    // Read from the store on every call, so it shows what was saved and not what the page holds in
    // memory.
    double balance(std::size_t i = 0) { return stored(DataSetId::bankovni_racuni)[i]["stanje"].get<double>(); }
    // Gives -1 when the list does not show the record. Look the row up again after each change to
    // the list instead of keeping the number, since rows can move.
    int row_of(const std::string& id) {
        for (int r = 0; r < tab_->model()->rowCount(); ++r)
            if (tab_->model()->key_at(r).toStdString() == id) return r;
        return -1;
    }

    ScriptedEditor editor_;
    ScriptedOpener opener_;
};

// Each entry form has a widget for every field its kind of record carries
// and the user types: a field described but not placed would be stored
// empty. The list has the described columns.
TEST_F(FinansijeTabTest, TheEntryFormsAndTheListHoldTheDescribedFields) {
    open();
    for (const EntryForm* f : {&tab_->prihod_form(), &tab_->rashod_form()}) {
        // A multiset, so that a key placed twice counts as 2 and fails the comparison with 1; a
        // plain set would hide the duplicate.
        std::multiset<std::string_view> placed;
        for (const auto& [key, widget] : f->typed) placed.insert(key);
        // Checked in both directions: a field that is typed and carried by this form's kind must
        // be placed exactly once, and one that is not must have no widget here.
        for (const RecordField& field : RECORD_FIELDS)
            EXPECT_EQ(placed.count(field.key), field.typed && carries(field, f->vrsta) ? 1u : 0u) << field.key;
    }
    const auto columns = list_columns();
    // Has to be an assertion, since the loop below indexes by column and needs both sides to be of
    // the same length.
    ASSERT_EQ(tab_->model()->columnCount(), static_cast<int>(columns.size()));
    for (std::size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(tab_->model()->headerData(static_cast<int>(c), Qt::Horizontal).toString().toStdString(),
                  columns[c].heading);
}

TEST_F(FinansijeTabTest, AutomaticVatFollowsBaseAndRate) {
    open();
    const EntryForm& f = tab_->prihod_form();
    // Setting the text is enough to start the calculation, with no button pressed. The form opens
    // with a rate of 20, so 1000 gives 200.00 of VAT and 1200.00 in total.
    f.osnovica->setText("1000");
    EXPECT_EQ(f.pdv->text(), "200.00");
    EXPECT_EQ(f.ukupno->text(), "1200.00");
    // An empty rate counts as zero: the VAT falls to 0.00 and the total to the base itself.
    f.pdv_procenat->clear();
    EXPECT_EQ(f.pdv->text(), "0.00");
    EXPECT_EQ(f.ukupno->text(), "1000.00");
    // This base does not read as a number, so the figures of the last good base stay where they
    // are instead of being cleared.
    f.osnovica->setText("12,5");
    EXPECT_EQ(f.pdv->text(), "0.00");
    EXPECT_EQ(f.ukupno->text(), "1000.00");

    // Nothing is filled from a base the save would refuse, and the button
    // says why instead of reporting the VAT calculated.
    f.osnovica->setText("1234567890123456789012345678901234567890");
    f.pdv_procenat->setText("20");
    tab_->izracunaj_prihod_pdv();
    EXPECT_EQ(f.pdv->text(), "0.00");
    EXPECT_EQ(f.ukupno->text(), "1000.00");
    EXPECT_EQ(tab_->status_label()->text().toStdString(),
              "Base amount: the number is too large; at most 9999999999999.99 can be stored");
    // A point followed by three digits could separate thousands or decimals. The page asks instead
    // of choosing, and the old total stays.
    f.osnovica->setText("8.450");
    tab_->izracunaj_prihod_pdv();
    EXPECT_EQ(f.ukupno->text(), "1000.00");
    EXPECT_EQ(tab_->status_label()->text().toStdString(),
              "Base amount: \"8.450\" can mean 8450 or 8.45; type the one you mean");
    // The rate typed above is still 20, so the VAT is 1690 and the total 8450 + 1690 = 10140.00.
    f.osnovica->setText("8450");
    tab_->izracunaj_prihod_pdv();
    EXPECT_EQ(f.ukupno->text(), "10140.00");
}

TEST_F(FinansijeTabTest, RefusedExpenseLeavesNoRecordNoLogAndKeepsTheForm) {
    // The last argument says whether the account may go negative. Here it may not, and an expense
    // of 120 on a balance of 100 would leave it at -20.
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("160-1", 100, false)}));
    open();
    const EntryForm& f = tab_->rashod_form();
    fill(f, "Folija", "120", "Banka - 160-1", 0);
    tab_->dodaj_rashod();
    EXPECT_TRUE(stored(DataSetId::finansije).empty());
    EXPECT_DOUBLE_EQ(balance(), 100);
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 0u);
    EXPECT_EQ(f.opis->text(), "Folija");
    EXPECT_EQ(f.ukupno->text(), "120.00");
    EXPECT_TRUE(tab_->status_label()->text().contains("RSD 120.00"));
}

// 50 000 dinars gross 60 000 paid from an account kept in euros once took
// 60 000 euros off it.
TEST_F(FinansijeTabTest, AnExpenseInAnotherCurrencyThanItsAccountIsRefusedAddedOrEdited) {
    // This account may go negative and holds far more than 60 000, so a lack of money cannot be
    // the cause of the refusal; only the currency can.
    Json euro = bank_account("160-2", 1250000.5, true);
    euro["valuta"] = "EUR";
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({euro}));
    open();
    const EntryForm& f = tab_->rashod_form();
    fill(f, "Materijal", "50000", "Banka - 160-2", 0);
    // Typed over the 0 that fill left: 50 000 and 20 percent make the 60 000 that must not leave
    // the account.
    f.pdv_procenat->setText("20");
    f.valuta->setText("RSD");
    tab_->dodaj_rashod();
    EXPECT_TRUE(stored(DataSetId::finansije).empty());
    EXPECT_DOUBLE_EQ(balance(), 1250000.5);
    EXPECT_TRUE(stored(DataSetId::bankovni_racuni)[0]["transakcije"].empty());
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 0u);
    const QString said = tab_->status_label()->text();
    EXPECT_TRUE(said.contains("RSD") && said.contains("EUR") && said.contains("160-2")) << said.toStdString();
    EXPECT_EQ(f.opis->text(), "Materijal") << "the form keeps what was typed";

    // The refused form still holds everything else, so changing the currency is enough for the
    // second press. Upper and lower case count as the same currency, yet the record keeps the
    // spelling typed, as the check after the edit shows.
    f.valuta->setText("eur");
    tab_->dodaj_rashod();
    const Json records = stored(DataSetId::finansije);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(balance(), 1250000.5 - 60000);

    vlx::test::select_row(tab_->finansije_tree(), row_of(records[0]["id"]));
    // The only answer is refused, which leaves the script empty and cancels the window, so neither
    // the record nor the balance of 1190000.5 moves.
    editor_.answers.push_back([](FinanceForm& form) { form.valuta = "RSD"; });
    tab_->izmeni_rashod();
    EXPECT_EQ(stored(DataSetId::finansije)[0]["valuta"], "eur");
    EXPECT_DOUBLE_EQ(balance(), 1250000.5 - 60000);
    // The edit window says why, inside itself.
    EXPECT_EQ(editor_.refusals, std::vector<std::string>{"valuta_razlicita_od_racuna"});
}

// A record's id and the time on its account's transaction are the window's
// owner's context's.
TEST_F(FinansijeTabTest, ARecordsIdAndTransactionTimeAreTheOwnersContexts) {
    vlx::test::seed(DataSetId::bankovni_racuni,
                    Json::array({bank_account("160-123", 500, false, "Banka - Filijala 2")}));
    open();
    vlx::test::FixedContext fixed(QDateTime(QDate(2025, 5, 5), QTime(12, 13, 14)));
    // Must be in place before the addition, because the id and the transaction time are drawn
    // while the record is being added.
    sets_->set_context(fixed);
    fill(tab_->prihod_form(), "Prodaja", "100", "Banka - Filijala 2 - 160-123", 0);
    tab_->dodaj_prihod();
    const Json records = stored(DataSetId::finansije);
    ASSERT_EQ(records.size(), 1u);
    // The id starts with the prefix for income, followed by the context's date and time: 5 May
    // 2025 at 12:13:14 becomes 20250505_121314.
    EXPECT_EQ(records[0]["id"], "PRI_20250505_121314_00000001");
    const Json transactions = stored(DataSetId::bankovni_racuni)[0]["transakcije"];
    ASSERT_EQ(transactions.size(), 1u);
    EXPECT_EQ(transactions[0]["datum"], "2025-05-05 12:13:14");
}

TEST_F(FinansijeTabTest, CollectedIncomeEditedThenDeletedLeavesTheAccountWhereItWas) {
    vlx::test::seed(DataSetId::bankovni_racuni,
                    Json::array({bank_account("160-123", 500, false, "Banka - Filijala 2")}));
    open();
    // Watches the model through the whole add, edit and delete, and aborts the run at once if its
    // signals and its rows disagree.
    QAbstractItemModelTester tester(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const EntryForm& f = tab_->prihod_form();
    // The bank name itself contains the separator, so the account number 160-123 is not what
    // follows the first one. The balance below moves only if the right account was found.
    fill(f, "Prodaja", "100", "Banka - Filijala 2 - 160-123", 0);
    tab_->dodaj_prihod();
    Json records = stored(DataSetId::finansije);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"], "Collected");
    EXPECT_DOUBLE_EQ(balance(), 600);
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 1u);
    EXPECT_TRUE(f.opis->text().isEmpty());
    // After a successful addition the form goes back to the unsettled status, so a test that adds
    // a second settled record has to choose the status again.
    EXPECT_EQ(f.status->currentIndex(), 1);
    EXPECT_EQ(pages_refreshed_, std::vector<std::string>{"bankovni_racun_tab"});

    const std::string id = records[0]["id"];
    vlx::test::select_row(tab_->finansije_tree(), row_of(id));
    // Only the total is changed. The old 100 is taken back first, 600 to 500, and the new 150 is
    // then added, which gives 650.
    editor_.answers.push_back([](FinanceForm& form) { form.ukupan_iznos = "150"; });
    tab_->izmeni_prihod();
    EXPECT_DOUBLE_EQ(stored(DataSetId::finansije)[0]["ukupan_iznos"].get<double>(), 150);
    EXPECT_DOUBLE_EQ(balance(), 650);
    // The edit's two transactions, the old income taken back and the new
    // one, stand after the addition's in the stored account.
    const Json transactions = stored(DataSetId::bankovni_racuni)[0]["transakcije"];
    ASSERT_EQ(transactions.size(), 3u);
    EXPECT_DOUBLE_EQ(transactions[1]["stanje_nakon"].get<double>(), 500);
    EXPECT_DOUBLE_EQ(transactions[2]["stanje_nakon"].get<double>(), 650);

    vlx::test::select_row(tab_->finansije_tree(), row_of(id));
    // The answer to the confirmation has to be queued before the deletion asks for it.
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_finansiju();
    EXPECT_TRUE(stored(DataSetId::finansije).empty());
    // Deletion takes back the edited total and not the one first added: 650 - 150 = 500, the
    // balance the account started with. The log entry checked below carries the same 150.00.
    EXPECT_DOUBLE_EQ(balance(), 500);
    const Json log = stored(DataSetId::logovi);
    EXPECT_EQ(log.back()["detalji"]["iznos"], "150.00");
}

TEST_F(FinansijeTabTest, StatusMenuPostsAndRefusesAsTheRuleSays) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("1", 50, false)}));
    // The record calls its bank B while the account has another bank name, so the two can be
    // matched only by the number after the separator.
    vlx::test::seed(DataSetId::finansije,
                    Json::array({Json{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "A"}, {"ukupan_iznos", 80.0},
                                      {"bankovni_racun", "B - 1"}, {"status", "Collected"}}}));
    open();
    EXPECT_EQ(tab_->status_menu(), nullptr);  // nothing selected
    vlx::test::select_row(tab_->finansije_tree(), 0);
    QMenu* menu = tab_->status_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().front()->text().endsWith("Not Collected"));
    // Triggered directly, without showing the menu. Taking back 80 from an account with 50 would
    // leave -30, and the message names that missing 30.00.
    menu->actions().front()->trigger();
    EXPECT_EQ(stored(DataSetId::finansije)[0]["status"], "Collected");
    EXPECT_TRUE(tab_->status_label()->text().contains("RSD 30.00")) << tab_->status_label()->text().toStdString();
    EXPECT_DOUBLE_EQ(balance(), 50);
    EXPECT_TRUE(stored(DataSetId::logovi).empty());
}

TEST_F(FinansijeTabTest, RefreshOfTheChoicesReadsWhatAnotherWriterStored) {
    open();
    // Both sets are empty when the page opens, so whatever the boxes offer later must have come
    // from the refresh.
    EXPECT_EQ(tab_->prihod_form().racun->count(), 0);
    vlx::test::seed(DataSetId::bankovni_racuni,
                    Json::array({bank_account("1", 0, true), bank_account("2", 0, true, ""), bank_account("1", 0, true)}));
    // A customer without a name is not offered, so one entry is expected from these two.
    vlx::test::seed(DataSetId::kupci, Json::array({Json{{"naziv", "Kupac A"}}, Json{{"naziv", ""}}}));
    tab_->refresh_dropdowns();
    EXPECT_EQ(tab_->rashod_form().racun->count(), 1);  // no bank name, or the same text again: not offered
    EXPECT_EQ(tab_->rashod_form().racun->itemText(0), "Banka - 1");
    EXPECT_EQ(tab_->prihod_form().subjekt->count(), 1);
    // Filtering is done for the box alone: all three accounts are in the sets, although only one
    // is offered.
    EXPECT_EQ(sets_->get(DataSetId::bankovni_racuni).size(), 3u);  // handed to the owner of the sets
}

// A record moves its account's balance, not what the account box offers:
// the box keeps the account chosen; an account renamed in its place is
// offered by its new name.
TEST_F(FinansijeTabTest, TheAccountBoxKeepsItsChoiceUntilWhatItOffersChanges) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("1", 0, true), bank_account("2", 0, true)}));
    open();
    QComboBox* racun = tab_->prihod_form().racun;
    ASSERT_EQ(racun->count(), 2);
    // The second entry is chosen on purpose, since a refill that fell back to the first would go
    // unnoticed if the first were the choice.
    racun->setCurrentIndex(1);
    // Only the balance differs from the first seed, so the texts offered are the same as before.
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("1", 75, true), bank_account("2", 0, true)}));
    tab_->refresh_dropdowns();
    EXPECT_EQ(racun->currentIndex(), 1);
    EXPECT_EQ(racun->itemText(0), "Banka - 1");
    vlx::test::seed(DataSetId::bankovni_racuni,
                    Json::array({bank_account("1", 75, true, "Druga banka"), bank_account("2", 0, true)}));
    tab_->refresh_dropdowns();
    // Still two entries: the new name takes the place of the old one and is not added beside it.
    ASSERT_EQ(racun->count(), 2);
    EXPECT_EQ(racun->itemText(0), "Druga banka - 1");
    EXPECT_EQ(racun->itemText(1), "Banka - 2");
}

// A status changed back and forth paints its line and its row, not the
// page around them: the page's scrolling frame is not painted again.
TEST_F(FinansijeTabTest, AStatusChangePaintsWhatItChangedNotThePage) {
    vlx::test::PaintsSeen paints;
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("1", 0, true)}));
    vlx::test::seed(DataSetId::finansije,
                    Json::array({Json{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "A"}, {"ukupan_iznos", 80.0},
                                      {"bankovni_racun", "Banka - 1"}, {"status", "Not Collected"}}}));
    open();
    window_.resize(1000, 500);
    notebook_->resize(1000, 500);
    window_.show();
    // Handling one layout request can post another, so the pass is repeated a few times until the
    // page is likely to be at rest.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    };
    // The first showing paints the whole page. It has to be over before the filter goes in, or
    // those paints would be counted against the status changes.
    settle();
    auto* area = notebook_->currentWidget()->findChild<QScrollArea*>();
    // Without this a null area would simply have no paints counted, and the last check would pass
    // while testing nothing.
    ASSERT_NE(area, nullptr);
    qApp->installEventFilter(&paints);
    for (const char* status : {"Collected", "Not Collected", "Collected"}) {
        tab_->promeni_status("PRI_1", status);
        settle();
    }
    // Removed before the checks and before the local filter object goes out of scope, since the
    // application outlives this test.
    qApp->removeEventFilter(&paints);
    EXPECT_EQ(stored(DataSetId::finansije)[0]["status"], "Collected");
    // This also shows that the filter really saw paints, which gives the zero below its meaning.
    EXPECT_GE(paints.seen[tab_->status_label()], 1);
    EXPECT_EQ(paints.seen[area], 0) << "the page was painted again around what changed";
}

TEST_F(FinansijeTabTest, EditOfARecordDeletedMeanwhileSaysItIsGone) {
    vlx::test::seed(DataSetId::finansije,
                    Json::array({Json{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "A"}, {"status", "Not Collected"}}}));
    open();
    vlx::test::select_row(tab_->finansije_tree(), 0);
    editor_.answers.push_back([](FinanceForm& form) { form.opis = "B"; });
    // The check has already accepted the edit when this runs, so the save itself has to notice
    // that the record is gone. The sets are reloaded first, because the list is drawn from them.
    editor_.while_open = [this] {
        vlx::test::seed(DataSetId::finansije, Json::array());
        sets_->reload_changed();
        tab_->refresh_finansije();
    };
    tab_->izmeni_prihod();
    // An edit must not bring the deleted record back.
    EXPECT_TRUE(stored(DataSetId::finansije).empty());
    EXPECT_TRUE(tab_->status_label()->text().contains("PRI_1")) << tab_->status_label()->text().toStdString();
}

TEST_F(FinansijeTabTest, ExportAfterSearchHoldsOnlyTheMatches) {
    vlx::test::seed(DataSetId::finansije,
                    Json::array({Json{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "Kutije"}, {"sifra_proizvoda", "123456"},
                                      {"ukupan_iznos", 1200.0}, {"status", "Collected"}},
                                 Json{{"id", "RAS_1"}, {"tip", "RASHOD"}, {"opis", "Folija"}, {"sifra_proizvoda", "654321"},
                                      {"ukupan_iznos", 5.0}, {"status", "Paid"}}}));
    open();
    // The blanks around the word and the difference in case must not matter: this still finds
    // Kutije and leaves Folija out.
    tab_->search_entry()->setText("  KUTIJE ");
    tab_->pretrazi_finansije();
    ASSERT_EQ(tab_->model()->rowCount(), 1);
    const std::string path = QDir::current().absoluteFilePath("izvoz.xlsx").toStdString();
    // The file dialog takes its answer from here, so it has to be set before the export starts.
    dialogs_.save_file_answers = {QString::fromStdString(path)};
    tab_->izvezi_finansije_excel();
    vlx::test::xlsx::WorkbookReader book(path);
    // Rows count from 0 and the headings take row 0, so a last row of 1 means exactly one record.
    EXPECT_EQ(book.last_row(0), 1);
    EXPECT_EQ(book.cell(0, 1, 0).text, "PRI_1");
    // The product code is stored as text but exported as a number, while the amount in column 8 is
    // exported as text with its two decimals.
    EXPECT_EQ(book.cell(0, 1, 1).kind, vlx::test::xlsx::ReadCell::Kind::number);
    EXPECT_DOUBLE_EQ(book.cell(0, 1, 1).number, 123456);
    EXPECT_EQ(book.cell(0, 1, 8).kind, vlx::test::xlsx::ReadCell::Kind::text);
    EXPECT_EQ(book.cell(0, 1, 8).text, "1200.00");

    // A search of blanks alone counts as no search: both records return and the status line says
    // so.
    tab_->search_entry()->setText("   ");
    tab_->pretrazi_finansije();
    EXPECT_EQ(tab_->model()->rowCount(), 2);
    EXPECT_EQ(tab_->status_label()->text(), "Prikazani svi podaci");
}

TEST_F(FinansijeTabTest, MultiItemFinishPostsOnceAndARefusalStoresAndLogsNothing) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("160-1", 100, false)}));
    vlx::test::seed(DataSetId::cenovnik, Json::array({Json{{"naziv", "Folija A"}, {"sifra_proizvoda", "100001"}}}));
    open();
    const auto add_two = [](MultiItemDialog& d) {
        const auto item = [&](const char* opis, const char* kolicina, const char* cena, const char* pdv) {
            d.opis()->setCurrentText(opis);
            // Called explicitly to choose the name from the price list; the code 100001 checked
            // below is the one listed there for Folija A.
            d.izaberi_naziv(opis);
            d.subjekt()->setCurrentText("Kupac A");
            d.kolicina()->setText(kolicina);
            d.cena()->setText(cena);
            d.pdv()->setText(pdv);
            d.racun()->setCurrentText("Banka - 160-1");
            d.dodaj_stavku();
        };
        // Two at 150 make a base of 300.00, and 20 percent VAT brings it to 360. With the 110.00
        // of the second item the whole comes to 470.
        item("Folija A", "2", "150", "20");
        item("Traka", "1", "100", "10");
        // An assertion inside a lambda leaves only the lambda. The dialog would then not be
        // finished, and the checks after the opening would fail as well.
        ASSERT_EQ(d.model()->rowCount(), 2);
        EXPECT_EQ(d.model()->data(d.model()->index(0, 6)).toString(), "300.00");
        EXPECT_EQ(d.model()->data(d.model()->index(1, 8)).toString(), "110.00");
        EXPECT_EQ(d.stavke()[0]["sifra_proizvoda"], "100001");
        d.zavrsi_dodavanje();
    };
    // Expense of 470 on 100 that may not go negative: refused.
    tab_->rashod_form().status->setCurrentIndex(0);
    opener_.script = add_two;
    tab_->dodaj_vise_stavki_rashod();
    EXPECT_FALSE(opener_.closed);
    EXPECT_TRUE(opener_.refusal.contains("Insufficient funds")) << "said in the dialog: " << opener_.refusal.toStdString();
    EXPECT_TRUE(tab_->status_label()->text().isEmpty()) << "not behind it";
    EXPECT_TRUE(stored(DataSetId::finansije).empty());
    EXPECT_TRUE(stored(DataSetId::logovi).empty());

    // The same two items as income can be booked: 100 + 470 = 570. They become one record, one
    // transaction and one log entry, not one for each item.
    tab_->prihod_form().status->setCurrentIndex(0);
    tab_->dodaj_vise_stavki_prihod();
    EXPECT_TRUE(opener_.closed);
    const Json records = stored(DataSetId::finansije);
    ASSERT_EQ(records.size(), 1u);
    // The items are joined into one description, each with its quantity and unit price.
    EXPECT_EQ(records[0]["opis"], "Multi-stavka: Folija A (2.0x150.00); Traka (1.0x100.00)");
    EXPECT_DOUBLE_EQ(records[0]["ukupan_iznos"].get<double>(), 470);
    EXPECT_DOUBLE_EQ(balance(), 570);
    EXPECT_EQ(stored(DataSetId::bankovni_racuni)[0]["transakcije"].size(), 1u);
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 1u);
}

// The real edit window: what the edit would refuse, a number too large or a
// total the paying account cannot cover, is said inside it in the colour of
// an error, and the window stays open with what was typed.
TEST_F(FinansijeTabTest, AnEditRefusalShowsInTheWindowInTheErrorColour) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("1", 100, false)}));
    // The numbers agree with each other, 40 and 25 percent giving 10 and 50, and they all differ,
    // so each entry in the window can be found by the text it shows.
    const Json paid = Json{{"id", "RAS_1"},          {"tip", "RASHOD"},     {"opis", "Folija"},
                           {"osnovica", 40.0},       {"pdv_procenat", 25},  {"pdv_iznos", 10.0},
                           {"ukupan_iznos", 50.0},   {"bankovni_racun", "Banka - 1"}, {"status", "Paid"}};
    vlx::test::seed(DataSetId::finansije, Json::array({paid}));
    open();
    WidgetFinanceEditor real(&window_);
    // Replaces the scripted editor for this test, so from here on the edit opens a real modal
    // window.
    tab_->set_editor(&real);
    struct Case {
        const char* behaviour;
        const char* field_shows;  // the field typed into, by what it shows
        QString typed;
        const char* refusal;
    };
    // In the second case even giving back the 50 already paid would leave only 150 on the account,
    // well short of 500.
    const Case cases[] = {
        {"a base of forty digits", "40.0", QString(40, QLatin1Char('9')), "too large"},
        {"a total the account cannot pay", "50.0", QStringLiteral("500"), "Insufficient funds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        vlx::test::select_row(tab_->finansije_tree(), 0);
        vlx::test::DialogSeen seen;
        // Registered before the edit starts, because the edit returns only after its window has
        // closed.
        vlx::test::when_dialog_shown([&](QDialog* dialog) {
            for (auto* e : dialog->findChildren<QLineEdit*>())
                if (e->text() == QLatin1String(c.field_shows)) e->setText(c.typed);
            vlx::test::click_button(dialog, "Save Changes");
            // Taken while the window is still as the save left it; after the reject below it would
            // no longer show whether the refusal had kept it open.
            seen.take(dialog);
            // Ends the modal window that the refusal left open; without it the edit would not
            // return and the test would hang.
            if (dialog->isVisible()) dialog->reject();
        });
        tab_->izmeni_rashod();
        EXPECT_TRUE(seen.open_after_save) << "the refusal kept the window open";
        EXPECT_TRUE(seen.refusal.contains(QLatin1String(c.refusal))) << seen.refusal.toStdString();
        EXPECT_EQ(seen.refusal_colour, QColor(vlx::ui::ERROR_COLOUR));
        EXPECT_TRUE(seen.typed.contains(c.typed)) << "with what was typed";
        // The whole record is compared, so a change to any of its fields would show, not only one
        // to the amounts.
        EXPECT_EQ(stored(DataSetId::finansije), Json::array({paid}));
        EXPECT_DOUBLE_EQ(balance(), 100);
        EXPECT_TRUE(tab_->status_label()->text().isEmpty()) << "nothing said behind the window";
    }
}

TEST_F(FinansijeTabTest, FailedRecordSaveStoresNeitherRecordNorPostingAndReportsNoSuccess) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("1", 100, false)}));
    open();
    {
        // Opened in a block of its own, so this second connection is closed again before the page
        // tries to save.
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        // Blocks only new finance records. The account's table can still be written, so an
        // unchanged balance shows that the posting is not kept without its record.
        db.exec("CREATE TRIGGER block_finansije BEFORE INSERT ON finansije BEGIN SELECT RAISE(ABORT, 'blocked'); END;");
    }
    fill(tab_->prihod_form(), "Prodaja", "100", "B - 1", 0);
    tab_->dodaj_prihod();
    EXPECT_TRUE(stored(DataSetId::finansije).empty());
    EXPECT_DOUBLE_EQ(balance(), 100);
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 0u);
    EXPECT_TRUE(tab_->status_label()->text().contains("blocked")) << tab_->status_label()->text().toStdString();
    // The form keeps its text after a failed save, so the user can try again without retyping.
    EXPECT_EQ(tab_->prihod_form().opis->text(), "Prodaja");
}

// A status change onto an account that is gone is the operation's refusal,
// a warning; the same change that the store fails to write is an error with
// the store's reason, and nothing of it is stored.
TEST_F(FinansijeTabTest, AStatusChangeTellsItsOwnRefusalFromAFailedSave) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("1", 50, false)}));
    const auto income = [](const char* id, const char* account) {
        return Json{{"id", id},           {"tip", "PRIHOD"},       {"opis", id},
                    {"ukupan_iznos", 80.0}, {"bankovni_racun", account}, {"status", "Not Collected"}};
    };
    // The first record names account 9, which does not exist, and the second names account 1,
    // which does. The first can therefore be refused by the rule alone, and the second can fail
    // only on the write.
    vlx::test::seed(DataSetId::finansije, Json::array({income("PRI_1", "B - 9"), income("PRI_2", "B - 1")}));
    open();
    // Done before the triggers exist, so this refusal cannot have come from the store.
    tab_->promeni_status("PRI_1", "Collected");
    EXPECT_EQ(tab_->status_label()->styleSheet(), "color: orange;");
    EXPECT_TRUE(tab_->status_label()->text().contains("9")) << tab_->status_label()->text().toStdString();

    {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        // All three kinds of write are blocked, so the test holds whichever of them the save uses
        // for a changed record.
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            db.exec(std::string("CREATE TRIGGER block_finansije_") + event + " BEFORE " + event +
                    " ON finansije BEGIN SELECT RAISE(ABORT, 'blocked'); END;");
    }
    tab_->promeni_status("PRI_2", "Collected");
    EXPECT_EQ(tab_->status_label()->styleSheet(), "color: red;");
    EXPECT_TRUE(tab_->status_label()->text().contains("blocked")) << tab_->status_label()->text().toStdString();
    EXPECT_EQ(stored(DataSetId::finansije)[1]["status"], "Not Collected");
    // Collecting the income would have raised the balance from 50 to 130; the failed save must
    // leave no part of that behind.
    EXPECT_DOUBLE_EQ(balance(), 50);
}

TEST_F(FinansijeTabTest, ARecordAddedHereAddsItsRowAndASearchedListIsDrawnWholeAgain) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("160-1", 100, false)}));
    vlx::test::seed(DataSetId::kupci, Json::array({{{"naziv", "Kupac A"}}}));
    open();
    QAbstractItemModelTester tester(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    fill(tab_->prihod_form(), "Prvi", "5", "Banka - 160-1", 0);
    tab_->dodaj_prihod();
    // The spies are set after the first addition, so they count only what the second one does to
    // the list.
    QSignalSpy resets(tab_->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(tab_->model(), &QAbstractItemModel::rowsInserted);
    // Refilling the customer box would insert rows into its model, so a count of zero means the
    // box was left alone.
    QSignalSpy customers_refilled(tab_->prihod_form().subjekt->model(), &QAbstractItemModel::rowsInserted);
    fill(tab_->prihod_form(), "Drugi", "7", "Banka - 160-1", 0);
    tab_->dodaj_prihod();
    // One inserted row and no reset: the list grows by the new record and is not rebuilt.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(customers_refilled.count(), 0) << "the customers did not move";
    EXPECT_EQ(tab_->prihod_form().subjekt->findText("Kupac A"), 0);
    // Ids are compared as ordered lists, so the order of the rows has to match the store and not
    // only their number.
    const auto shown = [this] {
        std::vector<std::string> ids;
        for (const auto& row : tab_->model()->rows()) ids.push_back(row.key.toStdString());
        return ids;
    };
    const auto stored_ids = [] {
        std::vector<std::string> ids;
        for (const auto& r : stored(DataSetId::finansije)) ids.push_back(r["id"]);
        return ids;
    };
    EXPECT_EQ(shown(), stored_ids());
    EXPECT_TRUE(tab_->model()->rows().back().cells.contains("Drugi"));

    // A search shows part of the list: the next record draws it whole.
    tab_->search_entry()->setText("Prvi");
    tab_->pretrazi_finansije();
    ASSERT_EQ(tab_->model()->rowCount(), 1);
    fill(tab_->prihod_form(), "Treci", "9", "Banka - 160-1", 0);
    tab_->dodaj_prihod();
    EXPECT_EQ(shown(), stored_ids());
}

TEST_F(FinansijeTabTest, RefreshAndShowAllShowWhatAnotherWorkstationStored) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("160-1", 100, false)}));
    open();
    struct Case {
        const char* name;
        std::function<void()> press;
    };
    const std::vector<Case> cases = {
        {"osvezi_finansije", [this] { tab_->page()->findChild<QPushButton*>("osvezi_finansije")->click(); }},
        {"prikazi_sve", [this] {
             // The search for a word that matches nothing empties the list first, so showing all
             // has to drop the search as well as read the store again.
             tab_->search_entry()->setText("nema");
             tab_->pretrazi_finansije();
             tab_->prikazi_sve_finansije();
         }},
    };
    // Amounts are texts, as they would be typed, and have to agree with each other: 10 and no VAT
    // make 10.
    const NewRecordForm income{.vrsta = Vrsta::prihod,
                               .polja = FinanceForm{.opis = "Druga stanica",
                                                    .sifra_proizvoda = "123456",
                                                    .datum = "2026-03-01",
                                                    .osnovica = "10",
                                                    .pdv_procenat = "0",
                                                    .pdv_iznos = "0",
                                                    .ukupan_iznos = "10",
                                                    .bankovni_racun = "Banka - 160-1",
                                                    .status = "Collected"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another workstation, open since before, books a collected income of 10.
        vlx::core::SetsOwner other;
        // Loaded anew for each case, so the second pass starts from a store that already holds the
        // first pass's record and balance.
        other.load();
        const auto added = commit(other, add_record, income);
        ASSERT_TRUE(added);
        const std::string& id = added.shown.id;
        // The page must not know the record yet; otherwise finding it after the press would prove
        // nothing about the press.
        EXPECT_EQ(row_of(id), -1);
        c.press();
        EXPECT_GE(row_of(id), 0) << "the list shows the other workstation's record";
    }
    // Two cases booked 10 each on the opening 100.
    EXPECT_DOUBLE_EQ(balance(), 120);

    // A record added here now keeps both, and their postings.
    fill(tab_->prihod_form(), "Prodaja", "5", "Banka - 160-1", 0);
    tab_->dodaj_prihod();
    // The page's own save must build on what it has just read. Saving from older data would lose
    // the other two records or their postings, and the balance would miss the 125 expected from
    // 120 + 5.
    EXPECT_EQ(stored(DataSetId::finansije).size(), 3u);
    EXPECT_DOUBLE_EQ(balance(), 125);
    EXPECT_EQ(stored(DataSetId::bankovni_racuni)[0]["transakcije"].size(), 3u);
}

}  // namespace
