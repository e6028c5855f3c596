// Pallets over plain data: numbering that fills gaps, the product choices
// from three sources with each code once, the on-hand check (finished goods
// first, stock only when they hold nothing; recorded pallets not
// subtracted), the edit's refusals and its logged quantities, deleting a
// repeated number, and the reload before a change.
#include "production/palete.h"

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

namespace vlx::production {
namespace {

// Passed to the operations that take a context. The edit and the deletion are called without one.
const test::FixedContext kContext;

using core::DataSetId;

// The pallets as a change leaves them.
Json after(const core::Change& change, const Json& palete) { return change.applied_to(DataSetId::palete, palete); }

using ::testing::ElementsAre;

// Takes Json values rather than strings, so that a test can put a number such as 7 where the
// pallet number belongs. The records have no other field, which is enough where just the numbers
// are compared.
Json pallets(std::vector<Json> numbers) {
    Json list = Json::array();
    for (auto& n : numbers) list.push_back(Json{{"broj_palete", n}});
    return list;
}

// The price is fixed at 50.0, so 10 pieces are worth 500.0 in the availability test. An empty
// `naziv` makes a record that has a code but no name.
Json fg(std::string code, double kolicina, std::string naziv = "Kutija") {
    return Json{{"naziv", std::move(naziv)}, {"sifra_proizvoda", std::move(code)}, {"kolicina", kolicina},
                {"jedinica", "kom"}, {"cena", 50.0}};
}

// The quantity stays text, as typed on the page, so that "deset" and "-2" can be passed too. The
// number defaults to PAL-0001; once that pallet is recorded a caller has to give another, or the
// form is refused as a repeated number.
PalletForm form(std::string proizvod, std::string kolicina, std::string broj = "PAL-0001") {
    return PalletForm{.broj_palete = std::move(broj),
                      .subjekt = "Kupac d.o.o.",
                      .proizvod = std::move(proizvod),
                      .kolicina = std::move(kolicina),
                      .datum = "2024-06-01"};
}

TEST(PaleteNumbering, LowestFreeNumberWithAtLeastFourDigits) {
    EXPECT_EQ(generisi_broj_palete(Json::array()), "PAL-0001");
    // 1, 2 and 4 are taken, so the gap at 3 is filled before 5 is considered.
    EXPECT_EQ(generisi_broj_palete(pallets({"PAL-0001", "PAL-0002", "PAL-0004"})), "PAL-0003");
    // The first four entries count for nothing: a letter after the prefix, no digits, a value that
    // is not text, and another prefix. Just PAL-0002 is taken, which leaves 1 free.
    EXPECT_EQ(generisi_broj_palete(pallets({"PAL-X", "PAL-", 7, "OTP-0001", "PAL-0002"})), "PAL-0001");
    std::vector<Json> full;
    // Takes up the whole four-digit range. The next number then grows to five digits, so the
    // padding is a minimum width and not a limit.
    for (int i = 1; i <= 9999; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "PAL-%04d", i);
        full.emplace_back(buf);
    }
    EXPECT_EQ(generisi_broj_palete(pallets(full)), "PAL-10000");
}

TEST(PaleteChoices, SubjectsAndProductEntries) {
    // A blank name and an element that is not an object both give no subject. With nothing usable
    // left, the five built-in choices are returned.
    EXPECT_THAT(subject_choices(Json::array({Json{{"naziv", ""}}, 3})),
                ElementsAre("Kupac 1", "Kupac 2", "Dobavljač 1", "Dobavljač 2", "Interno"));
    // One usable name is enough for the built-in choices to disappear.
    EXPECT_THAT(subject_choices(Json::array({Json{{"naziv", "Alfa"}}})), ElementsAre("Alfa"));

    // The stock is an object keyed by code, but its key `istorija` holds an array and must not be
    // taken for an item. The entry with quantity 0 is missing from the expected choices.
    const Json zalihe{{"400001", {{"naziv_materijala", "Lepak"}, {"kolicina", 7.5}}},
                      {"400002", {{"naziv_materijala", "Prazno"}, {"kolicina", 0}}},
                      {"istorija", Json::array()}};
    // Of two records with one code the first gives both name and quantity, so the choice reads 6.0
    // and not the sum 11.0. Its name already ends in the code, which must not be added a second
    // time.
    const Json gotovi = Json::array({fg("200001", 6, "Kutija (200001)"), fg("200001", 5, "Druga"),
                                     fg("200002", 0, "Nula")});
    // Code 400001 was already taken from the stock, so its name here is not used. Traka is known
    // to the price list alone and is offered with 0.0; the blank name drops out.
    const Json cenovnik = Json::array({Json{{"naziv", "Lepak iz cenovnika"}, {"sifra_proizvoda", "400001"}},
                                       Json{{"naziv", "Traka"}, {"sifra_proizvoda", "300001"}},
                                       Json{{"naziv", " "}, {"sifra_proizvoda", "300002"}}});
    EXPECT_THAT(product_entries(zalihe, gotovi, cenovnik),
                ElementsAre("Kutija (200001) - Stanje: 6.0", "Lepak (400001) - Stanje: 7.5",
                            "Traka (300001) - Stanje: 0.0"));

    // The stock part is cut with a capital or a small s, and text without that part comes back as
    // it is.
    for (const char* text : {"Kutija (200001) - Stanje: 6.0", "Kutija (200001) - stanje: 6.0", "Kutija (200001)"}) {
        EXPECT_EQ(strip_stock_part(text), "Kutija (200001)") << text;
    }
}

// The steps build on each other through `sets`: the first pallet is stored into it halfway, and
// the later cases count on PAL-0001 being taken.
TEST(PaleteAdding, OnHandCheckAndTheRecord) {
    PalletSets sets;
    // The two records of 200001 hold 6 + 5 = 11 together. The third has quantity 0 and no name, so
    // code 400001 must get its quantity from the stock and its name from the price list.
    sets.gotovi_proizvodi = Json::array({fg("200001", 6), fg("200001", 5), fg("400001", 0, "")});
    sets.zalihe = Json{{"400001", {{"naziv_materijala", "Lepak"}, {"kolicina", 20.0}}}};
    sets.cenovnik = Json::array({Json{{"naziv", "Lepak"}, {"sifra_proizvoda", "400001"}}});

    // 10 is more than the 6.0 in the chosen text but less than the 11 on hand. The figure in the
    // text is for display and does not limit the pallet.
    auto made = dodaj_paletu_over(form("Kutija (200001) - Stanje: 6.0", "10"), sets, kContext);
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_EQ(made->shown.broj, "PAL-0001");
    // Kept for the steps below, where it becomes the list of recorded pallets.
    const Json list = after(made->change, sets.palete);
    const Json& p = list.back();
    // Collected in the order they are stored. The expected order is not alphabetical, so this pins
    // the layout of the record as well as its fields.
    std::vector<std::string> keys;
    for (const auto& [k, v] : p.items()) keys.push_back(k);
    EXPECT_THAT(keys, ElementsAre("transaction_id", "broj_palete", "subjekt", "proizvod", "sifra_proizvoda",
                                  "kolicina", "datum", "napomena", "datum_kreiranja"));
    // The code and the stock part are split off the chosen text: the name is stored alone, the
    // code in its own field.
    EXPECT_EQ(p["proizvod"], "Kutija");
    EXPECT_EQ(p["sifra_proizvoda"], "200001");
    EXPECT_DOUBLE_EQ(p["kolicina"].get<double>(), 10.0);
    ASSERT_EQ(made->change.logs.size(), 1u);
    EXPECT_EQ(made->change.logs[0].tip_operacije, "Addition");
    EXPECT_EQ(made->change.logs[0].detalji["broj_palete"], "PAL-0001");

    // 12 is more than 6 + 5 = 11, so the refusal names both figures, as text with one decimal.
    const auto refused = dodaj_paletu_over(form("Kutija (200001)", "12"), sets, kContext);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "nema_dovoljno_zaliha_paleta");
    EXPECT_EQ(refused.error().params["potrebno"], "12.0");
    EXPECT_EQ(refused.error().params["dostupno"], "11.0");

