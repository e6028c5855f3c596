// Delivery notes over plain data: numbering, reading stored lines, drawing
// in the documented order with the whole note or nothing, returns that
// survive the stock page's refresh and the next draw, the edit's moves, each
// read as the change would leave the sets, and a commit through the owner
// that stores the three sets and the log entry or nothing.
#include "documents/otpremnice.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/numbers.h"
#include "core/utils_storage.h"
#include "production/gotovi_proizvodi.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_movements.h"
#include "support/fixed_context.h"
#include "support/masterdata_builders.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::documents {
namespace {

using core::DataSetId;
using test::EntrySpec;
using test::LotSpec;
using test::make_stock;

// Notes are made, and their returned lines dated, on 1 June 2024 at 10:00:00.
const test::FixedContext kContext{QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0))};

// The booked `kolicina` and the lots are set apart from each other, so a test can build a record
// whose lots hold less than it claims: `fg_record("200001", 9, {5})` books 9 with 5 in lots. Each
// lot starts untouched, its remaining quantity equal to its original one. Without lots `serije` is
// an empty array, not a missing field.
Json fg_record(std::string code, double kolicina, std::vector<double> lots = {}) {
    Json serije = Json::array();
    for (double q : lots) {
        // The size is read before the push, so the ids count from `PROD_0` and differ within one
        // record, though not between records.
        serije.push_back(Json{{"id", "PROD_" + std::to_string(serije.size())}, {"datum", "2024-01-01"},
                              {"kolicina", q}, {"cena_po_jedinici", 50.0}, {"preostala_kolicina", q}});
    }
    return Json{{"sifra_proizvoda", std::move(code)}, {"naziv", "Kutija"}, {"kolicina", kolicina},
                {"cena", 50.0}, {"jedinica", "kom"}, {"serije", serije}};
}

// The default price of 100 makes note totals easy to check: a line of 5 is worth 500. An empty
// code stands for a line tied to no stock, such as a service.
Json line(std::string code, double kolicina, std::string proizvod = "Kutija", double cena = 100.0) {
    return Json{{"proizvod", std::move(proizvod)}, {"sifra_proizvoda", std::move(code)}, {"kolicina", kolicina},
                {"jedinica", "kom"}, {"cena", cena}};
}

// Customer and date are filled in validly, so a test that expects a refusal has to spoil just the
// field it is about. The second argument is the note's number, not the customer.
NoteForm form(Json stavke, std::string broj = "OTP-0001") {
    return NoteForm{
            .kupac = "Kupac d.o.o.", .datum = "2024-06-01", .broj = std::move(broj), .stavke = std::move(stavke)};
}

// Reads the booked quantity only. What the lots add up to is a separate figure, and several tests
// below compare the two.
double qty(const Json& record) { return core::number_field(record, "kolicina"); }

// The three sets as the operation's change leaves them over `held`.
NoteSets after(const core::Outcome<DocumentShown>& made, const NoteSets& held) {
    // `held` has to be the same sets the operation was computed over, because changed records are
    // replaced by their place in the list. Nothing is stored and `held` stays as it was, so a test
    // can compute another note from the same start.
    const core::Change& c = made.change;
    return NoteSets{c.applied_to(DataSetId::gotovi_proizvodi, held.gotovi_proizvodi),
                    c.applied_to(DataSetId::zalihe, held.zalihe), c.applied_to(DataSetId::otpremnice, held.otpremnice)};
}

// The one log entry of a change.
const core::LogEntry& log_of(const core::Outcome<DocumentShown>& made) {
    // A failed EXPECT does not stop the function, so the static empty entry gives the reference
    // something to point to when the change has no log. Otherwise the reference points into
    // `made`, which must outlive it.
    static const core::LogEntry none;
    EXPECT_EQ(made.change.logs.size(), 1u);
    return made.change.logs.empty() ? none : made.change.logs.front();
}

TEST(OtpremniceNumbering, SmallestFreeNumberWithAtLeastFourDigits) {
    const auto notes = [](std::vector<std::string> numbers) {
        Json list = Json::array();
        for (auto& n : numbers) list.push_back(Json{{"broj", n}});
        return list;
    };
    EXPECT_EQ(generisi_broj_otpremnice(Json::array()), "OTP-0001");
    EXPECT_EQ(generisi_broj_otpremnice(notes({"OTP-0001", "OTP-0002", "OTP-0004"})), "OTP-0003");
    // None of the first three texts is the prefix followed by digits, so they take no number. Only
    // 2 is taken and 1 is the answer.
    EXPECT_EQ(generisi_broj_otpremnice(notes({"X-5", "OTP-A", "OTP-", "OTP-0002"})), "OTP-0001");
    // With 1 to 9999 all taken the next number grows to five digits: the zero padding is a minimum
    // width, not an upper limit.
    std::vector<std::string> full;
    for (int i = 1; i <= 9999; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "OTP-%04d", i);
        full.emplace_back(buf);
    }
    EXPECT_EQ(generisi_broj_otpremnice(notes(full)), "OTP-10000");
}

