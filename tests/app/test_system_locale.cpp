// What the program writes under a decimal-comma system locale: the C
// library's numbers as the application object leaves them, every workbook
// export with its numbers written with a point, the price-list and journal
// round trips through a file, the printed documents and the report texts
// the window shows, each the same as under the C locale.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounting/accounting_backup.h"
#include "accounting/chart_workbook.h"
#include "accounting/dashboard_reports.h"
#include "accounting/journal_workbook.h"
#include "core/sets_owner.h"
#include "core/xlsx_reader.h"
#include "core/xlsx_writer.h"
#include "documents/document_pdf.h"
#include "documents/paletna_etiketa.h"
#include "finance/statistics_export.h"
#include "finance/statistics_report.h"
#include "i18n/jezici.h"
#include "masterdata/cenovnik_excel.h"
#include "production/work_order_reports.h"
#include "stock/fifo_report.h"
#include "stock/pregled_zaliha.h"
#include "support/accounting_store.h"
#include "support/comma_numbers.h"
#include "support/masterdata_builders.h"
#include "support/pdf_text.h"
#include "support/workbook_parts.h"
#include "support/workdir.h"
#include "system/backup.h"

namespace vlx {
namespace {

using ::testing::HasSubstr;

// Qt set the whole C locale from the environment when the application object
// was made; only its numbers went back to C.
TEST(SystemLocale, TheApplicationObjectPutsTheCLibrarysNumbersBackToC) {
    // With a null second argument setlocale only reports the current setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    char text[16];
    // 0.25 is exact in binary, so no rounding is involved and only the separator can differ: a
    // comma locale would give "0,25".
    std::snprintf(text, sizeof text, "%.2f", 0.25);
    EXPECT_STREQ(text, "0.25") << "what a library that formats with printf writes";
    const char* environment = std::getenv("LC_ALL");
    // With LC_ALL unset or empty there is no name to compare with, and the check on characters is
    // left out.
    if (environment && *environment) {
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), environment) << "characters keep the system locale";
    }
}

// One journal line with fixed texts; only date, account and the two amounts vary. The
// transaction_id inside stays empty, so in the sample the id is carried by the key alone.
Json journal_line(const char* datum, const char* konto, double duguje, double potrazuje) {
    return Json{{"transaction_id", ""}, {"datum", datum},         {"broj_dokumenta", "DOC_1"},
                {"opis", "Uplata"},     {"cost_center", "FIN"},   {"konto", konto},
                {"klasa", "ASSETS"},    {"podklasa", "Banka"},    {"subjekt", "Kupac"},
                {"duguje", duguje},     {"potrazuje", potrazuje}};
}

// Four lines that balance in pairs (1481.47 and 246.91 on both sides) and a fifth with an amount
// on each side. The keys ascend as written, so the lines keep this order whether the object sorts
// its keys or keeps them as inserted; the tests below rely on it when they pick a line by its
// position.
Json sample_journal() {
    return Json{{"TXN_20240105_100000_0", journal_line("2024-01-05", "2410", 1481.47, 0)},
                {"TXN_20240105_100000_1", journal_line("2024-01-05", "6000", 0, 1481.47)},
                {"TXN_20240106_100000_0", journal_line("2024-01-06", "2410", 246.91, 0)},
                {"TXN_20240106_100000_1", journal_line("2024-01-06", "6000", 0, 246.91)},
                {"TXN_20240107_100000_0", journal_line("2024-01-07", "5000", 1234.56, 0.25)}};
}

// Account 5000, used by the journal's fifth line, is not in this chart.
Json sample_chart() {
    return Json{{"2410", {{"broj", "2410"}, {"naziv", "Tekući račun"}, {"klasa", "ASSETS"}, {"podklasa", "Banka"}}},
                {"6000", {{"broj", "6000"}, {"naziv", "Prihodi"}, {"klasa", "REVENUE"}, {"podklasa", "Prodaja"}}}};
}

// All the prices have decimals, so a wrong separator would show in each of them. The order
// matters: the tests address the rows by position, 0 for 0.25 and 1 for 1234.56.
Json sample_price_list() {
    return Json::array({test::make_item("100001", "Karton", 0.25), test::make_item("100002", "Lepak", 1234.56),
                        test::make_item("100003", "Traka", 137.45)});
}

