// The price-list page's logic: typed prices, the add and its refusals, rows
// and search, the edit that keeps a type it does not offer, the delete, the
// three code tools over the stored list, and the log entries.
#include "masterdata/cenovnik.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "masterdata/product_refs.h"
#include "support/fixed_context.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using core::MessageKind;
using test::make_item;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// The values are raw text as typed, blanks and decimal commas included, because trimming and
// reading them is part of what is tested. The defaults make a form that names a material counted
// in pieces.
MaterialForm form(std::string naziv, std::string sifra, std::string cena, std::string tip = "Material",
                  std::string jedinica = "kom") {
    return MaterialForm{{fields::NAZIV, std::move(naziv)},
                        {fields::SIFRA_PROIZVODA, std::move(sifra)},
                        {fields::CENA, std::move(cena)},
                        {fields::JEDINICA, std::move(jedinica)},
                        {fields::TIP_PROIZVODA, std::move(tip)}};
}

// Takes the place of the search for the next free code and gives the same code however often it is
// asked.
CodeSource fixed_code(std::string code) {
    return [code] { return code; };
}

// Day and transaction id are fixed here, so tests can compare a stored item as a whole. The
// default next code matters just for forms that leave the code empty.
core::Result<MaterialOutcome> add(const MaterialForm& f, const Json& cenovnik,
                                  const CodeSource& next = fixed_code("100001")) {
    return material_added(f, cenovnik, next, "2025-03-14", "CEN_20250314_093005_0a1b2c3d");
}

// The row says which item is meant and the form what it should become; the tests below often leave
// the form's code empty.
core::Result<MaterialOutcome> edit(const Json& cenovnik, const MaterialRow& row, const MaterialForm& f) {
    return material_edited(cenovnik, MaterialEdit{.row = row, .form = f});
}

// The price list as the change leaves `cenovnik`.
Json after(const core::Change& change, const Json& cenovnik) { return change.applied_to(DataSetId::cenovnik, cenovnik); }

// The item an add appended to `cenovnik`.
Json added_item(const MaterialOutcome& added, const Json& cenovnik) { return after(added.change, cenovnik).back(); }

// The change's one log entry.
const core::LogEntry& logged(const MaterialOutcome& outcome) {
    // at() throws on an empty list, so a change without a log entry fails the test instead of
    // reading past the end. The result refers into `outcome`, which must outlive it.
    EXPECT_EQ(outcome.change.logs.size(), 1U);
    return outcome.change.logs.at(0);
}

TEST(SafeFloatConvert, ReadsTypedPricesAndRefusesText) {
    struct Case {
        const char* text;
        bool reads;
        double value;
    };
    // A lone comma followed by three digits groups thousands, so "1,250" is 1250, unless the
    // number starts with a zero: "0,500" is 0.5. With both signs present the last one is the
    // decimal sign, which gives 1234.5 for "1,234.50" and "1.234,50" alike. Blank text reads as 0
    // and is no error, so callers that require a price must test for blank themselves.
    const Case cases[] = {
        {"12,50", true, 12.5},     {"1,250", true, 1250.0}, {"1,234.50", true, 1234.5}, {"1.234,50", true, 1234.5},
        {"0,500", true, 0.5},      {" 12.5 ", true, 12.5},  {"-3", true, -3.0},         {"", true, 0.0},
        {"   ", true, 0.0},        {"abc", false, 0.0},     {"12,5,0", false, 0.0},     {"1e3", false, 0.0},
        {"12 kom", false, 0.0},
    };
    for (const auto& c : cases) {
        const auto price = safe_float_convert(c.text);
        // Stops at a wrong outcome, because the value or the error read next exists in just one of
        // the two cases.
        ASSERT_EQ(price.ok(), c.reads) << '"' << c.text << '"';
        if (c.reads) {
            EXPECT_DOUBLE_EQ(*price, c.value) << c.text;
        } else {
            EXPECT_EQ(price.error().key, "error_price_must_be_number") << c.text;
        }
    }
}