// Numbers given one note at a time: a gap filled after a later number was
// taken moves the next number past both, and a number far above the rest
// leaves the gap below it free.
TEST(OtpremniceNumbering, NumbersAddedOneAtATimeGiveTheSmallestFree) {
    NoteNumbers numbers;
    const auto add = [&](const char* broj) { numbers.add(Json{{"broj", broj}}); };
    EXPECT_EQ(numbers.next(), "OTP-0001");
    for (const char* broj : {"OTP-0001", "OTP-0002", "OTP-0003"}) add(broj);
    EXPECT_EQ(numbers.next(), "OTP-0004");
    // Taking 5 while 4 is still free must not move the answer.
    add("OTP-0005");
    EXPECT_EQ(numbers.next(), "OTP-0004");
    // Filling 4 has to step over the 5 taken earlier, so the next number is 6 and not 5.
    add("OTP-0004");
    EXPECT_EQ(numbers.next(), "OTP-0006");
    // Neither the distant number nor 7 closes the gap at 6. Once 6 is added, the answer skips the
    // taken 7 and becomes 8.
    add("OTP-20000000");
    add("OTP-0007");
    EXPECT_EQ(numbers.next(), "OTP-0006");
    add("OTP-0006");
    EXPECT_EQ(numbers.next(), "OTP-0008");
}

TEST(OtpremniceLines, ParseSelectedAndStoredLineLists) {
    using P = std::pair<std::string, std::string>;
    // The code is the last parenthesised group at the end of the text, so earlier parentheses stay
    // in the name. Outer spaces are dropped.
    EXPECT_EQ(_parse_selected("  Box (large) (100000) "), (P{"Box (large)", "100000"}));
    // A name that itself ends in parentheses is split the same way, whatever they hold.
    EXPECT_EQ(_parse_selected("Box (large)"), (P{"Box", "large"}));
    EXPECT_EQ(_parse_selected("Box"), (P{"Box", ""}));
    // Text after the closing parenthesis means there is no code, and the whole input becomes the
    // name.
    EXPECT_EQ(_parse_selected("Box (100000) x"), (P{"Box (100000) x", ""}));

    // `Json("...")` makes a JSON string and parses nothing, so this is a line list kept as text
    // inside a field. It must come back as a real array. Text holding an object, text that does
    // not parse, a number and null all give an empty list.
    EXPECT_EQ(_normalize_stavke(Json(R"([{"kolicina": 2}])")), Json::parse(R"([{"kolicina": 2}])"));
    EXPECT_EQ(_normalize_stavke(Json("{\"a\": 1}")), Json::array());
    EXPECT_EQ(_normalize_stavke(Json("not json")), Json::array());
    EXPECT_EQ(_normalize_stavke(Json(5)), Json::array());
    EXPECT_EQ(_normalize_stavke(Json()), Json::array());
    // Elements that are not objects are dropped and the rest keep their order.
    EXPECT_EQ(_validate_stavke(Json::parse(R"([1, {"a": 1}, "x", {"b": 2}])")),
              Json::parse(R"([{"a": 1}, {"b": 2}])"));
    // 2.5 × 4 plus 1 × 10 gives 20.
    EXPECT_DOUBLE_EQ(ukupna_vrednost(Json::array({line("1", 2.5, "A", 4), line("2", 1, "B", 10)})), 20.0);
    // One quantity that is not a number makes the whole total 0, not the 8 of the readable line.
    EXPECT_DOUBLE_EQ(ukupna_vrednost(Json::array({line("1", 2, "A", 4), Json{{"kolicina", "x"}, {"cena", 1}}})), 0.0);
}

// The fixture holds no state: each test builds its own sets in memory, so their order does not
// matter.
class OtpremniceDrawing : public ::testing::Test {};

TEST_F(OtpremniceDrawing, FinishedGoodsFirstInListOrder) {
    // Two records with lots of 4 and 6: a line of 7 takes 4, then 3.
    NoteSets sets;
    sets.gotovi_proizvodi = Json::array({fg_record("200001", 4, {4}), fg_record("200001", 6, {6})});
    auto made = kreiraj_otpremnicu_over(form(Json::array({line("200001", 7)})), sets, kContext);
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_FALSE(made->change.changes(DataSetId::zalihe)) << "no line draws from the material stock";
    EXPECT_TRUE(made->change.sets.empty()) << "the two records drawn from are replaced by place, the note appended";
    const Json fg = after(*made, sets).gotovi_proizvodi;
    // The first record is emptied before the second is touched, and the second goes from 6 to 3.
    // Its lot must show the same 3, or quantity and lots would disagree at the next draw.
    EXPECT_DOUBLE_EQ(qty(fg[0]), 0.0);
    EXPECT_DOUBLE_EQ(qty(fg[1]), 3.0);
    EXPECT_DOUBLE_EQ(core::number_field(fg[1]["serije"][0], "preostala_kolicina"), 3.0);

    // Records without lots holding 2 and 10: a line of 5 leaves 0 and 7.
    sets.gotovi_proizvodi = Json::array({fg_record("200001", 2), fg_record("200001", 10)});
    // The first note was applied only to a copy, so `sets` still holds no notes and OTP-0001 is
    // free again.
    made = kreiraj_otpremnicu_over(form(Json::array({line("200001", 5)})), sets, kContext);
    ASSERT_TRUE(made.ok());
    const NoteSets left = after(*made, sets);
    EXPECT_DOUBLE_EQ(qty(left.gotovi_proizvodi[0]), 0.0);
    EXPECT_DOUBLE_EQ(qty(left.gotovi_proizvodi[1]), 7.0);

    ASSERT_EQ(left.otpremnice.size(), 1u);
    const Json& note = left.otpremnice.back();
    EXPECT_EQ(note["status"], "Kreirano");
    EXPECT_EQ(note["broj"], "OTP-0001");
    // 5 units at the default price of 100.
    EXPECT_DOUBLE_EQ(note["ukupna_vrednost"].get<double>(), 500.0);
    EXPECT_EQ(made->shown.broj, "OTP-0001");
    EXPECT_EQ(log_of(*made).tip_operacije, "Dodavanje");
    EXPECT_EQ(log_of(*made).detalji["tab"], "Otpremnice");
    EXPECT_EQ(log_of(*made).detalji["broj_stavki"], 1);
}

