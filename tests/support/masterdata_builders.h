// Builders for the master-data tests: price-list items and customers from a
// few values, and a store whose next read or save of a set fails.
#pragma once

#include <string>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/utils_storage.h"

namespace vlx::test {

// A price-list item as the page stores it.
inline Json make_item(const std::string& sifra, const std::string& naziv, double cena = 10.0,
                      const std::string& tip = "Material", const std::string& jedinica = "kom") {
    return Json{{"sifra_proizvoda", sifra}, {"naziv", naziv},          {"cena", cena},
                {"jedinica", jedinica},     {"tip_proizvoda", tip},     {"datum_dodavanja", "2025-03-01"},
                {"transaction_id", "CEN_20250301_090000_0a1b2c3d"}};
}

// A customer record.
inline Json make_customer(const std::string& sifra, const std::string& naziv, const std::string& datum = "2025-01-10") {
    return Json{{"sifra_kupca", sifra}, {"naziv", naziv}, {"adresa", "Glavna 1"}, {"telefon", "011 123"},
                {"email", "kupac@example.com"}, {"pib", "101"}, {"maticni_broj", "202"}, {"datum_dodavanja", datum}};
}

inline void store_set(core::DataSetId id, Json data) {
    ASSERT_TRUE(core::save_set(id, data).ok()) << core::table_name(id);
}

inline std::string quoted_table(core::DataSetId id) { return "\"" + std::string(core::table_name(id)) + "\""; }

// Appends a row that is no JSON, so every later read of the set fails.
inline void corrupt_set(core::DataSetId id) {
    SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO " + quoted_table(id) + " (json) VALUES ('{not json')");
}

// Every later save of the set is refused by the database; its rows stay.
inline void refuse_saves(core::DataSetId id) {
    SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
    db.exec("CREATE TRIGGER refuse_saves BEFORE INSERT ON " + quoted_table(id) +
            " BEGIN SELECT RAISE(ABORT, 'saving refused'); END");
}

// Lets every set be saved again.
inline void allow_saves() {
    SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
    db.exec("DROP TRIGGER IF EXISTS refuse_saves");
}

// How many rows the set's table holds.
inline int row_count(core::DataSetId id) {
    SQLite::Database db(core::storage().path(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT COUNT(*) FROM " + quoted_table(id)).getInt();
}

}  // namespace vlx::test
