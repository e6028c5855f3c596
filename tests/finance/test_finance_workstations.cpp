// Finance records and bank accounts from two workstations on one file: each
// side acts from what it held before the other's save and both changes are
// stored, a record keeping its bank posting beside the other side's record;
// a change whose funds, record or account went meanwhile is refused with
// its usual message and nothing written; a record, its posting and its log
// entry are stored together or not at all.
#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/numbers.h"
#include "core/utils_storage.h"
#include "finance/finance_changes.h"
#include "finance/multi_item.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::finance {
namespace {

using core::DataSetId;
using test::Act;
using test::stored_set;

// Passed to build_multi_record when the multi-item total is worked out below. Only that total is
// read from the result, so the moment chosen here affects no expectation.
constexpr const char* kNow = "2026-03-01 09:00:00";

// An account with a starting balance and no transactions behind it, so postings() counts just what
// a test adds. Overdraft is off, and that is what makes an expense larger than the balance
// refusable.
Json account(const std::string& broj, double stanje) {
    return Json{{"broj", broj},     {"banka", "B"},    {"naziv", "Tekući"},
                {"stanje", stanje}, {"valuta", "RSD"}, {"allow_negative_balance", false},
                {"transakcije", Json::array()}};
}

// VAT is zero, so the base and the total are the same number and a collected or paid record moves
// exactly `total`. The account is named in the "bank - number" form, "B - 160-1", so the "B" here
// has to match the bank given by account().
Json record(const std::string& id, const std::string& tip, double total, const std::string& status,
            const std::string& broj) {
    return Json{{"id", id},          {"tip", tip},         {"opis", "Stavka " + id},
                {"sifra_proizvoda", "123456"}, {"kupac", "Kupac A"}, {"datum", "2026-03-01"},
                {"osnovica", total}, {"pdv_procenat", 0},  {"pdv_iznos", 0.0},
                {"ukupan_iznos", total}, {"bankovni_racun", "B - " + broj}, {"status", status}};
}

// Anything other than "PRIHOD" counts as an expense.
Vrsta vrsta_of(const Json& r) { return core::text_of(r, "tip") == "PRIHOD" ? Vrsta::prihod : Vrsta::rashod; }

// The record's fields typed into its entry form; it is stored under an id
// of its own, and its description names it.
Act add(Json r) {
    // The record is captured by value, because the act is kept in a case table and run after the
    // arguments that built it are gone. The form is made when the act runs, and only the commit's
    // status is passed on.
    return [=](core::LoadedSets& sets) {
        const Vrsta vrsta = vrsta_of(r);
        return commit(sets, add_record, NewRecordForm{.vrsta = vrsta, .polja = edit_form_of(r, vrsta)}).status;
    };
}

// Two items of 2 x 150 at 20% and 1 x 100 at 10%: 470 collected on 160-1.
MultiItemAddition multi_items() {
    // Both items carry product codes of their own; build_item still has to be given a source of
    // codes.
    const auto code = [] { return std::string("100001"); };
    Json items = Json::array();
    // 2 x 150 = 300 plus 20% is 360, and 100 plus 10% is 110, which together make 470. Both items
    // name the same account as the record form below.
    for (const ItemForm& form : {ItemForm{"Folija", "100001", "Material", "Kupac A", "2", "150", "20", "B - 160-1"},
                                 ItemForm{"Traka", "100002", "Material", "Kupac A", "1", "100", "10", "B - 160-1"}})
        items.push_back(build_item(Vrsta::prihod, form, code).value());
    // The status is "Collected", so storing the record also posts its total to 160-1; the
    // two-workstation test expects 1000 plus that total there.
    return MultiItemAddition{.vrsta = Vrsta::prihod,
                             .items = std::move(items),
                             .polja = MultiRecordForm{.kupac = "Kupac A",
                                                      .datum = "2026-03-01",
                                                      .bankovni_racun = "B - 160-1",
                                                      .valuta = "RSD",
                                                      .status = "Collected"}};
}

Act add_multi() {
    // The items are built anew on each run, so nothing is shared between the cases that use this
    // act.
    return [](core::LoadedSets& sets) { return commit(sets, add_multi_item_record, multi_items()).status; };
}

Act set_status(const std::string& id, const std::string& status) {
    // Only the id and the new status are given. Whether money has to move is worked out by
    // change_status from the stored record, as when PRI_1 turns "Collected" and 160-1 goes from
    // 1000 to 1100.
    return [=](core::LoadedSets& sets) {
        return commit(sets, change_status, StatusChange{.id = id, .novi_status = status}).status;
    };
}

Act erase_record(const std::string& id) {
    // The choice carries an id and no copy of the record, so the amount given back to the account
    // comes from the record as the computation finds it.
    return [=](core::LoadedSets& sets) { return core::commit(sets, delete_record, RecordChoice{.id = id}).status; };
}

// The edit window's form opened on the record as `sets` holds it, changed.
std::pair<Vrsta, FinanceForm> edit_window(const core::LoadedSets& sets, const std::string& id,
                                          const std::function<void(FinanceForm&)>& change) {
    // When no record has the id, the form stays blank and the kind stays income, and `change` is
    // still applied. The tests therefore open the window on a side that still holds the record,
    // and leave the refusal to edit_record.
    FinanceForm form;
    Vrsta vrsta = Vrsta::prihod;
    for (const Json& r : sets.get(DataSetId::finansije))
        if (core::text_of(r, "id") == id) {
            vrsta = vrsta_of(r);
            form = edit_form_of(r, vrsta);
        }
    // Applied last, over the fields copied from the record, so each field the test doesn't touch
    // keeps the value this side held.
    change(form);
    return {vrsta, form};
}

RecordEdit edit_of(const core::LoadedSets& sets, const std::string& id,
                   const std::function<void(FinanceForm&)>& change) {
    // The kind comes from the record together with its fields, since edit_form_of needs it to fill
    // the form and edit_record gets the same one.
    const auto [vrsta, form] = edit_window(sets, id, change);
    return RecordEdit{.id = id, .vrsta = vrsta, .polja = form};
}

Act edit(const std::string& id, std::function<void(FinanceForm&)> change) {
    // edit_of reads `sets` before the commit starts, so the form shows what this workstation held,
    // even when the other side has saved since. That stale form is the situation the edit cases
    // need.
    return [=](core::LoadedSets& sets) { return core::commit(sets, edit_record, edit_of(sets, id, change)).status; };
}

Act new_account(const std::string& broj) {
    return [=](core::LoadedSets& sets) {
        // The opening balance is text, as typed into the form, and zero, so opening an account
        // leaves the balances of the others as they were.
        const NewAccountForm form{.broj = broj, .banka = "B", .naziv = "Devizni", .stanje = "0", .valuta = "EUR",
                                  .allow_negative_balance = false};
        return commit(sets, open_account, form).status;
    };
}

Act drop_account(const std::string& broj) {
    return [=](core::LoadedSets& sets) { return commit(sets, delete_account, AccountChoice{.broj = broj}).status; };
}

Act pay_in(const std::string& broj, double iznos) {
    // A deposit names an account and no record, so the finance records play no part in it.
    return [=](core::LoadedSets& sets) {
        return core::commit(sets, deposit, DepositForm{.broj = broj, .iznos = iznos}).status;
    };
}

// Returns the first match, or null when there is none. The pointer leads into `list`, so callers
// keep the list in a named variable for as long as they use the result.
const Json* find(const Json& list, const char* field, const std::string& value) {
    for (const Json& e : list)
        if (core::text_of(e, field) == value) return &e;
    return nullptr;
}

// Read from the stored file, not from either workstation's memory. A missing account gives -1, a
// balance the seeded accounts can't reach as they may not go negative, so a lost account fails the
// expectation instead of passing as empty.
double balance(const std::string& broj) {
    const Json accounts = stored_set(DataSetId::bankovni_racuni);
    const Json* a = find(accounts, "broj", broj);
    return a ? core::number_field(*a, "stanje") : -1.0;
}

// Counts the stored transactions of one account. Zero stands both for no postings and for no such
// account, so the cases that use it check the balance as well.
std::size_t postings(const std::string& broj) {
    const Json accounts = stored_set(DataSetId::bankovni_racuni);
    const Json* a = find(accounts, "broj", broj);
    return a ? (*a)["transakcije"].size() : 0;
}

// The stored records by name: the seeded ones by their ids, an added one
// by the description that names it ("Stavka PRI_2": "PRI_2", whatever id it
// was stored under), a multi-item record as "multi".
std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const Json& r : stored_set(DataSetId::finansije)) {
        const std::string id = core::text_of(r, "id");
        const std::string opis = core::text_of(r, "opis");
        // Seeded records are recognised by id before the description is looked at, since an edit
        // may change the description: PRI_1 described as "Prodaja" would otherwise be listed as
        // "multi".
        if (id == "PRI_1" || id == "RAS_1")
            out.push_back(id);
        else
            out.push_back(opis.starts_with("Stavka ") ? opis.substr(7) : "multi");
    }
    return out;
}