TEST_F(OtpremniceDrawing, RefusalsChangeNothing) {
    // Each case is tried at two levels: through note creation, which checks availability first,
    // and through the bare draw. `draw_refuses` is false where the refusal belongs to creation
    // alone, as with a missing customer, which the draw knows nothing of.
    struct Case {
        const char* what;
        Json gotovi;
        Json zalihe;
        Json stavke;
        std::string key;
        bool draw_refuses = true;  // also without the availability check
    };
    const std::vector<Case> cases{
            // Finished goods hold 3: the 100 of material are not consulted.
            {"finished goods short", Json::array({fg_record("300001", 3)}),
             make_stock({EntrySpec("300001", {LotSpec(100, 1.0, "2024-01-01")})}),
             Json::array({line("300001", 5)}), "nema_dovoljno_zaliha_za_proizvod", false},
            // Each line of 3 passes against 4; both together cannot be drawn.
            {"two lines of 3 against 4", Json::array({fg_record("300001", 4, {4})}), Json::object(),
             Json::array({line("300001", 3), line("300001", 3)}), "nema_dovoljno_zaliha_za_proizvod"},
            // Lots hold 8 while the booked quantity says 20: no partial draw,
            // and an entry with lots is no plain entry.
            {"8 remaining against a kolicina of 20",
             Json::array(), make_stock({EntrySpec("400001", {LotSpec(8, 2.0, "2024-01-01")}, 20.0)}),
             Json::array({line("400001", 10)}), "nema_dovoljno_zaliha_za_proizvod"},
            // A later line fails after an earlier one drew material.
            {"second product short", Json::array(),
             make_stock({EntrySpec("400001", {LotSpec(10, 2.0, "2024-01-01")}), EntrySpec("400002", {}, 1.0)}),
             Json::array({line("400001", 5), line("400002", 2)}), "nema_dovoljno_zaliha_za_proizvod"},
            {"no customer", Json::array(), Json::object(), Json::array(), "popunite_sva_polja_i_dodajte_bar_jednu_stavku", false},
    };
    for (const Case& c : cases) {
        // The members are given in the order finished goods, material stock, notes. The empty
        // notes list keeps the number free, so the case's own reason is the one that refuses.
        NoteSets sets{c.gotovi, c.zalihe, Json::array()};
        NoteForm f = form(c.stavke);
        // The case without lines also gets a blank customer, a single space, so it fails on both
        // counts. The edit test below covers a blank number by itself.
        if (c.stavke.empty()) f.kupac = " ";
        const auto made = kreiraj_otpremnicu_over(f, sets, kContext);
        ASSERT_FALSE(made.ok()) << c.what;
        EXPECT_EQ(made.error().key, c.key) << c.what;
        Json gotovi = c.gotovi;
        Json zalihe = c.zalihe;
        // The draw gets writable copies, so anything taken before the failure would show in the
        // comparisons below. In "second product short", 400001 can give its 5 before 400002 turns
        // out to hold 1 of the 2 needed, and that 5 must not be missing afterwards.
        if (c.draw_refuses) {
            EXPECT_FALSE(izvuci_stavke(gotovi, zalihe, c.stavke, "OTP-0001", kContext).ok()) << c.what;
        }
        EXPECT_EQ(gotovi, c.gotovi) << c.what;
        EXPECT_EQ(zalihe, c.zalihe) << c.what;
    }
    // The two lines of 3 report what was left for the second.
    const auto two =
            kreiraj_otpremnicu_over(form(Json::array({line("300001", 3), line("300001", 3)})),
                                    NoteSets{Json::array({fg_record("300001", 4, {4})}), Json::object(), {}}, kContext);
    // The first line leaves 4 − 3 = 1, and the second still needs 3. The message therefore gives
    // the state at the moment of failure, not the 4 at the start. Both values are text.
    EXPECT_EQ(two.error().params["trenutno"], "1");
    EXPECT_EQ(two.error().params["potrebno"], "3");

    // The 9 in stock easily cover a line of 1, so the number already taken is the only ground for
    // refusal.
    NoteSets taken{Json::array({fg_record("300001", 9)}), Json::object(), Json::array({Json{{"broj", "OTP-0001"}}})};
    const auto dup = kreiraj_otpremnicu_over(form(Json::array({line("300001", 1)})), taken, kContext);
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().key, "otpremnica_broj_postoji");
}

