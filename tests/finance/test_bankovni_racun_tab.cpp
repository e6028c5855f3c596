// The bank-accounts page offscreen with scripted dialogs: opening accounts,
// deposits through the number dialog, deletion, the transactions window, and
// the refresh that shows what another workstation stored.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "core/sets_owner.h"
#include "finance/account_fields.h"
#include "finance/bankovni_racun_tab.h"
#include "finance/finance_changes.h"
#include "ui/rows_model.h"
#include "finance_pages.h"
#include "support/page_test.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"

using namespace vlx::finance;
using vlx::Json;
using vlx::core::DataSetId;
using vlx::test::bank_account;
using vlx::test::stored;

namespace {

// Drives the bank-accounts page through its entries, combo box and action methods, then checks the
// stored sets, the list model and the dialogs that were shown. The usual path is to seed the
// stored accounts, open the page, queue the dialog answers, call an action and read the storage
// back. Seeding comes before open() because the page shows what it has read, and a later change in
// storage stays unseen until a refresh. Answers are queued before the action because it asks for
// them while it runs.
class BankovniRacunTabTest : public vlx::test::PageTest<BankovniRacunTab> {
protected:
    void open() {
        // The lambda captures the fixture and reads tab_ only when it runs, so it can be assigned
        // before the page is opened. It runs the tab's refresh steps one after another in the
        // order refresh_steps() gives them.
        after_refresh_ = [this] {
            for (auto& step : tab_->refresh_steps()) step.run();
        };
        open_page({.reread_on_refresh = true, .page_refreshes = true});
    }
    // Reads the storage and not the page, so a matching balance proves that the action was saved.
    double balance(std::size_t i = 0) { return stored(DataSetId::bankovni_racuni)[i]["stanje"].get<double>(); }
};

TEST_F(BankovniRacunTabTest, OpensAnAccountFromTheFormAndTheAskedNumber) {
    open();
    // Attached before the account is added, so the model's change signals are checked as well.
    // Fatal mode aborts the run as soon as the model breaks the rules of Qt's item models.
    QAbstractItemModelTester tester(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    tab_->banka_entry()->setText(" Banka Intesa ");
    tab_->naziv_entry()->setText("Glavni");
    // A negative opening balance is taken even with the check box cleared; the rule applies to
    // later deposits and withdrawals, not to the opening.
    tab_->stanje_entry()->setText("-100");
    tab_->negativno_check()->setChecked(false);
    // The account number has no entry on the form. The page asks for it in a text dialog, so the
    // answer must be waiting before the action is called.
    dialogs_.text_answers = {QString("160-1")};
    tab_->dodaj_bankovni_racun();

    const Json accounts = stored(DataSetId::bankovni_racuni);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]["banka"], "Banka Intesa");
    EXPECT_EQ(accounts[0]["allow_negative_balance"], false);
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 1u);
    EXPECT_EQ(tab_->model()->rowCount(), 1);
    EXPECT_TRUE(tab_->banka_entry()->text().isEmpty());
    // The currency entry is not cleared like the bank's: a field with a standard value keeps its
    // text after an opening.
    EXPECT_EQ(tab_->valuta_entry()->text(), "RSD");

    // The same number again is refused and nothing is stored.
    tab_->banka_entry()->setText("B");
    tab_->naziv_entry()->setText("N");
    tab_->stanje_entry()->setText("1");
    dialogs_.text_answers = {QString("160-1")};
    tab_->dodaj_bankovni_racun();
    EXPECT_EQ(stored(DataSetId::bankovni_racuni).size(), 1u);
    EXPECT_TRUE(tab_->status_label()->text().contains("160-1"));
}

