// What the material-stock page shows, free of widgets: the rows of one page
// of the stock map, the search rows, the material choices of the price list
// and the choice a product code selects, and the refresh's write-back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "stock/stock_fields.h"
#include "stock/stock_movements.h"

namespace vlx::stock {

// One table row.
struct StockRow {
    std::string kljuc;     // the entry's key in the map
    std::string sifra;     // the code as the row shows it
    std::string naziv;
    double kolicina = 0.0;
    std::string jedinica;
    double cena = 0.0;
    double vrednost = 0.0;  // kolicina x cena
    std::string poslednji_ulaz;
    bool operator==(const StockRow&) const = default;
};

// The quantity and price the page shows for an entry with lots: the sum of
// the remaining quantities and their weighted average price (0 when nothing
// remains). An entry without lots: its `kolicina` and `cena`.
struct LotSummary {
    double kolicina = 0.0;
    double cena = 0.0;
};
LotSummary lot_summary(const Json& entry, std::string_view code = {});

// A key of decimal digits zero-padded on the left to six characters; any
// other key as it stands.
std::string shown_code(std::string_view key);

// The greatest lot date compared as text, else the last stored lot's date;
// "N/A" for an entry without lots.
std::string last_entry_date(const Json& entry, std::string_view code = {});

// Entries of the map ("istorija" aside) and pages of `page_size` they fill.
std::size_t entry_count(const Json& zalihe);
std::size_t page_count(std::size_t entries, std::size_t page_size = fields::PAGE_SIZE);

// One page of the map as the table shows it. An entry with lots shows its
// remaining quantity when that is above 0 and else its ledger quantity (what
// the refresh books) at its `cena`; an entry with an empty name shows the
// name of the price-list item of its code ("N/A" when that has none).
// `write_back` says whether the refresh has to store something: a booked
// quantity apart from its ledger quantity, or a name to fill in.
struct PageView {
    std::vector<StockRow> rows;
    std::size_t items = 0;
    std::size_t pages = 0;
    bool write_back = false;
};
PageView page_view(const Json& zalihe, const Json& cenovnik, std::size_t page,
                   std::size_t page_size = fields::PAGE_SIZE);

// The refresh's write-back of the page shown, as the page commits it when
// page_view says one is due: each entry of that page whose booked quantity
// is not its ledger quantity (ledger_to_book) or whose name is empty (filled
// from the price list) is given its new value where it stands; the others
// are not copied. An empty change when none needs it.
struct PageWriteBack {
    std::size_t page = 1;
    std::size_t page_size = fields::PAGE_SIZE;
};
core::Result<core::Change> write_back_page(const PageWriteBack& form, const core::Held& held,
                                           const core::Context& ctx);

// Every entry whose name or key, lower-cased, contains the trimmed,
// lower-cased term (all of them for an empty term): the key as stored, the
// booked quantity and the entry's price, not the lot summary.
std::vector<StockRow> search_rows(const Json& zalihe, std::string_view term);

// "{naziv} ({sifra})" of every material of the price list, in list order:
// a non-empty name, a code (sifra_proizvoda, else sifra) and a type of
// exactly "Material" or "Materijal" (none counts as "Materijal").
std::vector<std::string> material_choices(const Json& cenovnik);

// The choice whose code part is the code, compared as text; nothing when no
// material choice carries it. A name that is part of another name never
// picks the other material.
std::optional<std::size_t> choice_for_code(const std::vector<std::string>& choices, std::string_view code);

}  // namespace vlx::stock
