// Stock movements over the held stock map: refusals come back as keys and
// write nothing; receipts, issues, corrections and deletions change the
// entry they move, its lots and history, and give the log entries as they
// should, with one stock truth after each; a change is stored by
// core::commit, which logs only with a successful save; the key conversion
// keeps every entry; the refresh's write-back touches only the page shown.
#include "stock/stock_movements.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/data_sets.h"
#include "core/numbers.h"
#include "core/utils_storage.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_page.h"
#include "support/fixed_context.h"
#include "support/held_sets.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::stock {
namespace {

using core::MessageKind;
using test::EntrySpec;
using test::LotSpec;
using test::make_stock;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace f = fields;

// Two items share the name and code of Karton but differ in unit and price, so the tests can tell
// that the first one (m2, 12.5) is used. Traka has neither price nor unit.
const Json kCenovnik = Json::parse(R"([
  {"sifra_proizvoda": "100001", "naziv": "Karton", "cena": 12.5, "jedinica": "m2", "tip_proizvoda": "Material"},
  {"sifra_proizvoda": "100002", "naziv": "Traka", "tip_proizvoda": "Material"},
  {"sifra_proizvoda": "100001", "naziv": "Karton", "cena": 99.0, "jedinica": "kg"}
])");

MovementForm form(std::string naziv, std::string sifra, std::string kolicina, std::string datum = "2024-05-01",
                  std::string napomena = "") {
    // Composes the choice as the form shows it: "Karton (100001)" with both parts, "Karton"
    // without a code, "(100001)" without a name, and an empty text without either. It must be
    // built before the two strings are moved into the form.
    std::string materijal = naziv + (sifra.empty() ? "" : (naziv.empty() ? "(" : " (") + sifra + ")");
    return MovementForm{.materijal = std::move(materijal),
                        .naziv = std::move(naziv),
                        .sifra_proizvoda = std::move(sifra),
                        .kolicina = std::move(kolicina),
                        .datum = std::move(datum),
                        .napomena = std::move(napomena)};
}

// The keys come in the order in which the record holds them. Comparisons with ElementsAre
// therefore check the order of the fields as well as their presence.
std::vector<std::string> keys_of(const Json& record) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : record.items()) keys.push_back(k);
    return keys;
}

double qty(const Json& record, std::string_view key = f::KOLICINA) { return core::number_field(record, key); }

class StockMovementsTest : public test::WorkdirTest {
protected:
    // Reads from the database, so a test can compare what was stored with what the owner holds.
    static Json stored_stock() { return core::load_set(core::DataSetId::zalihe).data; }
    static Json stored_log() { return core::load_set(core::DataSetId::logovi).data; }
    static void expect_one_stock_truth(const Json& zalihe) {
        EXPECT_THAT(test::stock_truth_violations(zalihe), IsEmpty());
    }
    // The window's owner over these stored sets, its clock and ids the test's.
    core::LoadedSets& hold(const Json& zalihe, const Json& cenovnik = kCenovnik,
                           const Json& otpremnice = Json::array()) {
        // Each call builds a new owner and destroys the one before, so a reference from an earlier
        // call must not be used after it. The log starts as an empty list, which lets tests count
        // the entries their own movements add.
        held_ = std::make_unique<test::HeldSets>(test::HeldSets::Sets{
                {core::DataSetId::zalihe, zalihe}, {core::DataSetId::cenovnik, cenovnik},
                {core::DataSetId::otpremnice, otpremnice}, {core::DataSetId::logovi, Json::array()}});
        // Ids and times come from the test's context, which makes them predictable. The context
        // stays adjustable after this call: a later set_time takes effect in the next commit.
        held_->owner().set_context(ctx_);
        return held_->owner();
    }
    core::LoadedSets& sets() { return held_->owner(); }
    // Stores a computed movement through the owner, as its commit would.
    static core::Committed<MovementShown> store(core::LoadedSets& owner, const core::Result<MovementOutcome>& computed) {
        // An empty form type, needed only because commit passes a form to the function it runs.
        // That function ignores its arguments and returns the finished result, so what gets stored
        // is exactly the change the test has already looked at.
        struct Computed {};
        return core::commit(
                owner, [&](const Computed&, const core::Held&, const core::Context&) { return computed; }, Computed{});
    }
    // The stock map as the movement's commit would leave it over the held map.
    Json after(const core::Change& change) {
        // Applies the change to a copy of the held map and stores nothing. The result depends on
        // the current owner, so it has to be taken before that owner commits or is replaced.
        return change.applied_to(core::DataSetId::zalihe, sets().get(core::DataSetId::zalihe));
    }
    Json after(const MovementOutcome& outcome) { return after(outcome.change); }
    // Declared before held_ and so destroyed after it, because the owner keeps using this context.
    test::FixedContext ctx_;
    std::unique_ptr<test::HeldSets> held_;
};

