/*
 * Holds one compile-time row per data set and answers lookups about sets from it: table name,
 * empty shape, display name and file text. Small builder functions fill the rows, so a row states
 * just what sets it apart from its layout's defaults. The row order must equal the DataSetId
 * order, since lookups by id index straight into the tables; static assertions stop the build when
 * the orders or the shape rules disagree. The table list is computed from the rows and the list of
 * cleared tables takes its names from them, so neither repeats a set's spelling.
 */
#include "core/data_sets.h"

#include "core/result.h"
#include "core/text_lookup.h"

namespace vlx::core {

namespace {

// What a save stores as numbers in the records of every list.
constexpr std::array<std::string_view, 4> AMOUNTS = {"cena", "cena_po_jedinici", "ukupna_vrednost", "kolicina"};

// The order within each key array matters: a load tries the fields from the left and a save fills
// in the first. The rows keep spans onto these arrays, not copies, so the arrays need to live as
// long as DATA_SETS does.
constexpr std::array<std::string_view, 2> JOURNAL_KEY = {"transaction_id", "id"};
constexpr std::array<std::string_view, 2> ACCOUNT_KEY = {"broj", "konto"};
constexpr std::array<std::string_view, 3> SUBCLASS_KEY = {"id", "name", "code"};
constexpr std::array<std::string_view, 2> SUBJECT_KEY = {"code", "type"};
constexpr std::array<std::string_view, 2> COST_CENTER_KEY = {"name", "code"};

// The values follow the member order of DataSetInfo, so a member added in the middle of that
// struct shifts them here and in the other builders. The empty braces stand for no key fields,
// which the assertion below requires of a list.
constexpr DataSetInfo list(DataSetId id, std::string_view table) {
    return {id, table, EmptyShape::list, RowLayout::list, {}, KeyRule::first_truthy, WholeMapRow::never,
            OneRowPick::last_record, AMOUNTS};
}
// Starts from a plain list and changes the layout alone, so a change to the list defaults reaches
// the documents too.
constexpr DataSetInfo documents(DataSetId id, std::string_view table) {
    DataSetInfo set = list(id, table);
    set.layout = RowLayout::documents;
    return set;
}
constexpr DataSetInfo one_row(DataSetId id, std::string_view table, OneRowPick pick) {
    return {id, table, EmptyShape::map, RowLayout::one_row, {}, KeyRule::first_truthy, WholeMapRow::never, pick,
            AMOUNTS};
}
// Both rules have defaults, so a set with plain records names its key fields and nothing more. The
// journal and the chart of accounts override them because their single rows need telling apart
// from a whole stored map.
constexpr DataSetInfo keyed(DataSetId id, std::string_view table, std::span<const std::string_view> key,
                            KeyRule rule = KeyRule::first_truthy, WholeMapRow whole = WholeMapRow::never) {
    return {id, table, EmptyShape::map, RowLayout::keyed_map, key, rule, whole, OneRowPick::last_record, AMOUNTS};
}

using enum DataSetId;

}  // namespace

// The position of a row is its DataSetId value and also its place in the table creation order. A
// new set needs its enum value, a higher DATA_SET_COUNT, a row here and a name in SHOWN_NAMES,
// each at the same position. The extern declaration in the header is what gives this constant
// linkage outside this source.
constexpr std::array<DataSetInfo, DATA_SET_COUNT> DATA_SETS = {{
    list(cenovnik, "cenovnik"),
    one_row(zalihe, "zalihe", OneRowPick::last_record),
    list(gotovi_proizvodi, "gotovi_proizvodi"),
    list(bom, "bom"),
    list(palete, "palete"),
    documents(otpremnice, "otpremnice"),
    documents(fakture, "fakture"),
    list(finansije, "finansije"),
    list(work_orders, "work_orders"),
    list(kupci, "kupci"),
    list(bankovni_racuni, "bankovni_racuni"),
    one_row(podaci_firme, "podaci_firme", OneRowPick::last_record),
    one_row(accounting_settings, "accounting_settings", OneRowPick::first_row),
    keyed(accounting_knjizenja, "accounting_knjizenja", JOURNAL_KEY, KeyRule::first_truthy,
          WholeMapRow::some_value_is_record),
    list(accounting_mapping, "accounting_mapping"),
    keyed(accounting_kontni_okvir, "accounting_kontni_okvir", ACCOUNT_KEY, KeyRule::trimmed_or_second,
          WholeMapRow::first_value_not_text),
    keyed(accounting_subclasses, "accounting_subclasses", SUBCLASS_KEY),
    keyed(accounting_subjects, "accounting_subjects", SUBJECT_KEY),
    keyed(accounting_cost_centers, "accounting_cost_centers", COST_CENTER_KEY),
    list(accounting_bilans, "accounting_bilans"),
    list(accounting_uspeh, "accounting_uspeh"),
    list(migration_report, "migration_report"),
    list(logovi, "logovi"),
    list(stock_transactions, "stock_transactions"),
    list(prihodi_rashodi, "prihodi_rashodi"),
    list(resolution_settings, "resolution_settings"),
}};

// Also catches a count raised without a row: the row left over is zero-filled, so its id reads as
// cenovnik (0) at an index that is not 0.
static_assert([] {
    for (std::size_t i = 0; i < DATA_SETS.size(); ++i)
        if (static_cast<std::size_t>(DATA_SETS[i].id) != i) return false;
    return true;
}(), "DATA_SETS is indexed by DataSetId");

static_assert([] {
    for (const auto& set : DATA_SETS) {
        const bool map = set.layout == RowLayout::keyed_map || set.layout == RowLayout::one_row;
        // empty_value relies on this: a keyed map with a list as its empty shape would start as a
        // JSON array and could not take entries by key.
        if (map != (set.empty == EmptyShape::map)) return false;
        // Fails both ways: a keyed map without key fields, and any other layout that has some.
        if ((set.layout == RowLayout::keyed_map) == set.key_fields.empty()) return false;
    }
    return true;
}(), "a set is map-shaped exactly when its rows are a keyed map or one row, and only keyed maps have key fields");

// Copied from the rows at compile time, so index i names the same set in both arrays.
constexpr std::array<std::string_view, DATA_SET_COUNT> DATA_SET_TABLES = [] {
    std::array<std::string_view, DATA_SET_COUNT> tables{};
    for (std::size_t i = 0; i < DATA_SETS.size(); ++i) tables[i] = DATA_SETS[i].table;
    return tables;
}();

constexpr std::string_view AUDIT_LOG_TABLE = "audit_log";

namespace {

// Does what table_name does, but as a constant expression, which the header's info() is not;
// CLEARED_TABLES needs that.
constexpr std::string_view table_of(DataSetId id) { return DATA_SETS[static_cast<std::size_t>(id)].table; }

// The English names a data set's file may also go by.
constexpr std::array<std::pair<std::string_view, DataSetId>, 5> ALIASES = {{
    {"inventory", zalihe},
    {"finances", finansije},
    {"delivery_notes", otpremnice},
    {"invoices", fakture},
    {"customers", kupci},
}};

}  // namespace

// Picked by hand and in an order of its own, so a set added to DATA_SETS does not join this list
// by itself. The array size has to be raised together with the header's declaration.
constexpr std::array<std::string_view, 23> CLEARED_TABLES = {
    table_of(podaci_firme),        table_of(cenovnik),
    table_of(zalihe),              table_of(gotovi_proizvodi),
    table_of(bom),                 table_of(work_orders),
    table_of(finansije),           table_of(bankovni_racuni),
    table_of(kupci),               table_of(otpremnice),
    table_of(fakture),             table_of(palete),
    table_of(prihodi_rashodi),     table_of(stock_transactions),
    AUDIT_LOG_TABLE,               table_of(accounting_settings),
    table_of(accounting_kontni_okvir), table_of(accounting_knjizenja),
    table_of(accounting_bilans),   table_of(accounting_uspeh),
    table_of(accounting_mapping),  table_of(accounting_cost_centers),
    table_of(accounting_subjects)};

std::string json_file_name(DataSetId id) { return std::string(table_name(id)) + ".json"; }

namespace {

// Each set's name: its translation key and English text, by DataSetId.
constexpr std::array<std::pair<std::string_view, std::string_view>, DATA_SET_COUNT> SHOWN_NAMES = {{
    {"skup_cenovnik", "Price List"},
    {"skup_zalihe", "Inventory"},
    {"skup_gotovi_proizvodi", "Finished Products"},
    {"skup_bom", "Bill of Materials"},
    {"skup_palete", "Pallets"},
    {"skup_otpremnice", "Delivery Notes"},
    {"skup_fakture", "Invoices"},
    {"skup_finansije", "Finance"},
    {"skup_work_orders", "Work Orders"},
    {"skup_kupci", "Clients"},
    {"skup_bankovni_racuni", "Bank Account"},
    {"skup_podaci_firme", "Company Data"},
    {"skup_accounting_settings", "Accounting: settings"},
    {"skup_accounting_knjizenja", "Accounting: journal"},
    {"skup_accounting_mapping", "Accounting: account mapping"},
    {"skup_accounting_kontni_okvir", "Accounting: chart of accounts"},
    {"skup_accounting_subclasses", "Accounting: account subclasses"},
    {"skup_accounting_subjects", "Accounting: business partners"},
    {"skup_accounting_cost_centers", "Accounting: cost centres"},
    {"skup_accounting_bilans", "Accounting: balance sheet"},
    {"skup_accounting_uspeh", "Accounting: income statement"},
    {"skup_migration_report", "Accounting: transfer report"},
    {"skup_logovi", "Logs"},
    {"skup_stock_transactions", "Inventory: stock movements"},
    {"skup_prihodi_rashodi", "Finance: income and expenses"},
    {"skup_resolution_settings", "Display settings"},
}};

// Skips the five characters of "skup_" and compares the rest with the table name: "skup_zalihe"
// gives "zalihe". Two swapped names fail the build, and so does a missing one, since substr(5) on
// an empty key is no constant expression.
static_assert([] {
    for (std::size_t i = 0; i < DATA_SETS.size(); ++i)
        if (SHOWN_NAMES[i].first.substr(5) != DATA_SETS[i].table) return false;
    return true;
}(), "SHOWN_NAMES is indexed by DataSetId");

}  // namespace

// Looks the name up at the time of the call, so a caller that keeps the text keeps the language of
// that moment.
std::string shown_name(DataSetId id) {
    const auto& [key, english] = SHOWN_NAMES[static_cast<std::size_t>(id)];
    return lookup_text(key, english);
}

Json shown_name_field(DataSetId id) {
    const auto& [key, english] = SHOWN_NAMES[static_cast<std::size_t>(id)];
    return keyed_field(key, english);
}

Json empty_value(DataSetId id) { return info(id).empty == EmptyShape::map ? Json::object() : Json::array(); }

// Compares exactly, without folding case. "audit_log" gives nothing because that table has no row
// in DATA_SETS.
std::optional<DataSetId> data_set_of_table(std::string_view table) {
    for (const auto& set : DATA_SETS)
        if (set.table == table) return set.id;
    return std::nullopt;
}

// Knows the English names alone: "inventory" gives zalihe, while "zalihe" itself gives nothing
// here and has to go through data_set_of_table.
std::optional<DataSetId> data_set_of_alias(std::string_view name) {
    for (const auto& [alias, id] : ALIASES)
        if (alias == name) return id;
    return std::nullopt;
}

std::string_view reset_file_content(DataSetId id) {
    // The exceptions must come before the shape rule, which would give "{}" for these two
    // map-shaped sets and "[]" for the mapping list. accounting_subjects, also a map, has no
    // exception and gets "{}".
    if (id == DataSetId::accounting_knjizenja || id == DataSetId::accounting_kontni_okvir) return "[]";
    if (id == DataSetId::accounting_mapping) return "{}";
    return info(id).empty == EmptyShape::map ? "{}" : "[]";
}

}  // namespace vlx::core
