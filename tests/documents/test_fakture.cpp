// Pro-forma invoices over plain data: numbering that never reuses a gap,
// composed lines, list totals from the lines rather than the stored total,
// each operation read as its change would leave the list, operations
// committed on the list as stored now (so a restore survives the next
// creation), and a failed read or save that logs nothing.
#include "documents/fakture.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/fixed_context.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"

namespace vlx::documents {
namespace {

// Passed to the calls that create an invoice directly; editing and deleting over a list take no
// context.
const test::FixedContext kContext;

using core::DataSetId;

// Records with nothing but a number, which is all that the numbering and the deletion by number
// need.
Json numbered(std::vector<std::string> numbers) {
    Json list = Json::array();
    for (auto& n : numbers) list.push_back(Json{{"broj", n}});
    return list;
}

// Quantity and price are Json and not double, so a test can put "" or "x" where a number belongs.
Json line(std::string proizvod, std::string code, Json kolicina, Json cena) {
    return Json{{"proizvod", std::move(proizvod)}, {"sifra_proizvoda", std::move(code)}, {"kolicina", kolicina},
                {"jedinica", "kom"}, {"cena", cena}};
}

// The spaces around the buyer are deliberate: the stored invoice is expected to hold "Kupac
// d.o.o." without them.
InvoiceForm form(std::string broj, Json stavke) {
    return InvoiceForm{
            .kupac = " Kupac d.o.o. ", .datum = "2024-06-01", .broj = std::move(broj), .stavke = std::move(stavke)};
}

// The list as the operation's change leaves `held`.
Json after(const core::Outcome<DocumentShown>& made, const Json& held) {
    return made.change.applied_to(DataSetId::fakture, held);
}

// The one log entry of a change.
const core::LogEntry& log_of(const core::Outcome<DocumentShown>& made) {
    // Static, so that a reference can be returned even when the change has no log entry. The count
    // check marks the test as failed but lets it go on, and the caller then reads an empty entry
    // instead of the front of an empty vector. Otherwise the reference points into made, which
    // must outlive it.
    static const core::LogEntry none;
    EXPECT_EQ(made.change.logs.size(), 1u);
    return made.change.logs.empty() ? none : made.change.logs.front();
}

TEST(FaktureNumbering, HighestPlusOneWithAtLeastThreeDigits) {
    // Numbers without the FAK- prefix or without digits behind it don't count. From "FAK-004-2024"
    // the 4 is read, not 2024, so 5 follows. The padding to three digits is a minimum, which is
    // why 999 goes on to 1000.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
            {{}, "FAK-001"},
            {{"FAK-001", "FAK-005"}, "FAK-006"},
            {{"FAK-999"}, "FAK-1000"},
            {{"FAK-ABC", "OTP-007", "FAK-", "FAK-002"}, "FAK-003"},
            {{"FAK-001", "FAK-003"}, "FAK-004"},  // the gap at 2 stays
            {{"FAK-004-2024"}, "FAK-005"},
    };
    for (const auto& [numbers, expected] : cases) {
        EXPECT_EQ(generisi_broj_fakture(numbered(numbers)), expected) << ::testing::PrintToString(numbers);
    }
    // Deleting the highest makes its number the proposal again.
    const Json two = numbered({"FAK-001", "FAK-006"});
    const auto deleted = obrisi_fakturu_over("FAK-006", two);
    ASSERT_TRUE(deleted.ok());
    // With 6 gone the highest number is 1, so 2 is next. The proposal is worked out from the list
    // alone and no counter remembers the 6.
    EXPECT_EQ(generisi_broj_fakture(after(*deleted, two)), "FAK-002");
}

TEST(FaktureLines, ComposedLineFromTheFormFields) {
    // The code stands under "sifra" here and under "sifra_proizvoda" in the price list, so the
    // lookup by name has to know the shorter key as well.
    const Json gotovi = Json::array({Json{{"naziv", "Kutija"}, {"sifra", "200001"}}});
    const Json cenovnik = Json::array({Json{{"sifra_proizvoda", "300001"}, {"naziv", "Traka"}}});

    // The code in parentheses is split off the name, "2,5" is read with its decimal comma, and the
    // result is compared as a complete record.
    auto made = sastavi_stavku({"Kutija (123456)", "", "2,5", "kom", "-10"}, gotovi, cenovnik);
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_EQ(*made, line("Kutija", "123456", 2.5, -10.0)) << "negative prices pass on the form";

    // The code field is trimmed and goes before the code in parentheses. A quantity of 0 passes
    // here, as does the negative price above.
    made = sastavi_stavku({"Kutija (123456)", " 999999 ", "0", "kom", "1"}, gotovi, cenovnik);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ((*made)["sifra_proizvoda"], "999999") << "the code field wins";

    made = sastavi_stavku({"Kutija", "", "1", "kom", "1"}, gotovi, cenovnik);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ((*made)["sifra_proizvoda"], "200001") << "the finished-goods record of the exact name";

    // No field, no parentheses and no record of this name give a code, so a new one is made. It
    // has six characters and mustn't be the 300001 that the price list already uses.
    made = sastavi_stavku({"Nepoznato", "", "1", "kom", "1"}, gotovi, cenovnik);
    ASSERT_TRUE(made.ok());
    // The conversion to std::string throws if the code were stored as a number, so this also fixes
    // its type.
    const std::string code = (*made)["sifra_proizvoda"];
    EXPECT_EQ(code.size(), 6u);
    EXPECT_NE(code, "300001");

    struct Refusal {
        LineInput input;
        std::string key;
    };
    // A blank product or a unit of spaces gives the key for missing fields, and unreadable numbers
    // give the other. "1.2.3" must be refused as a whole and not read as 1.2.
    for (const auto& [input, key] : std::vector<Refusal>{
                 {{"", "", "1", "kom", "1"}, "popunite_sva_polja_za_stavku"},
                 {{"Kutija", "", "1", " ", "1"}, "popunite_sva_polja_za_stavku"},
                 {{"Kutija", "", "abc", "kom", "1"}, "kolicina_i_cena_moraju_biti_brojevi"},
                 {{"Kutija", "", "1", "kom", "1.2.3"}, "kolicina_i_cena_moraju_biti_brojevi"}}) {
        const auto refused = sastavi_stavku(input, gotovi, cenovnik);
        ASSERT_FALSE(refused.ok()) << key;
        EXPECT_EQ(refused.error().key, key);
    }
}

TEST(FaktureList, TotalsComeFromTheLinesAndTheSearchCoversThreeFields) {
    // In the first invoice line A gives 2 x 10.5 = 21, while B and C have no usable quantity and
    // add nothing. The stored 999 is there to be ignored. The other two hold their lines as JSON
    // text and as a bare number.
    Json fakture = Json::array({
            Json{{"broj", "FAK-001"}, {"kupac", "Alfa"}, {"datum", "2024-06-01"}, {"ukupna_vrednost", 999.0},
                 {"stavke", Json::array({line("A", "1", 2, 10.5), line("B", "2", "", 3), line("C", "3", "x", 1)})}},
            Json{{"broj", "FAK-002"}, {"kupac", "Beta"}, {"datum", "2023-01-15"},
                 {"stavke", R"([{"kolicina": 3, "cena": 4}, 7])"}},
            Json{{"broj", "FAK-003"}, {"kupac", "Gama"}, {"datum", "2024-02-02"}, {"stavke", 5}},
    });
    const auto rows = invoice_rows(fakture);
    ASSERT_EQ(rows.size(), 3u);
    // All three lines are counted, although just one of them adds to the total.
    EXPECT_EQ(rows[0].broj_stavki, 3u);
    EXPECT_DOUBLE_EQ(rows[0].ukupno, 21.0) << "not the stored 999; the unreadable line is left out";
    EXPECT_EQ(rows[1].broj_stavki, 1u) << "JSON text read, the element that is no map dropped";
    // 3 x 4 = 12 from the one record in the text; the 7 beside it is neither counted nor added.
    EXPECT_DOUBLE_EQ(rows[1].ukupno, 12.0);
    EXPECT_EQ(rows[2].broj_stavki, 0u);
    EXPECT_DOUBLE_EQ(rows[2].ukupno, 0.0);

    // Lists the numbers of the rows a term leaves, in list order. The term is trimmed and its case
    // ignored, and the calls below match in turn the number, the buyer and the date; an empty term
    // keeps all rows.
    const auto found = [&](std::string_view term) {
        std::vector<std::string> out;
        for (const auto& r : invoice_rows(fakture, term)) out.push_back(r.broj);
        return out;
    };
    EXPECT_THAT(found(" fak-00 "), ::testing::ElementsAre("FAK-001", "FAK-002", "FAK-003"));
    EXPECT_THAT(found("beta"), ::testing::ElementsAre("FAK-002"));
    EXPECT_THAT(found("2024-02"), ::testing::ElementsAre("FAK-003"));
    EXPECT_THAT(found(""), ::testing::SizeIs(3));
}

TEST(FaktureOperations, CreateEditDelete) {
    // 2 x 100 plus 1.5 x 10 makes the 215 expected as the stored total.
    const Json stavke = Json::array({line("Kutija", "200001", 2, 100.0), line("Traka", "300001", 1.5, 10.0)});
    auto made = kreiraj_fakturu_over(form("FAK-001", stavke), Json::array(), kContext);
    ASSERT_TRUE(made.ok()) << made.error().text();
    // An empty sets means that the change doesn't carry a whole replacement list. That is what
    // lets it be applied to a list which has grown in the meantime.
    EXPECT_TRUE(made->change.sets.empty()) << "the invoice is appended to the held list";
    const Json list = after(*made, Json::array());
    ASSERT_EQ(list.size(), 1u);
    const Json& f = list[0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : f.items()) keys.push_back(k);
    // ElementsAre checks the order too, so a new or moved field of the stored invoice fails here.
    EXPECT_THAT(keys, ::testing::ElementsAre("transaction_id", "broj", "kupac", "datum", "status", "napomena",
                                             "stavke", "ukupna_vrednost"));
    EXPECT_EQ(f["kupac"], "Kupac d.o.o.");
    EXPECT_EQ(f["status"], "Neplaćeno");
    EXPECT_DOUBLE_EQ(f["ukupna_vrednost"].get<double>(), 215.0);
    EXPECT_EQ(f["transaction_id"].get<std::string>().front(), '_');
    EXPECT_EQ(made->shown.broj, "FAK-001");
    EXPECT_EQ(log_of(*made).tip_operacije, "Dodavanje");
    EXPECT_EQ(log_of(*made).detalji["tab"], "Profakture");
    EXPECT_EQ(log_of(*made).detalji["broj_stavki"], 2);
    // A stored value that is no list becomes one again, holding the invoice.
    const auto over_broken = kreiraj_fakturu_over(form("FAK-001", stavke), Json::object(), kContext);
    ASSERT_TRUE(over_broken.ok());
    EXPECT_EQ(after(*over_broken, Json::object()).size(), 1u);

    // Uses the list that already holds FAK-001, so the number is the one thing wrong with the
    // form.
    const auto dup = kreiraj_fakturu_over(form("FAK-001", stavke), list, kContext);
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().key, "profaktura_broj_postoji");
    EXPECT_EQ(dup.error().params["broj"], "FAK-001");
    // FAK-002 is free in this list, so the refusal comes from the missing lines.
    EXPECT_EQ(kreiraj_fakturu_over(form("FAK-002", Json::array()), list, kContext).error().key,
              "popunite_sva_polja_i_dodajte_bar_jednu_stavku");