TEST_F(StockMovementsTest, RefusalsComeBackAsKeysAndWriteNothing) {
    // The history of 100003 contains a "Potrošnja" record, which is what blocks its deletion
    // below. 100001 has no such record, so its deletion can be stopped only by the delivery notes.
    const Json zalihe = make_stock({EntrySpec("100001", {LotSpec(3, 12.5, "2024-01-01")}),
                                    EntrySpec("100003", {LotSpec(2, 1.0, "2024-01-01")}, std::nullopt, 1.0, "Lepak",
                                              Json::parse(R"([{"tip": "Potrošnja"}])"))});
    test::HeldSets on_a_line({{core::DataSetId::zalihe, zalihe},
                              {core::DataSetId::otpremnice,
                               Json::parse(R"([{"stavke": [{"sifra_proizvoda": "100001"}]}])")}});
    // The broken row has to be in the table before this owner loads, so it is inserted inside the
    // initializer. The owner gets no sets of its own, and the assertion below confirms that its
    // delivery notes did not read.
    test::HeldSets unreadable_notes = [] {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec(std::string("INSERT INTO ") + std::string(core::table_name(core::DataSetId::otpremnice)) +
                " (json) VALUES ('{not json')");
        return test::HeldSets({});
    }();
    ASSERT_FALSE(unreadable_notes.held().read_ok(core::DataSetId::otpremnice));
    // These notes name 100002 only, so the refusal to delete 100003 over this owner must come from
    // its history.
    const core::Held& held =
            hold(zalihe, kCenovnik, Json::parse(R"([{"broj": "OTP-0001", "stavke": [{"sifra_proizvoda": "100002"}]}])"));
    // The corrections below start from the form the page would open with, so each row changes just
    // the field it is about.
    auto start = izmena_pocetne_vrednosti(zalihe, "100001", "Karton");
    ASSERT_TRUE(start);
    const auto correction = [&](std::string kolicina, std::string cena) {
        CorrectionForm c = *start;
        c.kolicina = std::move(kolicina);
        c.cena = std::move(cena);
        return izmeni_transakciju(c, held, ctx_);
    };
    // The owner is a parameter because the same deletion of 100001 is tried over two states of the
    // delivery notes: one that lists the code and one that cannot be read. Unread notes count as
    // in use, since nothing proves that the material is free.
    const auto deletion = [&](std::string code, const core::Held& over) {
        return obrisi_materijal_iz_zaliha({.sifra_proizvoda = code, .materijal = "x"}, over, ctx_);
    };

    struct Row {
        const char* behaviour;
        // The call is stored and made later in the loop, so a failure is reported under the row's
        // own trace.
        std::function<core::Result<MovementOutcome>()> act;
        const char* key;
        MessageKind kind;
    };
    const std::vector<Row> rows = {
        {"receipt without material", [&] { return dodaj_ulaz_zalihe(form("", "", "5"), held, ctx_); },
         "unesite_sve_potrebne_podatke", MessageKind::warning},
        {"receipt without quantity", [&] { return dodaj_ulaz_zalihe(form("Karton", "100001", ""), held, ctx_); },
         "unesite_sve_potrebne_podatke", MessageKind::warning},
        {"receipt without date", [&] { return dodaj_ulaz_zalihe(form("Karton", "100001", "5", ""), held, ctx_); },
         "unesite_sve_potrebne_podatke", MessageKind::warning},
        {"receipt of text", [&] { return dodaj_ulaz_zalihe(form("Karton", "100001", "pet"), held, ctx_); },
         "pogresan_format_kolicine", MessageKind::error},
        {"receipt of 0", [&] { return dodaj_ulaz_zalihe(form("Karton", "100001", "0"), held, ctx_); },
         "pogresan_format_kolicine", MessageKind::error},
        {"receipt of a negative quantity", [&] { return dodaj_ulaz_zalihe(form("Karton", "100001", "-2"), held, ctx_); },
         "pogresan_format_kolicine", MessageKind::error},
        {"issue of a choice without a name", [&] { return dodaj_izlaz_zalihe(form("", "100001", "1"), held, ctx_); },
         "unesite_sve_potrebne_podatke", MessageKind::warning},
        {"issue of a code without an entry", [&] { return dodaj_izlaz_zalihe(form("Traka", "100002", "1"), held, ctx_); },
         "nema_dovoljno_zaliha_trenutno", MessageKind::warning},
        {"issue above the booked quantity", [&] { return dodaj_izlaz_zalihe(form("Karton", "100001", "5"), held, ctx_); },
         "nema_dovoljno_zaliha_za_izlaz", MessageKind::error},
        {"correction to a negative quantity", [&] { return correction("-1", "1"); }, "kolicina_ne_moze_biti_negativna",
         MessageKind::warning},
        {"correction to a price that is no number", [&] { return correction("3", "abc"); }, "pogresan_format_kolicine",
         MessageKind::error},
        {"correction to a negative price", [&] { return correction("3", "-0.5"); }, "cena_ne_moze_biti_negativna",
         MessageKind::warning},
        {"correction of an entry gone since", [&] {
             // The form still carries everything else of 100001, yet it finds nothing: a
             // correction goes by its key and does not fall back to another entry.
             CorrectionForm gone = *start;
             gone.kljuc = "100009";
             return izmeni_transakciju(gone, held, ctx_);
         }, "materijal_ne_pronadjen", MessageKind::info},
        {"deletion of a code without an entry", [&] { return deletion("777", held); }, "materijal_ne_pronadjen",
         MessageKind::info},
        {"deletion of a material on a delivery-note line", [&] { return deletion("100001", on_a_line); },
         "materijal_se_koristi_u_otpremnici_ne_moze_brisanje", MessageKind::warning},
        {"deletion while the delivery notes cannot be read", [&] { return deletion("100001", unreadable_notes); },
         "materijal_se_koristi_u_otpremnici_ne_moze_brisanje", MessageKind::warning},
        {"deletion of a material consumed in a work order", [&] { return deletion("100003", held); },
         "materijal_se_koristi_u_wo_ne_moze_brisanje", MessageKind::warning},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.behaviour);
        const auto result = row.act();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().key, row.key);
        EXPECT_EQ(result.error().kind, row.kind);
        // The view makes this a comparison of the characters. Two plain pointers would be compared
        // by address. The message sets the 3 in stock against the 5 asked for.
        if (row.key == std::string_view("nema_dovoljno_zaliha_za_izlaz")) {
            EXPECT_EQ(result.error().text(), "Insufficient stock: currently 3.0, Required 5.0");
        }
    }
    // The functions only compute a result, and storing is left to commit. After all the refusals
    // the database must therefore be as hold left it.
    EXPECT_EQ(stored_stock(), zalihe);
    EXPECT_EQ(stored_log(), Json::array());
}