// The amounts stored for the journal's lines, in the journal's order.
std::vector<double> amounts(const Json& journal) {
    // Two numbers for each line, duguje first and then potrazuje, so the five sample lines give
    // ten.
    std::vector<double> out;
    for (const auto& [id, l] : journal.items()) {
        out.push_back(l.at("duguje").get<double>());
        out.push_back(l.at("potrazuje").get<double>());
    }
    return out;
}

// The sheet written back as a spreadsheet would save it after an edit: the
// header, then every cell where it stood, `edit` changing one number.
void write_back(const std::string& path, const core::xlsx::SheetData& sheet, std::size_t row, std::size_t column,
                double edited) {
    using core::xlsx::CellValue;
    // The callers pass the path the sheet was read from; its contents are in memory by then, so
    // the file can be written anew.
    core::xlsx::Workbook book(path);
    auto out = book.add_sheet(sheet.name);
    for (std::size_t c = 0; c < sheet.header.size(); ++c) out.write_text(0, static_cast<int>(c), sheet.header[c]);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto& cells = sheet.rows[r];
        // number() counts the sheet's rows from 1 and the writer counts from 0: the row right
        // under the header has number 2 and is written at 1. Using `r` instead would put it over
        // the header.
        const int at = static_cast<int>(cells.number()) - 1;
        // Goes over the cells the row has and places each by its own column, so an empty cell
        // stays a gap and does not shift those after it.
        for (const auto& entry : cells.cells()) {
            const int col = static_cast<int>(entry.column);
            // `row` is the index in sheet.rows, without the header, and not the number of the row
            // in the sheet. If that row has no cell in `column`, nothing is changed.
            if (r == row && entry.column == column)
                out.write_number(at, col, edited);
            else if (entry.value.kind == CellValue::Kind::number)
                out.write_number(at, col, entry.value.number);
            else
                out.write_text(at, col, entry.value.text);
        }
    }
    book.close();
}

// A work folder, stored books and a clock the test can set, with the accounting data loaded from
// those books. It leaves the C library's locale alone: each test chooses the stretch that runs
// under a comma locale by the lifetime of a CommaNumbers object.
class SystemLocaleTest : public test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        // Fixes currency and language for the texts to come. The source is set for the whole
        // program and not for this fixture, which is why TearDown empties it.
        i18n::set_company_record_source([] { return Json{{"valuta", "RSD"}, {"jezik", "english"}}; });
        // The books have to be stored before load_accounting_data below, which is what brings them
        // into data_. If the load fails, the fatal assertion in SetUp keeps the test body from
        // running.
        store_.put(core::DataSetId::accounting_knjizenja, sample_journal());
        store_.put(core::DataSetId::accounting_kontni_okvir, sample_chart());
        ASSERT_TRUE(data_.load_accounting_data());
    }
    void TearDown() override {
        i18n::set_company_record_source({});
        WorkdirTest::TearDown();
    }

    test::StoredBooks store_;
    test::RecordingLog log_;
    test::FixedClock clock_;
    core::SetsOwner sets_;
    // Declared last because it is built from sets_, clock_ and log_: members are made in the order
    // of declaration and destroyed in reverse, so those three are there for as long as data_ is.
    accounting::AccountingData data_{test::clocked(sets_, clock_), sets_.fresh(), log_.sink()};
};

// The parts that hold the cells, their texts and their looks.
std::map<std::string, std::string> cells_of(const std::string& path) {
    auto parts = test::workbook_parts(path);
    // Keeps the sheets, the styles and the shared strings. Other parts, such as the document
    // properties, can carry the time of writing and would make two equal exports differ.
    std::erase_if(parts, [](const auto& part) {
        return !test::is_sheet_or_styles(part.first) && part.first != "xl/sharedStrings.xml";
    });
    return parts;
}

