// The price-list page's import/export block offscreen with scripted file
// choosers: an import that saves, logs, refreshes and sums up, an export
// edited and loaded back that stays one list, its dialog
// counting the workbook's read and then its rows; imports that
// are refused or whose save fails change nothing and say so; the two exports
// write where they were told and log it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTableView>

#include "core/progress.h"
#include "core/utils_storage.h"
#include "core/xlsx_reader.h"
#include "core/xlsx_writer.h"
#include "i18n/jezici.h"
#include "masterdata/cenovnik_tab.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/masterdata_pages.h"
#include "support/pdf_text.h"
#include "support/raw_xlsx.h"
#include "support/workdir.h"
#include "ui/busy_cursor.h"
#include "ui/notebook.h"
#include "ui/progress_dialog.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using ::testing::HasSubstr;
using test::make_item;
using test::stored;
using test::stored_log;

// The tests here follow one pattern: queue a path in dialogs_, call the tab's method, then compare
// what stored() reads, what sets_ holds and what the status line says. Without a queued path the
// chooser counts as cancelled, so the answer has to be pushed before the call.
class CenovnikExcelTabTest : public test::MasterdataPageTest<CenovnikTab> {
protected:
    // A test that needs rows on the page from the start stores them before this call; those that
    // go straight to it begin with an empty list.
    void open() { open_page(&CenovnikTab::refresh_cenovnik); }

    // A workbook with the import's columns and the given rows of
    // (naziv, cena text, jedinica).
    std::string workbook(const std::vector<std::array<std::string, 3>>& rows) {
        // The file name is fixed, so one test's calls share a single path. Import a workbook
        // before building the next one.
        const std::string path = workdir_->file("uvoz.xlsx");
        core::xlsx::Workbook book(path);
        auto sheet = book.add_sheet("List");
        sheet.write_text(0, 0, "naziv");
        // The price column is filled with text cells, so the import has to parse the number
        // itself: "1,234.50" must become 1234.5.
        sheet.write_text(0, 1, "cena");
        sheet.write_text(0, 2, "jedinica");
        // The heading takes row 0, so rows[r] lands at index r + 1, which a spreadsheet shows as
        // row r + 2. A bad price in rows[1] is therefore reported as "Row 3".
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c) sheet.write_text(static_cast<int>(r) + 1, c, rows[r][static_cast<std::size_t>(c)]);
        // Closed before the path is handed out, so that the import finds a finished file.
        book.close();
        return path;
    }
};

TEST_F(CenovnikExcelTabTest, ImportSavesLogsRefreshesAndSumsUp) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Karton")}));
    open();
    tab_->ucitaj_cenovnik_excel();  // no file chosen
    // A cancelled chooser must leave the log empty too; otherwise the single entry expected
    // further down would not belong to the real import.
    EXPECT_EQ(stored(DataSetId::cenovnik).size(), 1U);
    EXPECT_TRUE(stored_log().empty());

    // The workbook has no code column, so both rows need generated codes. Lepak tests a grouped
    // price and Traka a blank one, which is taken as 0 and not refused.
    dialogs_.open_file_answers.push_back(QString::fromStdString(workbook({{"Lepak", "1,234.50", "kg"}, {"Traka", "", "m"}})));
    tab_->ucitaj_cenovnik_excel();
    const Json list = stored(DataSetId::cenovnik);
    // The import adds to the list and does not replace it: one stored item plus two rows. The new
    // codes go on from the stored 100001.
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[1]["sifra_proizvoda"], "100002");
    EXPECT_DOUBLE_EQ(list[1]["cena"].get<double>(), 1234.5);
    EXPECT_EQ(list[2]["sifra_proizvoda"], "100003");
    EXPECT_DOUBLE_EQ(list[2]["cena"].get<double>(), 0.0);
    // The prefix is checked and not the whole id, as its remainder is not something this test can
    // foretell.
    EXPECT_THAT(list[1]["transaction_id"].get<std::string>(), ::testing::StartsWith("CEN_"));
    EXPECT_EQ(sets_->get(DataSetId::cenovnik), list);
    // One refresh for the whole import, not one for each row.
    EXPECT_EQ(refreshes_, 1);
    EXPECT_EQ(tab_->table()->model()->rowCount(), 3);
    // The summary counts the two rows taken from the workbook, not the three items now listed.
    // With no codes in the workbook, 0 come from it and 2 are generated.
    EXPECT_EQ(status(),
              "Price list successfully loaded\n\n[DATA] Ukupno učitano: 2 materijala\n"
              "🔢 Šifre iz Excel-a: 0\n🆕 Generisane šifre: 2");
    EXPECT_THAT(status_colour(), HasSubstr("green"));

    const Json log = stored_log();
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0]["tip_operacije"], "Load from Excel");
    EXPECT_EQ(log[0]["opis"], "Price list loaded from Excel file: 2 materials");
    EXPECT_EQ(log[0]["detalji"]["broj_materials"], 2);
    EXPECT_EQ(log[0]["detalji"]["tab"], "Price List");
}