    // The dialog's save may store an empty number; the total follows the lines.
    auto edited = izmeni_fakturu_over(
            "FAK-001",
            InvoiceForm{.kupac = "Beta", .datum = "2024-07-01", .broj = " ", .stavke = Json::array({stavke[0]})}, list);
    ASSERT_TRUE(edited.ok());
    EXPECT_TRUE(edited->change.sets.empty()) << "the invoice is replaced where the list has it";
    const Json edited_list = after(*edited, list);
    ASSERT_EQ(edited_list.size(), 1u);
    const Json& e = edited_list[0];
    EXPECT_EQ(e["broj"], "");
    EXPECT_DOUBLE_EQ(e["ukupna_vrednost"].get<double>(), 200.0);
    // The form has no status and no transaction id, so the edit has to carry both over from the
    // stored invoice.
    EXPECT_EQ(e["status"], "Neplaćeno");
    EXPECT_EQ(e["transaction_id"], f["transaction_id"]);
    // The edit logs under the tab "Fakture", whereas creation logs under "Profakture"; readers of
    // the log meet both.
    EXPECT_EQ(log_of(*edited).detalji["tab"], "Fakture");
    // The form is empty as well, yet the missing invoice is the reason told. The key differs from
    // the one that deletion gives for a missing number.
    EXPECT_EQ(izmeni_fakturu_over("FAK-404", InvoiceForm{}, list).error().key, "faktura_nije_pronadjena");