TEST_F(StockMovementsTest, TwoReceiptsOfOneDayAndPriceMakeOneLotTwoHistoryEntriesAndTwoLogEntries) {
    core::LoadedSets& held = hold(Json::object());
    ASSERT_TRUE(core::commit(held, dodaj_ulaz_zalihe, form("Karton", "100001", "5", "2024-05-01", "prva")));
    expect_one_stock_truth(held.get(core::DataSetId::zalihe));
    // The decimal comma is accepted as well as the point: "2,5" counts as 2.5. Day and price equal
    // those of the first receipt, so the quantity joins its lot and 5 + 2.5 = 7.5.
    ASSERT_TRUE(core::commit(held, dodaj_ulaz_zalihe, form("Karton", "100001", "2,5", "2024-05-01")));

    const Json stored = stored_stock();
    expect_one_stock_truth(stored);
    EXPECT_EQ(stored, held.get(core::DataSetId::zalihe));
    const Json& entry = stored["100001"];
    // Fixes the field order of a newly created entry as well as its set of fields.
    EXPECT_THAT(keys_of(entry), ElementsAre("kolicina", "jedinica", "cena", "sifra_proizvoda", "naziv_materijala",
                                            "serije", "istorija"));
    EXPECT_DOUBLE_EQ(qty(entry), 7.5);
    EXPECT_EQ(entry["jedinica"], "m2") << "unit and price of the first item of that name";
    // 12.5 and not 99, which the second item of the same name would give.
    EXPECT_DOUBLE_EQ(qty(entry, f::CENA), 12.5);
    ASSERT_EQ(entry["serije"].size(), 1U);
    EXPECT_DOUBLE_EQ(qty(entry["serije"][0]), 7.5);
    EXPECT_DOUBLE_EQ(qty(entry["serije"][0], f::PREOSTALA_KOLICINA), 7.5);
    // The merged lot keeps the note of the receipt that opened it. The second receipt had none and
    // doesn't blank it.
    EXPECT_EQ(entry["serije"][0]["napomena"], "prva");
    ASSERT_EQ(entry["istorija"].size(), 2U);
    // History is not merged as the lot is: each receipt has its own record, and this one holds
    // 2.5, not 7.5.
    const Json& h = entry["istorija"][1];
    EXPECT_THAT(keys_of(h), ElementsAre("id", "datum", "vreme", "materijal", "tip", "kolicina", "napomena",
                                        "cena_po_jedinici", "sifra_proizvoda"));
    EXPECT_EQ(h["tip"], "Ulaz");
    // The trailing number counts the ids the context has given out. It is 2 here because the first
    // receipt took one id and nothing else took any.
    EXPECT_EQ(h["id"], "MAT_20240615_103000_00000002") << "the id and time of the owner's context";
    EXPECT_EQ(h["vreme"], "10:30:00");
    EXPECT_DOUBLE_EQ(qty(h), 2.5);

    const Json log = stored_log();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0]["tip_operacije"], "Ulaz zalihe");
    EXPECT_EQ(log[0]["opis"], "Dodat ulaz materijala: Karton - 5.0 m2");
    EXPECT_THAT(keys_of(log[1]["detalji"]), ElementsAre("materijal", "kolicina", "sifra_proizvoda", "transakcija_id"));
    // The log entry and the history record share the id, so a line of the log can be traced to its
    // movement.
    EXPECT_EQ(log[1]["detalji"]["transakcija_id"], h["id"]);
}

TEST_F(StockMovementsTest, AReceiptWithoutCodeTakesTheCodeItsNameGivesOverThePriceList) {
    core::LoadedSets& held = hold(Json::object());
    // With no code in the form, the receipt has to derive one from the name. The code must be six
    // characters long and must not be one the price list already gives to another material.
    const auto first = core::commit(held, dodaj_ulaz_zalihe, form("Folija", "", "4"));
    ASSERT_TRUE(first);
    // The derived code is handed back in the shown part, since the form that was sent in doesn't
    // have it.
    const std::string code = first.shown.sifra_proizvoda;
    EXPECT_EQ(code.size(), 6U);
    EXPECT_TRUE(code != "100001" && code != "100002") << code << " is a code of the price list";
    EXPECT_EQ(first.shown.uspeh, "ulaz_uspesno_dodat");
    const auto again = core::commit(held, dodaj_ulaz_zalihe, form("Folija", "", "1"));
    ASSERT_TRUE(again);
    // The derivation has to give the same result when repeated. A fresh code per receipt would
    // split the material into entries of 4 and 1, where one entry of 5 is wanted.
    EXPECT_EQ(again.shown.sifra_proizvoda, code) << "the same name lands on the same entry";

    const Json stored = stored_stock();
    EXPECT_THAT(keys_of(stored), ElementsAre(code));
    const Json& entry = stored[code];
    EXPECT_DOUBLE_EQ(qty(entry), 5.0);
    EXPECT_DOUBLE_EQ(qty(entry, f::CENA), 0.0) << "a name the price list lacks has price 0";
    // The unit falls back to "kom" when the price list has no item of that name.
    EXPECT_EQ(entry["jedinica"], "kom");
    EXPECT_EQ(entry["sifra_proizvoda"], code);
}