TEST_F(OtpremniceDrawing, MaterialDrawsReachTheLedgerAndSurviveTheRefresh) {
    NoteSets sets;
    // One entry has two lots adding up to 20, the other only a booked quantity of 15. Both ways of
    // keeping stock must survive a draw and a return.
    sets.zalihe = make_stock({EntrySpec("400001", {LotSpec(6, 2.0, "2024-01-01"), LotSpec(14, 3.0, "2024-02-01")}),
                              EntrySpec("400002", {}, 15.0)});
    auto made = kreiraj_otpremnicu_over(form(Json::array({line("400001", 10), line("400002", 10)})), sets, kContext);
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_FALSE(made->change.changes(DataSetId::gotovi_proizvodi)) << "no line draws from finished goods";
    Json zalihe = after(*made, sets).zalihe;
    // 20 − 10 leaves 10 in the entry with lots, and 15 − 10 leaves 5 in the one without. The first
    // draw is larger than the 6 of the older lot, so it has to reach into the second.
    EXPECT_DOUBLE_EQ(qty(zalihe["400001"]), 10.0);
    EXPECT_DOUBLE_EQ(qty(zalihe["400002"]), 5.0);
    EXPECT_THAT(test::stock_truth_violations(zalihe), ::testing::IsEmpty());
    // The refresh sets booked quantities anew, so a draw that had lowered only `kolicina` could
    // come back as 20 here.
    stock::sync_booked_quantities(zalihe, 1);
    EXPECT_DOUBLE_EQ(qty(zalihe["400001"]), 10.0);

    // Deleting the note returns both lines; the refresh keeps the returns.
    const NoteSets stored = after(*made, sets);
    // The deletion is computed over the sets that already contain the note and its draw, as they
    // would be held after a commit.
    auto deleted = obrisi_otpremnicu_over("OTP-0001", stored, kContext);
    ASSERT_TRUE(deleted.ok());
    const NoteSets left = after(*deleted, stored);
    zalihe = left.zalihe;
    stock::sync_booked_quantities(zalihe, 1);
    EXPECT_DOUBLE_EQ(qty(zalihe["400001"]), 20.0);
    // Counting the lots as well as `kolicina` shows that the 10 returned really reached the lots:
    // 10 left plus 10 back is 20.
    EXPECT_DOUBLE_EQ(stock::fifo_quantity(stock::lots_of_entry(zalihe["400001"], "400001")), 20.0);
    EXPECT_DOUBLE_EQ(qty(zalihe["400002"]), 15.0);
    EXPECT_THAT(test::stock_truth_violations(zalihe), ::testing::IsEmpty());
    EXPECT_TRUE(left.otpremnice.empty());
    EXPECT_EQ(left.gotovi_proizvodi, stored.gotovi_proizvodi);
    EXPECT_FALSE(deleted->change.changes(DataSetId::gotovi_proizvodi)) << "nothing returned there";
    // Unlike creating or editing a note, deleting one adds no log entry.
    EXPECT_TRUE(deleted->change.logs.empty());
}

// A note's creation time and transaction id, and the day of the lot its
// deletion returns, are those of the context it is computed with.
TEST_F(OtpremniceDrawing, TimesAndIdsComeFromTheContext) {
    // A local context is used because its time is moved on between the two operations, which the
    // shared constant one does not allow.
    test::FixedContext fixed(QDateTime(QDate(2025, 11, 3), QTime(14, 7, 30)));
    NoteSets sets;
    sets.gotovi_proizvodi = Json::array({fg_record("200001", 6, {6})});
    const auto made = kreiraj_otpremnicu_over(form(Json::array({line("200001", 2)})), sets, fixed);
    ASSERT_TRUE(made.ok()) << made.error().text();
    const NoteSets with_note = after(*made, sets);
    ASSERT_EQ(with_note.otpremnice.size(), 1u);
    EXPECT_EQ(with_note.otpremnice[0]["datum_kreiranja"], "2025-11-03 14:07:30");
    // The id carries the same date and time as the creation field, 2025-11-03 and 14:07:30, so
    // with a fixed context the whole text can be compared.
    EXPECT_EQ(with_note.otpremnice[0]["transaction_id"], "_20251103_140730_00000001");

    // Moving the clock to the next day separates the two dates: the returned lot must carry the
    // day of the deletion, not the day of the note.
    fixed.set_time(QDateTime(QDate(2025, 11, 4), QTime(9, 0, 0)));
    const auto deleted = obrisi_otpremnicu_over(core::text_of(with_note.otpremnice[0], "broj"), with_note, fixed);
    ASSERT_TRUE(deleted.ok()) << deleted.error().text();
    const Json lots = after(*deleted, with_note).gotovi_proizvodi[0]["serije"];
    // The lot drawn from stays in the list and the return is added behind it as a second lot.
    ASSERT_EQ(lots.size(), 2u);
    EXPECT_EQ(lots[1]["datum"], "2025-11-04");
}