// The clerk's round trip: the list exported, one price changed and one row
// added in the workbook, and the workbook loaded back.
TEST_F(CenovnikExcelTabTest, AnExportEditedAndLoadedBackChangesItsItemsInPlaceAndAddsOnlyTheNewRow) {
    // The item to be edited stands in the middle, so that damage to a neighbour on either side
    // would show.
    const Json list = Json::array({make_item("100001", "Karton", 12.5),
                                   make_item("100002", "Lepak PVAc D3", 28.4, "Material", "kg"),
                                   make_item("100003", "Traka", 3.0, "Material", "m")});
    test::store_set(DataSetId::cenovnik, list);
    open();
    // The page's own export supplies the workbook, so the test also holds the export's headings to
    // what the import can read back.
    dialogs_.save_file_answers.push_back(QString::fromStdString(workdir_->file("izvoz.xlsx")));
    tab_->sacuvaj_cenovnik_excel();
    const auto exported = core::xlsx::read_first_sheet(workdir_->file("izvoz.xlsx"));
    ASSERT_TRUE(exported.ok()) << exported.error().text();
    // Columns are looked up by heading, so this test does not depend on the order in which the
    // export writes them.
    const auto cena_col = exported->column("cena");
    const auto naziv_col = exported->column("naziv");
    ASSERT_TRUE(cena_col && naziv_col);

    const std::string edited = workdir_->file("izmenjen.xlsx");
    {
        core::xlsx::Workbook book(edited);
        auto sheet = book.add_sheet("Cenovnik");
        for (std::size_t c = 0; c < exported->header.size(); ++c) sheet.write_text(0, static_cast<int>(c), exported->header[c]);
        // After the loop r is the first free row: the three exported items fill rows 1 to 3 and
        // the added one goes to row 4.
        int r = 1;
        for (const auto& row : exported->rows) {
            // Each cell returns to the column it names, with numbers written as numbers and the
            // rest as text, so the edited copy differs from the export in the one price and the
            // added row.
            for (const auto& cell : row.cells()) {
                const int c = static_cast<int>(cell.column);
                if (cell.column == *cena_col && row[*naziv_col].text == "Lepak PVAc D3")
                    sheet.write_number(r, c, 31.9);
                else if (cell.value.kind == core::xlsx::CellValue::Kind::number)
                    sheet.write_number(r, c, cell.value.number);
                else
                    sheet.write_text(r, c, cell.value.text);
            }
            ++r;
        }
        // The added row gets no code. That is what marks it as new to the import, which then gives
        // it 100004, the next after 100003.
        sheet.write_text(r, static_cast<int>(*naziv_col), "Folija");
        sheet.write_number(r, static_cast<int>(*cena_col), 2.5);
        sheet.write_text(r, static_cast<int>(*exported->column("jedinica")), "m2");
        book.close();
    }
    dialogs_.open_file_answers.push_back(QString::fromStdString(edited));
    tab_->ucitaj_cenovnik_excel();

    const Json now = stored(DataSetId::cenovnik);
    // Rows whose code is already listed must be matched to their items. Appending them all would
    // give 3 + 4 = 7 items instead of 4.
    ASSERT_EQ(now.size(), list.size() + 1) << "one item more, not every row again";
    // The expected item is the old one with its price replaced, so the comparison also fails if
    // the round trip drops or alters another field.
    Json lepak = list[1];
    lepak["cena"] = 31.9;
    EXPECT_EQ(now[1], lepak) << "the price changed in place, under its code";
    EXPECT_EQ(now[0], list[0]);
    EXPECT_EQ(now[2], list[2]);
    EXPECT_EQ(now[3]["naziv"], "Folija");
    EXPECT_EQ(now[3]["sifra_proizvoda"], "100004");
    // The unchanged rows, 100001 and 100003, appear in neither figure: 1 counts the new price and
    // the other 1 counts Folija.
    EXPECT_EQ(status(), "Price list successfully loaded\n\nUpdated in place: 1\nAdded: 1");
    EXPECT_EQ(tab_->table()->model()->rowCount(), 4);
}

