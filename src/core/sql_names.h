// Names in the store's SQL text: a table name quoted as an identifier, and
// the columns a table of an open database has.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace vlx::core {

inline std::string ident(std::string_view table) {
    std::string q = "\"";
    q += table;
    q += '"';
    return q;
}

// In the order the table declares them (storage_schema.cpp).
std::vector<std::string> column_names(SQLite::Database& db, std::string_view table);

}  // namespace vlx::core