    // A recorded pallet is not subtracted: a second one may take all 11.
    sets.palete = list;
    EXPECT_TRUE(dodaj_paletu_over(form("Kutija (200001)", "11", "PAL-0002"), sets, kContext).ok());
    // Finished goods of 0: the stock entry counts; a record without a name
    // passes the naming on to the price list.
    made = dodaj_paletu_over(form("Lepak (400001) - Stanje: 20.0", "20", "PAL-0002"), sets, kContext);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(after(made->change, sets.palete).back()["proizvod"], "Lepak");

    struct Refusal {
        PalletForm form;
        std::string key;
    };
    // Apart from the first row, which repeats the recorded PAL-0001, the rows use the free
    // PAL-0009, so that the number cannot be the reason. "Kutija" without a code in brackets
    // matches nothing on hand and so ends as a shortage, while an empty product counts as a
    // required field left blank.
    for (const auto& [f, key] : std::vector<Refusal>{
                 {form("Kutija (200001)", "1", "PAL-0001"), "paleta_broj_postoji"},
                 {form("Kutija (200001)", "0", "PAL-0009"), "neispravna_kolicina_pozitivna"},
                 {form("Kutija (200001)", "-2", "PAL-0009"), "neispravna_kolicina_pozitivna"},
                 {form("Kutija (200001)", "deset", "PAL-0009"), "neispravna_kolicina_tekst"},
                 {form("Kutija", "1", "PAL-0009"), "nema_dovoljno_zaliha_paleta"},
                 {form("", "1", "PAL-0009"), "molimo_popunite_sva_obavezna_polja"}}) {
        const auto r = dodaj_paletu_over(f, sets, kContext);
        ASSERT_FALSE(r.ok()) << key;
        EXPECT_EQ(r.error().key, key);
    }
}