// Each movement gives its one entry a new value where it stands, or appends
// it: the map is neither handed over whole nor copied, and what a commit
// stores is what the change gives over the held map.
TEST_F(StockMovementsTest, AMovementCarriesOnlyTheEntryItMoves) {
    // 100001 stands in the middle on purpose, at place 1 counted from 0. A change that always hit
    // the first or last entry would be noticed.
    const Json zalihe = make_stock({EntrySpec("100002", {LotSpec(1, 1.0, "2024-01-01")}),
                                    EntrySpec("100001", {LotSpec(3, 12.5, "2024-01-01")}, std::nullopt, 12.5, "Karton"),
                                    EntrySpec("100003", {LotSpec(2, 3.0, "2024-01-01")})});
    struct Case {
        const char* movement;
        std::function<core::Result<MovementOutcome>(const core::Held&)> compute;
        // The position in the map's own order, counted from 0.
        std::optional<std::size_t> place;  // nothing: appended
        double kolicina;                   // of the entry moved, afterwards
    };
    const std::vector<Case> cases = {
        {"receipt", [&](const core::Held& h) { return dodaj_ulaz_zalihe(form("Karton", "100001", "5"), h, ctx_); }, 1,
         8.0},
        {"receipt of a new code",
         [&](const core::Held& h) { return dodaj_ulaz_zalihe(form("Lepak", "100005", "2"), h, ctx_); }, std::nullopt,
         2.0},
        {"issue", [&](const core::Held& h) { return dodaj_izlaz_zalihe(form("Karton", "100001", "2"), h, ctx_); }, 1,
         1.0},
        {"correction",
         [&](const core::Held& h) {
             // The form gives the target quantity and not the difference: 7 over the held 3 leaves
             // 7 in the entry, not 10.
             CorrectionForm c = *izmena_pocetne_vrednosti(h.get(core::DataSetId::zalihe), "100001", "Karton");
             c.kolicina = "7";
             return izmeni_transakciju(c, h, ctx_);
         },
         1, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movement);
        // Every movement starts from the same map under a new owner, so no case sees the stock
        // left by the one before.
        core::LoadedSets& held = hold(zalihe);
        const auto computed = c.compute(held);
        ASSERT_TRUE(computed) << computed.error().text();
        const core::Change& change = computed->change;
        // A change can describe a set in three ways: whole, as replacements at places, or as
        // appended entries. A movement must use just one of the last two.
        EXPECT_TRUE(change.sets.empty()) << "the map is not given whole";
        if (c.place) {
            EXPECT_TRUE(change.appends.empty());
            ASSERT_EQ(change.replaces.size(), 1U);
            // The outer list has one element per set touched, the inner one per entry replaced.
            // One of each means that a single entry of the stock map moves.
            ASSERT_EQ(change.replaces[0].second.size(), 1U);
            EXPECT_EQ(change.replaces[0].second[0].first, *c.place);
        } else {
            EXPECT_TRUE(change.replaces.empty());
            ASSERT_EQ(change.appends.size(), 1U);
            // An appended entry travels as an object under its new key, because it has no place in
            // the held map yet.
            EXPECT_THAT(keys_of(change.appends[0].second), ElementsAre("100005"));
        }
        // Worked out before the commit, so the prediction is made over the same held map the
        // commit will use.
        const Json expected = after(*computed);
        expect_one_stock_truth(expected);
        const std::string code = c.place ? "100001" : "100005";
        EXPECT_DOUBLE_EQ(qty(expected[code]), c.kolicina);
        for (const char* other : {"100002", "100003"}) EXPECT_EQ(expected[other], zalihe[other]) << other;

        ASSERT_TRUE(store(held, computed));
        // Checked against the database and against the owner's memory, which have to end up equal
        // to the prediction and so to each other.
        EXPECT_EQ(stored_stock(), expected);
        EXPECT_EQ(held.get(core::DataSetId::zalihe), expected);
    }
}

TEST_F(StockMovementsTest, AReceiptOntoAnEntryWithoutLotsKeepsItsOldQuantity) {
    // 7 pieces are booked but no lot accounts for them, so the receipt has to turn them into an
    // opening lot before it adds its own.
    const core::Held& held = hold(make_stock({EntrySpec("100001", {}, 7.0, 3.0, "Karton")}));
    auto change = dodaj_ulaz_zalihe(form("Karton", "100001", "5"), held, ctx_);
    ASSERT_TRUE(change);
    Json zalihe = after(*change);
    // 7 + 5 = 12. Without the opening lot the lots would add up to 5, and the next write-back
    // would lower the booked quantity from 12 to 5.
    EXPECT_DOUBLE_EQ(qty(zalihe["100001"]), 12.0);
    expect_one_stock_truth(zalihe);
    // The result says whether anything was changed, so false means that lots and booked quantity
    // already agree.
    EXPECT_FALSE(sync_booked_quantities(zalihe, 1)) << "the refresh finds the ledger equal to the booked quantity";
    EXPECT_DOUBLE_EQ(qty(zalihe["100001"]), 12.0);
    const Json& first_lot = zalihe["100001"]["serije"][0];
    // The opening lot has an empty date, as the day the old stock arrived is not known, and stands
    // before the dated lot.
    EXPECT_EQ(first_lot["datum"], "");
    EXPECT_DOUBLE_EQ(qty(first_lot, f::CENA_PO_JEDINICI), 3.0) << "the old stock at the entry's price";
}

TEST_F(StockMovementsTest, AnIssueDrawsTheLotsAndRecordsOneOutflowAtTheEntryPrice) {
    core::LoadedSets& held = hold(Json::object());
    ASSERT_TRUE(core::commit(held, dodaj_ulaz_zalihe, form("Karton", "100001", "10")));
    // Computed without a commit, so the entry, the log entry and the shown part can be examined
    // before anything is stored.
    auto issued = dodaj_izlaz_zalihe(form("Karton", "100001", "4", "2024-05-02", "za nalog"), held, ctx_);
    ASSERT_TRUE(issued);
    const Json after_issue = after(*issued);
    expect_one_stock_truth(after_issue);
    const Json& entry = after_issue["100001"];
    EXPECT_DOUBLE_EQ(qty(entry), 6.0);
    // An issue does two things to the lots: it lowers what is left of the lot it draws from, here
    // 10 - 4 = 6, and it appends a record of the outflow. The list therefore grows from one to
    // two.
    ASSERT_EQ(entry["serije"].size(), 2U);
    EXPECT_EQ(entry["serije"][1]["tip_transakcije"], "izlaz");
    // The form carries no price. The outflow takes 12.5 from the entry, which got it from the
    // price list at the receipt.
    EXPECT_DOUBLE_EQ(qty(entry["serije"][1], f::CENA_PO_JEDINICI), 12.5);
    EXPECT_DOUBLE_EQ(qty(entry["serije"][0], f::PREOSTALA_KOLICINA), 6.0);
    const Json& h = entry["istorija"][1];
    // The record of an issue has other fields than that of a receipt: it has "cena" and "jedinica"
    // but no "vreme". Code that reads the history can't assume one shape for both.
    EXPECT_THAT(keys_of(h), ElementsAre("id", "sifra_proizvoda", "materijal", "kolicina", "tip", "datum", "napomena",
                                        "cena", "jedinica"));
    EXPECT_EQ(h["tip"], "Izlaz");
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(h["id"].get<std::string>().rfind("OUT_", 0), 0U);
    const auto& logs = issued->change.logs;
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs[0].tip_operacije, "Dodavanje");
    EXPECT_EQ(logs[0].opis, "Dodat izlaz zaliha: Karton");
    // The details of an issue name the id "transaction_id", while those of a receipt say
    // "transakcija_id". A reader of the log has to know both.
    EXPECT_THAT(keys_of(logs[0].detalji),
                ElementsAre("transaction_id", "sifra_proizvoda", "materijal", "kolicina", "tip", "datum", "napomena", "tab"));
    EXPECT_EQ(logs[0].detalji["transaction_id"], h["id"]);
    EXPECT_EQ(logs[0].detalji["tab"], "Zalihe");
    EXPECT_EQ(issued->shown.uspeh, "izlaz_uspesno_dodat");
    ASSERT_TRUE(store(held, issued));

    // 6 are left and 6 are issued: a quantity equal to the stock is allowed. The entry stays in
    // the map with 0 and is not removed.
    ASSERT_TRUE(core::commit(held, dodaj_izlaz_zalihe, form("Karton", "100001", "6"))) << "the whole booked quantity can go";
    const Json emptied = stored_stock();
    EXPECT_DOUBLE_EQ(qty(emptied["100001"]), 0.0);
    expect_one_stock_truth(emptied);
}

