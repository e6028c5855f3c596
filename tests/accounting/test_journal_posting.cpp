// Keying, posting, updating and deleting journal lines over literal charts.
#include "accounting/journal_posting.h"

#include <regex>

#include <gtest/gtest.h>

#include "accounting/posting_helpers.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"

namespace vlx::accounting::journal {
namespace {

// Two accounts are incomplete on purpose. 4350 has no klasa, which a posting can fill in by
// itself; 5100 has no podklasa either, and a posting to it is refused.
Json chart() {
    return {{"2410", {{"naziv", "Tekući račun"}, {"klasa", "ASSETS"}, {"podklasa", "Banka"},
                      {"tip_izvestaja", "Balance Sheet"}}},
            {"4350", {{"naziv", "Dobavljači"}, {"podklasa", "Obaveze"}}},
            {"6000", {{"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"podklasa", "Prihodi"}}},
            {"5100", {{"naziv", "Materijal"}}}};
}

// Members are initialised in the order they are declared, and ctx is built from clock, then
// context from accounts, settings and ctx. Moving one of them below its user would hand over an
// object that is not built yet.
class Posting : public ::testing::Test {
protected:
    Json accounts = chart();
    Json settings = Json::object();
    // The fixed time makes ids and stamps exact: a posting in any test here gets ids that begin
    // with TXN_20250601_102030_ and the stamp 2025-06-01 10:20:30.
    test::FixedClock clock{QDateTime(QDate(2025, 6, 1), QTime(10, 20, 30))};
    int numbers = 0;
    core::Context ctx{clock};
    // The generator counts in the fixture, so the first number drawn in a test is DOC_GEN_1 and a
    // higher one would show that more than one was drawn.
    PostingContext context{accounts, settings, ctx, [this] { return "DOC_GEN_" + std::to_string(++numbers); }};

    // Amounts are texts, as typed into the form, so a case can hold one that does not read. The
    // document number is left alone; a test that wants its own sets it afterwards.
    static EntryForm form(std::string konto, std::string duguje, std::string potrazuje,
                          std::string datum = "2025-03-15") {
        EntryForm f;
        f.datum = std::move(datum);
        f.opis = "Uplata";
        f.konto = std::move(konto);
        f.duguje = std::move(duguje);
        f.potrazuje = std::move(potrazuje);
        return f;
    }
    static DraftLine draft(std::string konto, double duguje, double potrazuje, std::string broj = "") {
        DraftLine d;
        d.datum = "2025-03-15";
        d.konto = std::move(konto);
        d.duguje = duguje;
        d.potrazuje = potrazuje;
        d.broj_dokumenta = std::move(broj);
        return d;
    }
    // The ids carry the second of the fixed clock and run from 0 to lines - 1, so a new posting
    // competes with them for the same numbers.
    static Json journal_of(int lines) {
        Json j = Json::object();
        for (int i = 0; i < lines; ++i) {
            const std::string id = "TXN_20250601_102030_" + std::to_string(i);
            j[id] = {{"transaction_id", id}, {"konto", "2410"}, {"duguje", 1.0}, {"potrazuje", 0.0}};
        }
        return j;
    }
    // The journal as it is after the posting.
    static Json with(Json journal, const Posted& posted) {
        // A posting returns just its new lines and leaves the journal it was given as it is. They
        // are added here to a copy taken by value, so the caller's journal stays usable for a
        // comparison.
        add_posted(journal, posted);
        return journal;
    }
};

TEST_F(Posting, DraftChecksInOrder) {
    struct Case {
        EntryForm form;
        const char* key;  // empty: accepted
    };
    // Each refused case breaks one rule and keeps the other fields good, so its key can come from
    // that rule alone. The last two show the limits of the amount rules: -100 is accepted because
    // it is not zero, and an empty side is fine when the other one has an amount.
    const std::vector<Case> cases = {
        {form("2410", "10", "", ""), "molimo_unesite_datum"},
        {form("  ", "10", ""), "molimo_unesite_konto"},
        {form("2410", " ", ""), "molimo_unesite_duguje_ili_potrazuje"},
        {form("2410", "12,50", ""), "neispravan_format_iznosa"},
        {form("2410", "abc", ""), "neispravan_format_iznosa"},
        {form("2410", "10", "5"), "duguje_i_potrazuje_ne_mogu_biti_istovremeno_veci_od_0"},
        {form("2410", "0", "0.0"), "bar_jedno_od_duguje_ili_potrazuje_mora_biti_vece_od_0"},
        {form("2410", "10", "", "31/12/2025"), "datum_u_jednom_od_oblika"},
        {form("2410", "-100", ""), ""},
        {form("2410", "", "12.50", "31.12.2025"), ""},
    };
    for (const auto& c : cases) {
        const auto added = add_draft_entry(c.form);
        // An accepted case has an empty key, whose first character is the terminating zero.
        if (*c.key) {
            ASSERT_FALSE(added) << c.form.duguje << " " << c.form.datum;
            EXPECT_EQ(added.error().key, c.key);
        } else {
            EXPECT_TRUE(added) << c.form.duguje;
        }
    }
    const auto refused = add_draft_entry(form("2410", "10", "", "31/12/2025"));
    EXPECT_NE(refused.error().text().find("DD.MM.YYYY"), std::string::npos) << refused.error().text();
    // The blanks around the date are trimmed, but the date keeps the form it was typed in and is
    // not turned into year-month-day. The rate was not filled in and comes out as 1.0.
    const auto kept = add_draft_entry(form("2410", "", "12.50", " 31.12.2025 "));
    EXPECT_EQ(kept->datum, "31.12.2025");
    EXPECT_DOUBLE_EQ(kept->potrazuje, 12.5);
    EXPECT_DOUBLE_EQ(kept->kurs, 1.0);
}

TEST_F(Posting, AnAmountPostedAloneThatDoesNotReadIsAFailedPosting) {
    // The expected text is put together from the translations, so the test holds in whichever
    // language is set. The amount at its end is the trimmed one: " abc " is reported as "abc".
    const std::string failed = i18n::get_prevod("greska_pri_knjizenju") + ": " +
                               i18n::get_prevod("neispravan_format_iznosa") + ": ";
    const std::pair<EntryForm, std::string> cases[] = {
        {form("2410", "12,50", ""), "12,50"},
        {form("2410", "", " abc "), "abc"},
        {form("2410", "10", "1.2.3"), "1.2.3"},
    };
    for (const auto& [entry, amount] : cases) {
        // The posting takes the form by reference and writes a drawn document number into it, so
        // each case works on a copy that can be looked at afterwards.
        EntryForm f = entry;
        const auto refused = knjizi_single_entry(journal_of(0), f, context);
        ASSERT_FALSE(refused) << amount;
        EXPECT_EQ(refused.error().text(), failed + amount);
        EXPECT_TRUE(f.broj_dokumenta.empty()) << "refused before a number is drawn";
    }
}

TEST_F(Posting, DraftBalanceWithinOneCent) {
    // The sides differ by 0.005, which is within the cent allowed. In the next draft 100.02
    // against 100 leaves 0.02, and the refusal prints both sums and the difference with two
    // decimals.
    const auto posted = knjizi_draft_entries(journal_of(0), {draft("2410", 100.005, 0), draft("6000", 0, 100)}, context);
    EXPECT_TRUE(posted);
    const auto refused = knjizi_draft_entries(journal_of(0), {draft("2410", 100.02, 0), draft("6000", 0, 100)}, context);
    ASSERT_FALSE(refused);
    const std::string text = refused.error().text();
    EXPECT_NE(text.find("\nDuguje: 100.02\nPotražuje: 100.00\nRazlika: 0.02"), std::string::npos) << text;
}

TEST_F(Posting, ThreeLinesIntoSevenShareOneDocument) {
    // The seven lines hold the numbers 0 to 6, so the new ones get 7, 8 and 9. The draft balances
    // as 150 = 100 + 50, and the document numbers typed on its lines give way to the one number
    // drawn for the whole draft.
    const auto posted = knjizi_draft_entries(
        journal_of(7), {draft("2410", 150, 0), draft("6000", 0, 100, "IGNORED"), draft("4350", 0, 50, "ALSO")},
        context);
    ASSERT_TRUE(posted);
    const std::vector<std::string> ids = {"TXN_20250601_102030_7", "TXN_20250601_102030_8", "TXN_20250601_102030_9"};
    EXPECT_EQ(posted->ids, ids);
    EXPECT_EQ(posted->lines.size(), 3u) << "only the new lines";
    const Json journal = with(journal_of(7), *posted);
    EXPECT_EQ(journal.size(), 10u);
    for (const auto& id : ids) {
        const Json& l = journal.at(id);
        EXPECT_EQ(l.at("broj_dokumenta"), "DOC_GEN_1");
        EXPECT_EQ(l.at("batch_entry"), true);
        EXPECT_EQ(l.at("kurs"), 1.0);
        EXPECT_EQ(l.at("period"), "2025");
    }
    // The chart gives 4350 neither a class, a report type nor an international name. The posting
    // fills in the first two, takes the third from naziv, and stores them in capitals, the Č
    // included.
    const Json& liability = journal.at(ids[2]);
    EXPECT_EQ(liability.at("klasa"), "LIABILITIES");
    EXPECT_EQ(liability.at("tip_izvestaja"), "BALANCE SHEET");
    EXPECT_EQ(liability.at("medjunarodni_naziv"), "DOBAVLJAČI");
    EXPECT_EQ(liability.at("datum_knjizenja"), "2025-06-01 10:20:30");
    EXPECT_EQ(liability.at("mapping_version"), "20250601");
}

TEST_F(Posting, AfterADeletionTheSameSecondLosesNothing) {
    // Numbers 0 to 7 less 3 leave seven lines, so counting the lines gives 7 as the next number,
    // which an old line still holds. The posting has to step past it to 8 and 9, or it would
    // overwrite that line.
    Json journal = obrisi_knjizenje(journal_of(8), "TXN_20250601_102030_3");
    ASSERT_EQ(journal.size(), 7u);
    const auto posted = knjizi_draft_entries(journal, {draft("2410", 10, 0), draft("6000", 0, 10)}, context);
    ASSERT_TRUE(posted);
    const Json after = with(journal, *posted);
    EXPECT_EQ(after.size(), 9u);
    EXPECT_EQ(posted->ids, (std::vector<std::string>{"TXN_20250601_102030_8", "TXN_20250601_102030_9"}));
    EXPECT_EQ(after.at("TXN_20250601_102030_7").at("duguje"), 1.0) << "the old line stays";
}

TEST_F(Posting, IncompleteAccountsAreNamed) {
    // 5100 has no subclass, and the refusal names that field. The document number is drawn before
    // the account is checked, so it is already in the form when the posting fails.
    EntryForm single = form("5100", "10", "");
    const auto refused = knjizi_single_entry(journal_of(0), single, context);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find(": Subclass\n"), std::string::npos) << refused.error().text();
    EXPECT_EQ(single.broj_dokumenta, "DOC_GEN_1") << "the generated number stays in the form";

    EntryForm missing = form("2999", "10", "");
    EXPECT_FALSE(knjizi_single_entry(journal_of(0), missing, context)) << "an inferred class is not enough";

    // The two sides are equal, so the balance check passes and the refusal comes from the account.
    // With several lines in a draft, the message has to say which account it means.
    const auto in_draft = knjizi_draft_entries(journal_of(0), {draft("2410", 10, 0), draft("5100", 0, 10)}, context);
    ASSERT_FALSE(in_draft);
    EXPECT_NE(in_draft.error().text().find("Konto: 5100\n"), std::string::npos) << in_draft.error().text();
}

TEST_F(Posting, SingleLinePostsAloneAndTheCheckNamesItsDocument) {
    EntryForm single = form("2410", "-100", "", " 2025-03-15 ");
    single.broj_dokumenta = "D-1";
    const auto posted = knjizi_single_entry(journal_of(0), single, context);
    ASSERT_TRUE(posted);
    const Json& l = posted->lines.at(posted->ids.front());
    EXPECT_EQ(l.at("datum"), "2025-03-15");
    EXPECT_EQ(l.at("duguje"), -100.0);
    // The rate and the batch mark belong to lines posted from a draft. A line posted alone has
    // neither key, so a reader of the journal must not count on them.
    EXPECT_FALSE(l.contains("kurs"));
    EXPECT_FALSE(l.contains("batch_entry"));
    EXPECT_EQ(l.at("valuta"), "RSD");

    EntryForm lone = form("2410", "250", "");
    lone.broj_dokumenta = "D-2";
    const Json journal = with(journal_of(0), *posted);
    const auto second = knjizi_single_entry(journal, lone, context);
    ASSERT_TRUE(second);
    // A single line is posted without a counterpart, so document D-2 has a debit of 250 and no
    // credit. The posting lets this through, and the later check of the whole journal warns about
    // it by document number.
    const auto check = posting::validate_accounting_data(with(journal, *second), accounts);
    bool named = false;
    for (const auto& w : check.warnings) named = named || w.find("D-2") != std::string::npos;
    EXPECT_TRUE(named);

    EntryForm wrong_date = form("2410", "10", "", "31/12/2025");
    EXPECT_EQ(knjizi_single_entry(journal_of(0), wrong_date, context).error().key, "datum_u_jednom_od_oblika");
}

TEST_F(Posting, UpdateAppliesWhatTheFormShows) {
    EntryForm single = form("2410", "100", "");
    single.broj_dokumenta = "D-1";
    single.subjekt = "Kupac A";
    const auto posted = knjizi_single_entry(journal_of(0), single, context);
    ASSERT_TRUE(posted);
    const std::string id = posted->ids.front();
    const Json journal = with(journal_of(0), *posted);

    // The form shows the stored numbers as text with one decimal at least. This line was posted
    // alone and stores no rate, yet the form shows 1.0, and the update below then writes that rate
    // into the line.
    EntryForm edit = form_of_line(journal.at(id));
    EXPECT_EQ(edit.duguje, "100.0");
    EXPECT_EQ(edit.potrazuje, "0.0");
    EXPECT_EQ(edit.kurs, "1.0");
    // The new account and date reach further than their own fields: klasa and podklasa are taken
    // anew from account 4350, and period follows the new date to 2024.
    edit.konto = "4350";
    edit.duguje = "75.5";
    edit.subjekt = "Kupac B";
    edit.cost_center = "CC1";
    edit.datum = "01.02.2024";
    const auto updated = azuriraj_knjizenje(journal, id, edit, context);
    ASSERT_TRUE(updated);
    const Json& l = *updated;
    EXPECT_EQ(l.at("konto"), "4350");
    EXPECT_EQ(l.at("klasa"), "LIABILITIES");
    EXPECT_EQ(l.at("podklasa"), "OBAVEZE");
    EXPECT_EQ(l.at("period"), "2024");
    EXPECT_EQ(l.at("duguje"), 75.5);
    EXPECT_EQ(l.at("subjekt"), "Kupac B");
    EXPECT_EQ(l.at("cost_center"), "CC1");
    EXPECT_EQ(l.at("kurs"), 1.0);
    EXPECT_EQ(l.at("datum_izmene"), "2025-06-01 10:20:30");

    EntryForm both = edit;
    both.potrazuje = "5";
    EXPECT_TRUE(azuriraj_knjizenje(journal, id, both, context)) << "the update skips the one-side rule";

    // The pointer to member lets each row spoil one field of an edit that is otherwise accepted,
    // so the key that comes back belongs to that field.
    struct Refusal {
        std::string EntryForm::*field;
        const char* value;
        const char* key;
    };
    for (const auto& r : std::vector<Refusal>{{&EntryForm::opis, "", "molimo_popunite_sva_obavezna_polja"},
                                              {&EntryForm::duguje, "1,5", "neispravan_format_broja"},
                                              {&EntryForm::datum, "31/12/2025", "datum_u_jednom_od_oblika"}}) {
        EntryForm bad = edit;
        bad.*r.field = r.value;
        const auto refused = azuriraj_knjizenje(journal, id, bad, context);
        ASSERT_FALSE(refused) << r.value;
        EXPECT_EQ(refused.error().key, r.key);
    }
    // The deletion returns a journal without the line and leaves the one passed in untouched.
    // Updating an id that is gone is refused and does not create the line again.
    EXPECT_EQ(azuriraj_knjizenje(obrisi_knjizenje(journal, id), id, edit, context).error().key,
              "knjizenje_vise_ne_postoji");
}

TEST(TransactionIds, StepPastTakenNumbers) {
    // The search for a number starts at the count of lines. With two lines it tries 2, then 3,
    // finds both taken in this second and settles on 4; in the next second 2 is free at once.
    const Json journal = {{"TXN_20240615_103000_2", Json::object()}, {"TXN_20240615_103000_3", Json::object()}};
    EXPECT_EQ(free_transaction_id(journal, "20240615_103000"), "TXN_20240615_103000_4");
    EXPECT_EQ(free_transaction_id(journal, "20240615_103001"), "TXN_20240615_103001_2");
    EXPECT_EQ(free_transaction_id(Json::object(), "20240615_103000"), "TXN_20240615_103000_0");
    // Lines being added count, and their ids are taken too.
    const Json adding = {{"TXN_20240615_103000_4", Json::object()}};
    // The count is now 2 + 1 = 3. In the first second 3 is taken by the journal and 4 by the lines
    // being added, which leaves 5; in the other second 3 is free.
    EXPECT_EQ(free_transaction_id(journal, "20240615_103000", adding), "TXN_20240615_103000_5");
    EXPECT_EQ(free_transaction_id(journal, "20240615_103001", adding), "TXN_20240615_103001_3");
}

TEST(DraftRows, NumberedWithTwoDecimals) {
    DraftLine d;
    d.konto = "2410";
    d.duguje = 1234.5;
    const auto rows = draft_rows({d, d});
    // The first cell is the position counted from one, so the second of two equal lines reads "2".
    // Fields left unset come out as empty cells, and an unset amount as 0.00.
    EXPECT_EQ(rows[1], (std::array<std::string, 6>{"2", "2410", "", "", "1234.50", "0.00"}));
}

}  // namespace
}  // namespace vlx::accounting::journal