// Each export is written twice from the same data, under C and under a comma locale. The second
// file is searched for commas in its numbers and then compared with the first, so a number that is
// well formed but different is found too.
TEST_F(SystemLocaleTest, EveryWorkbookExportWritesItsNumbersWithAPoint) {
    finance::stats::StatisticsInputs statistics;
    statistics.finansije = Json::array({Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 1000}, {"status", "Collected"}},
                                        Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 200}, {"status", "Not Collected"}}});
    statistics.zalihe = Json{{"000001", {{"kolicina", 1234.5}, {"cena", 0.25}}}};

    const Json stock = {{"100001", {{"kolicina", 10.5}, {"jedinica", "m2"}, {"cena", 2.5}}},
                        {"100002", {{"kolicina", 4.0}, {"cena", 1.25}}}};
    const Json goods = Json::array({{{"sifra_proizvoda", "500001"}, {"naziv", "Kutija A4"}, {"kolicina", 20.5},
                                     {"cena", 100.75}, {"datum_kreiranja", "2024-05-02"}}});
    // The report input holds only a pointer to this, so it has to stay in scope until the last
    // export has been written.
    const auto overview = stock::pregled::build_overview(stock, sample_price_list(), goods);
    stock::pregled::ReportInput overview_input;
    overview_input.overview = &overview;
    overview_input.captions = stock::pregled::Captions::current();
    overview_input.report_time = "01.05.2024 14:30";
    overview_input.currency = "RSD";

    namespace fifo = stock::fifo_izvestaj;
    const std::vector<Json> fifo_entries = {
        Json{{"id", 1}, {"datum_vreme", "2024-01-05 10:00:00"}, {"tip_operacije", "Ulaz zalihe"},
             {"opis", "Dodat ulaz materijala: Karton - 1.5 kom"},
             {"detalji", {{"materijal", "Karton"}, {"kolicina", 1.5}, {"cena", 12.5}, {"sifra_proizvoda", "000123"}}},
             {"korisnik", "Sistem"}}};

    // The name does more than label a failure: it becomes the file name, and the checks after the
    // loop open "price list comma.xlsx" and "journal comma.xlsx" again.
    struct Export {
        const char* name;
        std::function<core::Status(const std::string& path)> write;
    };
    const std::vector<Export> exports = {
        {"price list", [](const std::string& p) { return masterdata::write_cenovnik_workbook(sample_price_list(), p); }},
        {"journal", [&](const std::string& p) { return accounting::export_knjizenja_excel(data_.knjizenja_data(), p); }},
        {"chart", [&](const std::string& p) { return accounting::export_kontni_excel(data_.kontni_okvir_data(), p); }},
        {"accounting export-all", [&](const std::string& p) { return accounting::export_all_accounting_data(data_, p); }},
        {"statistics",
         [&](const std::string& p) {
             // The time is a fixed text, so both copies of this workbook carry the same one.
             return finance::stats::export_statistika_excel(
                     p, finance::stats::statistics_panel_text(statistics, Json::object(), "2026-12-15 10:00:00"));
         }},
        {"FIFO report",
         [&](const std::string& p) {
             const auto c = fifo::Captions::current();
             return fifo::write_workbook(fifo::table_rows(fifo_entries, c), c, p);
         }},
        {"stock overview", [&](const std::string& p) { return stock::pregled::write_workbook(overview_input, p); }},
    };
    // A whole number, or one with a point and digits after it, with an optional exponent marked by
    // a capital E: "1234.5" and "1.5E-07" pass, "1234,5" does not.
    const std::regex point_number(R"(-?[0-9]+(\.[0-9]+)?(E[-+][0-9]+)?)");
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        const std::string in_c = workdir_->file(std::string(e.name) + " C.xlsx");
        const std::string in_comma = workdir_->file(std::string(e.name) + " comma.xlsx");
        ASSERT_TRUE(e.write(in_c).ok());
        {
            // The braces end the comma locale before the files are examined, so the reading and
            // the comparison run under C again. A machine where the locale cannot be set fails
            // here and does not pass with nothing tested.
            const test::CommaNumbers comma;
            ASSERT_TRUE(comma.set());
            const auto written = e.write(in_comma);
            ASSERT_TRUE(written.ok()) << written.error().text();
        }
        const auto parts = test::workbook_parts(in_comma);
        // Compared with an empty list, and not just asked whether it is empty, so a failure prints
        // the offending numbers.
        EXPECT_EQ(test::comma_decimals(parts), std::vector<std::string>{});
        for (const std::string& number : test::number_cells(parts))
            EXPECT_TRUE(std::regex_match(number, point_number)) << number;
        // EXPECT_TRUE on the comparison keeps a failure from printing the whole content of both
        // workbooks.
        EXPECT_TRUE(cells_of(in_comma) == cells_of(in_c)) << "the cells, texts and looks written under C";
    }
    // The numbers the price list and the journal hold come back as numbers.
    const auto prices = core::xlsx::read_first_sheet(workdir_->file("price list comma.xlsx"));
    ASSERT_TRUE(prices.ok()) << prices.error().text();
    // Read through the cell's number, since a price that had been written as text could look right
    // in the sheet and still be no number to a reader.
    EXPECT_DOUBLE_EQ(prices->rows.at(0)[*prices->column("cena")].number, 0.25);
    EXPECT_DOUBLE_EQ(prices->rows.at(1)[*prices->column("cena")].number, 1234.56);
    const auto journal = core::xlsx::read_first_sheet(workdir_->file("journal comma.xlsx"));
    ASSERT_TRUE(journal.ok()) << journal.error().text();
    EXPECT_DOUBLE_EQ(journal->rows.at(0)[*journal->column("Duguje")].number, 1481.47);
}