// Each field of the account's description has its entry on the form (or is
// asked for), its column in the list, its place in the stored account and
// its detail in the opening's log, so a field added to the description
// cannot be missed by any of them.
TEST_F(BankovniRacunTabTest, EveryDescribedFieldIsTypedShownStoredAndLogged) {
    open();
    // Text fields get a value made from their own key, so two swapped fields cannot pass for each
    // other. Amounts get 1250.5, whose stored number and shown text, 1250.50, differ.
    const auto typed = [](const AccountField& field) {
        return field.kind == FieldKind::amount ? std::string("1250.5") : "x-" + std::string(field.key);
    };
    std::string broj;
    for (const AccountField& field : ACCOUNT_FIELDS) {
        // Form row 0 marks a field that has no entry and is asked for in a dialog. The last such
        // field wins, and the check after the loop expects it to be the account number.
        if (field.form_row == 0) {
            broj = typed(field);
            continue;
        }
        QLineEdit* entry = tab_->entry(field.key);
        ASSERT_NE(entry, nullptr) << field.key;
        EXPECT_EQ(entry->text().toStdString(), field.standard) << field.key;
        entry->setText(QString::fromStdString(typed(field)));
    }
    ASSERT_EQ(broj, typed(account_field(vlx::finance::polja::broj))) << "the page asks for the number alone";
    dialogs_.text_answers = {QString::fromStdString(broj)};
    tab_->dodaj_bankovni_racun();

    const Json accounts = stored(DataSetId::bankovni_racuni);
    ASSERT_EQ(accounts.size(), 1u) << tab_->status_label()->text().toStdString();
    const Json log = stored(DataSetId::logovi);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(tab_->model()->rowCount(), 1);
    const auto& cells = tab_->model()->rows()[0].cells;
    // The cells follow the order of ACCOUNT_FIELDS, so one index serves both below; the ASSERT
    // keeps that index within the row.
    ASSERT_EQ(cells.size(), static_cast<qsizetype>(ACCOUNT_FIELDS.size()));
    for (std::size_t c = 0; c < ACCOUNT_FIELDS.size(); ++c) {
        const AccountField& field = ACCOUNT_FIELDS[c];
        const Json value = field.kind == FieldKind::amount ? Json(1250.5) : Json(typed(field));
        EXPECT_EQ(accounts[0][field.key], value) << field.key;
        // The log has its own names for the details, taken from field.logged, while the stored
        // account uses field.key.
        EXPECT_EQ(log[0]["detalji"][field.logged], value) << field.key;
        EXPECT_EQ(tab_->model()->headerData(static_cast<int>(c), Qt::Horizontal).toString().toStdString(),
                  column_heading(field))
                << field.key;
        EXPECT_EQ(cells[static_cast<qsizetype>(c)].toStdString(),
                  field.kind == FieldKind::amount ? "1250.50" : typed(field))
                << field.key;
        // Covers only fields with an entry. One with a standard keeps what was typed, here "x-"
        // and its key, and does not go back to the standard.
        if (QLineEdit* entry = tab_->entry(field.key)) {
            EXPECT_EQ(entry->text().toStdString(), field.standard.empty() ? std::string() : typed(field))
                    << "cleared after the opening unless it keeps its standard: " << field.key;
        }
    }
}

TEST_F(BankovniRacunTabTest, DialogRefusesAmountsBelowACentAndNegativeAccountTakesOnlyEnough) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("160-1", -100, false)}));
    open();
    // Two separate checks are at work. The dialog turns down -5, 0 and 0.005 as less than 0.01 and
    // asks again; 50 gets through the dialog, and then the account's rule refuses it because -100
    // + 50 is -50.
    dialogs_.text_answers = {QString("-5"), QString("0"), QString("0.005"), QString("50")};
    tab_->dodaj_novac_racunu();
    EXPECT_EQ(dialogs_.count("error"), 3u);  // the dialog asked again three times
    EXPECT_DOUBLE_EQ(balance(), -100);       // -50 would still be below zero
    EXPECT_TRUE(tab_->status_label()->text().contains("50.00")) << tab_->status_label()->text().toStdString();
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 0u);

    // -100 + 150 = 50 is no longer below zero, so this deposit is stored, with one transaction and
    // one log entry.
    dialogs_.text_answers = {QString("150")};
    tab_->dodaj_novac_racunu();
    EXPECT_DOUBLE_EQ(balance(), 50);
    const Json t = stored(DataSetId::bankovni_racuni)[0]["transakcije"];
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]["tip"], "Addition");
    EXPECT_EQ(vlx::test::log_entries_of("Dodavanje"), 1u);
}

TEST_F(BankovniRacunTabTest, WithdrawalOnAnAccountThatMayGoNegative) {
    vlx::test::seed(DataSetId::bankovni_racuni,
                    Json::array({bank_account("1", 0, true), bank_account("2", 10, true)}));
    open();
    tab_->racun_combo()->setCurrentIndex(1);
    // This account may go negative, so the dialog sets no minimum and takes a negative amount as a
    // withdrawal: 10 - 25 = -15. The log keeps the sign of the amount.
    dialogs_.text_answers = {QString("-25")};
    tab_->dodaj_novac_racunu();
    EXPECT_DOUBLE_EQ(balance(1), -15);
    EXPECT_EQ(tab_->racun_combo()->currentIndex(), 0);  // the selection returns to the first account
    const Json log = stored(DataSetId::logovi);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_DOUBLE_EQ(log[0]["detalji"]["dodato"].get<double>(), -25);
}

TEST_F(BankovniRacunTabTest, DeletionProtectsTheStandardAccountAndAsksTwiceWithTransactions) {
    Json with_entries = bank_account("2", 10, true);
    with_entries["transakcije"].push_back(Json{{"iznos", 10}});
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("95000001", 0, true), with_entries}));
    open();
    // The first account is the selected one after opening. Its deletion ends in a warning and both
    // accounts stay stored.
    tab_->obrisi_bankovni_racun();
    EXPECT_EQ(dialogs_.count("warning"), 1u);
    EXPECT_EQ(stored(DataSetId::bankovni_racuni).size(), 2u);

    tab_->racun_combo()->setCurrentIndex(1);
    // An account with transactions needs two confirmations. A yes followed by a no must leave it
    // stored, so the second answer decides.
    dialogs_.yes_no_answers = {true, false};
    tab_->obrisi_bankovni_racun();
    EXPECT_EQ(dialogs_.count("question"), 2u);
    EXPECT_EQ(stored(DataSetId::bankovni_racuni).size(), 2u);

    // Selected again so that the test does not rest on where the refused deletion left the combo
    // box.
    tab_->racun_combo()->setCurrentIndex(1);
    dialogs_.yes_no_answers = {true, true};
    tab_->obrisi_bankovni_racun();
    EXPECT_EQ(stored(DataSetId::bankovni_racuni).size(), 1u);
    EXPECT_EQ(vlx::test::log_entries_of("Brisanje"), 1u);
}

