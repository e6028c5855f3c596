// The accounting refusals are worded whole where they are shown: a refusal
// made while the window spoke English reads in Serbian once the window
// does, the refusal inside it, a field's label and a list of either too.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounting/dashboard_reports.h"
#include "accounting/journal_posting.h"
#include "accounting/journal_workbook.h"
#include "core/sets_owner.h"
#include "core/xlsx_writer.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/workdir.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;

// Holds the books, log and clock that every case shares. The members initialise in declaration
// order, and data_ takes clock_, sets_ and log_ in its initialiser, so it has to stay below them.
class RefusalWordedWhenShown : public test::WorkdirTest {
protected:
    // The language source is shared by the whole process. Dropping it and then refreshing keeps
    // the language of the last case from reaching the next test.
    void TearDown() override {
        i18n::set_company_record_source({});
        i18n::osvezi_jezik();
        test::WorkdirTest::TearDown();
    }
    // Installs the source first and refreshes second, so the refresh finds the new language. The
    // lambda keeps the bare pointer, so the text must outlive the source; the callers pass
    // literals.
    static void speak(const char* language) {
        i18n::set_company_record_source([language] { return Json{{"jezik", language}}; });
        i18n::osvezi_jezik();
    }
    // Writes each cell as text, so "2024-13-40" reaches the import exactly as typed. The first
    // inner vector becomes the heading row, and the file name is the same on each call.
    std::string journal_workbook(const std::vector<std::vector<std::string>>& rows) {
        const std::string path = workdir_->file("journal.xlsx");
        core::xlsx::Workbook book(path);
        auto sheet = book.add_sheet("Sheet1");
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                sheet.write_text(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
        // The book is closed before its path is handed out, because the import opens the file
        // straight away.
        book.close();
        return path;
    }
    test::StoredBooks store_;
    test::RecordingLog log_;
    test::FixedClock clock_;
    core::SetsOwner sets_;
    AccountingData data_{test::clocked(sets_, clock_), sets_.fresh(), log_.sink()};
};

TEST_F(RefusalWordedWhenShown, ARefusalMadeInEnglishReadsInSerbianWithEveryTextInsideIt) {
    ASSERT_TRUE(data_.load_accounting_data());
    // An account whose number implies no class lacks all three.
    const Json chart = {{"7100", {{"naziv", "Razno"}}}};
    const Json settings = Json::object();
    const core::Context ctx(clock_);
    // Date and debit are the two parts a case varies; account 5100 stays the same unless a case
    // replaces it.
    const auto entry = [](std::string datum, std::string duguje) {
        return journal::EntryForm{.datum = std::move(datum), .konto = "5100", .duguje = std::move(duguje)};
    };
    // A path inside the work folder at which no file is created.
    const std::string missing = workdir_->file("missing.xlsx");

    // The refusal is made by a function, not stored ready-made, so the loop can set the language
    // before it comes into being.
    struct Case {
        const char* name;
        std::function<core::Failure()> make;
        std::string english;
        std::string serbian;
    };
    const std::vector<Case> cases = {
        {"the unreadable cells of an imported journal, one a line",
         [&] {
             // Both bad rows must appear in one refusal. Rows count from 1 with the heading as row
             // 1, so "abc" in the first data line is reported as row 2.
             const auto added = import_knjizenja_excel(
                     data_, journal_workbook({{"Datum", "Konto", "Duguje", "Potražuje"},
                                              {"2024-01-01", "1000", "abc", ""},
                                              {"2024-13-40", "1000", "5", ""}}));
             // Success yields an empty Failure, whose empty key the loop reports as "not refused".
             return added ? core::Failure{} : added.error();
         },
         "Nothing was imported; these cells cannot be read:\nRow 2, column Duguje: \"abc\"\nRow 3, column Datum: "
         "\"2024-13-40\"",
         "Ništa nije uvezeno; ova polja se ne mogu pročitati:\nRed 2, kolona Duguje: \"abc\"\nRed 3, kolona Datum: "
         "\"2024-13-40\""},
        {"the reader's refusal inside the import's",
         [&] {
             // Two refusals are nested here, the reader's inside the import's, and both have to
             // change language.
             const auto added = import_knjizenja_excel(data_, missing);
             return added ? core::Failure{} : added.error();
         },
         "Error during import: The Excel file " + missing + " cannot be read: there is no such file",
         "Greška pri importu: Excel fajl " + missing + " ne može da se pročita: takav fajl ne postoji"},
        {"the fields an account lacks, by their headings",
         [&] {
             // The date and amount are good, so the refusal is about account 7100, which has a
             // name and nothing else.
             auto form = entry("2025-03-15", "10");
             form.konto = "7100";
             const auto posted = journal::knjizi_single_entry(Json::object(), form,
                                                              journal::posting_context(chart, settings, ctx));
             return posted ? core::Failure{} : posted.error();
         },
         "Account must have all required parameters: Class, Report Type, Subclass\nPlease update the account in "
         "Chart of Accounts",
         "Konto mora imati sve parametre: Klasa, Tip izveštaja, Podklasa\nMolimo ažurirajte konto u kontnom okviru"},
        {"a journal date that names no day, by its label",
         [&] {
             const auto line = journal::add_draft_entry(entry("2026-02-31", "10"));
             return line ? core::Failure{} : line.error();
         },
         "Date: the date 2026-02-31 does not exist in the calendar",
         "Datum: datum 2026-02-31 ne postoji u kalendaru"},
        {"a debit too large to store, by its label",
         [&] {
             // This is 10^13, one cent above the largest amount that can be stored.
             const auto line = journal::add_draft_entry(entry("2025-03-15", "10000000000000"));
             return line ? core::Failure{} : line.error();
         },
         "Debit: the number is too large; at most 9999999999999.99 can be stored",
         "Duguje: broj je prevelik; najviše 9999999999999.99 može da se sačuva"},
        {"the limit of a balance sheet, by its label",
         [&] {
             const auto request = balance_sheet_request("2026-13-01", {});
             return request ? core::Failure{} : request.error();
         },
         "Date To: the date 2026-13-01 does not exist in the calendar",
         "Datum do: datum 2026-13-01 ne postoji u kalendaru"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // English is set before the refusal is made, and the same object is read again after the
        // switch to Serbian. A refusal that stored finished text would still read in English at
        // the second check.
        speak("english");
        const core::Failure refused = c.make();
        ASSERT_FALSE(refused.key.empty()) << "not refused";
        EXPECT_EQ(refused.text(), c.english);
        speak("srpski");
        EXPECT_EQ(refused.text(), c.serbian);
    }
    // Checked once after all cases, so a line written by either import case would show here.
    EXPECT_TRUE(store_.stored(DataSetId::accounting_knjizenja).empty()) << "a refused import stores nothing";
}

}  // namespace
}  // namespace vlx::accounting
