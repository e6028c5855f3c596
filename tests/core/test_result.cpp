// Refusals as data: a refusal made in one language is worded in the language
// of the moment it is shown, the fields that are texts of their own too; the
// system's own words in a field stay as given.
#include "core/result.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/data_sets.h"
#include "core/form_text.h"
#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text_lookup.h"

namespace vlx::core {
namespace {

// The window switched to Serbian after the refusal was made.
class SerbianLater : public ::testing::Test {
protected:
    // The installed lookup outlives the test that set it. Emptying it here keeps the Serbian words
    // out of the next test, even when a test ends before its own reset.
    void TearDown() override { install_text_lookup({}); }
    static void speak_serbian() {
        // Replaces the lookup for the texts worded from now on. Refusals that already exist are
        // not touched, and the tests rely on those changing their language all the same.
        install_text_lookup([](std::string_view key, std::string_view fallback) {
            // Built once, at the first lookup. The std::less<> comparator lets find() take the
            // string_view key directly, without making a std::string of it.
            static const std::map<std::string, std::string, std::less<>> serbian = {
                {"podaci_nisu_sacuvani", "Nije sačuvano: {e}"},
                {"nije_procitan_skup", "sačuvane podatke nije moguće pročitati ({skup})"},
                {"skup_cenovnik", "Cenovnik"},
                {"baza_disk_pun", "disk je pun"},
                {"pozitivna_kolicina", "Količina mora biti veća od 0"},
                {"manjak", "- {name}: potrebno {potrebno}"},
                {"manjak_zaliha", "Nema dovoljno zaliha:\n{stavke}"},
                {"kolicina", "Količina"},
                {"datum", "Datum"},
                {"klasa", "Klasa"},
                {"podklasa", "Podklasa"},
                {"broj_prevelik", "{polje}: broj je prevelik"},
                {"broj_dvosmislen", "{polje}: \"{tekst}\" je {hiljade} ili {decimale}"},
                {"datum_ne_postoji", "{polje}: datum {datum} ne postoji"},
                {"kontrolni_znak", "{polje}: kontrolni znak"},
            };
            const auto it = serbian.find(key);
            // A key without a translation gets the fallback the caller passed, so a text can come
            // out partly translated: "greska" is not in the map, and its "Error: " stays English
            // around a Serbian reason.
            return it == serbian.end() ? std::string(fallback) : it->second;
        });
    }
};

TEST_F(SerbianLater, ARefusalAndItsKeyedFieldsAreWordedWhenShown) {
    struct Case {
        const char* name;
        Failure failure;  // made while no translation was installed
        const char* english;
        const char* serbian;
        const char* serbian_e;  // the field "e" as shown
    };
    // The refusals are built once, before the loop and under no translation, so Serbian output can
    // come only from wording them at the moment of text(). Values such as "{Lepak}" and "{x}" look
    // like placeholders and must come out unchanged, which shows that a text already filled in is
    // not searched for fields again.
    const Case cases[] = {
        {"a set that did not read, named", set_not_read(DataSetId::cenovnik),
         "Not saved: the stored data could not be read (Price List)",
         "Nije sačuvano: sačuvane podatke nije moguće pročitati (Cenovnik)",
         "sačuvane podatke nije moguće pročitati (Cenovnik)"},
        {"the store's reason in the program's words",
         Failure{std::string(NOT_SAVED_KEY), Json{{"e", keyed_field("baza_disk_pun", "the disk is full")}},
                 "Not saved: {e}"},
         "Not saved: the disk is full", "Nije sačuvano: disk je pun", "disk je pun"},
        {"the system's own words, as given",
         Failure{std::string(NOT_SAVED_KEY), Json{{"e", "database is locked"}}, "Not saved: {e}"},
         "Not saved: database is locked", "Nije sačuvano: database is locked", "database is locked"},
        {"a keyed field whose own field holds braces, left as written",
         Failure{"", Json{{"e", keyed_field("", "at {place}", Json{{"place", "{x}"}})}}, "Failed {e}"},
         "Failed at {x}", "Failed at {x}", "at {x}"},
        {"another refusal nested, the set it names too",
         Failure{"greska", Json{{"e", keyed_field(set_not_read(DataSetId::cenovnik))}}, "Error: {e}"},
         "Error: Not saved: the stored data could not be read (Price List)",
         "Error: Nije sačuvano: sačuvane podatke nije moguće pročitati (Cenovnik)",
         "Nije sačuvano: sačuvane podatke nije moguće pročitati (Cenovnik)"},
        {"a list of refusals, one a line, and a text as given among them",
         Failure{"", Json{{"e", keyed_lines(Json::array({keyed_field(Failure{"pozitivna_kolicina", {}, "Quantity must be above 0"}),
                                                         "database is locked", keyed_field("baza_disk_pun", "the disk is full")}))}},
                 "Failed:\n{e}"},
         "Failed:\nQuantity must be above 0\ndatabase is locked\nthe disk is full",
         "Failed:\nKoličina mora biti veća od 0\ndatabase is locked\ndisk je pun",
         "Količina mora biti veća od 0\ndatabase is locked\ndisk je pun"},
        {"a list within a keyed field, each line with fields of its own",
         Failure{"", Json{{"e", keyed_field("manjak_zaliha", "Insufficient stock:\n{stavke}",
                                            Json{{"stavke", keyed_lines(Json::array(
                                                                    {keyed_field("manjak", "- {name}: required {potrebno}",
                                                                                 Json{{"name", "Karton"}, {"potrebno", "12.00"}}),
                                                                     keyed_field("manjak", "- {name}: required {potrebno}",
                                                                                 Json{{"name", "{Lepak}"}, {"potrebno", "3.50"}})}))}})}},
                 "{e}"},
         "Insufficient stock:\n- Karton: required 12.00\n- {Lepak}: required 3.50",
         "Nema dovoljno zaliha:\n- Karton: potrebno 12.00\n- {Lepak}: potrebno 3.50",
         "Nema dovoljno zaliha:\n- Karton: potrebno 12.00\n- {Lepak}: potrebno 3.50"},
        {"a list with its own separator",
         Failure{"", Json{{"e", keyed_list(Json::array({keyed_field("klasa", "Class"), "{x}", keyed_field("podklasa", "Subclass")}),
                                           ", ")}},
                 "Lacks: {e}"},
         "Lacks: Class, {x}, Subclass", "Lacks: Klasa, {x}, Podklasa", "Klasa, {x}, Podklasa"},
        {"an empty list is an empty text", Failure{"", Json{{"e", keyed_lines(Json::array())}}, "Short:{e}."},
         "Short:.", "Short:.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.text(), c.english);
        // Switched between two readings of the same object: a Failure that kept its first wording
        // would return the English text again on the next line.
        speak_serbian();
        EXPECT_EQ(c.failure.text(), c.serbian);
        // One field can be asked for alone and is worded by the same rules as inside the sentence.
        // A name the refusal does not have gives an empty text, as the next line checks.
        EXPECT_EQ(c.failure.field("e"), c.serbian_e);
        EXPECT_EQ(c.failure.field("absent"), "");
        // The next case begins with its English check, which would meet Serbian words if the
        // lookup stayed installed.
        install_text_lookup({});
    }
}

// A form's refusal names the field by its label, in the language of the
// moment it is shown; a field named by a text keeps that text.
TEST_F(SerbianLater, AFieldIsNamedByItsLabelWhereTheRefusalIsShown) {
    // Pairs the lookup key with the English label. The refusal has to carry both, since "Quantity"
    // must turn into "Količina" after the refusal was made.
    const FieldLabel quantity{"kolicina", "Quantity"};
    struct Case {
        const char* name;
        Failure failure;
        const char* english;
        const char* serbian;
    };
    // The inputs sit right at what is refused: 10000000000000 is 0.01 above the largest number
    // that can be stored, and in "2,350" the comma may separate thousands or decimals. The calls
    // to error() and the dereferenced date rely on these inputs being refused. The last case
    // passes a plain text as the name, so "Iznos" stays the same in both languages.
    const Case cases[] = {
        {"a number too large to store", too_large_number(quantity),
         "Quantity: the number is too large; at most 9999999999999.99 can be stored", "Količina: broj je prevelik"},
        {"a typed number too large", read_typed_number("10000000000000", quantity).error(),
         "Quantity: the number is too large; at most 9999999999999.99 can be stored", "Količina: broj je prevelik"},
        {"a typed number that reads two ways", read_typed_number("2,350", quantity).error(),
         "Quantity: \"2,350\" can mean 2350 or 2,35; type the one you mean", "Količina: \"2,350\" je 2350 ili 2,35"},
        {"a date that names no day", *impossible_date("2026-02-31", FieldLabel{"datum", "Date"}),
         "Date: the date 2026-02-31 does not exist in the calendar", "Datum: datum 2026-02-31 ne postoji"},
        {"a control character", one_line_text("a\x1b", quantity).error(),
         "Quantity: the text holds a control character that cannot be shown; type it again",
         "Količina: kontrolni znak"},
        {"a field named by a text as given", too_large_number("Iznos"),
         "Iznos: the number is too large; at most 9999999999999.99 can be stored", "Iznos: broj je prevelik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.text(), c.english);
        speak_serbian();
        EXPECT_EQ(c.failure.text(), c.serbian);
        install_text_lookup({});
    }
}

// A list is worded whole and in order however long it is, each item as given
// (braces in it kept), the separator between every two, at a cost that grows
// with its length.
TEST(KeyedList, EveryItemInOrderWithTheSeparatorBetween) {
    // 0, 1 and 2 items are the edges for the separator, which appears first with two. The large
    // counts run the same joining over long lists, where a lost or swapped item would show in the
    // comparison.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{1025}, std::size_t{40000}}) {
        SCOPED_TRACE(count);
        Json items = Json::array();
        std::string expected;
        for (std::size_t i = 0; i < count; ++i) {
            // Each item looks like a placeholder, "{0}", "{1}" and so on, and the separator holds
            // braces too, so a second round of filling in would damage the result.
            const std::string item = "{" + std::to_string(i) + "}";
            // Added before an item, except the first, so that no separator stands at either end.
            // Two items give "cell {0}}; {{1}".
            if (i > 0) expected += "}; {";
            // Odd items are plain strings and even ones are keyed fields with a field of their
            // own, so both kinds take turns in one list and their order is checked across the mix.
            if (i % 2) {
                items.push_back(item);
                expected += item;
            } else {
                items.push_back(keyed_field("", "cell {n}", Json{{"n", item}}));
                expected += "cell " + item;
            }
        }
        // The list is itself one field of a larger text, so the brackets show where it begins and
        // ends. An empty list must give exactly "[]".
        const Failure failure{"", Json{{"list", keyed_list(std::move(items), "}; {")}}, "[{list}]"};
        EXPECT_EQ(failure.text(), "[" + expected + "]");
    }
}

}  // namespace
}  // namespace vlx::core
