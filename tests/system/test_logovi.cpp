// The log page's logic: older entry shapes, filters, the details text, the
// statistics, the row ids beside the entries, and the password hash.
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "core/config_manager.h"
#include "system/logovi.h"

using namespace vlx::system::logovi;
using vlx::Json;

namespace {

// Passed to normalizuj as the current time, so an entry stored without a time stamp comes out with
// a value the expectations can name.
constexpr const char* kNow = "2025-06-01 12:00:00";

// Builds an entry in the current shape. Cases that need a missing key erase it afterwards, because
// an empty text and an absent key are different inputs.
Json entry(int id, const std::string& datum, const std::string& tip, const std::string& opis = "x") {
    return Json{{"id", id}, {"datum_vreme", datum}, {"tip_operacije", tip}, {"opis", opis},
                {"detalji", Json::object()}, {"korisnik", "Sistem"}};
}

}  // namespace

TEST(LogoviNormalizuj, OlderShapesTakeTheCurrentShape) {
    // Seven elements go in and four come out. The bare text, the element with only an id and the
    // one with only a date have neither a full current shape nor an action, so they are dropped.
    const Json stored = Json::parse(R"([
        {"id": 7, "datum_vreme": "2025-01-01 10:00:00", "tip_operacije": "Dodavanje"},
        "not a record",
        {"timestamp": "2024-12-31 09:00:00", "user": "ana", "action": "Staro", "transaction_id": "T1"},
        {"timestamp": "2024-12-31 09:30:00", "action": "Bez korisnika"},
        {"action": "Bez vremena", "transaction_id": "T9"},
        {"id": 3},
        {"datum_vreme": "2025-01-01"}
    ])");
    const Json out = normalizuj(stored, "Unknown", kNow);
    // A converted entry takes its place in the stored list as id, counted from 1 and including
    // dropped elements: the "Staro" entry stands third and gets 3, although it is second in the
    // result. The transaction id is carried over only beside a time stamp, so T9 is lost while a
    // missing one becomes an empty text.
    const Json expected = Json::parse(R"([
        {"id": 7, "datum_vreme": "2025-01-01 10:00:00", "tip_operacije": "Dodavanje"},
        {"id": 3, "datum_vreme": "2024-12-31 09:00:00", "tip_operacije": "Unknown", "opis": "Staro",
         "detalji": {"transaction_id": "T1"}, "korisnik": "ana"},
        {"id": 4, "datum_vreme": "2024-12-31 09:30:00", "tip_operacije": "Unknown", "opis": "Bez korisnika",
         "detalji": {"transaction_id": ""}, "korisnik": "Sistem"},
        {"id": 5, "datum_vreme": "2025-06-01 12:00:00", "tip_operacije": "Unknown", "opis": "Bez vremena",
         "detalji": {}, "korisnik": "Sistem"}
    ])");
    EXPECT_EQ(out, expected);
    // Key order is the current shape's, not the older entry's.
    EXPECT_EQ(out[1].items().begin().key(), "id");
    // Anything but a list reads as an empty log, not as an error.
    EXPECT_EQ(normalizuj(Json::object(), "Unknown", kNow), Json::array());
    EXPECT_EQ(normalizuj(Json(), "Unknown", kNow), Json::array());
}

TEST(LogoviFilteri, TypeAndDayRangeAsText) {
    // The expected columns below hold positions in this list, not ids. The stamps sit on both
    // edges of 1 March, so a limit that is off by a second shows up.
    Json lista = Json::array({
        entry(1, "2025-02-28 23:59:59", "Dodavanje"),
        entry(2, "2025-03-01 00:00:00", "Addition"),
        entry(3, "2025-03-01 23:59:59", "Backup"),
        entry(4, "2025-03-02 00:00:00", "Dodavanje"),
    });
    // Position 4 has no time stamp key at all. It behaves like an empty text, which sorts before
    // any day: it fails every first day and passes every last day.
    Json bez_vremena = entry(5, "", "Dodavanje");
    bez_vremena.erase("datum_vreme");
    lista.push_back(bez_vremena);

    // Days are compared as text. "2025-03-01 00:00:00" sorts after "2025-03-01", so a first day
    // needs nothing extra, but "2025-03-01 23:59:59" does too, so a last day must be widened to
    // keep its own entries. "01.03.2025" starts with 0 and sorts before every 2025 stamp, so as a
    // first day it excludes only the entry without one.
    const struct {
        const char* name;
        Filteri f;
        std::vector<std::size_t> expected;
    } cases[] = {
        {"no filter keeps all", {}, {0, 1, 2, 3, 4}},
        {"type matches the stored text exactly", {false, "Dodavanje", "", ""}, {0, 3, 4}},
        {"the translated text finds only entries stored so", {false, "Addition", "", ""}, {1}},
        {"backup choice", {false, "Backup", "", ""}, {2}},
        {"first day keeps that whole day; no time stamp never passes", {true, "", "2025-03-01", ""}, {1, 2, 3}},
        {"last day is inclusive; no time stamp always passes", {true, "", "", "2025-03-01"}, {0, 1, 2, 4}},
        {"one day", {true, "", "2025-03-01", "2025-03-01"}, {1, 2}},
        {"blanks around the days are ignored", {true, "", "  2025-03-02 ", " "}, {3}},
        {"a day typed as 01.03.2025 compares by characters", {true, "", "01.03.2025", ""}, {0, 1, 2, 3}},
        {"type and days together", {false, "Dodavanje", "2025-03-01", ""}, {3}},
    };
    for (const auto& c : cases) EXPECT_EQ(filtriraj(lista, c.f), c.expected) << c.name;
}

