/*
 * Checks how typed one-line text is cleaned and how typed dates missing from the calendar are
 * refused. A refusal carries a message key and the field's name under "polje", and its text()
 * gives the English sentence. Two of the functions run over tables of typed texts; clean_lines
 * gets several fields at once, to show where it stops.
 */
#include "core/form_text.h"

#include <string>

#include <gtest/gtest.h>

namespace vlx::core {
namespace {

TEST(OneLineText, PastedBreaksBecomeSpacesAndControlCharactersAreRefused) {
    struct Case {
        // A std::string, so that the case built with length 3 keeps its NUL byte and the b after
        // it.
        std::string typed;
        const char* stored;  // nullptr: refused
    };
    // CR LF counts as one break and gives one space. A break at the end stays as a trailing space,
    // because nothing is trimmed.
    const Case cases[] = {
            {"31000 Užice\tSrbija", "31000 Užice Srbija"},
            {"31000 Užice\r\nSrbija\n", "31000 Užice Srbija "},
            {"Ulica\rbroj", "Ulica broj"},
            {"纸箱 Kutija 3", "纸箱 Kutija 3"},
            {std::string("a\0b", 3), nullptr},
            {"a\x1b[0mb", nullptr},
            {"a\x7f", nullptr},
            {"a\xc2\x85z", nullptr},  // U+0085, a C1 line break no field shows
            {"\xc2\xa0Šifra\xc2\xa9", "\xc2\xa0Šifra\xc2\xa9"},  // no-break space and © are printable
    };
    for (const Case& c : cases) {
        const auto read = one_line_text(c.typed, "Naziv");
        if (!c.stored) {
            ASSERT_FALSE(read) << c.typed;
            EXPECT_EQ(read.error().key, "kontrolni_znak");
            EXPECT_EQ(read.error().params.value("polje", ""), "Naziv");
        } else {
            ASSERT_TRUE(read) << c.typed;
            EXPECT_EQ(*read, c.stored);
        }
    }
}

TEST(OneLineText, AFormsFieldsAreCleanedInPlaceUpToTheFirstRefusal) {
    // The length 6 keeps the NUL and the two characters after it; without it the text would end at
    // "Put" and hold nothing to refuse.
    std::string naziv = "Kutija\t3", adresa = std::string("Put\0 1", 6), grad = "Niš\n";
    // Fields are taken in list order: the tab in naziv is already a space when adresa is refused,
    // and grad keeps its line break.
    const auto refused = clean_lines({{&naziv, "naziv", "Name"}, {&adresa, "adresa", "Address"}, {&grad, "grad", "City"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), "Address: the text holds a control character that cannot be shown; type it again");
    EXPECT_EQ(naziv, "Kutija 3");
    EXPECT_EQ(grad, "Niš\n");
}

TEST(TypedDate, ADateThatNamesNoDayIsRefusedAndEveryOtherTextLeftAlone) {
    // Year-first and day-first forms are both read, also with a time or spaces around them.
    // 29-02-2025 fails because 2025 is no leap year.
    for (const char* impossible : {"2026-02-31", "31.02.2026", "2026/02/30", "31/04/2026", "29-02-2025", "2026.13.01",
                                   "2026-00-10", "0.1.2026", "2026-02-31 10:15:00", " 2025-2-29 "}) {
        const auto refused = impossible_date(impossible, "Datum");
        ASSERT_TRUE(refused) << impossible;
        EXPECT_EQ(refused->key, "datum_ne_postoji");
        EXPECT_EQ(refused->params.value("polje", ""), "Datum");
    }
    EXPECT_EQ(impossible_date("2026-02-31", "Datum")->text(), "Datum: the date 2026-02-31 does not exist in the calendar");
    // No refusal means either a real date or text not read as a date: 2026-02-31x passes because
    // of the x.
    for (const char* taken : {"2026-12-17", "17.12.2026", "2026/12/17", "17/12/2026", "17-12-2026", "2026.12.17",
                              "2024-02-29", "1.3.2026", "2026-12-17 08:30:00", "", "sutra", "2026-12", "12/17/26",
                              "2026-02-31x"}) {
        EXPECT_FALSE(impossible_date(taken, "Datum")) << taken;
    }
}

}  // namespace
}  // namespace vlx::core