// In stored order, so the expectations also check that a new account comes after the ones already
// there.
std::vector<std::string> account_numbers() {
    std::vector<std::string> out;
    for (const Json& a : stored_set(DataSetId::bankovni_racuni)) out.push_back(core::text_of(a, "broj"));
    return out;
}

// Returns a copy, because the list it is found in ends with this function. A missing record gives
// a null value, which equals none of the expected fields.
Json record_of(const std::string& id) {
    const Json records = stored_set(DataSetId::finansije);
    const Json* r = find(records, "id", id);
    return r ? *r : Json();
}

// There is no SetUp here, so nothing is stored until a test calls seed(). Tests that run several
// cases call it before each one, to start again from the same balances.
class FinanceWorkstations : public test::WorkdirTest {
protected:
    // Accounts 160-1 (1000) and 160-2 (500), neither may go negative; an
    // uncollected income of 100 on 160-1 and a paid expense of 50 on 160-2.
    void seed() {
        // The order matters: 160-1 is at place 0 and 160-2 at place 1, and the test of single
        // account entries refers to them by place.
        Json accounts = Json::array({account("160-1", 1000), account("160-2", 500)});
        // PRI_1 is uncollected, so its 100 is not yet in the 1000 on 160-1. RAS_1 is paid, so the
        // 500 on 160-2 is what remains after its 50, and deleting it brings the account to 550.
        Json records = Json::array({record("PRI_1", "PRIHOD", 100, "Not Collected", "160-1"),
                                    record("RAS_1", "RASHOD", 50, "Paid", "160-2")});
        Json empty = Json::array();
        ASSERT_TRUE(core::save_set(DataSetId::bankovni_racuni, accounts).ok());
        ASSERT_TRUE(core::save_set(DataSetId::finansije, records).ok());
        // The log is emptied too, so entries from an earlier case can't be taken for those of the
        // next one.
        ASSERT_TRUE(core::save_set(DataSetId::logovi, empty).ok());
    }
};