    // Deleting removes only the first of a repeated number.
    Json twice = Json::array({Json{{"broj", "X"}, {"kupac", "1"}}, Json{{"broj", "X"}, {"kupac", "2"}}});
    const auto deleted = obrisi_fakturu_over("X", twice);
    ASSERT_TRUE(deleted.ok());
    const Json left = after(*deleted, twice);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["kupac"], "2");
    // Deleting an invoice writes no log entry, unlike creating or editing one.
    EXPECT_TRUE(deleted->change.logs.empty());
    EXPECT_EQ(obrisi_fakturu_over("Y", twice).error().key, "profaktura_nije_pronadjena");
}

class FaktureStore : public test::WorkdirTest {};

TEST_F(FaktureStore, ARestoredListIsKeptByTheNextCreation) {
    // The page was shown with one invoice; then a restore replaced the set.
    Json shown = Json::array({Json{{"broj", "FAK-001"}, {"kupac", "Stari"}, {"stavke", Json::array()}}});
    ASSERT_TRUE(core::save_set(core::DataSetId::fakture, shown).ok());
    // Loaded before the restore below, so sets goes on holding the list with one invoice while the
    // stored one has two.
    core::SetsOwner sets;
    sets.load();
    Json restored = Json::array({Json{{"broj", "FAK-001"}, {"kupac", "A"}, {"stavke", Json::array()}},
                                 Json{{"broj", "FAK-002"}, {"kupac", "B"}, {"stavke", Json::array()}}});
    // Written straight to storage, past sets, as another part of the program would do it.
    ASSERT_TRUE(core::save_set(core::DataSetId::fakture, restored).ok());

    const Json stavke = Json::array({line("Kutija", "200001", 1, 5.0)});
    // Numbered on the list as the commit holds it.
    const auto ran = core::commit(sets, [&](const core::Held& held, const core::Context& ctx) {
        return kreiraj_fakturu(form(generisi_broj_fakture(held.get(core::DataSetId::fakture)), stavke), held, ctx);
    });
    ASSERT_TRUE(ran.ok()) << ran.error().text();
    EXPECT_EQ(ran.shown.broj, "FAK-003") << "numbered on the restored list";
    // Read from storage and not from sets, so the check covers what was really written: both
    // restored invoices first, the new one behind them.
    const Json stored = core::load_set(core::DataSetId::fakture).data;
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0]["kupac"], "A");
    EXPECT_EQ(stored[1]["kupac"], "B");
    EXPECT_EQ(stored[2]["broj"], "FAK-003");
    // The one entry is the creation's; saving a set directly logs nothing.
    EXPECT_EQ(core::load_set(core::DataSetId::logovi).data.size(), 1u);
}