TEST(DodajMaterijal, StoresTheItemAsTyped) {
    const Json cenovnik = Json::array({make_item("100000", "Karton")});
    // Name, code and unit come with blanks around them. The stored item shows them trimmed, the
    // code padded to six digits and the price read as 12.5.
    const auto added = add(form("  Folija  ", " 123 ", "12,50", "Finished goods", " m2 "), cenovnik);
    ASSERT_TRUE(added.ok()) << added.error().text();
    const Json list = after(added->change, cenovnik);
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0], cenovnik[0]);
    // The whole item is compared, so a field added to or dropped from what is stored has to be
    // changed here too.
    EXPECT_EQ(list[1], (Json{{"sifra_proizvoda", "000123"},
                             {"naziv", "Folija"},
                             {"cena", 12.5},
                             {"jedinica", "m2"},
                             {"tip_proizvoda", "Finished goods"},
                             {"datum_dodavanja", "2025-03-14"},
                             {"transaction_id", "CEN_20250314_093005_0a1b2c3d"}}));
    EXPECT_TRUE(added->change.sets.empty()) << "appended, not the list written whole";
    EXPECT_FALSE(added->shown.warning);
    EXPECT_EQ(added->shown.message, "Material 'Folija' successfully added");
    const core::LogEntry& log = logged(*added);
    EXPECT_EQ(log.tip_operacije, "Add");
    EXPECT_EQ(log.opis, "Material added to price list: Folija");
    // The entry has the page name under "tab" and leaves out the day of the addition. The price is
    // logged as a number, whereas the delete logs it as text.
    EXPECT_EQ(log.detalji, (Json{{"sifra_proizvoda", "000123"},
                                 {"naziv", "Folija"},
                                 {"cena", 12.5},
                                 {"jedinica", "m2"},
                                 {"tip_proizvoda", "Finished goods"},
                                 {"transaction_id", "CEN_20250314_093005_0a1b2c3d"},
                                 {"tab", "Price List"}}));
}