TEST_F(OtpremniceDrawing, DeletionReturnsToTheFirstFinishedGoodsRecordAsALot) {
    NoteSets sets;
    sets.gotovi_proizvodi = Json::array({fg_record("200001", 0, {5}), fg_record("200001", 6, {6})});
    // `fg_record` makes a lot full, so its remaining quantity is set to 0 by hand. The first
    // record is then truly used up: booked 0, lot empty.
    sets.gotovi_proizvodi[0]["serije"][0]["preostala_kolicina"] = 0.0;
    // The first note keeps its lines as JSON text, so the deletion has to unpack them before it
    // can return anything. A line without a code and one whose code no finished-goods record has
    // must not stop the return of the 5.
    sets.otpremnice = Json::array({Json{{"broj", "OTP-0001"},
                                        {"stavke", Json(Json::array({line("200001", 5), line("", 3),
                                                                     line("999999", 2)}).dump())}},
                                   Json{{"broj", "OTP-0002"}, {"stavke", 7}}});
    auto deleted = obrisi_otpremnicu_over("OTP-0001", sets, kContext);
    ASSERT_TRUE(deleted.ok());
    const NoteSets left = after(*deleted, sets);
    const Json& first = left.gotovi_proizvodi[0];
    // The return goes to the first record of the code although it is empty, and the second keeps
    // its 6. The used-up lot is not refilled: a new one holding 5 is added.
    EXPECT_DOUBLE_EQ(qty(first), 5.0);
    ASSERT_EQ(first["serije"].size(), 2u);
    EXPECT_DOUBLE_EQ(core::number_field(first["serije"][1], "preostala_kolicina"), 5.0);
    EXPECT_DOUBLE_EQ(qty(left.gotovi_proizvodi[1]), 6.0);
    EXPECT_EQ(left.otpremnice.size(), 1u);

    // The next draw sets kolicina from the lots: the return is still there.
    Json gotovi = left.gotovi_proizvodi;
    const auto drawn = production::draw_finished_goods(gotovi, "200001", 1, kContext);
    ASSERT_TRUE(drawn.ok());
    EXPECT_DOUBLE_EQ(drawn->kolicina, 1.0);
    // Of the 5 returned, 1 is drawn and 4 remain. Had the return raised only `kolicina`, the empty
    // old lot would have set it back to 0.
    EXPECT_DOUBLE_EQ(qty(gotovi[0]), 4.0);

    // A note whose lines do not read returns nothing.
    auto other = obrisi_otpremnicu_over("OTP-0002", left, kContext);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(after(*other, left).gotovi_proizvodi, left.gotovi_proizvodi);
    EXPECT_TRUE(after(*other, left).otpremnice.empty());
    EXPECT_EQ(obrisi_otpremnicu_over("OTP-0009", sets, kContext).error().key, "otpremnica_nije_pronadjena");
}

TEST_F(OtpremniceDrawing, EditDrawsWhatWasAddedAndReturnsWhatWasRemoved) {
    NoteSets sets;
    sets.gotovi_proizvodi = Json::array({fg_record("200001", 10)});
    sets.zalihe = make_stock({EntrySpec("400001", {LotSpec(10, 2.0, "2024-01-01")})});
    // After this note the base holds 10 − 4 = 6 of the finished product and 10 − 5 = 5 of the
    // material. The edits below start from there.
    auto made = kreiraj_otpremnicu_over(form(Json::array({line("200001", 4), line("400001", 5)})), sets, kContext);
    ASSERT_TRUE(made.ok());
    const NoteSets base = after(*made, sets);

    // 4 -> 6 of the finished product, the material line removed, a line
    // without a code added.
    auto edited = izmeni_otpremnicu_over(
            "OTP-0001", form(Json::array({line("200001", 6), line("", 50, "Usluga")}), "OTP-0001"), base, kContext);
    ASSERT_TRUE(edited.ok()) << edited.error().text();
    const NoteSets left = after(*edited, base);
    // Only the difference is drawn: going from 4 to 6 takes 2 more, so 6 becomes 4. Drawing the
    // full 6 again would leave 0.
    EXPECT_DOUBLE_EQ(qty(left.gotovi_proizvodi[0]), 4.0);
    Json zalihe = left.zalihe;
    stock::sync_booked_quantities(zalihe, 1);
    // The removed line gives back its 5, and the quantity stays at 10 through the refresh.
    EXPECT_DOUBLE_EQ(qty(zalihe["400001"]), 10.0);
    ASSERT_EQ(left.otpremnice.size(), 1u);
    EXPECT_EQ(left.otpremnice[0]["stavke"].size(), 2u);
    // 6 × 100 plus 50 × 100. The line without a code moves no stock but still counts towards the
    // value.
    EXPECT_DOUBLE_EQ(left.otpremnice[0]["ukupna_vrednost"].get<double>(), 5600.0);
    EXPECT_EQ(log_of(*edited).tip_operacije, "Izmena");

    struct Case { NoteForm f; std::string key; };
    // The note already has 4 and 6 are left, so 10 is the most it can hold and 11 is refused. The
    // second form has enough stock but a blank number.
    std::vector<Case> cases{{form(Json::array({line("200001", 11)})), "nema_dovoljno_zaliha_za_proizvod"},
                            {form(Json::array({line("200001", 4)}), " "), "popunite_sva_polja_i_dodajte_bar_jednu_stavku"}};
    NoteSets two = base;
    // A second note makes OTP-0002 a taken number. Keeping its own number is no duplicate for the
    // edited note, as the successful edit above shows, but taking another note's number is.
    two.otpremnice.push_back(Json{{"broj", "OTP-0002"}});
    for (const Case& c : cases) {
        const auto refused = izmeni_otpremnicu_over("OTP-0001", c.f, two, kContext);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().key, c.key);
    }
    const auto dup =
            izmeni_otpremnicu_over("OTP-0001", form(Json::array({line("200001", 4)}), "OTP-0002"), two, kContext);
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().key, "otpremnica_broj_postoji");
}

