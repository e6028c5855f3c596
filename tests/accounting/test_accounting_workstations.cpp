// Two workstations on one file: each changes the books from what it held
// before the other's save, and both changes are stored; a change that no
// longer holds on the stored books is refused as the page refuses it, with
// nothing written. A process ended in the middle of the restore, the
// clear-all or a posting leaves all of it or none of it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "accounting/accounting_backup.h"
#include "accounting/accounting_data.h"
#include "accounting/accounting_operations.h"
#include "accounting/chart_workbook.h"
#include "accounting/journal_workbook.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using test::stored_set;

// Runs the accounting operations against a real store and compares the stored sets with what
// should be there. The fixture writes a small chart, journal, settings and subject list; a Desk
// then loads them, and an Act, built by helpers such as post, update or op, runs one operation
// through that desk's owner and reports a Done. In the table tests both desks must load before the
// first Act is run, because the second desk's outdated data is what is being tested. Results are
// read back with stored_set, not from either desk. The last tests hand similar work to
// expect_all_or_nothing, naming the sets to watch.
const test::FixedClock& clock() {
    static const test::FixedClock at;
    return at;
}

// One workstation: its own owner of the sets and the page's data over it.
struct Desk {
    // The members are built in declared order, so sets exists before data is made from it and from
    // its fresh() value; swapping the two fields would break this. The context is set in the body,
    // after both are built, and a test may replace it later, before loading.
    Desk() : data(sets, sets.fresh(), [](std::string_view, std::string_view) {}) { sets.set_context(core::Context(clock())); }
    core::SetsOwner sets;
    AccountingData data;
};

