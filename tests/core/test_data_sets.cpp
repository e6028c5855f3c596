// The registry of data sets: what it says of each set, and that the store's
// code takes its table names and layouts from it rather than spelling them.
#include "core/data_sets.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlx::core {
namespace {

// Spans have no equality operator, so the fields are copied into a vector that EXPECT_EQ can
// compare and print. The views still point at the registry's text.
std::vector<std::string_view> as_list(std::span<const std::string_view> fields) {
    return {fields.begin(), fields.end()};
}

TEST(DataSetRegistry, DescribesEverySetsRowsKeyAndNumbers) {
    using enum DataSetId;
    using L = RowLayout;
    // The initializers let a row name only what differs: a set without special rules needs just
    // id, table and layout.
    struct Expected {
        DataSetId id;
        std::string_view table;
        RowLayout layout;
        std::vector<std::string_view> key{};
        KeyRule rule = KeyRule::first_truthy;
        WholeMapRow whole = WholeMapRow::never;
        OneRowPick pick = OneRowPick::last_record;
    };
    // The order is part of the check, since row i is compared with DATA_SETS[i]. A new data set
    // needs a row at the same position.
    const std::vector<Expected> expected = {
        {cenovnik, "cenovnik", L::list},
        {zalihe, "zalihe", L::one_row},
        {gotovi_proizvodi, "gotovi_proizvodi", L::list},
        {bom, "bom", L::list},
        {palete, "palete", L::list},
        {otpremnice, "otpremnice", L::documents},
        {fakture, "fakture", L::documents},
        {finansije, "finansije", L::list},
        {work_orders, "work_orders", L::list},
        {kupci, "kupci", L::list},
        {bankovni_racuni, "bankovni_racuni", L::list},
        {podaci_firme, "podaci_firme", L::one_row},
        {accounting_settings, "accounting_settings", L::one_row, {}, KeyRule::first_truthy, WholeMapRow::never,
         OneRowPick::first_row},
        {accounting_knjizenja, "accounting_knjizenja", L::keyed_map, {"transaction_id", "id"}, KeyRule::first_truthy,
         WholeMapRow::some_value_is_record},
        {accounting_mapping, "accounting_mapping", L::list},
        {accounting_kontni_okvir, "accounting_kontni_okvir", L::keyed_map, {"broj", "konto"},
         KeyRule::trimmed_or_second, WholeMapRow::first_value_not_text},
        {accounting_subclasses, "accounting_subclasses", L::keyed_map, {"id", "name", "code"}},
        {accounting_subjects, "accounting_subjects", L::keyed_map, {"code", "type"}},
        {accounting_cost_centers, "accounting_cost_centers", L::keyed_map, {"name", "code"}},
        {accounting_bilans, "accounting_bilans", L::list},
        {accounting_uspeh, "accounting_uspeh", L::list},
        {migration_report, "migration_report", L::list},
        {logovi, "logovi", L::list},
        {stock_transactions, "stock_transactions", L::list},
        {prihodi_rashodi, "prihodi_rashodi", L::list},
        {resolution_settings, "resolution_settings", L::list},
    };
    // A save stores these as numbers in the records of any list value.
    const std::vector<std::string_view> amounts = {"cena", "cena_po_jedinici", "ukupna_vrednost", "kolicina"};

    // Fatal on purpose: the loop indexes DATA_SETS by the length of expected.
    ASSERT_EQ(DATA_SETS.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& want = expected[i];
        const DataSetInfo& set = DATA_SETS[i];
        SCOPED_TRACE(std::string(want.table));
        EXPECT_EQ(set.id, want.id);
        // Addresses are compared, so info has to return the registry's own entry and not an equal
        // copy.
        EXPECT_EQ(&info(want.id), &set);
        EXPECT_EQ(set.table, want.table);
        EXPECT_EQ(data_set_of_table(want.table), want.id);
        EXPECT_EQ(set.layout, want.layout);
        // Sets kept as a keyed map or a single row start as {}, lists and documents as []. The
        // registry's flag and the value really built are both held to this.
        const bool map = want.layout == L::keyed_map || want.layout == L::one_row;
        EXPECT_EQ(set.empty, map ? EmptyShape::map : EmptyShape::list);
        EXPECT_EQ(empty_value(want.id), map ? Json::object() : Json::array());
        EXPECT_EQ(as_list(set.key_fields), want.key);
        // The key rule and whole-map rule are compared for keyed maps only; for another layout the
        // defaults in Expected say nothing about the registry.
        if (want.layout == L::keyed_map) {
            EXPECT_EQ(set.key_rule, want.rule);
            EXPECT_EQ(set.whole_map_row, want.whole);
        }
        if (want.layout == L::one_row) {
            EXPECT_EQ(set.one_row, want.pick);
        }
        EXPECT_EQ(as_list(set.numeric_fields), amounts);
    }
}

// The string literals of a C++ source, comments left out.
std::vector<std::string> string_literals(const std::string& code) {
    std::vector<std::string> out;
    // A small scanner, not a parser: each branch leaves i on the last character it used up, and
    // the loop's own step moves past it.
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == std::string::npos) break;
        } else if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (code[i] == '\'' || code[i] == '"') {
            // Character literals go through the same loop so that a quote mark inside one, as in
            // '"', does not open a string. Their text is dropped below.
            const char quote = code[i];
            std::string text;
            for (++i; i < code.size() && code[i] != quote; ++i) {
                // Takes the character after a backslash as it is, so an escaped quote does not end
                // the literal. The backslash is lost: \n is collected as n.
                if (code[i] == '\\' && i + 1 < code.size()) ++i;
                text += code[i];
            }
            if (quote == '"') out.push_back(std::move(text));
        }
    }
    return out;
}