TEST_F(FinanceWorkstations, BothSidesChangesAreStored) {
    using Strings = std::vector<std::string>;
    const MultiItemAddition multi = multi_items();
    // The expected total comes from the same function that builds the stored record. The id
    // "FIN_1" is a placeholder, as nothing built here is saved.
    const double multi_total = core::number_field(
            build_multi_record(multi.vrsta, multi.items, multi.polja, "FIN_1", kNow), "ukupan_iznos");
    const std::vector<test::BothStoredRow> cases = {
        {"addition beside addition", add(record("PRI_2", "PRIHOD", 200, "Collected", "160-1")),
         add(record("RAS_2", "RASHOD", 100, "Paid", "160-1")),
         [] {
             EXPECT_EQ(ids(), (Strings{"PRI_1", "RAS_1", "PRI_2", "RAS_2"}));
             // 1000 + 200 - 100. Had B's save replaced A's account entry, the balance would be 900
             // with one posting.
             EXPECT_DOUBLE_EQ(balance("160-1"), 1100) << "A's posting kept beside B's";
             EXPECT_EQ(postings("160-1"), 2u);
         },
         2},
        {"multi-item addition beside addition", add_multi(), add(record("PRI_2", "PRIHOD", 200, "Collected", "160-2")),
         [multi_total] {
             EXPECT_EQ(ids(), (Strings{"PRI_1", "RAS_1", "multi", "PRI_2"}));
             EXPECT_DOUBLE_EQ(balance("160-1"), 1000 + multi_total);
             // Each side posts to a different account here, so both entries must survive in the
             // one stored set: 500 + 200 on 160-2.
             EXPECT_DOUBLE_EQ(balance("160-2"), 700);
         },
         2},
        {"status change beside addition", set_status("PRI_1", "Collected"),
         add(record("RAS_2", "RASHOD", 30, "Paid", "160-1")),
         [] {
             EXPECT_EQ(record_of("PRI_1")["status"], "Collected");
             EXPECT_EQ(ids(), (Strings{"PRI_1", "RAS_1", "RAS_2"}));
             // 1000 + 100 from the collected income - 30 for the new expense.
             EXPECT_DOUBLE_EQ(balance("160-1"), 1070);
         },
         1},
        {"edit beside deletion", edit("PRI_1", [](FinanceForm& f) { f.opis = "Prodaja"; }), erase_record("RAS_1"),
         [] {
             EXPECT_EQ(ids(), (Strings{"PRI_1"}));
             EXPECT_EQ(record_of("PRI_1")["opis"], "Prodaja");
             EXPECT_DOUBLE_EQ(balance("160-2"), 550) << "the deleted expense went back";
         },
         1},
        {"deletion beside status change", erase_record("RAS_1"), set_status("PRI_1", "Collected"),
         [] {
             EXPECT_EQ(ids(), (Strings{"PRI_1"}));
             EXPECT_DOUBLE_EQ(balance("160-1"), 1100);
             EXPECT_DOUBLE_EQ(balance("160-2"), 550);
         },
         1},
        {"edit that moves money beside addition", edit("RAS_1", [](FinanceForm& f) { f.ukupan_iznos = "80"; }),
         add(record("PRI_2", "PRIHOD", 200, "Collected", "160-2")),
         [] {
             EXPECT_DOUBLE_EQ(core::number_field(record_of("RAS_1"), "ukupan_iznos"), 80);
             EXPECT_EQ(ids(), (Strings{"PRI_1", "RAS_1", "PRI_2"}));
             // Raising the expense from 50 to 80 takes only the difference of 30, and the other
             // side's income adds 200, which leaves 670.
             EXPECT_DOUBLE_EQ(balance("160-2"), 500 - 30 + 200);
         },
         1},
        {"account opened beside deposit", new_account("160-3"), pay_in("160-1", 25),
         [] {
             EXPECT_EQ(account_numbers(), (Strings{"160-1", "160-2", "160-3"}));
             EXPECT_DOUBLE_EQ(balance("160-1"), 1025);
         },
         2},
        {"deposit beside addition", pay_in("160-1", 10), add(record("PRI_2", "PRIHOD", 5, "Collected", "160-1")),
         [] {
             // Both sides started from 1000, so 1015 shows that the second amount was added to the
             // first one's result; 1005 or 1010 would mean that one was lost.
             EXPECT_DOUBLE_EQ(balance("160-1"), 1015);
             EXPECT_EQ(postings("160-1"), 2u);
         },
         2},
        {"account deleted beside addition", drop_account("160-2"),
         add(record("PRI_2", "PRIHOD", 5, "Collected", "160-1")),
         [] {
             EXPECT_EQ(account_numbers(), (Strings{"160-1"}));
             EXPECT_DOUBLE_EQ(balance("160-1"), 1005);
             // RAS_1 was paid from 160-2 and stays in the records after that account is deleted.
             EXPECT_EQ(ids(), (Strings{"PRI_1", "RAS_1", "PRI_2"}));
         },
         2},
    };
    // Seeded through a callback so that each row starts from the same file, whatever the row
    // before it stored.
    test::expect_each_both_stored(cases, [this] { seed(); });
}