// Follows one item after another down the order of sources: finished goods, then the stock, then
// the price list alone, then nothing found.
TEST(PaleteAvailability, FinishedGoodsThenStockEntriesOfThePriceListItem) {
    // 6 + 4 = 10 pieces at 50.0 give the total value of 500.0 expected below.
    const Json gotovi = Json::array({fg("200001", 6), fg("200001", 4)});
    const Json cenovnik = Json::array({Json{{"naziv", "Lepak"}, {"sifra_proizvoda", "400001"}, {"cena", 3.0},
                                            {"jedinica", "kg"}}});
    // The entry has no unit, so the "kg" expected below can come from the price list alone. Its
    // price of 4.0 differs from the list's 3.0 to show which one is used: 2.0 x 4.0 = 8.0.
    const Json zalihe{{"400001", {{"sifra_proizvoda", "400001"}, {"kolicina", 2.0}, {"cena", 4.0}}}};

    auto a = pallet_availability("Kutija (200001) - Stanje: 6.0", gotovi, cenovnik, zalihe);
    EXPECT_EQ(a.kind, PalletAvailability::Kind::finished_goods);
    EXPECT_EQ(a.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(a.ukupna_kolicina, 10.0);
    EXPECT_DOUBLE_EQ(a.ukupna_vrednost, 500.0);

    a = pallet_availability("Lepak (400001)", gotovi, cenovnik, zalihe);
    EXPECT_EQ(a.kind, PalletAvailability::Kind::stock_rows);
    EXPECT_EQ(a.jedinica, "kg");
    EXPECT_DOUBLE_EQ(a.ukupna_vrednost, 8.0);

    // With an empty stock the price list is the last source, and its own price of 3.0 is given.
    a = pallet_availability("Lepak (400001)", gotovi, cenovnik, Json::object());
    EXPECT_EQ(a.kind, PalletAvailability::Kind::price_only);
    EXPECT_DOUBLE_EQ(a.cena, 3.0);

    a = pallet_availability("Nepoznato (999999)", gotovi, cenovnik, zalihe);
    EXPECT_EQ(a.kind, PalletAvailability::Kind::not_found);
    // A code that no source knows is not handed back, although it can be read from the text.
    EXPECT_TRUE(a.sifra.empty());
}

TEST(PaleteEditing, RefusalsLoggedQuantitiesAndRepeatedNumbers) {
    // `transaction_id` and `datum_kreiranja` are not among the edited fields, so they must come
    // through the edit unchanged.
    Json list = Json::array({Json{{"transaction_id", "_t"}, {"broj_palete", "PAL-0001"}, {"kolicina", 5.0},
                                  {"datum_kreiranja", "x"}}});
    // The edit names its quantity refusals with keys of its own, different from those an addition
    // gives for the same input.
    for (const auto& [text, key] : std::vector<std::pair<std::string, std::string>>{
                 {"0", "kolicina_mora_biti_pozitivna"}, {"abc", "kolicina_mora_biti_broj"}}) {
        const auto r = izmeni_paletu_over("PAL-0001",
                                          PalletEdit{.broj_palete = "PAL-0001",
                                                     .subjekt = "S",
                                                     .proizvod = "P",
                                                     .sifra_proizvoda = "1",
                                                     .kolicina = text,
                                                     .datum = "d"},
                                          list);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().key, key);
    }
    // The first argument finds the pallet by its old number; the form may carry a new one, and the
    // result then shows the new number.
    const auto edited = izmeni_paletu_over("PAL-0001",
                                           PalletEdit{.broj_palete = "PAL-0002",
                                                      .subjekt = " S ",
                                                      .proizvod = "P",
                                                      .sifra_proizvoda = "1",
                                                      .kolicina = "8",
                                                      .datum = "d",
                                                      .napomena = "n"},
                                           list);
    ASSERT_TRUE(edited.ok());
    EXPECT_EQ(edited->shown.broj, "PAL-0002");
    ASSERT_EQ(edited->change.logs.size(), 1u);
    // The old quantity is read from the list and the new one from the form's text "8"; both are
    // logged as numbers.
    EXPECT_EQ(edited->change.logs[0].detalji["stara_kolicina"], 5.0);
    EXPECT_EQ(edited->change.logs[0].detalji["nova_kolicina"], 8.0);
    const Json edited_list = after(edited->change, list);
    // The spaces around " S " are trimmed before the subject is stored.
    EXPECT_EQ(edited_list[0]["subjekt"], "S");
    EXPECT_EQ(edited_list[0]["transaction_id"], "_t");
    EXPECT_EQ(edited_list[0]["datum_kreiranja"], "x");

    // The number stands twice, before and after another pallet. One deletion removes both records
    // and leaves the one between them.
    const Json repeated = pallets({"PAL-0001", "PAL-0002", "PAL-0001"});
    const auto deleted = obrisi_paletu_over("PAL-0001", repeated);
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(after(*deleted, repeated), pallets({"PAL-0002"}));
    EXPECT_TRUE(deleted->logs.empty());
    EXPECT_EQ(obrisi_paletu_over("PAL-0009", list).error().key, "paleta_nije_pronadjena");
}