TEST(DodajMaterijal, TypeAndCodeChoices) {
    struct Case {
        const char* behaviour;
        const char* tip;
        const char* sifra;
        const char* stored_tip;
        const char* stored_code;
    };
    // Two values are stored as chosen, "Material" and "Finished goods"; anything else becomes
    // Material. That includes "Finished Product", the label shown in rows, so a caller must pass
    // the stored value and not the label. Padding fills up to six digits and cuts nothing:
    // "1234567" stays.
    const Case cases[] = {
        {"material chosen", "Material", "5", "Material", "000005"},
        {"finished goods chosen", "Finished goods", "100200", "Finished goods", "100200"},
        {"the finished label is no stored type", "Finished Product", "100200", "Material", "100200"},
        {"another type", "Gotov", "100200", "Material", "100200"},
        {"no code: the next free one", "Material", "", "Material", "100001"},
        {"a long code stays", "Material", "1234567", "Material", "1234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The list is empty, so no row can be refused for a code that is already taken.
        const auto added = add(form("Traka", c.sifra, "3", c.tip), Json::array());
        ASSERT_TRUE(added.ok()) << added.error().text();
        const Json item = added_item(*added, Json::array());
        EXPECT_EQ(item["tip_proizvoda"], c.stored_tip);
        EXPECT_EQ(item["sifra_proizvoda"], c.stored_code);
    }
}

TEST(DodajMaterijal, Refusals) {
    // The second item has no code. The comparison with existing codes has to get past it without
    // failing or matching.
    const Json cenovnik = Json::array({make_item("000123", "Karton"), {{"naziv", "Bez sifre"}}});
    struct Case {
        const char* behaviour;
        MaterialForm form;
        const char* message;
    };
    // Codes are compared after padding, so "0123" and "123" both meet the stored "000123". A
    // generated code goes through the same check. A missing name, price or unit has one common
    // message, and a price of blanks counts as missing although safe_float_convert would read it
    // as 0.
    const Case cases[] = {
        {"no name", form("  ", "1", "3"), "Please fill all required fields"},
        {"no price", form("Traka", "1", " "), "Please fill all required fields"},
        {"no unit", form("Traka", "1", "3", "Material", ""), "Please fill all required fields"},
        {"negative price", form("Traka", "1", "-0,50"), "Invalid price: Price must be positive"},
        {"price that does not read", form("Traka", "1", "abc"), "Invalid price: Price must be a number"},
        {"loosely equal code", form("Traka", "0123", "3"), "Product code '000123' already exists"},
        {"equal after padding", form("Traka", "123", "3"), "Product code '000123' already exists"},
        {"generated code in use", form("Traka", "", "3"), "Product code '000123' already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The last row alone leaves the code empty and gets "123" from this source, which is
        // padded and then found on the list.
        const auto added = add(c.form, cenovnik, fixed_code("123"));
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.error().text(), c.message);
    }
}

TEST(DodajMaterijal, AdvisoryCheckWarnsAndTheAddGoesOn) {
    const Json cenovnik = Json::array({make_item("100000", "Karton")});
    struct Case {
        const char* behaviour;
        MaterialForm form;
        const char* warning;
    };
    // These two cases store the item and hand back a warning beside the success message. The line
    // between warning and refusal runs at zero: 0,00 is stored with "Price must be positive",
    // while -0,50 is refused in the test above. Names are compared without regard to case.
    const Case cases[] = {
        {"name in another case", form("KARTON", "100005", "3"), "Material 'KARTON' already exists in the price list"},
        {"price of 0", form("Folija", "100005", "0,00"), "Price must be positive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto added = add(c.form, cenovnik);
        ASSERT_TRUE(added.ok());
        ASSERT_TRUE(added->shown.warning);
        EXPECT_EQ(*added->shown.warning, c.warning);
        EXPECT_EQ(after(added->change, cenovnik).size(), 2U);
    }
    // Called directly, the check also reports a missing unit as invalid. In an add, a missing unit
    // is already a refusal.
    const auto check = validate_material_before_add("Folija", 2.0, "kom", cenovnik);
    EXPECT_TRUE(check.valid);
    EXPECT_EQ(check.message, "Validation successful");
    EXPECT_FALSE(validate_material_before_add("Folija", 2.0, "", cenovnik).valid);
}

TEST(DodajMaterijal, LogTypeFollowsTheLanguage) {
    // Two keys get a Serbian text and the others their fallback, which shows that the log's type
    // and page name come from the lookup and are not fixed words.
    core::install_text_lookup([](std::string_view key, std::string_view fallback) {
        if (key == "add") return std::string("Dodaj");
        if (key == "price_list") return std::string("Cenovnik");
        return std::string(fallback);
    });
    const auto added = add(form("Traka", "1", "3"), Json::array());
    // Taken out before the first assertion that can leave the test, as the lookup is shared and
    // would otherwise stay for later tests. The checks below still find Serbian, because the log
    // was worded when the change was made.
    core::install_text_lookup({});
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(logged(*added).tip_operacije, "Dodaj");
    EXPECT_EQ(logged(*added).detalji["tab"], "Cenovnik");
}

TEST(MaterialRows, RowsAndSearch) {
    // The items cover a short code, no code and no type, a finished product, an older type with a
    // letter code, and an entry that is no object at all.
    const Json cenovnik = Json::array({
        make_item("123", "Karton", 12.5),
        {{"naziv", "Bez sifre"}, {"cena", 1200.0}, {"jedinica", "kg"}},
        make_item("100002", "Kutija", 3.0, "Finished goods"),
        make_item("AB12", "Traka", 0.125, "Gotov proizvod"),
        "no record",
    });
    // A row holds text ready to show: the code padded, the price with two decimals.
    const auto row = material_row(cenovnik[0]);
    EXPECT_EQ(row[fields::SIFRA_PROIZVODA], "000123");
    EXPECT_EQ(row[fields::CENA], "12.50");
    EXPECT_EQ(row[fields::TIP_PROIZVODA], "Material");
    EXPECT_EQ(row[fields::DATUM_DODAVANJA], "2025-03-01");
    EXPECT_EQ(material_row(cenovnik[0], false)[fields::SIFRA_PROIZVODA], "123") << "a search shows the code as stored";
    EXPECT_EQ(material_row(cenovnik[1])[fields::SIFRA_PROIZVODA], "N/A");
    EXPECT_EQ(material_row(cenovnik[1])[fields::TIP_PROIZVODA], "Material") << "no type counts as Material";
    // The stored "Finished goods" is shown as "Finished Product". `stored_tip` carries the stored
    // value beside the label, so that an edit can hand it back unchanged.
    EXPECT_EQ(material_row(cenovnik[2])[fields::TIP_PROIZVODA], "Finished Product");
    EXPECT_EQ(material_row(cenovnik[2]).stored_tip, "Finished goods");
    EXPECT_EQ(material_row(cenovnik[1]).stored_tip, "Material");
    EXPECT_EQ(material_row(cenovnik[3])[fields::TIP_PROIZVODA], "Gotov proizvod") << "an older type as stored";
    EXPECT_EQ(material_row(cenovnik[3])[fields::CENA], "0.12");

    struct Case {
        const char* term;
        std::vector<std::size_t> shown;
    };
    // The result is a list of positions in the price list, and the search looks at stored values
    // rather than shown ones. "12.5" finds the first item but "12.50" does not; "123" finds it but
    // "000123" does not; "n/a" finds nothing. The term is trimmed and its case ignored. The
    // missing type of item 1 counts as Material here as well, and an empty term gives the four
    // records without the stray text.
    const Case cases[] = {
        {"", {0, 1, 2, 3}},        {"12.5", {0}},          {"12.50", {}},          {"1200.0", {1}},
        {"123", {0}},              {"000123", {}},         {" KUTIJA ", {2}},      {"finished", {2}},
        {"gotov", {3}},            {"material", {0, 1}},   {"kg", {1}},            {"n/a", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(filter_table(cenovnik, c.term), c.shown) << '"' << c.term << '"';
}

TEST(IzmeniMaterijal, PriceEditKeepsATypeTheListDoesNotOffer) {
    const Json cenovnik = Json::array({make_item("100003", "Kutija 3 sloja", 10.0, "Gotov proizvod")});
    const auto row = material_row(cenovnik[0]);
    // The form is filled from the row as an edit window would be, with just the price changed. The
    // type passed is `stored_tip`, which the edit accepts because it equals what the item already
    // has.
    const auto edited = edit(cenovnik, row,
                             form(row[fields::NAZIV], row[fields::SIFRA_PROIZVODA], "15,00", row.stored_tip,
                                  row[fields::JEDINICA]));
    ASSERT_TRUE(edited.ok()) << edited.error().text();
    EXPECT_TRUE(edited->change.sets.empty()) << "the item replaced in its place";
    const Json item = after(edited->change, cenovnik)[0];
    EXPECT_EQ(item["tip_proizvoda"], "Gotov proizvod");
    EXPECT_DOUBLE_EQ(item["cena"].get<double>(), 15.0);
    // The day of the addition and the transaction id belong to the first entry and are carried
    // over by an edit.
    EXPECT_EQ(item["datum_dodavanja"], "2025-03-01");
    EXPECT_EQ(item["transaction_id"], cenovnik[0]["transaction_id"]);
    EXPECT_EQ(logged(*edited).detalji["tip_proizvoda"], "Gotov proizvod");
}

TEST(IzmeniMaterijal, TypeChosenOrTyped) {
    // "Usluga" is neither of the two types on offer, so the first case can keep it only because it
    // is unchanged.
    const Json cenovnik = Json::array({make_item("100003", "Kutija", 10.0, "Usluga")});
    const auto row = material_row(cenovnik[0]);
    struct Case {
        const char* behaviour;
        const char* tip;
        const char* stored;
    };
    // A type stays if it is the item's own or one of the two offered. "Gotov" is neither and
    // becomes Material, the same rule as for an add.
    const Case cases[] = {
        {"unchanged", "Usluga", "Usluga"},
        {"material chosen", "Material", "Material"},
        {"finished chosen", "Finished goods", "Finished goods"},
        {"another type", "Gotov", "Material"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The form's code is empty. The item is found by the row's code, and an edit asks for
        // none.
        const auto edited = edit(cenovnik, row, form("Kutija", "", "10", c.tip));
        ASSERT_TRUE(edited.ok());
        EXPECT_EQ(after(edited->change, cenovnik)[0]["tip_proizvoda"], c.stored);
    }
}

TEST(IzmeniMaterijal, ChangesTheFirstItemOfTheCode) {
    // Two items share a code and the third has a short one from before padding, which the second
    // half of the test uses.
    const Json cenovnik = Json::array({make_item("100005", "Prvi"), make_item("100005", "Drugi"), make_item("123", "Stari")});
    // The row is that of the second item, but rows are identified by code alone, so the change
    // lands on the first item with 100005 and "Drugi" stays as it was.
    const auto edited = edit(cenovnik, material_row(cenovnik[1]), form(" Novi ", "", "7.5", "Material", "kg"));
    ASSERT_TRUE(edited.ok());
    const Json list = after(edited->change, cenovnik);
    EXPECT_EQ(list[0]["naziv"], "Novi") << "the first item of the code, not the row's";
    EXPECT_EQ(list[0]["jedinica"], "kg");
    EXPECT_EQ(list[1], cenovnik[1]);
    EXPECT_EQ(edited->shown.message, "Material 'Novi' successfully updated");
    const core::LogEntry& log = logged(*edited);
    EXPECT_EQ(log.tip_operacije, "Edit");
    EXPECT_EQ(log.opis, "Material updated: Novi");
    // Unlike the entry of an add, this one carries no transaction id.
    EXPECT_EQ(log.detalji, (Json{{"sifra_proizvoda", "100005"},
                                 {"naziv", "Novi"},
                                 {"cena", 7.5},
                                 {"jedinica", "kg"},
                                 {"tip_proizvoda", "Material"},
                                 {"tab", "Price List"}}));

    const auto legacy = edit(cenovnik, material_row(cenovnik[2]), form("Stari", "", "1"));
    ASSERT_TRUE(legacy.ok()) << "the padded row code finds the item stored as 123";
    const Json legacy_list = after(legacy->change, cenovnik);
    EXPECT_EQ(legacy_list[2]["naziv"], "Stari");
    EXPECT_EQ(legacy_list[2]["cena"], 1.0);
    // The edit finds the item by its padded code but writes no code back; padding stored codes is
    // left to formatiraj_sifre.
    EXPECT_EQ(legacy_list[2]["sifra_proizvoda"], "123");
}

TEST(IzmeniMaterijal, Refusals) {
    const Json cenovnik = Json::array({make_item("100005", "Prvi"), {{"naziv", "Bez sifre"}}});
    const auto row = material_row(cenovnik[0]);
    struct Case {
        const char* behaviour;
        MaterialRow row;
        MaterialForm form;
        const char* message;
    };
    // The price messages come without the "Invalid price: " in front that an add gives. An item
    // without a code has "N/A" in its row, which matches no stored code, so it cannot be edited
    // through this function.
    const Case cases[] = {
        {"empty unit", row, form("Prvi", "", "3", "Material", " "), "Please fill all required fields"},
        {"negative price", row, form("Prvi", "", "-1"), "Price must be positive"},
        {"price that does not read", row, form("Prvi", "", "deset"), "Price must be a number"},
        {"item without a code", material_row(cenovnik[1]), form("Bez sifre", "", "3"), "Material not found: N/A"},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, since the assertions are the same for each case.
        SCOPED_TRACE(c.behaviour);
        const auto edited = edit(cenovnik, c.row, c.form);
        ASSERT_FALSE(edited.ok());
        EXPECT_EQ(edited.error().text(), c.message);
    }
}

TEST(ObrisiMaterijal, RemovesEveryItemOfTheCode) {
    // The codes try the comparison from several sides: 100005 twice, once more with a leading
    // zero, one item without a code and one unrelated short code.
    const Json cenovnik = Json::array({make_item("100005", "Prvi", 12.5), {{"naziv", "Bez sifre"}},
                                       make_item("100005", "Drugi"), make_item("0100005", "Treci"), make_item("123", "Stari")});
    const auto row = material_row(cenovnik[0]);
    const auto deleted = material_deleted(cenovnik, row);
    // "0100005" goes too, because leading zeros do not count when codes are compared. What remains
    // is the item without a code and the unrelated one, in their old order.
    EXPECT_EQ(after(deleted.change, cenovnik), (Json::array({cenovnik[1], cenovnik[4]})));
    EXPECT_EQ(deleted.shown.message, "Material 'Prvi' successfully deleted");
    const core::LogEntry& log = logged(deleted);
    EXPECT_EQ(log.tip_operacije, "Delete");
    EXPECT_EQ(log.opis, "Material deleted from price list: Prvi");
    // These values come from the row, not from the stored item, which is why the price is the text
    // "12.50" here and a number in the entries of an add or an edit.
    EXPECT_EQ(log.detalji, (Json{{"sifra_proizvoda", "100005"},
                                 {"naziv", "Prvi"},
                                 {"cena", "12.50"},
                                 {"jedinica", "kom"},
                                 {"tip_proizvoda", "Material"},
                                 {"tab", "Price List"}}));

    // "N/A" matches nothing, so the list keeps its five items. material_deleted returns an outcome
    // and no error, so a caller cannot tell from an error that nothing was removed.
    EXPECT_EQ(after(material_deleted(cenovnik, material_row(cenovnik[1])).change, cenovnik).size(), 5U)
            << "an item without a code";
    // The row says "000123" and the item is stored as "123"; the comparison still joins them, and
    // four items remain.
    EXPECT_EQ(after(material_deleted(cenovnik, material_row(cenovnik[4])).change, cenovnik).size(), 4U)
            << "legacy code shown padded";
}

TEST(CodeTools, TransformsOfTheStoredList) {
    // One list serves the three tools, and each starts from this original, not from another tool's
    // result. It holds the same code in different forms, a true duplicate, a code under "sifra", a
    // number, a long code and one with letters.
    const Json list = Json::array({
        make_item("123", "A"),
        make_item("000123", "B"),
        make_item("100001", "C"),
        make_item("100001", "D"),
        {{"naziv", "E"}},
        {{"naziv", "F"}, {"sifra", "100001"}},
        {{"naziv", "G"}, {"sifra_proizvoda", 123}},
        {{"naziv", "H"}, {"sifra_proizvoda", "1234567"}},
        {{"naziv", "I"}, {"sifra_proizvoda", "AB12"}},
    });

    const auto cleaned = ocisti_duplikate(list);
    ASSERT_TRUE(cleaned.shown.changed);
    const Json cleaned_list = after(cleaned.change, list);
    std::vector<std::string> kept;
    for (const auto& item : cleaned_list) kept.push_back(item["naziv"]);
    // D and F go: D repeats C's code and F has it under "sifra". A, B and G stay, so "123",
    // "000123" and the number 123 are different codes here, although an edit or a delete takes
    // "123" and "000123" for the same. E has no code and is no duplicate.
    EXPECT_EQ(kept, (std::vector<std::string>{"A", "B", "C", "E", "G", "H", "I"}));
    EXPECT_EQ(cleaned.shown.message.text, "Cleaned 2 duplicate(s). Before: 9, After: 7");
    EXPECT_EQ(cleaned.shown.message.kind, MessageKind::success);
    const auto clean_again = ocisti_duplikate(cleaned_list);
    EXPECT_FALSE(clean_again.shown.changed);
    // Besides `changed` being false, the change itself is empty, so running a tool again on its
    // own result leaves nothing to store.
    EXPECT_TRUE(clean_again.change.empty());
    EXPECT_EQ(clean_again.shown.message.text, "No duplicates found.");

    // The tool prints a line for each code it formats. The capture must be closed by
    // GetCapturedStdout before another can start, so it spans this one call.
    CaptureStdout();
    const auto formatted = formatiraj_sifre(list);
    EXPECT_THAT(GetCapturedStdout(), ::testing::HasSubstr("[TOOL] Formatirana šifra: 123 → 000123"));
    ASSERT_TRUE(formatted.shown.changed);
    const Json formatted_list = after(formatted.change, list);
    EXPECT_EQ(formatted_list[0]["sifra_proizvoda"], "000123");
    EXPECT_EQ(formatted_list[6]["sifra_proizvoda"], "000123") << "a number becomes padded text";
    EXPECT_EQ(formatted_list[7]["sifra_proizvoda"], "1234567");
    EXPECT_EQ(formatted_list[8]["sifra_proizvoda"], "AB12");
    EXPECT_EQ(formatted_list[5], list[5]) << "sifra is not touched";
    EXPECT_EQ(formatted.shown.message.text, "Formatted 2 product code(s) to 6-digit format.");
    const auto format_again = formatiraj_sifre(formatted_list);
    EXPECT_FALSE(format_again.shown.changed);
    EXPECT_TRUE(format_again.change.empty());
    EXPECT_EQ(format_again.shown.message.text, "All product codes are already in correct format.");

    // Unlike the other two tools, this one returns a result that may be an error, so it is tested
    // before use.
    const auto updated = azuriraj_sifre_proizvoda(list);
    ASSERT_TRUE(updated.ok());
    ASSERT_TRUE(updated->shown.changed);
    const Json updated_list = after(updated->change, list);
    // E gets 100000, the first code not in use. For F that one is now taken and 100001 belongs to
    // C and D, so it gets 100002. F is given a code although it has a "sifra", because
    // "sifra_proizvoda" is the field that counts here.
    EXPECT_EQ(updated_list[4]["sifra_proizvoda"], "100000");
    EXPECT_EQ(updated_list[5]["sifra_proizvoda"], "100002");
    EXPECT_EQ(updated->shown.message.text, "Product codes updated");
    const auto update_again = azuriraj_sifre_proizvoda(updated_list);
    ASSERT_TRUE(update_again.ok());
    EXPECT_FALSE(update_again->shown.changed);
    EXPECT_TRUE(update_again->change.empty());
    EXPECT_EQ(update_again->shown.message.text, "All products already have codes");
}

TEST(GenerateCode, NeedsAName) {
    // A name of blanks is refused like an empty one, even with a code ready to hand out.
    const auto refused = generate_product_code_auto("  ", fixed_code("100001"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "warning_enter_product_name");
    const auto generated = generate_product_code_auto("Traka", fixed_code("100004"));
    ASSERT_TRUE(generated.ok());
    EXPECT_EQ(generated->code, "100004");
    EXPECT_EQ(generated->message, "Generated unique code: 100004");
}

class StoredCenovnikTest : public test::WorkdirTest {};

TEST_F(StoredCenovnikTest, AddedPriceIsStoredAsTyped) {
    // The price list is empty and the one code in use belongs to a finished-goods record, so the
    // number expected below depends on that set being searched too.
    test::store_set(DataSetId::gotovi_proizvodi, Json::array({{{"sifra_proizvoda", "100001"}}}));
    core::SetsOwner sets;
    // Both sets are loaded because the next code depends on both.
    sets.load({DataSetId::cenovnik, DataSetId::gotovi_proizvodi});
    // commit takes the function and the form, runs it on the owner's sets and stores the change.
    // An add that is called directly, as in the tests above, stores nothing.
    const auto added = core::commit(sets, dodaj_materijal, form("Folija", "", "12,50"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added.shown.message, "Material 'Folija' successfully added");
    // Reads the store again instead of asking the owner, so the check covers what was saved.
    const Json stored = core::load_set(DataSetId::cenovnik).data;
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0]["sifra_proizvoda"], "100002") << "past the code of a finished-goods record";
    // Just the beginning is compared, as the rest of the id depends on the moment of the add. The
    // next test fixes that moment and compares it whole.
    EXPECT_THAT(stored[0]["transaction_id"].get<std::string>(), ::testing::StartsWith("CEN_"));
    EXPECT_DOUBLE_EQ(stored[0]["cena"].get<double>(), 12.5);
}

TEST_F(StoredCenovnikTest, AnAdditionsDayAndIdAreTheOwnersContexts) {
    // Declared before the owner and so destroyed after it. One second before midnight, a day or
    // time read from anywhere else would be very likely to show.
    test::FixedContext fixed(QDateTime(QDate(2025, 9, 30), QTime(23, 59, 59)));
    core::SetsOwner sets;
    sets.set_context(fixed);
    sets.load({DataSetId::cenovnik, DataSetId::gotovi_proizvodi});
    ASSERT_TRUE(core::commit(sets, dodaj_materijal, form("Folija", "", "12,50")));
    const Json stored = core::load_set(DataSetId::cenovnik).data;
    ASSERT_EQ(stored.size(), 1U);
    // The id is made of "CEN", the day, the time and an eight-character part, joined by
    // underscores. Its day and the item's date come from the same context and therefore agree.
    EXPECT_EQ(stored[0]["transaction_id"], "CEN_20250930_235959_00000001");
    EXPECT_EQ(stored[0]["datum_dodavanja"], "2025-09-30");
}

TEST_F(StoredCenovnikTest, ToolsStoreTheListTheOwnerReadAgain) {
    core::SetsOwner sets;
    sets.load({DataSetId::cenovnik});  // held while the list was still empty
    // Written past the owner, which goes on holding the empty list until it is told to read again.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "A"), make_item("100001", "B"),
                                                      {{"naziv", "C"}, {"sifra_proizvoda", 42}}}));
    // Without this the tool would work on the empty list read earlier and would have no duplicate
    // to find.
    sets.load_changed({DataSetId::cenovnik});  // as the page asks for it before a tool
    const auto cleaned = run_code_tool(CodeTool::ocisti_duplikate, sets);
    ASSERT_TRUE(cleaned.ok()) << cleaned.error().text();
    ASSERT_TRUE(cleaned->changed) << "the tool works on the list as stored now";
    const Json stored = core::load_set(DataSetId::cenovnik).data;
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[0]["naziv"], "A");
    EXPECT_EQ(stored[1]["naziv"], "C");
    EXPECT_EQ(sets.get(DataSetId::cenovnik), stored) << "the owner holds what is stored";
    // No reading again is needed between the tools, since a successful run leaves its result with
    // the owner. The second tool therefore finds the code 42 in position 1 and pads it to
    // "000042".
    const auto formatted = run_code_tool(CodeTool::formatiraj_sifre, sets);
    ASSERT_TRUE(formatted.ok() && formatted->changed);
    EXPECT_EQ(core::load_set(DataSetId::cenovnik).data[1]["sifra_proizvoda"], "000042");
    // Both items have codes by now, so the tool has nothing to do. That is a success with
    // `changed` false, not an error.
    const auto nothing = run_code_tool(CodeTool::azuriraj_sifre_proizvoda, sets);
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(nothing->changed);
    EXPECT_EQ(nothing->message.text, "All products already have codes");
}

TEST_F(StoredCenovnikTest, ToolsReportAFailedSave) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "A"), make_item("100001", "B")}));
    // The list holds a duplicate, so the tool has something to save and really meets the refusal.
    test::refuse_saves(DataSetId::cenovnik);
    core::SetsOwner sets;
    sets.load({DataSetId::cenovnik});
    const auto refused = run_code_tool(CodeTool::ocisti_duplikate, sets);
    ASSERT_FALSE(refused.ok()) << "no list to show when it was not stored";
    // The error has the tool's own key, and its text puts the reason after the tool's sentence.
    EXPECT_EQ(refused.error().key, "error_cleaning_duplicates");
    EXPECT_THAT(refused.error().text(), ::testing::StartsWith("Error cleaning duplicates: "));
    // After the failure the store and the owner still agree on the old list of two, so a caller
    // can go on showing it or try the tool again.
    EXPECT_EQ(core::load_set(DataSetId::cenovnik).data.size(), 2U);
    EXPECT_EQ(sets.get(DataSetId::cenovnik).size(), 2U) << "the owner keeps the list as read";
}