TEST_F(CenovnikExcelTabTest, TheImportWorksUnderTheBusyCursorAndTellsWithout) {
    open();
    std::vector<bool> busy_at_write;
    // The hook samples the cursor at the moment of the write, which cannot be seen from outside
    // the call. Filtering by table keeps commits to other tables out of the record.
    core::set_commit_step_hook([&](std::string_view table) {
        if (table == "cenovnik") busy_at_write.push_back(ui::BusyCursor::shown());
    });
    dialogs_.open_file_answers.push_back(QString::fromStdString(workbook({{"Lepak", "2", "kg"}})));
    tab_->ucitaj_cenovnik_excel();
    // The hook refers to the local vector, so it has to be removed before the test ends.
    core::set_commit_step_hook({});
    // One entry, and it is true: the table was written once for the import, and under the busy
    // cursor.
    EXPECT_EQ(busy_at_write, std::vector<bool>{true});
    EXPECT_FALSE(ui::BusyCursor::shown()) << "gone before the summary";
    EXPECT_EQ(stored(DataSetId::cenovnik).size(), 1U);
}

// The dialog's figure follows the workbook as it is read (its bytes, far
// more than its rows), up to its total, and then the rows as they are added.
TEST_F(CenovnikExcelTabTest, TheImportDialogCountsTheWorkbookAsItIsReadAndThenItsRows) {
    // ROWS also tells the two phases apart below: a step whose maximum equals ROWS belongs to the
    // adding of rows, one with another maximum to the reading.
    constexpr int ROWS = 2000;
    open();
    std::vector<std::array<std::string, 3>> rows;
    for (int i = 0; i < ROWS; ++i) rows.push_back({"Lepak " + std::to_string(i), "2", "kg"});
    dialogs_.open_file_answers.push_back(QString::fromStdString(workbook(rows)));
    std::vector<std::pair<int, int>> steps;  // value, maximum
    ui::WorkProgress::set_observer([&](QProgressDialog& dialog) { steps.emplace_back(dialog.value(), dialog.maximum()); });
    tab_->ucitaj_cenovnik_excel();
    // The observer holds a reference to `steps`, so it is taken off before the vector goes away.
    ui::WorkProgress::set_observer({});
    ASSERT_EQ(stored(DataSetId::cenovnik).size(), static_cast<std::size_t>(ROWS));

    // Counts the leading steps of the read. If no step has ROWS as its maximum, the loop stops at
    // steps.size(), and the ASSERT_LT below reports that the row phase never came.
    std::size_t read_steps = 0;
    while (read_steps < steps.size() && steps[read_steps].second != ROWS) ++read_steps;
    // The read has to report at least once for every PROGRESS_ROWS rows. While that quotient is
    // above zero, this also ensures that `steps` has a first element to look at.
    ASSERT_GE(read_steps, static_cast<std::size_t>(ROWS) / core::PROGRESS_ROWS) << "the read is counted as it goes";
    const int read_total = steps.front().second;
    // Besides showing that bytes are counted, this keeps the split above meaningful: a read total
    // equal to ROWS could not be told from the row phase.
    EXPECT_GT(read_total, ROWS);
    // Within the read the maximum stays fixed and the value may stand still but not go back.
    for (std::size_t i = 0; i < read_steps; ++i) {
        EXPECT_EQ(steps[i].second, read_total) << i;
        if (i > 0) {
            EXPECT_GE(steps[i].first, steps[i - 1].first) << i;
        }
    }
    EXPECT_EQ(steps[read_steps - 1].first, read_total) << "the read reaches its total";
    ASSERT_LT(read_steps, steps.size());
    EXPECT_EQ(steps.back(), std::make_pair(ROWS, ROWS)) << "then the rows, up to all of them";
}