// Runs the operations through `core::commit` over sets stored in a working folder, where the tests
// above compute over plain data.
class PaleteStore : public test::WorkdirTest {};

TEST_F(PaleteStore, ChangesLandInTheStoredListAndAFailedSaveLogsNothing) {
    const Json stored = pallets({"PAL-0001", "PAL-0002"});
    test::store_set(core::DataSetId::palete, stored);
    core::SetsOwner sets;
    sets.load();
    // The edit below is valid, so the commit can fail for no reason but the save. The refusal
    // lasts until `allow_saves`.
    test::refuse_saves(core::DataSetId::palete);
    const PalletEdit edit{.broj_palete = "PAL-0001",
                          .subjekt = "X",
                          .proizvod = "Kutija",
                          .sifra_proizvoda = "300001",
                          .kolicina = "2",
                          .datum = "2024-06-03"};
    EXPECT_FALSE(core::commit(sets, izmeni_paletu, PalletEditForm{.stari_broj = "PAL-0001", .izmena = edit}));
    EXPECT_EQ(core::load_set(core::DataSetId::palete).data, stored);
    // A successful edit writes a log entry, so an empty log shows that the entry was held back
    // together with the list.
    EXPECT_TRUE(core::load_set(core::DataSetId::logovi).data.empty());

    test::allow_saves();
    // Uses the same owner again after its failed commit; the deletion must work from the list as
    // stored, without the lost edit.
    ASSERT_TRUE(core::commit(sets, obrisi_paletu, PalletChoice{.broj = "PAL-0001"}));
    EXPECT_EQ(core::load_set(core::DataSetId::palete).data, pallets({"PAL-0002"}));
    EXPECT_TRUE(core::load_set(core::DataSetId::logovi).data.empty()) << "a deletion writes no log entry";
}

TEST_F(PaleteStore, PalletsThatCannotBeReadAreNotWrittenOver) {
    test::store_set(core::DataSetId::palete, pallets({"PAL-0001"}));
    // Damages the set before the owner loads it. The deletion must then refuse, because a list
    // computed from unread data would replace the pallets that are stored.
    test::corrupt_set(core::DataSetId::palete);
    core::SetsOwner sets;
    sets.load();
    const auto refused = core::commit(sets, obrisi_paletu, PalletChoice{.broj = "PAL-0001"});
    ASSERT_FALSE(refused.ok());
    // `refused` tells a refusal by the operation from a failure of the save.
    EXPECT_TRUE(refused.refused) << "the operation's own refusal";
    EXPECT_EQ(refused.error().key, "palete_nisu_procitane");
    EXPECT_EQ(test::row_count(core::DataSetId::palete), 2);
}

}  // namespace
}  // namespace vlx::production