// Exported, changed in the file and imported again, all under a comma
// locale: every amount stored as it was written, the changed one as changed.
TEST_F(SystemLocaleTest, PriceListAndJournalRoundTripsThroughTheirFilesHold) {
    // Held to the end of the test: export, reading, writing back and import all run under the
    // comma locale.
    const test::CommaNumbers comma;
    ASSERT_TRUE(comma.set());

    const Json list = sample_price_list();
    const std::string prices = workdir_->file("cenovnik.xlsx");
    ASSERT_TRUE(masterdata::write_cenovnik_workbook(list, prices).ok());
    const auto sheet = core::xlsx::read_first_sheet(prices);
    ASSERT_TRUE(sheet.ok()) << sheet.error().text();
    // Row 1 is the second item, Lepak, whose price goes from 1234.56 to 1299.9. The other two rows
    // are written back as they were read.
    write_back(prices, *sheet, 1, *sheet->column("cena"), 1299.9);
    masterdata::ImportContext context;
    // The stored list and the list passed to the import are the same, so the edit in the file is
    // the one difference to be found.
    context.stored_cenovnik = list;
    context.datum = "2026-12-15";
    context.transaction_id = [] { return std::string("CEN_TEST"); };
    context.path = prices;
    const auto imported = masterdata::ucitaj_cenovnik_file(list, context);
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    // The import hands back a change; applying it to the list shows what would be stored. Still
    // three items means that the edited row updated its item and did not add a new one.
    const Json now = imported->change.applied_to(core::DataSetId::cenovnik, list);
    ASSERT_EQ(now.size(), 3U);
    // Compared exactly and without tolerance: the way through the file must give back the very
    // same double.
    EXPECT_EQ(now[0].at("cena"), 0.25);
    EXPECT_EQ(now[1].at("cena"), 1299.9);
    EXPECT_EQ(now[2].at("cena"), 137.45);
    // The two rows whose price did not change are not counted as updated.
    EXPECT_EQ(imported->shown.updated, 1U);

    const std::string journal = workdir_->file("dnevnik.xlsx");
    ASSERT_TRUE(accounting::export_knjizenja_excel(data_.knjizenja_data(), journal).ok());
    const auto lines = core::xlsx::read_first_sheet(journal);
    ASSERT_TRUE(lines.ok()) << lines.error().text();
    // Row 4 is the journal's fifth line: duguje goes from 1234.56 to 1234.57, while its potrazuje
    // of 0.25 stays.
    write_back(journal, *lines, 4, *lines->column("Duguje"), 1234.57);
    // Set before the import, so the new lines get ids that begin with TXN_20240701 and can be told
    // from the stored ones of January.
    clock_.set(QDateTime(QDate(2024, 7, 1), QTime(9, 0, 0)));
    const auto added = accounting::import_knjizenja_excel(data_, journal);
    ASSERT_TRUE(added.ok()) << added.error().text();
    EXPECT_EQ(*added, 5U);
    // Taken from the store and not from data_, so the amounts checked are those that were saved.
    const Json stored = store_.stored(core::DataSetId::accounting_knjizenja);
    Json copies = Json::object();
    // rfind with position 0 asks whether the id begins with the prefix; the five lines that were
    // there before are left out.
    for (const auto& [id, l] : stored.items())
        if (id.rfind("TXN_20240701", 0) == 0) copies[id] = l;
    // Ten amounts, two for each imported line. The ninth is the edited 1234.57; the others are
    // those of sample_journal.
    EXPECT_EQ(amounts(copies), (std::vector<double>{1481.47, 0, 0, 1481.47, 246.91, 0, 0, 246.91, 1234.57, 0.25}));
}