// What a finished-goods record's lots still hold.
double lots_hold(const Json& record) {
    double sum = 0.0;
    if (record.contains("serije")) {
        for (const Json& lot : record["serije"]) {
            // A lot without a remaining quantity counts as full, and a negative remainder counts
            // as 0 so that it cannot hide units held by another lot.
            sum += std::max(0.0, core::number_field(lot, lot.contains("preostala_kolicina") ? "preostala_kolicina"
                                                                                              : "kolicina"));
        }
    }
    return sum;
}

TEST_F(OtpremniceDrawing, AQuantityNoLotCarriedIsDrawnAndReturnedNotLost) {
    struct Case {
        const char* what;
        Json gotovi;
        std::string movement;  // "note": a note of `kolicina`; "delete": deleting a stored note of it
        double kolicina;
        double left;           // the code's quantity afterwards
    };
    // Units that no lot carries are moved into an opening lot before the movement. With 9 booked
    // and 5 in lots, the opening lot gets 4; a note of 7 then takes 5 and 2 and leaves 2. The
    // expected figures cover all records of the code together, since a merge can change how many
    // there are.
    const std::vector<Case> cases{
            {"5 with a lot and 4 without, merged, then a note of 1 leaves 8",
             production::clean_duplicate_products(
                     Json::array({fg_record("200001", 5, {5}), fg_record("200001", 4)}), kContext),
             "note", 1, 8},
            {"a record whose lots hold 5 of its 9 gives a note of 1 and keeps 8",
             Json::array({fg_record("200001", 9, {5})}), "note", 1, 8},
            {"a note larger than the lots takes the rest from the opening lot",
             Json::array({fg_record("200001", 9, {5})}), "note", 7, 2},
            {"a note returned to a record without lots comes back beside what it held",
             Json::array({fg_record("200001", 3)}), "delete", 2, 5},
            {"a note returned to a record whose lots hold less keeps both", Json::array({fg_record("200001", 6, {2})}),
             "delete", 2, 8},
    };
    for (const Case& c : cases) {
        NoteSets sets{c.gotovi, Json::object(), Json::array()};
        // The outcome needs a value before one of the branches fills it, and a failure named
        // `not_run` cannot pass for success.
        DocumentOutcome done = core::Failure{"not_run", {}, ""};
        if (c.movement == "note") {
            done = kreiraj_otpremnicu_over(form(Json::array({line("200001", c.kolicina)})), sets, kContext);
        } else {
            // The stored note was never drawn from these sets, so deleting it simply adds its
            // quantity: 3 + 2 = 5 and 6 + 2 = 8.
            sets.otpremnice = Json::array({Json{{"broj", "OTP-0001"}, {"stavke", Json::array({line("200001", c.kolicina)})}}});
            done = obrisi_otpremnicu_over("OTP-0001", sets, kContext);
        }
        ASSERT_TRUE(done.ok()) << c.what << ": " << done.error().text();
        double total = 0.0;
        for (const Json& record : after(*done, sets).gotovi_proizvodi) {
            total += qty(record);
            // The right total is not enough. Every record's quantity must also be backed by its
            // lots, or the next draw that counts lots would lose the difference.
            EXPECT_NEAR(qty(record), lots_hold(record), 1e-9) << c.what;
        }
        EXPECT_NEAR(total, c.left, 1e-9) << c.what;
    }
}