TEST_F(FaktureStore, AFailedReadOrSaveChangesNothingAndLogsNothing) {
    Json stored = Json::array({Json{{"broj", "FAK-001"}, {"stavke", Json::array()}}});
    ASSERT_TRUE(core::save_set(core::DataSetId::fakture, stored).ok());
    // A valid form with a free number, so that neither failure below can be blamed on its content.
    const InvoiceForm create = form("FAK-002", Json::array({line("K", "1", 1, 1.0)}));
    {
        core::SetsOwner sets;
        sets.load();
        // Set after the load, so reading works and the commit fails at the point of saving.
        test::refuse_saves(core::DataSetId::fakture);
        const auto save_fails = core::commit(sets, kreiraj_fakturu, create);
        ASSERT_FALSE(save_fails.ok());
        EXPECT_EQ(save_fails.error().key, core::NOT_SAVED_KEY);
        // refused is false when the operation itself agreed and storage failed; further down it is
        // true, because there the operation turned the request away.
        EXPECT_FALSE(save_fails.refused);
    }
    {
        // Lifts the block on saving through a connection of its own, so that the second half of
        // the test depends on the unreadable data alone. The braces close the connection before
        // the storage is read again.
        SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
        db.exec("DROP TRIGGER refuse_saves");
    }
    // The failed save must leave the list exactly as it was, without the new invoice.
    EXPECT_EQ(core::load_set(core::DataSetId::fakture).data, stored);

    // Done before the second owner loads, so that this owner meets the damaged set from the start.
    test::corrupt_set(core::DataSetId::fakture);
    core::SetsOwner sets;
    sets.load();
    const auto read_fails = core::commit(sets, kreiraj_fakturu, create);
    ASSERT_FALSE(read_fails.ok());
    EXPECT_EQ(read_fails.error().key, "profakture_nisu_procitane");
    EXPECT_TRUE(read_fails.refused) << "the invoices' own refusal";
    // A creation that took the unreadable list for an empty one could replace these rows with its
    // single invoice; the count shows that it didn't.
    EXPECT_EQ(test::row_count(core::DataSetId::fakture), 2) << "the unreadable rows stay";
    // Covers both failures, since the log was not cleared between them.
    EXPECT_TRUE(core::load_set(core::DataSetId::logovi).data.empty());
}

}  // namespace
}  // namespace vlx::documents