TEST_F(StoredCenovnikTest, ToolsLeaveAListThatCannotBeRead) {
    // B has no code, so on a readable list this tool would have made a change. The refusal is due
    // to the failed read.
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100001", "A"), {{"naziv", "B"}}}));
    test::corrupt_set(DataSetId::cenovnik);
    core::SetsOwner sets;
    sets.load({DataSetId::cenovnik});
    const auto unread = run_code_tool(CodeTool::azuriraj_sifre_proizvoda, sets);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().key, "error_updating_codes");
    EXPECT_THAT(unread.error().text(), ::testing::StartsWith("Error updating codes: "));
    // Rows are counted directly because the list cannot be loaded. Two items were stored and
    // corrupt_set brought the count to three; a tool that saved its own idea of the list could
    // have lost some.
    EXPECT_EQ(test::row_count(DataSetId::cenovnik), 3);
}

// The reason behind a tool's refusal is worded when the refusal is shown,
// in the language of that moment, the name of the set too.
TEST_F(StoredCenovnikTest, AToolsReasonIsWordedWhereItIsShown) {
    test::store_set(DataSetId::cenovnik, Json::array({{{"naziv", "B"}}}));
    test::corrupt_set(DataSetId::cenovnik);
    core::SetsOwner sets;
    sets.load({DataSetId::cenovnik});
    const auto unread = run_code_tool(CodeTool::ocisti_duplikate, sets);
    ASSERT_FALSE(unread.ok());
    // Worded without a lookup installed, so the fallbacks give the English sentence.
    EXPECT_EQ(unread.error().text(),
              "Error cleaning duplicates: Not saved: the stored data could not be read (Price List)");
    // The texts nest: {e} of the first takes the second, whose own {e} takes the third, whose
    // {skup} takes the name of the set. A reason worded too early would leave an English part
    // inside the Serbian sentence.
    core::install_text_lookup([](std::string_view key, std::string_view fallback) {
        if (key == "error_cleaning_duplicates") return std::string("Greška pri čišćenju duplikata: {e}");
        if (key == "podaci_nisu_sacuvani") return std::string("Nije sačuvano: {e}");
        if (key == "nije_procitan_skup") return std::string("sačuvane podatke nije moguće pročitati ({skup})");
        if (key == "skup_cenovnik") return std::string("Cenovnik");
        return std::string(fallback);
    });
    // The same error object as above gives another language now, because it keeps keys and fields
    // and makes its text when asked.
    const std::string serbian = unread.error().text();
    // Gives the reason by itself, worded in the language of this moment too, without the tool's
    // sentence in front.
    const std::string reason = unread.error().field("e");
    // Both strings were taken beforehand, since text() after this call would be English again. The
    // lookup is removed before the checks so that it cannot reach other tests.
    core::install_text_lookup({});
    EXPECT_EQ(serbian,
              "Greška pri čišćenju duplikata: Nije sačuvano: sačuvane podatke nije moguće pročitati (Cenovnik)");
    EXPECT_EQ(reason, "Nije sačuvano: sačuvane podatke nije moguće pročitati (Cenovnik)");
}

}  // namespace
}  // namespace vlx::masterdata