// Issues, merges, notes and note deletions in any order over records with a
// lot, without lots and with lots that hold less than their quantity: not a
// unit is lost or made, and every record a movement has read shows what its
// lots hold.
TEST(FinishedGoodsQuantity, AnySequenceOfMovementsKeepsEveryUnitInTheLots) {
    // The fixed seed repeats the same sequences on every run, and taking the remainder of the raw
    // engine output keeps them the same across standard libraries, which a library distribution
    // does not promise.
    std::mt19937 random(33);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int run = 0; run < 150; ++run) {
        // The three records of one code book 5 + 4 + 6 = 15 but hold only 5 + 0 + 2 = 7 in lots.
        // The other 8 units are the ones a careless movement could lose.
        Json start = Json::array({fg_record("200001", 5, {5}), fg_record("200001", 4), fg_record("200001", 6, {2})});
        start[1]["datum_kreiranja"] = "2024-03-01";
        NoteSets sets{start, Json::object(), Json::array()};
        double expected = 15.0;
        // The counter goes up even when a note is refused and does not fall on deletion, so no
        // number comes up twice in a run and a refused note cannot be a duplicate.
        int numbered = 0;
        std::string trace;
        for (int step = 0; step < 12; ++step) {
            const double q = 1 + pick(5);
            switch (pick(4)) {
                case 0: {
                    trace += " issue " + std::to_string(q);
                    auto m = production::dodaj_izlaz_products_over(
                            {.proizvod = "Kutija", .kolicina = core::format_float(q), .datum = "2024-06-01"},
                            sets.gotovi_proizvodi, kContext);
                    // A refused issue changes neither the sets nor `expected`. The break leaves
                    // only the switch, so the checks after it still run for this step.
                    if (!m.ok()) break;
                    sets.gotovi_proizvodi = m->applied_to(core::DataSetId::gotovi_proizvodi, sets.gotovi_proizvodi);
                    expected -= q;
                    break;
                }
                case 1:
                    trace += " merge";
                    // A merge rearranges records and lots but moves no units, so `expected` stays
                    // the same.
                    sets.gotovi_proizvodi = production::clean_duplicate_products(sets.gotovi_proizvodi, kContext);
                    break;
                case 2: {
                    trace += " note " + std::to_string(q);
                    char broj[16];
                    std::snprintf(broj, sizeof broj, "OTP-%04d", ++numbered);
                    auto made = kreiraj_otpremnicu_over(form(Json::array({line("200001", q)}), broj), sets, kContext);
                    if (!made.ok()) break;
                    sets = after(*made, sets);
                    expected -= q;
                    break;
                }
                default: {
                    if (sets.otpremnice.empty()) break;
                    // The note is copied, not referenced: `sets` is replaced after the deletion,
                    // and the note's quantity is read after that.
                    const Json note = sets.otpremnice[static_cast<std::size_t>(pick(static_cast<int>(sets.otpremnice.size())))];
                    trace += " delete " + core::text_of(note, "broj");
                    auto deleted = obrisi_otpremnicu_over(core::text_of(note, "broj"), sets, kContext);
                    ASSERT_TRUE(deleted.ok());
                    sets = after(*deleted, sets);
                    // Notes in this test have exactly one line, so the first line is all that
                    // comes back.
                    expected += qty(note["stavke"][0]);
                }
            }
            double total = 0.0;
            for (const Json& record : sets.gotovi_proizvodi) {
                // The total is taken before the skip below, so records still in their starting
                // state count too. Only the comparison with their lots is put off: the third
                // starts with 6 booked and 2 in its lot.
                total += qty(record);
                // A record no movement has read yet may still wait for its opening lot.
                if (std::find(start.begin(), start.end(), record) != start.end()) continue;
                ASSERT_NEAR(qty(record), lots_hold(record), 1e-9) << trace;
            }
            ASSERT_NEAR(total, expected, 1e-9) << trace;
        }
    }
}

// The tests from here on save, load and commit sets, where those above only compute over values in
// memory.
class OtpremniceStore : public test::WorkdirTest {};

TEST_F(OtpremniceStore, AFailedCommitWritesNothingAndLogsNothing) {
    Json gotovi = Json::array({fg_record("200001", 10)});
    Json zalihe = make_stock({EntrySpec("400001", {LotSpec(10, 2.0, "2024-01-01")})});
    // Both sets are stored before the owner loads, so the owner, the store and the local copies
    // start out equal and can be compared after the failure.
    ASSERT_TRUE(core::save_set(core::DataSetId::gotovi_proizvodi, gotovi).ok());
    ASSERT_TRUE(core::save_set(core::DataSetId::zalihe, zalihe).ok());
    core::SetsOwner sets;
    sets.load();
    const NoteForm create = form(Json::array({line("200001", 4), line("400001", 1)}));

    // Refusing the set that is written last is the harder case: the writes of finished goods and
    // stock have already gone through by then and must be undone with it.
    test::refuse_saves(core::DataSetId::otpremnice);  // written after the finished goods and stock
    const auto refused = core::commit(sets, kreiraj_otpremnicu, create);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, core::NOT_SAVED_KEY);
    // `refused` tells a note turned down by its own rules from a store that could not save. Both
    // are failures, but only the first is about the form.
    EXPECT_FALSE(refused.refused) << "the store refused, not the note";
    EXPECT_EQ(core::load_set(core::DataSetId::gotovi_proizvodi).data, gotovi);
    EXPECT_EQ(core::load_set(core::DataSetId::zalihe).data, zalihe);
    EXPECT_TRUE(core::load_set(core::DataSetId::logovi).data.empty());
    EXPECT_EQ(sets.get(core::DataSetId::gotovi_proizvodi), gotovi) << "the owner keeps what is stored";

    {
        // The block closes this second connection before the next commit. Dropping the trigger
        // lets saves of the notes through again.
        SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
        db.exec("DROP TRIGGER refuse_saves");
    }
    // The same form and the same owner are used without a reload. It succeeds with OTP-0001
    // because the failed attempt left neither a note nor a draw in the owner's memory.
    const auto done = core::commit(sets, kreiraj_otpremnicu, create);
    ASSERT_TRUE(done.ok()) << done.error().text();
    EXPECT_EQ(done.shown.broj, "OTP-0001");
    EXPECT_DOUBLE_EQ(qty(core::load_set(core::DataSetId::gotovi_proizvodi).data[0]), 6.0);
    EXPECT_DOUBLE_EQ(qty(core::load_set(core::DataSetId::zalihe).data["400001"]), 9.0);
    EXPECT_EQ(core::load_set(core::DataSetId::otpremnice).data.size(), 1u);
    const Json logs = core::load_set(core::DataSetId::logovi).data;
    // One entry in all: the failed attempt must not have left a log behind either.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["tip_operacije"], "Dodavanje");
    EXPECT_EQ(logs[0]["detalji"]["tab"], "Otpremnice");
}