TEST_F(CenovnikExcelTabTest, RefusedOrUnsavedImportsChangeNothing) {
    const Json before = Json::array({make_item("100001", "Karton")});
    test::store_set(DataSetId::cenovnik, before);
    open();

    // The good row comes first on purpose: an import that saved row by row would already have
    // stored Lepak when it met 'abc'.
    dialogs_.open_file_answers.push_back(QString::fromStdString(workbook({{"Lepak", "2", "kg"}, {"Traka", "abc", "m"}})));
    tab_->ucitaj_cenovnik_excel();
    EXPECT_EQ(status(), "Error loading Excel: Row 3 cannot be processed: Price must be a number: 'abc'");
    EXPECT_THAT(status_colour(), HasSubstr("red"));
    EXPECT_EQ(stored(DataSetId::cenovnik), before) << "not even the good row is saved";

    // From here the workbook is fine and the save fails, so the second import gets past the
    // parsing and is stopped at storing.
    test::refuse_saves(DataSetId::cenovnik);
    dialogs_.open_file_answers.push_back(QString::fromStdString(workbook({{"Lepak", "2", "kg"}})));
    tab_->ucitaj_cenovnik_excel();
    EXPECT_THAT(status(), ::testing::StartsWith("Error loading Excel: "));
    EXPECT_THAT(status(), ::testing::Not(HasSubstr("successfully loaded")));
    EXPECT_THAT(status_colour(), HasSubstr("red"));
    EXPECT_EQ(stored(DataSetId::cenovnik), before);
    EXPECT_EQ(sets_->get(DataSetId::cenovnik), before) << "the page's copy stays as loaded";
    // Checked after both failures, so neither of them refreshed the other pages or left a log
    // entry.
    EXPECT_EQ(refreshes_, 0);
    EXPECT_TRUE(stored_log().empty());
}