TEST_F(BankovniRacunTabTest, TransactionsWindowListsTheSelectedAccount) {
    Json a = bank_account("1", 10, true);
    a["transakcije"].push_back(Json{{"datum", "2026-01-01 10:00:00"}, {"opis", "Uplata"}, {"iznos", 10},
                                    {"tip", "Addition"}, {"stanje_nakon", 10}});
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({a}));
    open();
    QWidget* window = tab_->prikazi_transakcije_racuna();
    ASSERT_NE(window, nullptr);
    auto* table = window->findChild<QTableView*>("transakcije_tree");
    ASSERT_NE(table, nullptr);
    // Column 2 holds the amount, stored as the number 10 and shown with two decimals.
    EXPECT_EQ(table->model()->data(table->model()->index(0, 2)).toString(), "10.00");
    window->close();

    open();
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array());
    // The order matters: the sets first take in the emptied storage, then the page is rebuilt from
    // them. Without the reload the page would still work from the account it had read.
    sets_->reload_changed();
    tab_->refresh_bankovni_racun();
    EXPECT_EQ(tab_->prikazi_transakcije_racuna(), nullptr);
    tab_->dodaj_novac_racunu();
    EXPECT_EQ(dialogs_.count("text"), 0u);  // no account: only a warning
}

// Balances grown by many postings carry float residue; the list shows money.
TEST_F(BankovniRacunTabTest, TheListShowsBalancesWithTwoDecimals) {
    // Each pair is a stored balance and its text in the list. A null Json stands for an account
    // without the key; the loop then erases the key instead of storing a null.
    const std::pair<Json, const char*> cases[] = {
            {159113.34000000003, "159113.34"},
            {-61437.5, "-61437.50"},
            {1250000.5, "1250000.50"},
            {Json(), "0.00"},  // no balance stored
    };
    Json accounts = Json::array();
    for (const auto& [stanje, shown] : cases) {
        // The array's size so far gives the accounts the numbers 1 to 4, so no two share a number.
        Json a = bank_account(std::to_string(accounts.size() + 1), 0, true);
        if (stanje.is_null())
            a.erase("stanje");
        else
            a["stanje"] = stanje;
        accounts.push_back(a);
    }
    vlx::test::seed(DataSetId::bankovni_racuni, accounts);
    open();
    ASSERT_EQ(tab_->model()->rowCount(), 4);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(tab_->model()->rows()[i].cells[3], cases[i].second) << cases[i].second;
}

TEST_F(BankovniRacunTabTest, RefreshShowsWhatAnotherWorkstationStored) {
    vlx::test::seed(DataSetId::bankovni_racuni, Json::array({bank_account("160-1", 100, false)}));
    open();
    ASSERT_EQ(tab_->model()->rowCount(), 1);

    // Another workstation, open since before, pays 50 in and opens 160-2.
    vlx::core::SetsOwner other;
    // The second owner loads its own copy of the sets from the same storage, so its commits reach
    // the files without passing through the page.
    other.load();
    ASSERT_TRUE(vlx::core::commit(other, deposit, DepositForm{.broj = "160-1", .iznos = 50}));
    const NewAccountForm form{.broj = "160-2", .banka = "Banka", .naziv = "Devizni", .stanje = "0", .valuta = "EUR",
                              .allow_negative_balance = true};
    ASSERT_TRUE(commit(other, open_account, form));
    // The page still shows one row: a change in storage does not reach it by itself.
    EXPECT_EQ(tab_->model()->rowCount(), 1);

    // The button is found by its object name and clicked, so the test takes the user's route to a
    // refresh instead of calling the tab's method.
    tab_->page()->findChild<QPushButton*>("osvezi")->click();
    ASSERT_EQ(tab_->model()->rowCount(), 2);
    EXPECT_EQ(tab_->model()->rows()[0].cells[3], "150.00");
    EXPECT_EQ(tab_->racun_combo()->count(), 2);

    // A deposit made here now keeps the other workstation's.
    dialogs_.text_answers = {QString("10")};
    tab_->dodaj_novac_racunu();
    // 100 + 50 + 10 = 160. A deposit counted from the balance read at opening would have stored
    // 110 and lost the other workstation's 50.
    EXPECT_DOUBLE_EQ(balance(), 160);
    EXPECT_EQ(stored(DataSetId::bankovni_racuni).size(), 2u);
}

}  // namespace