TEST_F(StockMovementsTest, ReceiveDrawIssueLeavesWhatIsLeftAndRefusesAnOverdraw) {
    ASSERT_TRUE(core::commit(hold(Json::object()), dodaj_ulaz_zalihe, form("Karton", "100001", "10")));
    // A copy, so the draw below changes neither the owner nor the database.
    Json zalihe = sets().get(core::DataSetId::zalihe);
    // Takes 4 of the 10 straight from the map, without an issue, as another part of the program
    // would. 6 remain.
    ASSERT_TRUE(test::draw_like_a_caller(zalihe, "100001", 4)) << "a delivery note";
    expect_one_stock_truth(zalihe);
    // The drawn map is stored under a new owner, so the issue of 3 starts from 6 and not from 10.
    hold(zalihe);
    ASSERT_TRUE(core::commit(sets(), dodaj_izlaz_zalihe, form("Karton", "100001", "3")));
    zalihe = stored_stock();
    EXPECT_DOUBLE_EQ(qty(zalihe["100001"]), 3.0);
    const Json before = zalihe;
    std::string why;
    // 6 are asked for and 3 are there, so the reason names the missing 3. The draw is all or
    // nothing: the map must not come back with the available 3 already taken.
    EXPECT_FALSE(test::draw_like_a_caller(zalihe, "100001", 6, &why));
    EXPECT_EQ(why, "Nedovoljno zaliha. Nedostaje 3.0");
    EXPECT_EQ(zalihe, before);
    // A ledger that had missed the delivery note would give 10 - 3 = 7, and the write-back would
    // put that number back into the entry.
    EXPECT_FALSE(sync_booked_quantities(zalihe, 1)) << "the page would show 3, not 7";
}

// "012345" and "12345" are both shown as 012345: the row's key tells them
// apart, and a key the map no longer holds falls back to the shown code.
TEST_F(StockMovementsTest, ARowIsFoundByItsKeyBeforeItsShownCode) {
    // The quantities and prices differ, but both keys give the same shown code, so that code alone
    // can't single out the second entry.
    const Json zalihe = make_stock({EntrySpec("012345", {LotSpec(3, 1.0, "2024-01-01")}, 3.0, 1.0, "Karton"),
                                    EntrySpec("12345", {LotSpec(2, 2.0, "2024-01-01")}, 2.0, 2.0, "Traka")});
    const core::Held& held = hold(zalihe);
    struct Case {
        const char* name;
        std::string key;
        std::string found;
    };
    // An empty key and a key the map does not hold are treated alike: the search goes by the shown
    // code, and the first entry in map order wins.
    for (const Case& c : {Case{"the first of the two keys", "012345", "012345"}, Case{"the second", "12345", "12345"},
                          Case{"no key: the first by the shown code", "", "012345"},
                          Case{"a key gone since: the shown code", "0012345", "012345"}}) {
        // Opening a correction and deleting must pick the same entry for the same row. Otherwise
        // the user would edit one entry and delete another.
        const auto start = izmena_pocetne_vrednosti(zalihe, "012345", "x", c.key);
        ASSERT_TRUE(start) << c.name;
        EXPECT_EQ(start->kljuc, c.found) << c.name;
        const auto deleted =
                obrisi_materijal_iz_zaliha({.sifra_proizvoda = "012345", .materijal = "x", .kljuc = c.key}, held, ctx_);
        ASSERT_TRUE(deleted) << c.name;
        // Nothing is committed here, so every case still starts from both entries, and exactly the
        // other one is left.
        const Json left = after(*deleted);
        EXPECT_FALSE(left.contains(c.found)) << c.name;
        EXPECT_EQ(left.size(), 1u) << c.name;
    }
}