// The owner's indexes only spare the walks: a note over the owner's sets
// draws what it draws over plain copies of them, codes stored with spaces,
// as numbers, on a stock entry apart from its key, or twice.
TEST_F(OtpremniceStore, TheOwnersIndexesFindWhatAWalkFinds) {
    // Code 200001 appears twice, once with spaces around it, with 3 and 4 units. Both records must
    // count, so a line of 6 takes all 3 of the first and 3 of the second, while a line of 8
    // exceeds the 7 there are.
    Json gotovi = Json::array({fg_record(" 200001 ", 3, {3}), fg_record("200002", 5), fg_record("200001", 4, {4})});
    gotovi[1]["sifra_proizvoda"] = 200002;
    Json zalihe = make_stock({EntrySpec("400001", {LotSpec(10, 2.0, "2024-01-01")}),
                              EntrySpec("K-7", {LotSpec(6, 1.0, "2024-01-02")}), EntrySpec("400003", {}, 8.0)});
    // The entry's key and its code now differ, so a lookup by key alone would miss 400002.
    zalihe["K-7"]["sifra_proizvoda"] = "400002";
    // One note has its number stored as a number and one has none at all. Neither may upset the
    // search for taken numbers.
    Json otpremnice = Json::array({Json{{"broj", "OTP-0001"}}, Json{{"broj", 2}}, Json{{"kupac", "bez broja"}}});
    ASSERT_TRUE(core::save_set(core::DataSetId::gotovi_proizvodi, gotovi).ok());
    ASSERT_TRUE(core::save_set(core::DataSetId::zalihe, zalihe).ok());
    ASSERT_TRUE(core::save_set(core::DataSetId::otpremnice, otpremnice).ok());
    core::SetsOwner sets;
    sets.load();
    // The plain copies are taken from the owner after loading, not from the variables above, so
    // both sides start from identical data.
    const NoteSets plain{sets.get(core::DataSetId::gotovi_proizvodi), sets.get(core::DataSetId::zalihe),
                         sets.get(core::DataSetId::otpremnice)};

    const std::vector<std::pair<std::string, Json>> cases = {
            {"OTP-0009", Json::array({line("200001", 6)})},                        // two records of the code
            {"OTP-0009", Json::array({line("200002", 5), line("400002", 4)})},      // a number; a code apart from the key
            {"OTP-0009", Json::array({line("200001", 7), line("400001", 10)})},
            {"OTP-0009", Json::array({line("400003", 8), line("400002", 2)})},      // an entry without lots
            {"OTP-0009", Json::array({line("200001", 8)})},                        // more than there is
            {"OTP-0009", Json::array({line("999999", 1)})},                        // no such code
            {"OTP-0001", Json::array({line("200002", 1)})},                        // a number taken
            {"2", Json::array({line("200002", 1)})},                               // taken, stored as a number
    };
    // Ids are made new at each run.
    const std::function<Json(Json)> without_ids = [&](Json v) {
        if (v.is_object()) {
            v.erase("id");
            v.erase("transaction_id");
        }
        if (v.is_structured())
            for (auto& e : v) e = without_ids(e);
        return v;
    };
    // All the change writes and reads, by set.
    const auto written = [&](const core::Change& c) {
        // Replaced records keep their place in the output, so drawing from the wrong one of two
        // equal codes shows as a difference. The list of sets read is compared too: an index must
        // not hide that a set was consulted.
        Json out = Json::object();
        for (const auto& [id, value] : c.sets) out["set"][std::string(core::table_name(id))] = without_ids(value);
        for (const auto& [id, value] : c.appends)
            out["appended"][std::string(core::table_name(id))] = without_ids(value);
        for (const auto& [id, entries] : c.replaces)
            for (const auto& [place, rec] : entries)
                out["replaced"][std::string(core::table_name(id))].push_back(Json::array({place, without_ids(rec)}));
        for (const auto id : c.reads) out["read"].push_back(std::string(core::table_name(id)));
        return out;
    };
    for (const auto& [broj, stavke] : cases) {
        SCOPED_TRACE(broj + " " + stavke.dump());
        // The first call gets plain sets without the owner's indexes, the second the owner's own.
        // Form and context are the same, so any difference comes from the lookup.
        const auto walking = kreiraj_otpremnicu_over(form(stavke, broj), HeldNoteSets(plain), kContext);
        const auto indexed = kreiraj_otpremnicu_over(form(stavke, broj), held_note_sets(sets), kContext);
        ASSERT_EQ(walking.ok(), indexed.ok());
        // A refused outcome has no change to compare. Key and parameters must match instead, so
        // that the user would see the same message with the same quantities.
        if (!walking.ok()) {
            EXPECT_EQ(walking.error().key, indexed.error().key);
            EXPECT_EQ(walking.error().params, indexed.error().params);
            continue;
        }
        EXPECT_EQ(written(walking->change), written(indexed->change));
    }
}

}  // namespace
}  // namespace vlx::documents