// The delivery note, the pro-forma invoice and the pallet label read the
// same printed under a comma locale as under C.
TEST_F(SystemLocaleTest, DocumentsPrintTheSameText) {
    const Json company{{"naziv", "Kartonaža d.o.o."}, {"pib", "101202303"}};
    const Json lines = Json::array({Json{{"proizvod", "Kutija"}, {"sifra_proizvoda", "200001"}, {"kolicina", 2.5},
                                         {"jedinica", "kom"}, {"cena", 1234.5}},
                                    Json{{"proizvod", "Traka"}, {"sifra_proizvoda", "300001"}, {"kolicina", 1},
                                         {"jedinica", "kom"}, {"cena", 0.25}}});
    // The note carries its items as a string of JSON while the invoice below carries them as an
    // array, so the two documents take the same lines in different forms.
    const Json note{{"broj", "OTP-0001"}, {"kupac", "Kupac Čačak"}, {"datum", "2024-06-01"}, {"stavke", lines.dump()}};
    const Json invoice{{"broj", "FAK-001"}, {"kupac", "Kupac Čačak"}, {"datum", "2024-06-01"}, {"stavke", lines}};
    const Json pallet{{"broj_palete", "PAL-0001"}, {"subjekt", "Kupac Čačak"}, {"proizvod", "Kutija"},
                      {"sifra_proizvoda", "200001"}, {"kolicina", 12.5}, {"datum", "2024-06-01"}};
    // `print` is given the folder to write to and returns the path of the document, which is then
    // read back as text. `shows` lists pieces that must be found in it.
    struct Document {
        const char* name;
        std::function<core::Result<std::string>(const std::string& folder)> print;
        std::vector<std::string> shows;
    };
    // 2.5 pieces at 1234.5 make 3086.25, and the second line's 0.25 brings the total to 3086.50.
    // Money is printed with a decimal comma and quantities and percentages with a point under
    // either locale, so a comma in an amount is no sign of the system locale here.
    const std::vector<Document> documents = {
        {"delivery note",
         [&](const std::string& f) { return documents::print_note_pdf(note, company, f, "RSD", "20240601_101500"); },
         {"3 086,25 RSD", "3 086,50 RSD", "0.0%"}},
        {"pro-forma invoice",
         [&](const std::string& f) { return documents::print_invoice_pdf(invoice, company, f, "RSD", "20240601_101500"); },
         {"1 234,50 RSD", "3 086,50 RSD"}},
        {"pallet label",
         [&](const std::string& f) { return documents::print_pallet_label(pallet, company, f, "RSD", "20240601_101500"); },
         {"12.5", "0,00 RSD"}},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.name);
        // The two copies go to separate folders because they share one time stamp and could
        // otherwise end up under the same file name.
        const auto in_c = d.print(workdir_->file("C"));
        ASSERT_TRUE(in_c.ok()) << in_c.error().text();
        // Declared outside the block so that the result outlives the comma locale; the starting
        // value is replaced by the print below.
        core::Result<std::string> in_comma = std::string();
        {
            const test::CommaNumbers comma;
            ASSERT_TRUE(comma.set());
            in_comma = d.print(workdir_->file("comma"));
        }
        ASSERT_TRUE(in_comma.ok()) << in_comma.error().text();
        const auto c_text = test::read_pdf_text(QString::fromStdString(*in_c));
        const auto comma_text = test::read_pdf_text(QString::fromStdString(*in_comma));
        ASSERT_TRUE(c_text.ok && comma_text.ok) << c_text.error << comma_text.error;
        EXPECT_EQ(comma_text.all(), c_text.all());
        // Two texts that are equal could both lack the amounts, so the expected pieces are looked
        // for as well.
        for (const auto& shown : d.shows) EXPECT_THAT(comma_text.all(), HasSubstr(shown));
    }
}