// Two accounts are enough for balanced books: 2410 takes the debit lines and 6000 the credit
// lines. Cases that add an account use other numbers, such as 3000 or 9100.
Json chart() {
    return {{"2410", {{"broj", "2410"}, {"naziv", "Banka"}, {"klasa", "ASSETS"}, {"podklasa", "Banka"},
                      {"tip_izvestaja", "Balance Sheet"}}},
            {"6000", {{"broj", "6000"}, {"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"podklasa", "Prihodi"},
                      {"tip_izvestaja", "Income Statement"}}}};
}

// All lines share one date, document number, currency and period, so tests tell them apart by id,
// account, amount and description.
Json line(const char* konto, double duguje, double potrazuje, const char* opis) {
    return {{"datum", "2025-03-01"}, {"broj_dokumenta", "DOC_1"}, {"opis", opis},    {"konto", konto},
            {"duguje", duguje},      {"potrazuje", potrazuje},    {"valuta", "RSD"}, {"period", "2025"}};
}

// The two lines balance: T1 debits 2410 with 100 and T2 credits 6000 with 100. Both are described
// as "Uplata", which is why untouched books show up as two "Uplata" entries in the expected lists.
Json journal() { return {{"T1", line("2410", 100, 0, "Uplata")}, {"T2", line("6000", 0, 100, "Uplata")}}; }

void put_books() {
    const std::vector<std::pair<DataSetId, Json>> books = {
        {DataSetId::accounting_kontni_okvir, chart()},
        {DataSetId::accounting_knjizenja, journal()},
        {DataSetId::accounting_settings, Json{{"lista_klasa", "ASSETS\nLIABILITIES\nEQUITY\nREVENUE\nEXPENSES"}}},
        {DataSetId::accounting_subjects, Json{{"CUST-0001", {{"name", "Kupac"}, {"type", "CUSTOMER"}}}}},
    };
    // A fatal assertion leaves only this helper, which is why it has to return void. The message
    // names the set that could not be saved.
    for (auto [id, value] : books) ASSERT_TRUE(core::save_set(id, value).ok()) << core::table_name(id);
}

// What one workstation does to the books: how its commit ended, and
// whether a failure was the operation's own refusal.
using Done = core::Committed<std::monostate>;
using Act = std::function<Done(AccountingData&)>;

// A commit whose page shows something, as the tests look at it.
template <class Shown>
Done ended(const core::Committed<Shown>& committed) {
    // Drops the shown value and keeps the outcome, so operations with different result types fit
    // into one Act signature.
    return {committed.status, committed.refused, {}};
}

// Work that stores through the owner but refuses on its own (an import, a
// restore, the clear-all), as a commit that was no refusal.
Done stored_or_failed(const core::Status& status) { return {status, false, {}}; }

// The amounts are text, as typed into the form, and the side not used is an empty string. The
// lambda copies the pointers, not the characters, so callers must pass strings that outlive the
// Act; string literals do.
Act post(const char* konto, const char* duguje, const char* potrazuje, const char* opis) {
    return [=](AccountingData& d) {
        const journal::EntryForm form{.datum = "2025-03-15",
                                      .opis = opis,
                                      .konto = konto,
                                      .duguje = duguje,
                                      .potrazuje = potrazuje,
                                      .valuta = "RSD",
                                      .kurs = "1.0"};
        return ended(core::commit(d.sets(), ops::post_single_entry, form));
    };
}

// A draft of two lines that balance at 30 on each side, committed as one operation; a case that
// runs it expects two "Nalog" entries in the journal.
Act post_draft() {
    return [](AccountingData& d) {
        const std::vector<journal::DraftLine> draft = {
            {.datum = "2025-03-20", .opis = "Nalog", .konto = "2410", .duguje = 30.0, .valuta = "RSD"},
            {.datum = "2025-03-20", .opis = "Nalog", .konto = "6000", .potrazuje = 30.0, .valuta = "RSD"}};
        return ended(core::commit(d.sets(), ops::post_draft, draft));
    };
}

Act update(const char* id, const char* duguje) {
    return [=](AccountingData& d) {
        // The form is filled from the line as this desk has it, and only the debit is then
        // changed. The id must therefore be in the desk's own data, since at() throws on a missing
        // key. When the other desk has deleted the line meanwhile, this lookup still succeeds and
        // the refusal comes from the commit.
        ops::LineUpdate update{.transaction_id = id, .form = journal::form_of_line(d.knjizenja_data().at(id))};
        update.form.duguje = duguje;
        return core::commit(d.sets(), ops::update_line, update);
    };
}

Act delete_line(const char* id) {
    // Nothing is looked up on the desk first, so a line already deleted elsewhere is found missing
    // by the operation itself.
    return [=](AccountingData& d) {
        return core::commit(d.sets(), ops::delete_line, ops::LineDeletion{.transaction_id = id, .shown = "Uplata"});
    };
}

// An operation of the page with its form.
template <class Form>
Act op(core::Result<core::Change> (*operation)(const Form&, const core::Held&, const core::Context&), Form form) {
    // The form is captured by value because the Act runs long after the temporary passed to op is
    // gone. Only operations that return a plain core::Change fit this signature; the posting ones
    // have a value to show and go through ended instead.
    return [operation, form](AccountingData& d) { return core::commit(d.sets(), operation, form); };
}

// Report type, sub-class and status are the same for each account made here, whatever its class;
// the tests vary and check only number, name and class.
AccountForm account_form(const char* broj, const char* naziv, const char* klasa) {
    return {.broj = broj,
            .naziv = naziv,
            .klasa = klasa,
            .tip_izvestaja = "Balance Sheet",
            .podklasa = "Osnovna",
            .status = "Aktivan"};
}

// The description of every journal line, in stored order.
std::vector<std::string> descriptions() {
    std::vector<std::string> out;
    // Reads the store, not a desk, so the list shows what was really saved. A line without a
    // description gives an empty entry and does not throw, so it still counts in the comparison.
    const Json journal = stored_set(DataSetId::accounting_knjizenja);
    for (const auto& [id, l] : journal.items()) out.push_back(l.value("opis", ""));
    return out;
}

// The whole text must match, so a log entry that merely contains the description does not count.
bool logged(const std::string& opis) {
    for (const auto& e : test::stored_log())
        if (e.opis == opis) return true;
    return false;
}

class AccountingWorkstations : public test::WorkdirTest {
protected:
    void SetUp() override {
        // The base set-up comes first because put_books needs the working directory prepared
        // before it saves anything.
        WorkdirTest::SetUp();
        put_books();
    }
    std::string file(const char* name) const { return workdir_->file(name); }
    // A new store holding only the books.
    void fresh_books() const {
        // The storage is reset before its files are deleted, so the books are next saved to a new
        // file and not through state kept from the previous case.
        core::reset_storage();
        // The empty suffix is the database itself; the others are the files SQLite keeps beside
        // it. They have to go too, since a leftover log belongs to the old database. Removing a
        // file that does not exist is no error here.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file("velmora.db") + suffix);
        put_books();
    }
    // A backup of other books than the stored ones.
    std::string other_books() const {
        // The amounts (7) and descriptions ("Iz kopije") differ from the stored books, so restored
        // lines can be recognised. The chart is the same, so a posting to 2410 is still possible
        // after the restore.
        const std::string path = file("other.db");
        const Json backup = {{"knjizenja", {{"R1", line("2410", 7, 0, "Iz kopije")}, {"R2", line("6000", 0, 7, "Iz kopije")}}},
                             {"kontni_okvir", chart()},
                             {"mapping", Json::object()},
                             {"datum_backup", "2024-06-01 08:00:00"}};
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a reader.
        std::ofstream(path) << backup.dump();
        return path;
    }
};

TEST_F(AccountingWorkstations, EachSideChangesFromWhatItHeldAndBothAreStored) {
    // The backup and both templates are made once, ahead of the table. fresh_books deletes only
    // the velmora.db files, so they remain available to each case.
    const std::string backup = other_books();
    const std::string journal_template = file("journal_template.xlsx");
    ASSERT_TRUE(generate_knjizenja_template(journal_template).ok());
    const std::string chart_template = file("chart_template.xlsx");
    ASSERT_TRUE(generate_kontni_template(chart_template).ok());
    // Declared outside the table so that it outlives the Acts whose form refers to it.
    const FallbackClasses fallback;

    struct Case {
        const char* name;
        Act first;
        Act second;  // from what its side held before the first was stored
        std::function<void()> both_stored;
    };
    const std::vector<Case> cases = {
        {"two postings", post("2410", "50", "", "A"), post("6000", "", "50", "B"),
         [] {
             // Both desks loaded a journal of two lines. Had the second stored its own copy plus
             // B, A would be missing. The clock is fixed, so both postings carry the same time,
             // and four entries also prove that their line ids differ: equal ids would share one
             // key.
             EXPECT_EQ(descriptions(), (std::vector<std::string>{"Uplata", "Uplata", "A", "B"}));
             EXPECT_TRUE(logged("Knjižen dokument: A"));
             EXPECT_TRUE(logged("Knjižen dokument: B"));
         }},
        {"a draft beside a posting", post_draft(), post("2410", "5", "", "B"),
         [] { EXPECT_EQ(descriptions(), (std::vector<std::string>{"Uplata", "Uplata", "Nalog", "Nalog", "B"})); }},
        {"an update beside a posting", update("T1", "80"), post("6000", "", "5", "B"),
         [] {
             const Json j = stored_set(DataSetId::accounting_knjizenja);
             // The form's text "80" is stored as a number, in place of the original 100.
             EXPECT_EQ(j.at("T1").at("duguje"), 80.0);
             EXPECT_EQ(descriptions().back(), "B");
         }},
        {"a deletion beside a posting", delete_line("T2"), post("2410", "5", "", "B"),
         [] {
             const Json j = stored_set(DataSetId::accounting_knjizenja);
             EXPECT_FALSE(j.contains("T2"));
             // T2 is gone and T1 remains, followed by the new line; a posting that wrote back the
             // second desk's journal would have revived T2.
             EXPECT_EQ(descriptions(), (std::vector<std::string>{"Uplata", "B"}));
         }},
        {"a chart edit and a settings edit",
         op(ops::edit_account, account_form("2410", "Banka Intesa", "ASSETS")),
         [](AccountingData& d) {
             // The form starts from the whole settings record the desk holds and changes one
             // field, as a user saving the settings page would.
             SettingsForm form = settings_form_of(d.settings_data());
             form.naziv_firme = "Velmora d.o.o.";
             return core::commit(d.sets(), ops::save_settings, form);
         },
         [] {
             EXPECT_EQ(stored_set(DataSetId::accounting_kontni_okvir).at("2410").at("naziv"), "Banka Intesa");
             EXPECT_EQ(stored_set(DataSetId::accounting_settings).at("naziv_firme"), "Velmora d.o.o.");
         }},
        {"two chart edits",
         op(ops::add_account, account_form("3000", "Kapital", "EQUITY")),
         op(ops::edit_account, account_form("2410", "Banka Intesa", "ASSETS")),
         [] {
             const Json c = stored_set(DataSetId::accounting_kontni_okvir);
             EXPECT_TRUE(c.contains("3000"));
             EXPECT_EQ(c.at("2410").at("naziv"), "Banka Intesa");
         }},
        {"an account deleted with its lines beside a posting",
         op(ops::delete_account, ops::AccountDeletion{.broj = "6000", .naziv = "Prodaja", .with_lines = true}),
         post("2410", "5", "", "B"),
         [] {
             EXPECT_FALSE(stored_set(DataSetId::accounting_kontni_okvir).contains("6000"));
             // Deleting 6000 with its lines takes T2 along, so T1's "Uplata" is the only old line
             // left beside B.
             EXPECT_EQ(descriptions(), (std::vector<std::string>{"Uplata", "B"}));
         }},
        {"two edits of the settings record",
         op(ops::add_class, ops::ClassForm{.naziv = "OPREMA", .fallback = fallback}),
         op(ops::set_current_period, ops::PeriodForm{.period = "2025"}),
         [] {
             const Json s = stored_set(DataSetId::accounting_settings);
             // The classes are kept as one text with a class per line, so the new one is searched
             // for inside it. Both edits touch this same record, so a second save of the whole
             // held record would lose OPREMA.
             EXPECT_NE(s.at("lista_klasa").get<std::string>().find("OPREMA"), std::string::npos);
             EXPECT_EQ(s.at("current_period"), "2025");
         }},
        {"two cost centres",
         op(ops::add_cost_center, ops::CostCenterForm{.naziv = "sales"}),
         op(ops::add_cost_center, ops::CostCenterForm{.naziv = "hala"}),
         [] {
             const Json c = stored_set(DataSetId::accounting_cost_centers);
             // The names are entered in lower case and the keys are stored in upper case: "sales"
             // becomes SALES.
             EXPECT_TRUE(c.contains("SALES"));
             EXPECT_TRUE(c.contains("HALA"));
         }},
        {"two subjects take the next two codes",
         op(ops::add_subject, ops::SubjectForm{.naziv = "Kupac A"}),
         op(ops::add_subject, ops::SubjectForm{.naziv = "Kupac B"}),
         [] {
             const Json s = stored_set(DataSetId::accounting_subjects);
             // Each desk held only CUST-0001, so on its own data each would choose CUST-0002. The
             // second gets CUST-0003 because its code is worked out from the stored subjects,
             // which by then include Kupac A.
             EXPECT_EQ(s.at("CUST-0002").at("name"), "Kupac A");
             EXPECT_EQ(s.at("CUST-0003").at("name"), "Kupac B");
         }},
        {"two sub-classes",
         op(ops::add_subclass, ops::SubclassForm{.naziv = "Oprema", .klasa = "ASSETS"}),
         op(ops::add_subclass, ops::SubclassForm{.naziv = "Zakup", .klasa = "EXPENSES"}),
         [] {
             const Json s = stored_set(DataSetId::accounting_subclasses);
             EXPECT_TRUE(s.contains("OPREMA"));
             EXPECT_TRUE(s.contains("ZAKUP"));
         }},
        {"a journal import beside a posting",
         [&](AccountingData& d) {
             // The template is imported as generated, and its sample line, "Primer knjiženja", is
             // the one expected between the old lines and B. The lambda captures the path by
             // reference, which holds because the table is run inside this test.
             const auto added = import_knjizenja_excel(d, journal_template);
             return stored_or_failed(added ? core::Status() : core::Status(added.error()));
         },
         post("2410", "5", "", "B"),
         [] {
             EXPECT_EQ(descriptions(), (std::vector<std::string>{"Uplata", "Uplata", "Primer knjiženja", "B"}));
         }},
        {"a chart import beside an addition",
         [&](AccountingData& d) {
             const auto stored = import_kontni_excel(d, chart_template);
             return stored_or_failed(stored ? core::Status() : core::Status(stored.error()));
         },
         op(ops::add_account, account_form("9100", "Vanbilans", "FREEGROUP")),
         [] {
             const Json c = stored_set(DataSetId::accounting_kontni_okvir);
             // Account 1300 is in neither the starting chart nor the second desk's form, so it can
             // only have come from the imported template.
             EXPECT_TRUE(c.contains("1300"));
             EXPECT_TRUE(c.contains("9100"));
             EXPECT_TRUE(c.contains("2410"));
         }},
        {"a restore beside a posting",
         [&](AccountingData& d) {
             // The restore replaces the journal instead of adding to it: both "Uplata" lines
             // disappear, and B follows the two lines of the backup although its desk had loaded
             // the old books.
             const auto restored = restore_accounting_backup(d, backup);
             return stored_or_failed(restored ? core::Status() : core::Status(restored.error()));
         },
         post("2410", "5", "", "B"),
         [] { EXPECT_EQ(descriptions(), (std::vector<std::string>{"Iz kopije", "Iz kopije", "B"})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_books();
        // The desks are made after the store is renewed and end with the loop body, so no owner
        // from one case is still alive when the next deletes the database.
        Desk a, b;
        ASSERT_TRUE(a.data.load_accounting_data());
        // Both loads come before the first commit. Loading the second desk later would give it
        // current data, and the case would no longer test anything about two workstations.
        ASSERT_TRUE(b.data.load_accounting_data());
        const Done first = c.first(a.data);
        ASSERT_TRUE(first) << first.error().text();
        const Done second = c.second(b.data);
        ASSERT_TRUE(second) << second.error().text();
        c.both_stored();
    }
}

// A posting stored through the owner takes its document number, its line
// id and its time stamps from the owner's context.
TEST_F(AccountingWorkstations, APostingsNumberIdAndTimesAreTheOwnersContexts) {
    Desk desk;
    // The context's day, 20 March, differs on purpose from the form's date, 15 March, so the
    // checks below can tell which of the two a value came from.
    test::FixedContext fixed(QDateTime(QDate(2025, 3, 20), QTime(11, 12, 13)));
    desk.sets.set_context(fixed);
    ASSERT_TRUE(desk.data.load_accounting_data());
    ASSERT_TRUE(post("2410", "50", "", "A")(desk.data).status.ok());
    const Json journal = stored_set(DataSetId::accounting_knjizenja);
    // Checked before the line is read, because at() on a constant journal throws when the key is
    // missing; the dump shows which ids were stored instead.
    ASSERT_TRUE(journal.contains("TXN_20250320_111213_2")) << journal.dump();
    const Json& posted = journal.at("TXN_20250320_111213_2");
    EXPECT_EQ(posted.at("broj_dokumenta"), "DOC_20250320_111213_00000001");
    EXPECT_EQ(posted.at("datum_knjizenja"), "2025-03-20 11:12:13");
    EXPECT_EQ(posted.at("mapping_version"), "20250320");
}

TEST_F(AccountingWorkstations, AChangeThatNoLongerHoldsIsRefusedAndWritesNothing) {
    struct Case {
        const char* name;
        Act first;
        Act second;
        const char* refusal;  // the key of the message the page shows
    };
    const std::vector<Case> cases = {
        {"a deletion of a line deleted meanwhile", delete_line("T1"), delete_line("T1"), "knjizenje_vise_ne_postoji"},
        {"an update of a line deleted meanwhile", delete_line("T1"), update("T1", "80"), "knjizenje_vise_ne_postoji"},
        {"an account number taken meanwhile",
         op(ops::add_account, account_form("3000", "Kapital", "EQUITY")),
         op(ops::add_account, account_form("3000", "Osnivacki kapital", "EQUITY")),
         "konto_vec_postoji"},
        {"a subject removed meanwhile",
         op(ops::remove_subject, ops::SubjectChoice{.code = "CUST-0001"}),
         op(ops::remove_subject, ops::SubjectChoice{.code = "CUST-0001"}), "subject_not_found"},
        {"a posting after the books were cleared",
         [](AccountingData& d) {
             // The second desk still has account 2410 in its loaded chart, so a check against its
             // own data would let the posting through. The refusal shows that the stored books
             // decide.
             const auto cleared = clear_accounting_data(d, ".", [](std::string_view, std::string_view) {});
             return stored_or_failed(cleared);
         },
         post("2410", "5", "", "B"), "konto_mora_imati_sve_parametre"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_books();
        Desk a, b;
        ASSERT_TRUE(a.data.load_accounting_data());
        ASSERT_TRUE(b.data.load_accounting_data());
        const Done first = c.first(a.data);
        ASSERT_TRUE(first) << first.error().text();
        // The picture is taken between the two commits: the first change belongs in it, and
        // whatever differs afterwards was written by the refused one.
        std::vector<Json> after_first;
        for (const auto id : ACCOUNTING_SETS) after_first.push_back(stored_set(id));
        // The log is compared as well, so a refused operation may not leave an entry behind.
        const Json log = stored_set(DataSetId::logovi);

        const Done second = c.second(b.data);
        ASSERT_FALSE(second);
        // Without this check a failed write would also pass as a refusal, since both make the
        // commit false.
        EXPECT_TRUE(second.refused) << "the operation's own refusal, not a failed write";
        // Refused with the message's key, or with the composed text that begins with it.
        const std::string text = second.error().text();
        EXPECT_TRUE(second.error().key == c.refusal || text.find(i18n::get_prevod(c.refusal)) != std::string::npos)
            << text;
        // after_first was filled in the order of ACCOUNTING_SETS, so the same index names the same
        // set in both.
        for (std::size_t i = 0; i < ACCOUNTING_SETS.size(); ++i)
            EXPECT_EQ(stored_set(ACCOUNTING_SETS[i]), after_first[i]) << core::table_name(ACCOUNTING_SETS[i]);
        EXPECT_EQ(stored_set(DataSetId::logovi), log);
    }
}

// ---- a process ended in the middle of a commit ---------------------------------

TEST_F(AccountingWorkstations, TheRestoreIsStoredWholeOrNotAtAll) {
    const std::string backup = other_books();
    test::expect_all_or_nothing(
            [&](core::SetsOwner& sets) {
                // The helper supplies the owner, so a Desk, which has one of its own, cannot be
                // used; the context and data are set up here in its place. The context must be set
                // before the restore runs.
                sets.set_context(core::Context(clock()));
                AccountingData data(sets, sets.fresh(), [](std::string_view, std::string_view) {});
                data.load_accounting_data();
                const auto restored = restore_accounting_backup(data, backup);
                return restored ? core::Status() : core::Status(restored.error());
            },
            {DataSetId::accounting_knjizenja, DataSetId::accounting_kontni_okvir});
}

TEST_F(AccountingWorkstations, TheClearAllIsStoredWholeOrNotAtAll) {
    test::expect_all_or_nothing(
            [](core::SetsOwner& sets) {
                sets.set_context(core::Context(clock()));
                AccountingData data(sets, sets.fresh(), [](std::string_view, std::string_view) {});
                data.load_accounting_data();
                // The clear-all already returns a plain status, so it needs no conversion like the
                // one for the restore.
                return clear_accounting_data(data, ".", [](std::string_view, std::string_view) {});
            },
            {DataSetId::accounting_knjizenja, DataSetId::accounting_kontni_okvir});
}

TEST_F(AccountingWorkstations, APostingIsStoredWithItsLogEntryOrNotAtAll) {
    const Act posting = post("2410", "50", "", "A");
    test::expect_all_or_nothing(
            [&](core::SetsOwner& sets) {
                sets.set_context(core::Context(clock()));
                AccountingData data(sets, sets.fresh(), [](std::string_view, std::string_view) {});
                data.load_accounting_data();
                // Only the status is passed on, as the helper's callback has no use for the
                // difference between a refusal and a failed write.
                return posting(data).status;
            },
            {DataSetId::accounting_knjizenja});
}

TEST_F(AccountingWorkstations, AnAccountDeletedWithItsLinesIsStoredWholeOrNotAtAll) {
    test::expect_all_or_nothing(
            [](core::SetsOwner& sets) {
                sets.set_context(core::Context(clock()));
                AccountingData data(sets, sets.fresh(), [](std::string_view, std::string_view) {});
                data.load_accounting_data();
                // The deletion changes two sets at once: 6000 leaves the chart and T2 leaves the
                // journal. Stored by half, it could leave T2 pointing to an account that no longer
                // exists, so both sets are watched.
                return core::commit(data.sets(), ops::delete_account,
                                    ops::AccountDeletion{.broj = "6000", .naziv = "Prodaja", .with_lines = true})
                        .status;
            },
            {DataSetId::accounting_knjizenja, DataSetId::accounting_kontni_okvir});
}

}  // namespace
}  // namespace vlx::accounting