// Why a workbook is refused is said whole in the window's language: in a
// Serbian window no English reason is left inside the message.
TEST_F(CenovnikExcelTabTest, AWorkbooksRefusalIsSaidInTheWindowsLanguage) {
    open();
    const std::string sheet_part = "xl/worksheets/sheet1.xml";
    // A readable first row, so that a refusal comes from the data appended after it. The inline
    // string needs no shared string table.
    const std::string header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>naziv</t></is></c></row>";
    // A workbook whose sheet holds `data`, or whose part `part` is `text`.
    const auto raw = [&](const std::vector<test::RawPart>& parts) {
        const std::string path = workdir_->file("uvoz.xlsx");
        test::write_raw_parts(path, parts);
        return path;
    };
    const auto sheet_with = [&](const std::string& data) { return raw(test::one_sheet_workbook(header + data)); };
    const auto part_of = [&](const std::string& part, const std::string& text) {
        // Starts from a complete workbook and swaps the text of the part with the given name,
        // leaving its other parts as they were built.
        auto parts = test::one_sheet_workbook(header, "<si><t>x</t></si>");
        for (auto& p : parts)
            if (p.name == part) p.text = text;
        return raw(parts);
    };
    std::string too_deep;
    // The loop runs from 0 through 1024 and so opens 1025 elements, one more than the 1024 levels
    // named in the refusal.
    for (int i = 0; i <= 1024; ++i) too_deep += "<a>";
    struct Case {
        const char* behaviour;
        // A function and not a finished path: many cases write to the same uvoz.xlsx, so each
        // workbook must be made just before its own import.
        std::function<std::string()> workbook;  // its path
        std::string srpski, english;            // "{file}" stands for the path
    };
    const std::string sr_read = "Excel fajl {file} ne može da se pročita: ";
    const std::string en_read = "The Excel file {file} cannot be read: ";
    // The sheet texts open a bracket that each case's expected reason closes, hence the ")" at the
    // end of those strings.
    const std::string sr_sheet = sr_read + "njegov deo " + sheet_part + " je odsečen ili oštećen (";
    const std::string en_sheet = en_read + "its part " + sheet_part + " is cut off or damaged (";
    // Some inputs sit right at a limit. 1e309 is beyond the largest double, about 1.8e308. In
    // "<l>&p;&r;</l>" the tag takes bytes 0 to 2, so the first undeclared entity is reported at
    // byte 3. "2A" has its digit before its letter and so names no cell.
    const std::vector<Case> cases = {
        {"no such file", [&] { return workdir_->file("nema.xlsx"); }, sr_read + "takav fajl ne postoji",
         en_read + "there is no such file"},
        {"no workbook",
         [&] {
             const std::string path = workdir_->file("tekst.xlsx");
             // The temporary stream is closed at the end of this statement, so the text is on disk
             // before the path is returned.
             std::ofstream(path) << "naziv;cena\n";
             return path;
         },
         sr_read + "nije .xlsx radna sveska", en_read + "it is no .xlsx workbook"},
        {"the first sheet's part is missing",
         [&] { return part_of("xl/_rels/workbook.xml.rels", "<Relationships/>"); },
         sr_read + "njegov prvi list, List1, nedostaje u njemu", en_read + "its first sheet, List1, is missing from it"},
        {"a number beyond what a number holds", [&] { return sheet_with("<row r=\"9\"><c r=\"A9\"><v>1e309</v></c></row>"); },
         sr_read + "ćelija u redu 9, koloni A sadrži \"1e309\" gde treba da stoji broj",
         en_read + "the cell at row 9, column A holds \"1e309\" where a number belongs"},
        {"a truth value that is none",
         [&] { return sheet_with("<row r=\"3\"><c r=\"B3\" t=\"b\"><v>yes</v></c></row>"); },
         sr_read + "ćelija u redu 3, koloni B sadrži \"yes\" gde treba da stoji TRUE ili FALSE",
         en_read + "the cell at row 3, column B holds \"yes\" where TRUE or FALSE belongs"},
        {"a sheet cut off inside an attribute", [&] { return part_of(sheet_part, "<worksheet><c a=\"&amp;"); },
         sr_sheet + "završava se unutar <c>)", en_sheet + "it ends inside <c>)"},
        {"a sheet of undeclared entities", [&] { return part_of(sheet_part, "<l>&p;&r;</l>"); },
         sr_sheet + "nije ispravan XML na bajtu 3)", en_sheet + "it is no well-formed XML at byte 3)"},
        {"a sheet closing what it did not open", [&] { return part_of(sheet_part, "<a><b></a>"); },
         sr_sheet + "</a> zatvara element koji nije otvoren)", en_sheet + "</a> closes an element it did not open)"},
        {"an empty sheet part", [&] { return part_of(sheet_part, ""); }, sr_sheet + "ne sadrži nijedan element)",
         en_sheet + "it holds no element)"},
        {"a sheet nested too deep", [&] { return part_of(sheet_part, too_deep); },
         sr_sheet + "elementi su ugnežđeni dublje od 1024 nivoa)", en_sheet + "its elements nest more than 1024 levels deep)"},
        {"a row numbered zero", [&] { return sheet_with("<row r=\"0\"><c><v>1</v></c></row>"); },
         sr_sheet + "red ima broj \"0\")", en_sheet + "a row is numbered \"0\")"},
        {"a cell at no place", [&] { return sheet_with("<row r=\"2\"><c r=\"2A\"><v>1</v></c></row>"); },
         sr_sheet + "ćelija stoji na \"2A\")", en_sheet + "a cell stands at \"2A\")"},
        {"a cell outside any row",
         [&] { return part_of(sheet_part, "<worksheet><sheetData><c><v>1</v></c></sheetData></worksheet>"); },
         sr_sheet + "ćelija stoji van svakog reda)", en_sheet + "a cell stands outside any row)"},
    };
    // Puts the real path in place of the six characters of "{file}". The text must contain the
    // placeholder: std::string::replace throws when find returns npos.
    const auto filled = [](std::string text, const std::string& path) {
        return text.replace(text.find("{file}"), 6, path);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Made once for each case and then imported in both languages, so the two messages speak
        // of the same file.
        const std::string path = c.workbook();
        for (const auto& [language, expected, prefix] :
             {std::tuple{"srpski", c.srpski, "Greška pri učitavanju Excel-a: "},
              std::tuple{"english", c.english, "Error loading Excel: "}}) {
            SCOPED_TRACE(language);
            // The source keeps its own copy of the language name, since it stays registered after
            // this pass. It has to be set before osvezi_jezik(), which makes the change take
            // effect.
            i18n::set_company_record_source([language = std::string(language)] { return Json{{"jezik", language}}; });
            i18n::osvezi_jezik();
            dialogs_.open_file_answers.push_back(QString::fromStdString(path));
            tab_->ucitaj_cenovnik_excel();
            EXPECT_EQ(status(), prefix + filled(expected, path));
        }
        // The language is shared by the whole process, so the source is dropped and the language
        // read again before the next case.
        i18n::set_company_record_source({});
        i18n::osvezi_jezik();
    }
}