TEST(LogoviDetalji, DocumentedText) {
    const std::string text150(150, 'a');
    // Plain values are written whole, while nested maps and lists are cut to 50 characters and get
    // "..." even when nothing was cut. In the long list the bracket, nine quoted digits, nine
    // separators and '10' make 1 + 27 + 18 + 4 = 50, so the text stops right after '10'.
    const struct {
        const char* name;
        Json detalji;
        std::string expected;
    } cases[] = {
        {"absent", Json(), ""},
        {"empty map", Json::object(), ""},
        {"empty text", "", ""},
        {"map of plain values", Json{{"tab", "Logovi"}, {"broj", 3}, {"cena", 2.5}, {"ok", true}, {"n", nullptr}},
         "tab: Logovi; broj: 3; cena: 2.5; ok: True; n: None"},
        {"nested map in literal notation", Json{{"filteri", {{"tip", "All"}}}}, "filteri: {'tip': 'All'}..."},
        {"nested values keep their types",
         Json{{"filteri", {{"tip", "All"}, {"datum_od", ""}}}, {"x", 1}},
         "filteri: {'tip': 'All', 'datum_od': ''}...; x: 1"},
        {"list cut at 50 characters", Json{{"ids", Json::array({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                                                "11", "12"})}},
         "ids: ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10'..."},
        {"a quote inside a text", Json{{"m", Json::array({"it's"})}}, "m: [\"it's\"]..."},
        {"plain text cut to 100", text150, std::string(100, 'a')},
        {"a number", 42, "42"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_detalji(c.detalji), c.expected) << c.name;

    // Cuts count characters, not bytes.
    std::string cirilica;
    // Each letter takes two bytes in UTF-8, so 100 characters are 200 bytes. A cut by bytes would
    // leave 50 letters.
    for (int i = 0; i < 120; ++i) cirilica += "Ж";
    EXPECT_EQ(format_detalji(cirilica), prvih_znakova(cirilica, 100));
    EXPECT_EQ(prvih_znakova(cirilica, 100).size(), 200u);
}

TEST(LogoviStatistika, CountsTypesInOrderOfFirstAppearance) {
    Json lista = Json::array({entry(1, "a", "Dodavanje"), entry(2, "b", "Overview"), entry(3, "c", "Dodavanje"),
                              entry(4, "d", "Izmena")});
    // An entry without a type is counted under the fallback name given by the caller.
    Json bez_tipa = entry(5, "e", "");
    bez_tipa.erase("tip_operacije");
    lista.push_back(bez_tipa);
    // The shown count is handed in by the caller and returned as it is; the total and the types
    // come from the list.
    const Statistika s = izracunaj_statistiku(lista, 2, "Unknown");
    EXPECT_EQ(s.ukupno, 5u);
    EXPECT_EQ(s.prikazano, 2u);
    const std::vector<std::pair<std::string, std::size_t>> tipovi = {
        {"Dodavanje", 2}, {"Overview", 1}, {"Izmena", 1}, {"Unknown", 1}};
    EXPECT_EQ(s.tipovi, tipovi);
    EXPECT_TRUE(izracunaj_statistiku(Json::array(), 0, "Unknown").tipovi.empty());
}

TEST(LogoviRedovi, EachEntryKeepsTheRowIdOfItsStoredRow) {
    // Row ids with gaps (rows deleted or trimmed), one shape left out, and
    // two rows the store could not read.
    vlx::core::RowsResult stored;
    stored.ok = true;
    stored.unreadable = 2;
    // The first and last documents are identical, so only the row ids 12 and 40 tell them apart.
    stored.rows = {{12, entry(5001, "2025-01-01 10:00:00", "A", "prvi")},
                   {15, Json("not a record")},
                   {16, Json{{"timestamp", "2024-12-31 09:00:00"}, {"action", "Staro"}}},
                   {40, entry(5001, "2025-01-01 10:00:00", "A", "prvi")}};
    const UcitaniLog u = normalizuj_redove(stored, "Unknown", kNow);
    ASSERT_EQ(u.lista.size(), 3u);
    // Leaving out row 15 drops its row id as well. The two lists must stay parallel, or a deletion
    // would hit a neighbouring row.
    EXPECT_EQ(u.row_ids, (std::vector<std::int64_t>{12, 16, 40}));
    EXPECT_EQ(u.lista[1]["opis"], "Staro");
    EXPECT_EQ(u.lista[1]["id"], 3);  // its place among the stored rows
    // Counts only what the store could not read; row 15 was read and merely has no usable shape,
    // so it does not make this 3.
    EXPECT_EQ(u.neprocitano, 2u);
}

TEST(LogoviLozinka, FourDigitsOnly) {
    for (const char* ok : {"0000", "1234", "9999"}) EXPECT_TRUE(lozinka::ispravan_oblik(ok)) << ok;
    // The Arabic-Indic digits are digits in Unicode but not the characters 0 to 9, so a
    // locale-aware digit check would wrongly accept them.
    for (const char* bad : {"", "123", "12345", "12a4", " 123", "١٢٣٤", "12.4"})
        EXPECT_FALSE(lozinka::ispravan_oblik(bad)) << bad;
}

TEST(LogoviLozinka, SaltedHashVerifiesAndNeverHoldsThePin) {
    // The published PBKDF2-HMAC-SHA256 vector ("password", "salt", 1 round).
    EXPECT_EQ(lozinka::napravi_hes("password", "salt", 1),
              "pbkdf2_sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");

    const std::string a = lozinka::napravi_hes("4821");
    const std::string b = lozinka::napravi_hes("4821");
    EXPECT_NE(a, b);  // a fresh salt each time
    // The stored text carries its own round count and salt, which is how both a and b verify
    // although they differ.
    EXPECT_EQ(a.rfind("pbkdf2_sha256$" + std::to_string(lozinka::ITERATIONS) + "$", 0), 0u);
    EXPECT_EQ(lozinka::stanje(a), lozinka::Stanje::hes);
    EXPECT_TRUE(lozinka::proveri("4821", a));
    EXPECT_TRUE(lozinka::proveri("4821", b));
    EXPECT_FALSE(lozinka::proveri("4822", a));
    EXPECT_FALSE(lozinka::proveri("", a));

    // One hex digit is swapped for another, so the text still has a valid form and the refusal has
    // to come from comparing the keys.
    std::string tampered = a;
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_FALSE(lozinka::proveri("4821", tampered));
}

TEST(LogoviLozinka, StoredForms) {
    // Only a value that is not there at all lets a new password be chosen;
    // anything stored that reads as no password fails closed.
    const struct {
        // Optional, because an absent value and an empty one lead to different states.
        std::optional<std::string_view> stored;
        lozinka::Stanje expected;
    } cases[] = {
        {std::nullopt, lozinka::Stanje::nije_postavljena},
        {"", lozinka::Stanje::necitljiva},
        {"garbage", lozinka::Stanje::necitljiva},
        {vlx::core::UNRECOVERED_PASSWORD, lozinka::Stanje::necitljiva},  // lost with an unreadable config.ini
        {"pbkdf2_sha256$0$00$" "00000000000000000000000000000000" "00000000000000000000000000000000",
         lozinka::Stanje::necitljiva},  // no rounds
        {"pbkdf2_sha256$99999999999$00$" "00000000000000000000000000000000" "00000000000000000000000000000000",
         lozinka::Stanje::necitljiva},  // an absurd count
        {"pbkdf2_sha256$10$zz$" "00000000000000000000000000000000" "00000000000000000000000000000000",
         lozinka::Stanje::necitljiva},  // no hex
        {"pbkdf2_sha256$10$00$0000", lozinka::Stanje::necitljiva},  // short key
        {"1234", lozinka::Stanje::cist_tekst},
    };
    for (const auto& c : cases) EXPECT_EQ(lozinka::stanje(c.stored), c.expected) << c.stored.value_or("(none)");

    // Older configurations held the digits in the clear; they still verify.
    EXPECT_TRUE(lozinka::proveri("1234", "1234"));
    EXPECT_FALSE(lozinka::proveri("1235", "1234"));
    // An unreadable value matches no password.
    EXPECT_FALSE(lozinka::proveri("1234", "garbage"));
    EXPECT_TRUE(lozinka::isto_u_konstantnom_vremenu("abc", "abc"));
    EXPECT_FALSE(lozinka::isto_u_konstantnom_vremenu("abc", "abd"));
    // A shorter text that is a prefix of the other must not count as equal.
    EXPECT_FALSE(lozinka::isto_u_konstantnom_vremenu("abc", "ab"));
}