TEST_F(StockMovementsTest, ACorrectionAddsTheDifferenceAsALotDatedToday) {
    const Json zalihe = make_stock({EntrySpec("100001", {LotSpec(10, 5.0, "2024-01-01")}, std::nullopt, 5.0, "Karton")});
    core::LoadedSets& held = hold(zalihe);
    // Dropping zeros inside the code would make "1001" match "100001". Only those in front may go,
    // as in "00100001" below.
    auto start = izmena_pocetne_vrednosti(zalihe, "1001", "Karton");
    ASSERT_FALSE(start) << "leading zeros only are dropped";
    start = izmena_pocetne_vrednosti(zalihe, "00100001", "Karton");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->kljuc, "100001");
    // The form holds text, and the quantity and price are written with one decimal, as the user
    // will find them in the fields.
    EXPECT_EQ(start->kolicina, "10.0");
    EXPECT_EQ(start->cena, "5.0");
    EXPECT_EQ(start->jedinica, "kom");

    CorrectionForm up = *start;
    up.kolicina = "12";
    up.cena = "6";
    // The blanks around the unit are trimmed before it is stored, as the check for "kg" below
    // shows.
    up.jedinica = " kg ";
    // Set after the owner was created, so the commit has to ask the context for the time. A day
    // taken from the system clock would fail the check of the lot's date.
    ctx_.set_time(QDateTime(QDate(2024, 6, 1), QTime(23, 59, 0)));
    const auto raised = core::commit(held, izmeni_transakciju, up);
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised.shown.sifra_proizvoda, "100001");
    EXPECT_EQ(stored_log(), Json::array()) << "a correction is not logged";
    const Json after_raise = stored_stock();
    expect_one_stock_truth(after_raise);
    const Json& entry = after_raise["100001"];
    EXPECT_DOUBLE_EQ(qty(entry), 12.0);
    EXPECT_EQ(entry["jedinica"], "kg");
    // The 10 at price 5 stay as they are. Only the difference, 12 - 10 = 2, becomes a new lot at
    // the new price of 6.
    ASSERT_EQ(entry["serije"].size(), 2U);
    const Json& lot = entry["serije"][1];
    EXPECT_EQ(lot["tip_transakcije"], "izmena");
    EXPECT_DOUBLE_EQ(qty(lot), 2.0);
    EXPECT_DOUBLE_EQ(qty(lot, f::CENA_PO_JEDINICI), 6.0);
    EXPECT_EQ(lot["datum"], "2024-06-01") << "the day of the owner's clock";
    EXPECT_EQ(lot["napomena"], "Izmena količine sa 10.0 na 12.0");
    EXPECT_EQ(entry["istorija"], Json::array()) << "a correction writes no history";

    // The quantity stays at "12", which equals the entry by now. The difference is 0, and a lot of
    // 0 would only clutter the list.
    CorrectionForm price_only = up;
    price_only.cena = "7";
    ASSERT_TRUE(core::commit(held, izmeni_transakciju, price_only));
    EXPECT_EQ(stored_stock()["100001"]["serije"].size(), 2U) << "only the price changed: no lot";

    // Copied from the raise, so it lowers 12 to 4, a difference of -8.
    CorrectionForm down = up;
    down.kolicina = "4";
    ASSERT_TRUE(core::commit(held, izmeni_transakciju, down));
    const Json after_lowering = stored_stock();
    expect_one_stock_truth(after_lowering);
    const Json& lots = after_lowering["100001"]["serije"];
    // The 8 are drawn from the lot of 10, which leaves 2, and the lot of 2 dated 2024-06-01 is not
    // touched. Together they make the 4 asked for.
    EXPECT_DOUBLE_EQ(qty(lots[0], f::PREOSTALA_KOLICINA), 2.0) << "the oldest lot is drawn first";
    EXPECT_DOUBLE_EQ(qty(lots[1], f::PREOSTALA_KOLICINA), 2.0);
    // The lowering is recorded with a negative quantity, so the quantities of the three records
    // also add up: 10 + 2 - 8 = 4.
    EXPECT_DOUBLE_EQ(qty(lots[2]), -8.0);
}

TEST_F(StockMovementsTest, ADeletionRemovesTheEntryAndLogsAfterItsSave) {
    // A history with a receipt in it does not stand in the way of a deletion; the consumption
    // record in the refusal test does.
    const Json zalihe = make_stock({EntrySpec("100001", {LotSpec(10, 5.0, "2024-01-01")}, std::nullopt, 5.0, "Karton",
                                              Json::parse(R"([{"tip": "Ulaz"}])")),
                                    EntrySpec("100002", {}, 1.0)});
    // The notes name the other material, and one element is a bare text instead of an object. The
    // search for the code has to step over it and not fail.
    core::LoadedSets& held =
            hold(zalihe, kCenovnik, Json::parse(R"([{"stavke": [{"sifra_proizvoda": "100002"}]}, "kvar"])"));
    // The figures are the texts of the table row. They go into the log as they are shown, so
    // "10.00" stays "10.00".
    const DeletionForm row{.sifra_proizvoda = "100001", .materijal = "Karton", .kolicina = "10.00", .jedinica = "kom",
                           .cena = "5.00"};
    auto change = obrisi_materijal_iz_zaliha(row, held, ctx_);
    ASSERT_TRUE(change);
    const Json left = after(*change);
    EXPECT_FALSE(left.contains("100001"));
    EXPECT_TRUE(left.contains("100002"));
    const auto& logs = change->change.logs;
    ASSERT_EQ(logs.size(), 1U);
    EXPECT_EQ(logs[0].tip_operacije, "Brisanje");
    EXPECT_EQ(logs[0].opis, "Obrisan materijal iz zaliha: Karton");
    EXPECT_THAT(keys_of(logs[0].detalji),
                ElementsAre("materijal", "product_code", "kolicina", "jedinica", "cena", "tab"));
    EXPECT_EQ(logs[0].detalji["kolicina"], "10.00");
    EXPECT_EQ(stored_log(), Json::array()) << "nothing is logged before it is stored";
    // The commit computes the deletion again from the same form, so the stored map has to equal
    // the one predicted above.
    ASSERT_TRUE(core::commit(held, obrisi_materijal_iz_zaliha, row));
    EXPECT_EQ(stored_log().size(), 1U);
    EXPECT_EQ(stored_stock(), left);
}