// Money, percentages, quantities and sizes in the texts the window shows:
// the program's own forms, whatever the C library's numbers are.
TEST_F(SystemLocaleTest, ReportTextsTheWindowShowsAreTheSameUnderACommaLocale) {
    finance::stats::StatisticsInputs statistics;
    statistics.finansije = Json::array({Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 1000}, {"status", "Collected"}},
                                        Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 200}, {"status", "Not Collected"}}});
    statistics.zalihe = Json{{"000001", {{"kolicina", 1180.0}, {"cena", 1}}}};
    const Json finances = Json::array({Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 1200.5}, {"pdv_iznos", 200.1}}});
    const Json orders = Json::array({Json{{"status", "Completed"}, {"production_qty", 30}, {"priority", "High"}},
                                     Json{{"status", "Planned"}, {"production_qty", 70}, {"priority", "High"}},
                                     Json{{"status", "Planned"}, {"production_qty", 5}, {"priority", "Low"}}});
    // Revenue of 1000 against expenses of 1200 is a loss of 200, which gives the profit margin of
    // -20.00% looked for below.
    const Json books = Json{{"T1", {{"konto", "6000"}, {"duguje", 0}, {"potrazuje", 1000}, {"klasa", "REVENUE"}}},
                            {"T2", {{"konto", "5000"}, {"duguje", 1200}, {"potrazuje", 0}, {"klasa", "EXPENSES"}}}};
    // Gives no class for any account, which leaves the reports with what the lines themselves
    // carry.
    const auto no_class = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    // Makes every text anew at each call, so the same code runs once under C and once under the
    // comma locale. The "t" stands where a time would, which keeps the two runs from differing by
    // the clock.
    const auto texts = [&] {
        std::vector<std::string> out = {
            finance::stats::statistics_panel_text(statistics, Json::object(), "t"),
            finance::stats::detailed_panel_text(finances, orders, "t"),
            production::efficiency_report(orders, "t"),
            production::productivity_report(orders, "t"),
            production::summary_report(orders, "t"),
            system::backup::size_text(1536),
            system::backup::size_text(3 * 1024 * 1024 + 100 * 1024),
            i18n::format_valuta(1000),
        };
        for (const auto& outcome : {accounting::quick_profitabilnost(books, no_class),
                                    accounting::quick_analiza_prihoda(books, no_class, "RSD"),
                                    accounting::quick_izvestaj_knjizenja(books)}) {
            // An outcome that is not a Report is passed over here without a word; the count after
            // the second run is what notices it.
            if (const auto* report = std::get_if<accounting::Report>(&outcome)) out.push_back(report->text());
        }
        return out;
    };
    const auto in_c = texts();
    std::vector<std::string> in_comma;
    {
        const test::CommaNumbers comma;
        ASSERT_TRUE(comma.set());
        in_comma = texts();
    }
    // Eight texts from the list and three quick reports. It is a fatal check because the loop
    // below indexes in_comma, and eleven is the most that texts() can return.
    ASSERT_EQ(in_comma.size(), 11U) << "every report was made";
    for (std::size_t i = 0; i < in_c.size(); ++i) EXPECT_EQ(in_comma[i], in_c[i]);
    const std::string all = [&] {
        std::string joined;
        for (const auto& t : in_comma) joined += t + "\n";
        return joined;
    }();
    // Worked out from the inputs: 1000 collected of 1200 is 83.3%, 1536 bytes are 1.5 KB, and 3 MB
    // with another 100 KB is 3.098 MB, shown as 3.1. These pieces make sure that the texts
    // compared hold real figures and are not merely equal.
    for (const char* shown : {"RSD 1,000.00 (83.3%)", "Total quantity: 1180.00", "Profit margin: -20.00%", "1.5 KB",
                              "3.1 MB"})
        EXPECT_THAT(all, HasSubstr(shown));
}

}  // namespace
}  // namespace vlx