// The page shows what the stored computation did: a deposit computed again
// over the other workstation's shows the balances it stored, and a change to
// a record whether it moved money (the bank-accounts page is then redrawn).
TEST_F(FinanceWorkstations, WhatAChangeShowsIsWhatItsStoredComputationDid) {
    seed();
    core::SetsOwner a, b;
    // Both sides load before either one saves, so b still holds 1000 when it commits. Loading b
    // after a's deposit would leave nothing to compute again.
    a.load();
    b.load();
    ASSERT_TRUE(pay_in("160-1", 10)(a));
    const auto paid = core::commit(b, deposit, DepositForm{.broj = "160-1", .iznos = 25});
    ASSERT_TRUE(paid);
    // 1000 + 10 from a gives 1010, then b's 25 gives 1035. Balances computed from what b held
    // would have shown 1000 and 1025.
    EXPECT_DOUBLE_EQ(paid.shown.staro_stanje, 1010);
    EXPECT_DOUBLE_EQ(paid.shown.novo_stanje, 1035);
    EXPECT_DOUBLE_EQ(balance("160-1"), 1035);

    using Shown = core::Committed<RecordShown>;
    // Unlike the acts above, these return the whole commit result, since the test needs `shown`
    // and not just the status.
    const auto erased = [](const std::string& id) {
        return [id](core::LoadedSets& sets) { return core::commit(sets, delete_record, RecordChoice{.id = id}); };
    };
    const auto edited = [](const std::string& id, std::function<void(FinanceForm&)> change) {
        return [id, change](core::LoadedSets& sets) {
            return core::commit(sets, edit_record, edit_of(sets, id, change));
        };
    };
    struct Case {
        const char* name;
        std::function<Shown(core::LoadedSets&)> act;
        bool moved;
    };
    // Money moves when a record that counts on its account is removed or changes its total, or
    // when one starts to count. An uncollected income has posted nothing, and a new description
    // leaves the amount alone even on a paid expense.
    const std::vector<Case> cases = {
        {"uncollected income deleted", erased("PRI_1"), false},
        {"paid expense deleted", erased("RAS_1"), true},
        {"uncollected income described anew", edited("PRI_1", [](FinanceForm& f) { f.opis = "Prodaja"; }), false},
        {"paid expense described anew", edited("RAS_1", [](FinanceForm& f) { f.opis = "Folija"; }), false},
        {"paid expense's total changed", edited("RAS_1", [](FinanceForm& f) { f.ukupan_iznos = "80"; }), true},
        {"income collected in the edit window", edited("PRI_1", [](FinanceForm& f) { f.status = "Collected"; }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        // Taken after seeding and before the act, so any difference found later comes from the act
        // alone.
        const Json accounts_before = stored_set(DataSetId::bankovni_racuni);
        core::SetsOwner sets;
        sets.load();
        const Shown done = c.act(sets);
        ASSERT_TRUE(done);
        EXPECT_EQ(done.shown.accounts_moved, c.moved);
        // Ties the flag to the file: the stored accounts must differ exactly when the result says
        // they moved, so a flag that is wrong in either direction fails.
        EXPECT_EQ(stored_set(DataSetId::bankovni_racuni) != accounts_before, c.moved);
    }
}

// A posting changes its one account's entry where it stands: the accounts
// are never given whole, so an income or a status change costs what that
// account holds, not what every account holds.
TEST_F(FinanceWorkstations, APostingChangesItsOneAccountsEntryWhereItStands) {
    seed();
    // Each account holds a transaction from before, which a posting keeps.
    Json accounts = core::load_set(DataSetId::bankovni_racuni).data;
    for (Json& a : accounts)
        a["transakcije"].push_back(Json{{"datum", "2026-01-02 08:00:00"}, {"opis", "PRIHOD: ranije"}, {"iznos", 1.0},
                                        {"tip", "PRIHOD"}, {"stanje_nakon", 1.0}});
    ASSERT_TRUE(core::save_set(DataSetId::bankovni_racuni, accounts).ok());
    core::SetsOwner sets;
    // Loaded after the earlier transactions are saved, so the computations below see them and
    // could lose them.
    sets.load();
    // Some computations give a bare Change and others a struct that holds one beside what the page
    // shows. The type is decided at compile time, so one helper serves both. The computation must
    // have succeeded, as its result is dereferenced at once.
    const auto change_of = [](const auto& computed) -> core::Change {
        if constexpr (std::is_same_v<std::decay_t<decltype(*computed)>, core::Change>)
            return *computed;
        else
            return computed->change;
    };
    const Json income = record("PRI_2", "PRIHOD", 200, "Collected", "160-2");
    struct Case {
        const char* name;
        std::function<core::Change()> compute;
        std::size_t place;  // of the account posted on
        double balance;     // it holds after
        std::size_t added = 1;  // transactions the account gains
    };
    const core::Context& ctx = sets.context();
    // The computations are called directly and nothing is committed, so `sets` stays as loaded.
    // Each case starts from 1000 and 500, and no new seeding is needed between them.
    const std::vector<Case> cases = {
        {"income",
         [&] {
             return change_of(add_record(
                     NewRecordForm{.vrsta = Vrsta::prihod, .polja = edit_form_of(income, Vrsta::prihod)}, sets, ctx));
         },
         1, 700},
        {"status change",
         [&] { return change_of(change_status(StatusChange{.id = "PRI_1", .novi_status = "Collected"}, sets, ctx)); },
         0, 1100},
        {"edit",
         [&] {
             // The total goes from 50 to 80, so 160-2 drops by 30 to 470. This is the one case
             // that adds two transactions to the account.
             const auto edit = edit_of(sets, "RAS_1", [](FinanceForm& f) { f.ukupan_iznos = "80"; });
             return change_of(edit_record(edit, sets, ctx));
         },
         1, 470, 2},
        {"deletion", [&] { return change_of(delete_record(RecordChoice{.id = "RAS_1"}, sets, ctx)); }, 1, 550},
        {"deposit", [&] { return change_of(deposit(DepositForm{.broj = "160-1", .iznos = 25}, sets, ctx)); }, 0, 1025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::Change change = c.compute();
        for (const auto& [id, value] : change.sets) EXPECT_NE(id, DataSetId::bankovni_racuni) << "given whole";
        // The account given a new value, or amended where it stands.
        std::vector<std::size_t> places;
        // The place is the entry's index in the accounts array. Both ways of changing an entry are
        // gathered into one list, so the test accepts either.
        for (const auto& [id, entries] : change.replaces)
            if (id == DataSetId::bankovni_racuni)
                for (const auto& entry : entries) places.push_back(entry.first);
        for (const auto& [id, amended] : change.amends)
            if (id == DataSetId::bankovni_racuni)
                for (const auto& amend : amended) places.push_back(amend.place);
        // Compares the whole list, so a second account touched, or the same one listed twice,
        // fails as well as a wrong place.
        ASSERT_EQ(places, std::vector<std::size_t>{c.place});
        const Json& before = sets.get(DataSetId::bankovni_racuni)[c.place]["transakcije"];
        // Gives the accounts as they would be after the change, while `before` still refers to the
        // unchanged ones in `sets`.
        const Json after = change.applied_to(DataSetId::bankovni_racuni, sets.get(DataSetId::bankovni_racuni));
        EXPECT_DOUBLE_EQ(core::number_field(after[c.place], "stanje"), c.balance);
        // Its transactions kept, the new ones after them.
        const Json& transactions = after[c.place]["transakcije"];
        ASSERT_EQ(transactions.size(), before.size() + c.added);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(transactions[i], before[i]) << i;
        // The last transaction must record the same balance as the account itself, also when two
        // were added.
        EXPECT_DOUBLE_EQ(core::number_field(transactions.back(), "stanje_nakon"), c.balance);
    }
}

TEST_F(FinanceWorkstations, AChangeThatNoLongerHoldsIsRefusedWithNothingWritten) {
    // In each row A's change is stored first and B's then no longer holds, though it did on the
    // data B had loaded. The text at the end of a row identifies the message B must get.
    const std::vector<test::RefusedRow> cases = {
        // B saw 1000 on 160-1; after A's 800 its 300 would take it below zero.
        {"funds spent meanwhile", add(record("RAS_2", "RASHOD", 800, "Paid", "160-1")),
         add(record("RAS_3", "RASHOD", 300, "Paid", "160-1")), "nema_dovoljno_sredstava_na_racunu"},
        {"record deleted before its status change", erase_record("PRI_1"),
         set_status("PRI_1", "Collected"),
         "stavka_sa_id_nije_pronadjena"},
        {"record deleted before its edit", erase_record("RAS_1"),
         edit("RAS_1", [](FinanceForm& f) { f.opis = "X"; }),
         "stavka_sa_id_nije_pronadjena"},
        {"record deleted twice", erase_record("RAS_1"), erase_record("RAS_1"), "stavka_sa_id_nije_pronadjena"},
        {"account number taken meanwhile", new_account("160-3"), new_account("160-3"), "racun_sa_brojem"},
        {"account deleted before a posting", drop_account("160-2"),
         add(record("PRI_2", "PRIHOD", 5, "Collected", "160-2")), "bankovni_racun_nije_pronadjen"},
        {"account deleted before a deposit", drop_account("160-2"), pay_in("160-2", 5),
         "bankovni_racun_nije_pronadjen"},
    };
    // The log is watched along with the data, so a refused change may not leave an entry saying
    // that it happened.
    const std::vector<DataSetId> watched = {DataSetId::finansije, DataSetId::bankovni_racuni, DataSetId::logovi};
    test::expect_each_second_refused(cases, [this] { seed(); }, watched,
                                     [](const core::LoadedSets& b, const auto& after_a) {
                                         // After the refusal B's memory must match what A stored,
                                         // so the user goes on from the current records and not
                                         // from the ones that led to the refusal.
                                         EXPECT_EQ(b.get(DataSetId::finansije), after_a.at(DataSetId::finansije))
                                                 << "B holds the current records";
                                     });
}

TEST_F(FinanceWorkstations, ARecordItsPostingAndItsLogAreStoredWholeOrNotAtAll) {
    struct Case {
        const char* name;
        Act act;
    };
    // One row for each kind of change used in this file, including those that touch only records
    // or only accounts.
    const std::vector<Case> cases = {
        {"addition", add(record("PRI_2", "PRIHOD", 200, "Collected", "160-1"))},
        {"multi-item addition", add_multi()},
        {"status change", set_status("PRI_1", "Collected")},
        {"edit", edit("RAS_1", [](FinanceForm& f) { f.ukupan_iznos = "80"; })},
        {"deletion", erase_record("RAS_1")},
        {"account opened", new_account("160-3")},
        {"deposit", pay_in("160-1", 25)},
        {"account deleted", drop_account("160-2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs the seeded state again: PRI_1 uncollected, RAS_1 present and 160-3 not
        // yet opened, or its change would be refused or have nothing to do.
        seed();
        test::expect_all_or_nothing(c.act, {DataSetId::finansije, DataSetId::bankovni_racuni});
    }
}

}  // namespace
}  // namespace vlx::finance