TEST_F(StockMovementsTest, AFailedSaveReportsAndLogsNothing) {
    // Differs from what the receipt would leave, 1 + 5 = 6, so a partial write could not go
    // unnoticed.
    const Json old = make_stock({EntrySpec("100001", {LotSpec(1, 1.0, "2024-01-01")})});
    core::LoadedSets& held = hold(old);
    {
        // The triggers are added after hold, which itself has to store the sets. They cover
        // inserting and updating, so the save fails whichever way it writes the entry. They sit in
        // the database file and therefore act on the owner's connection too.
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        for (const char* write : {"INSERT", "UPDATE"})
            db.exec(std::string("CREATE TRIGGER refuse_") + write + " BEFORE " + write + " ON \"" +
                    std::string(core::table_name(core::DataSetId::zalihe)) +
                    "\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    ::testing::internal::CaptureStdout();
    const auto stored = core::commit(held, dodaj_ulaz_zalihe, form("Karton", "100001", "5"));
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().key, core::NOT_SAVED_KEY);
    EXPECT_FALSE(stored.refused) << "the store's refusal, not the receipt's";
    // The text raised by the trigger reaches the message, so the user sees the database's own
    // reason.
    EXPECT_THAT(stored.error().text(), ::testing::HasSubstr("refused"));
    EXPECT_EQ(stored.error().kind, MessageKind::error);
    // The log's own table has no trigger and would accept a row. That it stays empty shows that
    // stock and log are stored together or not at all.
    EXPECT_EQ(stored_log(), Json::array());
    EXPECT_EQ(stored_stock(), old);
    // Had the owner taken the new map over before the save, later movements would be computed from
    // stock that was never stored.
    EXPECT_EQ(held.get(core::DataSetId::zalihe), old) << "the owner keeps what it held";
}

TEST_F(StockMovementsTest, KeyConversionMovesNamesToCodesAndLosesNoEntry) {
    ::testing::internal::CaptureStdout();
    {
        SCOPED_TRACE("a code key and a name key whose code is new");
        // The price list gives Karton the code 100001, which the map does not use yet, so the
        // entry moves to that key at the end. The name is written into the entry because the key
        // no longer tells it.
        const Json zalihe = Json::parse(R"({"100002": {"kolicina": 1.0, "naziv_materijala": "Traka"},
                                            "Karton": {"kolicina": 4.0, "cena": 2.0}})");
        const auto m = migrate_to_code_based_storage(zalihe, kCenovnik);
        ASSERT_TRUE(m.ran);
        EXPECT_THAT(keys_of(m.zalihe), ElementsAre("100002", "100001"));
        // An entry that already has a code key is carried over unchanged.
        EXPECT_EQ(m.zalihe["100002"], zalihe["100002"]);
        EXPECT_EQ(m.zalihe["100001"]["naziv_materijala"], "Karton");
        EXPECT_EQ(m.unmapped, 0U);
        EXPECT_THAT(m.lines, ElementsAre("Migrated: Karton -> 100001"));
    }
    {
        SCOPED_TRACE("an UNMAPPED map of two names stays at every start");
        // The price list has neither name, so both stay where they are. The conversion still
        // counts as run, and it must give back the same map, or each start would change the stock
        // again.
        const Json zalihe = Json::parse(R"({"istorija": [], "100001": {"kolicina": 1.0},
                                            "UNMAPPED": {"Lepak": {"kolicina": 1.0}, "Boja": {"kolicina": 2.0}}})");
        const auto m = migrate_to_code_based_storage(zalihe, kCenovnik);
        EXPECT_TRUE(m.ran);
        EXPECT_EQ(m.zalihe, zalihe);
        EXPECT_EQ(m.unmapped, 2U);
        const auto again = migrate_to_code_based_storage(m.zalihe, kCenovnik);
        EXPECT_TRUE(again.ran);
        EXPECT_EQ(again.zalihe, zalihe);
    }
    {
        SCOPED_TRACE("a name whose code already holds an entry is merged into it");
        // The code entry brings a lot of 3 and one history record. The name entry for the same
        // material has 2 without a lot and one record of its own, so the merge has to give 3 + 2 =
        // 5.
        Json zalihe = make_stock({EntrySpec("100001", {LotSpec(3, 12.5, "2024-01-01")}, std::nullopt, 12.5, "Karton",
                                            Json::parse(R"([{"id": "MAT_1", "tip": "Ulaz"}])"))});
        zalihe["Karton"] = test::make_entry(EntrySpec("Karton", {}, 2.0, 10.0, "", Json::parse(R"([{"id": "MAT_0"}])")));
        zalihe["Ljepilo"] = test::make_entry(EntrySpec("Ljepilo", {LotSpec(1, 1.0, "2024-01-01")}));
        // The same unmapped name occurs twice, at the top level with 1 and under UNMAPPED with 4.
        zalihe["UNMAPPED"] = Json::parse(R"({"Ljepilo": {"kolicina": 4.0}})");
        const auto m = migrate_to_code_based_storage(zalihe, kCenovnik);
        ASSERT_TRUE(m.ran);
        EXPECT_THAT(keys_of(m.zalihe), ElementsAre("100001", "UNMAPPED"));
        const Json& merged = m.zalihe["100001"];
        EXPECT_DOUBLE_EQ(qty(merged), 5.0);
        EXPECT_EQ(merged["naziv_materijala"], "Karton");
        // Both histories are kept, one record from each entry.
        ASSERT_EQ(merged["istorija"].size(), 2U);
        EXPECT_EQ(merged["serije"].size(), 2U) << "the entry without lots brings its opening lot";
        expect_one_stock_truth(m.zalihe);
        // Counts the names left without a code, not the entries that were found: two entries of
        // one name make 1.
        EXPECT_EQ(m.unmapped, 1U);
        EXPECT_DOUBLE_EQ(qty(m.zalihe["UNMAPPED"]["Ljepilo"]), 5.0) << "two entries of one unmapped name merge";
    }
    {
        SCOPED_TRACE("a receipt under a code that is not all digits is a name at the next conversion");
        core::LoadedSets& held = hold(Json::object());
        // The receipt keeps the code it is given, even one with a letter. At the conversion the
        // key "K-1" is looked up as a name. It has no match in the price list, although the
        // entry's own name, Karton, has one.
        ASSERT_TRUE(core::commit(held, dodaj_ulaz_zalihe, form("Karton", "K-1", "1")));
        EXPECT_TRUE(held.get(core::DataSetId::zalihe).contains("K-1"));
        const auto converted = core::commit(held, convert_keys_to_codes, KeyConversionForm{});
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted.shown, 1U) << "one entry left under UNMAPPED";
        EXPECT_TRUE(stored_stock()["UNMAPPED"].contains("K-1"));
    }
    {
        SCOPED_TRACE("digit keys only: nothing runs");
        // The "istorija" key isn't made of digits either, but it is no entry and must not set off
        // a conversion.
        const Json zalihe = Json::parse(R"({"istorija": [], "100001": {"kolicina": 1.0}})");
        EXPECT_FALSE(migrate_to_code_based_storage(zalihe, kCenovnik).ran);
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(StockMovementsTest, WriteBackSetsLedgerQuantitiesOfTheShownPageOnly) {
    Json zalihe = Json::object();
    // Put in first, so it takes place 0 and the entry with code 100000 + i stands at place i + 1.
    zalihe["istorija"] = Json::array();
    // One entry more than the 1000 of a page, so 101000 alone falls on page 2.
    for (int i = 0; i < 1001; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%06d", 100000 + i);
        // Booked at 12 while the lot holds 10, so the write-back has something to correct in every
        // entry that has a lot.
        zalihe[code] = test::make_entry(EntrySpec(code, {LotSpec(10, 1.0, "2024-01-01")}, 12.0));
    }
    zalihe["100500"]["serije"] = Json::array();  // an entry without lots keeps its quantity
    // One blank name on each page: the first must be filled in, the second must stay blank while
    // page 1 is shown.
    zalihe["100007"]["naziv_materijala"] = "";
    zalihe["101000"]["naziv_materijala"] = "";
    {
        SCOPED_TRACE("the page's write-back: the changed entries of page 1 alone, each where it stands");
        const auto written = write_back_page(PageWriteBack{.page = 1}, hold(zalihe), ctx_);
        ASSERT_TRUE(written);
        EXPECT_TRUE(written->sets.empty()) << "the map is not given whole";
        ASSERT_EQ(written->replaces.size(), 1U);
        std::vector<std::size_t> places;
        for (const auto& [place, entry] : written->replaces[0].second) places.push_back(place);
        std::vector<std::size_t> expected;
        // Places count "istorija" while pages do not, so page 1 covers the places 1 to 1000. The
        // entry 100500 stands at 501 and is left out, since without lots there is no ledger
        // quantity to write back.
        for (std::size_t place = 1; place <= 1000; ++place)
            if (place != 501) expected.push_back(place);  // "istorija" stands first
        EXPECT_EQ(places, expected);
        const Json booked = after(*written);
        EXPECT_DOUBLE_EQ(qty(booked["100000"]), 10.0);
        // The write-back fills a blank name as well as the quantity.
        EXPECT_EQ(booked["100007"]["naziv_materijala"], "N/A") << "a name the price list lacks";
        EXPECT_EQ(booked["101000"], zalihe["101000"]);
        // A page past the end gives a successful, empty change and no error.
        EXPECT_TRUE(write_back_page(PageWriteBack{.page = 3}, sets(), ctx_)->empty()) << "page 3 is empty";
    }
    // This variant works on the map it is given. The page's write-back above only returned a
    // change, so this map still has its 12s.
    EXPECT_TRUE(sync_booked_quantities(zalihe, 1));
    EXPECT_DOUBLE_EQ(qty(zalihe["100000"]), 10.0);
    EXPECT_DOUBLE_EQ(qty(zalihe["100999"]), 10.0);
    // An empty list of lots is not read as a stock of 0, which would wipe out a quantity that is
    // recorded nowhere else.
    EXPECT_DOUBLE_EQ(qty(zalihe["100500"]), 12.0);
    EXPECT_DOUBLE_EQ(qty(zalihe["101000"]), 12.0) << "the 1001st entry is on page 2";
    EXPECT_FALSE(sync_booked_quantities(zalihe, 1)) << "nothing left to change: no save";
    EXPECT_TRUE(sync_booked_quantities(zalihe, 2));
    // The page number decides what is corrected: the last entry kept its 12 through both calls for
    // page 1.
    EXPECT_DOUBLE_EQ(qty(zalihe["101000"]), 10.0);
    EXPECT_FALSE(sync_booked_quantities(zalihe, 3));
}

TEST_F(StockMovementsTest, EveryKeyOfTheAreaHasATextInEveryLanguage) {
    // The tables are read from the source tree, so whoever runs the test has to set this variable.
    // Without it the test fails and is not skipped.
    const QByteArray source = qgetenv("VELMORA_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    // Maintained by hand: a message key added to this area has to be added here and to the table
    // of each language below.
    const std::vector<std::string> keys = {
        "nema_fifo_serija_za_ovaj_proizvod", "nedovoljno_zaliha_nedostaje", "unesite_sve_potrebne_podatke",
        "pogresan_format_kolicine", "neispravan_zapis_zaliha", "nema_dovoljno_zaliha_trenutno",
        "nema_dovoljno_zaliha_za_izlaz", "potrebno",
        "materijal_ne_pronadjen", "kolicina_ne_moze_biti_negativna", "cena_ne_moze_biti_negativna",
        "materijal_se_koristi_u_otpremnici_ne_moze_brisanje", "materijal_se_koristi_u_wo_ne_moze_brisanje",
        "ulaz_uspesno_dodat", "izlaz_uspesno_dodat", "izmena_uspesno_sačuvana",
        "materijal_uspesno_obrisan", "bom_bez_materijala", "nedovoljno_materijala", "bom_materijal_nedostaje",
        "dovoljno_materijala_za_proizvodnju", "greska_pri_validaciji"};
    for (const char* language : {"english", "srpski", "de_de", "es_es", "zh_cn"}) {
        QFile file(QString::fromLocal8Bit(source) + "/src/i18n/tables/" + language + "/stock.json");
        // A missing table stops the test at once, whereas missing keys are collected, so one run
        // names all the gaps in the tables it reads.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        const Json table = Json::parse(file.readAll().toStdString());
        for (const auto& key : keys) EXPECT_TRUE(table.contains(key)) << language << " lacks " << key;
    }
}

}  // namespace
}  // namespace vlx::stock