TEST_F(CenovnikExcelTabTest, ExportsWriteWhereToldAndLogIt) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "Karton", 12.5), make_item("123", "Traka")}));
    open();

    // The chosen name has no ending, and the export must add .xlsx itself. The PDF below is chosen
    // with its ending, which must not be doubled.
    dialogs_.save_file_answers.push_back(QString::fromStdString(workdir_->file("izvoz")));
    tab_->sacuvaj_cenovnik_excel();
    const std::string xlsx = workdir_->file("izvoz.xlsx");
    EXPECT_EQ(status(), "Price list successfully saved");
    const auto back = core::xlsx::read_first_sheet(xlsx);
    ASSERT_TRUE(back.ok()) << back.error().text();
    // Two items give two rows, as the heading is not counted among them.
    EXPECT_EQ(back->rows.size(), 2U);

    dialogs_.save_file_answers.push_back(QString::fromStdString(workdir_->file("cenovnik.pdf")));
    tab_->kreiraj_cenovnik_pdf();
    const std::string pdf = workdir_->file("cenovnik.pdf");
    EXPECT_EQ(status(), "PDF report successfully created\nLocation: " + pdf);
    const auto text = test::read_pdf_text(QString::fromStdString(pdf));
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_THAT(text.all(), HasSubstr("Total Materials: 2"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf + ".pdf")));

    const Json log = stored_log();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0]["tip_operacije"], "Save to Excel");
    EXPECT_EQ(log[0]["opis"], "Price list saved to Excel file: " + xlsx);
    // The whole details object is compared, and its path is the one actually written, with the
    // ending added, not the one chosen.
    EXPECT_EQ(log[0]["detalji"], (Json{{"fajl", xlsx}, {"broj_materials", 2}, {"tab", "Price List"}}));
    EXPECT_EQ(log[1]["tip_operacije"], "Create PDF");
    EXPECT_EQ(log[1]["opis"], "Price list report created: " + pdf);

    // A path that cannot be written: the message, no log entry.
    dialogs_.save_file_answers.push_back(QString::fromStdString(workdir_->file("no/such/x.xlsx")));
    // The folder no/such does not exist, so the file cannot be created. Both exports are tried
    // this way before the log is counted, and it must still hold the two earlier entries.
    tab_->sacuvaj_cenovnik_excel();
    EXPECT_THAT(status(), ::testing::StartsWith("Error saving Excel: "));
    dialogs_.save_file_answers.push_back(QString::fromStdString(workdir_->file("no/such/x.pdf")));
    tab_->kreiraj_cenovnik_pdf();
    EXPECT_THAT(status(), ::testing::StartsWith("Error creating PDF: "));
    EXPECT_EQ(stored_log().size(), 2U);
}

}  // namespace
}  // namespace vlx::masterdata
