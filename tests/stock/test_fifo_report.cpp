// The FIFO report of one material over the activity log: which entries it
// selects, how it counts them (a stock issue is an output), the statistics
// label, the table rows, the workbook and the text copy.
#include "stock/fifo_report.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/xlsx_reader.h"

namespace vlx::stock::fifo_izvestaj {
namespace {

using ::testing::ElementsAre;
namespace rx = test::xlsx;

// Feeds hand-built log entries to the report's free functions and compares exact results, with no
// window and no stored log. The tests follow the path of a report: select_entries picks from the
// log array, statistics counts the picked entries, table_rows turns them into cells, and
// write_workbook or clipboard_text puts them out. Time stamps for file names come in as arguments
// and captions from Captions::current(), so the expected texts can be spelled out in full.
Json entry(int id, std::string datum, std::string tip, std::string opis, Json detalji = Json::object(),
           std::string korisnik = "Sistem") {
    Json e{{"id", id}, {"datum_vreme", std::move(datum)}, {"tip_operacije", std::move(tip)},
           {"opis", std::move(opis)}, {"detalji", std::move(detalji)}};
    // An empty korisnik leaves the key out altogether, which is how the row test gets an entry
    // without a user.
    if (!korisnik.empty()) e["korisnik"] = std::move(korisnik);
    return e;
}

// The two entries the stock page writes for a receipt and an issue.
Json receipt(int id, std::string datum, std::string code = "000123") {
    return entry(id, std::move(datum), "Ulaz zalihe", "Dodat ulaz materijala: Karton - 5.0 kom",
                 Json{{"materijal", "Karton"}, {"kolicina", 5.0}, {"sifra_proizvoda", code},
                      {"transakcija_id", "MAT_20240105_1"}});
}
// Only the details tell this apart from an input: the same type and description with empty detalji
// count as an input in CountersFollowTypeAndDescription.
Json issue(int id, std::string datum, std::string code = "000123") {
    return entry(id, std::move(datum), "Dodavanje", "Dodat izlaz zaliha: Karton",
                 Json{{"transaction_id", "OUT_1"}, {"sifra_proizvoda", code}, {"materijal", "Karton"},
                      {"kolicina", 2.0}, {"tip", "IZLAZ"}, {"datum", "2024-02-10"}, {"napomena", ""},
                      {"tab", "Zalihe"}});
}

// Keeps the order of the entries, so the matchers check order too. Needs a numeric id: get<int>
// throws on a text one.
std::vector<int> ids(const std::vector<Json>& entries) {
    std::vector<int> out;
    for (const Json& e : entries) out.push_back(e.at("id").get<int>());
    return out;
}

TEST(FifoReport, SelectionTakesTheFirstRuleThatFindsAnything) {
    // These two carry no sifra_proizvoda, so the code rule cannot find them and they show whether
    // the name rule ran.
    const Json by_name_only = entry(1, "2024-01-01 08:00:00", "Izmena", "x", Json{{"materijal", "Karton"}});
    const Json by_name_too = entry(2, "2024-01-02 08:00:00", "Izmena", "x", Json{{"materijal", "Karton"}});
    const Json log = Json::array({by_name_only, by_name_too, receipt(3, "2024-01-05 08:00:00"),
                                  issue(4, "2024-02-10 08:00:00"), receipt(5, "2024-03-15 08:00:00"),
                                  receipt(6, "2024-03-16 08:00:00", "000999")});
    EXPECT_THAT(ids(select_entries(log, "000123", "Karton")), ElementsAre(3, 4, 5))
            << "the code rule wins; the name rule is not consulted";
    // All six have the materijal Karton, so the name rule also takes entry 6, whose own code is
    // 000999.
    EXPECT_THAT(ids(select_entries(log, "000777", "Karton")), ElementsAre(1, 2, 3, 4, 5, 6))
            << "no entry has the code: by name";

    // Nepoznat is no entry's materijal and no entry has a sifra_proizvoda, so the first two rules
    // come up empty. Entry 2 matches on part of its ID: X-000555 contains 000555.
    const Json by_text = Json::array({entry(1, "", "Pregled", "Izveštaj za 000555 i ostalo"),
                                      entry(2, "", "Pregled", "bez šifre", Json{{"ID", "X-000555"}}),
                                      entry(3, "", "Pregled", "ništa")});
    EXPECT_THAT(ids(select_entries(by_text, "000555", "Nepoznat")), ElementsAre(1, 2))
            << "last: the code within the description or the details ID";
    // A log that is not an array gives an empty selection instead of an exception.
    EXPECT_TRUE(select_entries(Json::object(), "000123", "Karton").empty());
}

TEST(FifoReport, OneReceiptAndOneIssueAreOneInputAndOneOutput) {
    const auto entries = std::vector<Json>{receipt(1, "2024-01-05 08:00:00"), issue(2, "2024-02-10 09:00:00")};
    const Statistics s = statistics(entries, "000123");
    EXPECT_EQ(s.total, 2u);
    EXPECT_EQ(s.inputs, 1u) << "the issue's \"Dodat izlaz\" description does not make it an input";
    EXPECT_EQ(s.outputs, 1u);
    EXPECT_EQ(s.first_transaction, "2024-01-05 08:00:00");
    EXPECT_EQ(s.last_transaction, "2024-02-10 09:00:00");
}

TEST(FifoReport, CountersFollowTypeAndDescription) {
    struct Case {
        const char* name;
        Json entry;
        // The counters do not exclude each other: Izmena with "Oduzeto 5 kom" raises both outputs
        // and changes, while Pregled raises none of the five.
        std::size_t inputs, outputs, bom_consumption, bom_return, changes;
    };
    // The first case has the type and description of issue() but no details. POTROŠNJA has a
    // letter outside ASCII, so lowering only A to Z would not turn it into potrošnja.
    const std::vector<Case> cases = {
            {"described as added, without an issue mark, is an input",
             entry(1, "", "Dodavanje", "Dodat izlaz zaliha: Karton"), 1, 0, 0, 0, 0},
            {"taken away is an output", entry(1, "", "Izmena", "Oduzeto 5 kom"), 0, 1, 0, 0, 1},
            {"BOM consumption, upper-case letters lowered",
             entry(1, "", "POTROŠNJA BOM", "Potrošeno 2 Karton"), 0, 0, 1, 0, 0},
            {"BOM return", entry(1, "", "Vraćanje BOM", "Vraćeno 2 Karton"), 0, 0, 0, 1, 0},
            {"a type with izlaz in it", entry(1, "", "Izlaz robe", "x"), 0, 1, 0, 0, 0},
            {"counted under nothing", entry(1, "", "Pregled", "x"), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Statistics s = statistics({c.entry}, "000123");
        EXPECT_EQ(s.inputs, c.inputs) << c.name;
        EXPECT_EQ(s.outputs, c.outputs) << c.name;
        EXPECT_EQ(s.bom_consumption, c.bom_consumption) << c.name;
        EXPECT_EQ(s.bom_return, c.bom_return) << c.name;
        EXPECT_EQ(s.changes, c.changes) << c.name;
    }
}

TEST(FifoReport, StatisticsLabel) {
    // Three digits come out padded with zeros to six, 123 as 000123. The empty datum_vreme is what
    // gives N/A for both dates below.
    Statistics s = statistics({entry(1, "", "Pregled", "x")}, "123");
    EXPECT_EQ(s.product_code, "000123");
    EXPECT_EQ(statistics_text(s, Captions::current()),
              "\n"
              "        Product Code: 000123\n"
              "        Total transactions: 1\n"
              "        Inputs: 0\n"
              "        Outputs: 0\n"
              "        BOM consumption: 0\n"
              "        BOM return: 0\n"
              "        Changes: 0\n"
              "        First transaction: N/A\n"
              "        Last transaction: N/A\n"
              "        ");
    EXPECT_EQ(statistics({}, "AB12").product_code, "AB12") << "only codes of digits are padded";
}

TEST(FifoReport, RowsNewestFirstWithTheirDetails) {
    const Captions c = Captions::current();
    // The parts come in a fixed order, each with a space after it, so the trailing space belongs
    // to the text. The price 12.5 gains a second decimal, and the key tab is left out.
    EXPECT_EQ(details_text(Json{{"kolicina", 5.0}, {"cena", 12.5}, {"transakcija_id", "MAT_1"}, {"tab", "x"}}, c),
              "Quantity: 5.0 Price: 12.50 ID: MAT_1 ");
    EXPECT_EQ(details_text(Json{{"cena", 0.1 + 0.2}}, c), "Price: 0.30 ") << "a price shows no float residue";
    EXPECT_EQ(details_text(Json{{"cena", "12,5"}}, c), "Price: 12,5 ") << "a price stored as text shows as stored";
    EXPECT_EQ(details_text(Json{{"tab", "Zalihe"}}, c), "");
    EXPECT_EQ(details_text(Json::object(), c), "");

    // The bare {} makes detalji null, not an empty object, so the rows must cope with null details
    // too. The input runs oldest first, yet entry 2 lands in row 0.
    const auto rows = table_rows({receipt(1, "2024-01-05"), entry(2, "2024-03-15", "Izmena", "x", {}, "")}, c);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells[0], "2") << "newest first";
    EXPECT_EQ(rows[0].cells[5], "System") << "an entry without a user";
    EXPECT_EQ(rows[1].cells[4], "Quantity: 5.0 ID: MAT_20240105_1 ");
    EXPECT_EQ(rows[1].cells[5], "Sistem");
}

TEST(FifoReport, FileNamesLoseCharactersThatCannotStandInThem) {
    // Each forbidden character becomes one underscore and runs are not merged: the quote, star and
    // < after A give three. Spaces stay.
    EXPECT_EQ(safe_file_part(R"(Karton 5/3: "A"*<b>|c?\d)"), "Karton 5_3_ _A___b__c__d");
    EXPECT_EQ(excel_file_name("Folija 3/4", "20240501_143000"), "FIFO_Report_Folija 3_4_20240501_143000.xlsx");
    EXPECT_EQ(clipboard_file_name("a:b", "20240501_143000"), "FIFO_clipboard_a_b_20240501_143000.txt");
}

TEST(FifoReport, WorkbookHasHeadingsThenRowsNewestFirst) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("fifo.xlsx").toStdString();
    const Captions c = Captions::current();
    // entry() takes only int ids, so the text id is put in afterwards.
    Json text_id = entry(0, "2024-03-15", "Izmena", "x");
    text_id["id"] = "A-7";
    // The later entry comes first: A-7 lands in sheet row 1 and receipt 1 in row 2, below the
    // headings in row 0.
    ASSERT_TRUE(write_workbook(table_rows({receipt(1, "2024-01-05"), text_id}, c), c, file).ok());
    const rx::WorkbookReader book(file);
    ASSERT_EQ(book.sheet_names().size(), 1u);
    const std::vector<std::string> heads = {"ID", "Date/Time", "Operation type", "Description", "Details", "User"};
    for (int col = 0; col < 6; ++col) EXPECT_EQ(book.cell(0, 0, col).text, heads[static_cast<std::size_t>(col)]);
    EXPECT_EQ(book.cell(0, 1, 0).text, "A-7");
    EXPECT_EQ(book.cell(0, 2, 0).kind, rx::ReadCell::Kind::number) << "a numeric id stays a number";
    EXPECT_DOUBLE_EQ(book.cell(0, 2, 0).number, 1.0);
    EXPECT_EQ(book.cell(0, 2, 2).text, "Ulaz zalihe");
    EXPECT_EQ(book.last_row(0), 2);
}

TEST(FifoReport, TextCopy) {
    // Given oldest first, written newest first. Each entry ends with its own line of 30 dashes,
    // the last one included, and the details are not part of the copy.
    const std::string text = clipboard_text("Karton", {receipt(1, "2024-01-05"), issue(2, "2024-02-10")},
                                            Captions::current());
    const std::string rule50(50, '=');
    const std::string rule30(30, '-');
    EXPECT_EQ(text, "FIFO Report for material: Karton\n" + rule50 + "\n\n" +
                            "ID: 2\nDate/Time: 2024-02-10\nOperation type: Dodavanje\n"
                            "Description: Dodat izlaz zaliha: Karton\nUser: Sistem\n" + rule30 + "\n" +
                            "ID: 1\nDate/Time: 2024-01-05\nOperation type: Ulaz zalihe\n"
                            "Description: Dodat ulaz materijala: Karton - 5.0 kom\nUser: Sistem\n" + rule30 + "\n");
}

}  // namespace
}  // namespace vlx::stock::fifo_izvestaj