// Whether a literal names `table`: the name itself, its file, or the name
// as a word of a longer text (SQL).
bool names_table(const std::string& literal, std::string_view table) {
    if (literal == table || literal == std::string(table) + ".json") return true;
    // A dot counts as part of a word, which keeps event names such as bom.changed from matching
    // bom. The cast is needed because isalnum is undefined for negative char values.
    const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    // A hit inside a longer word does not end the search. In "bom_old bom" the hit at 0 is
    // followed by an underscore and fails; the one at 8 has a space before it and the end after
    // it, and counts.
    for (std::size_t at = literal.find(table); at != std::string::npos; at = literal.find(table, at + 1)) {
        const std::size_t end = at + table.size();
        if ((at == 0 || !word_char(literal[at - 1])) && (end == literal.size() || !word_char(literal[end])))
            return true;
    }
    return false;
}

TEST(DataSetRegistry, NoStoreSourceSpellsATableName) {
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "VELMORA_SOURCE_DIR is not set";
    std::vector<std::string_view> tables(DATA_SET_TABLES.begin(), DATA_SET_TABLES.end());
    // The audit log's table is added by hand because its name is a constant apart from the data
    // set list.
    tables.push_back(AUDIT_LOG_TABLE);

    // The search is tried on a known hit and a known miss first; a matcher that found nothing
    // would let the scan below pass.
    ASSERT_TRUE(names_table("SELECT json FROM zalihe ORDER BY id", "zalihe")) << "the search finds SQL";
    ASSERT_FALSE(names_table("bom.changed", "bom")) << "nor an event name";

    std::size_t files = 0;
    // Looks at files directly in src/core; the iterator does not go down into subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "src" / "core")) {
        const auto path = entry.path();
        if (path.extension() != ".cpp" && path.extension() != ".h") continue;
        // The registry's own source is the one place allowed to spell the names. Its header is
        // still scanned.
        if (path.filename() == "data_sets.cpp") continue;
        ++files;
        std::ifstream in(path);
        std::stringstream code;
        code << in.rdbuf();
        for (const std::string& literal : string_literals(code.str()))
            for (const auto table : tables)
                EXPECT_FALSE(names_table(literal, table))
                    << path.filename().string() << " spells \"" << literal << "\" (table " << table << ")";
    }
    // Guards against a pass in which no file was scanned.
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace vlx::core
