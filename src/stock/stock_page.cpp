/*
 * Turns the stock map and the price list into table rows, search hits and material choices, and
 * works out the change that brings the stored entries of a page in line with their lots. page_view
 * and write_back_page number the entries alike, passing over the history key, so one page number
 * means the same entries to both. page_view only raises a flag when something is due;
 * write_back_page derives the new values afresh from the held sets, not from the rows shown.
 */
#include "stock/stock_page.h"

#include <string>
#include <unordered_map>

#include <QString>

#include "core/constants.h"
#include "core/numbers.h"
#include "core/text.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/product_refs.h"
#include "stock/advanced_fifo.h"
#include "system/activity_log.h"

namespace vlx::stock {

namespace f = fields;
using core::QUANTITY_TOLERANCE;

namespace {

constexpr std::string_view NA = "N/A";

// The price-list names of codes, for entries stored without one: built on
// first use, once per call, so a page of 1 000 entries does not scan the
// price list 1 000 times. The first item of a code wins.
class PriceListNames {
public:
    explicit PriceListNames(const Json& cenovnik) : cenovnik_(cenovnik) {}
    // A code that is absent and a code whose item has an empty name both give "N/A". The result is
    // therefore never empty, and once it is stored as a name the entry no longer counts as
    // nameless.
    std::string operator()(std::string_view code) {
        if (!built_) build();
        const auto it = names_.find(std::string(code));
        return it == names_.end() || it->second.empty() ? std::string(NA) : it->second;
    }

private:
    void build() {
        // Set before the type check, so a price list that is not an array is looked at once and
        // later lookups go straight to "N/A".
        built_ = true;
        if (!cenovnik_.is_array()) return;
        names_.reserve(cenovnik_.size());
        for (const auto& item : cenovnik_) {
            if (!item.is_object() || !item.contains(f::SIFRA_PROIZVODA)) continue;
            // try_emplace leaves a code already present alone, which is what lets the first item
            // win. A first item with an empty name keeps its place too: the lookup then gives
            // "N/A" even if a later item of the code has a name.
            names_.try_emplace(masterdata::code_field(item, f::SIFRA_PROIZVODA), core::text_of(item, f::NAZIV));
        }
    }
    // A reference, so the price list must outlive this object.
    const Json& cenovnik_;
    bool built_ = false;
    std::unordered_map<std::string, std::string> names_;
};

// Calls fn(key, entry) for the entries of one page, in map order.
template <class MapRef, class Fn>
void for_page(MapRef& zalihe, std::size_t page, std::size_t page_size, Fn&& fn) {
    // Pages count from 1; page 0 would make the unsigned page - 1 below wrap round to a huge
    // number.
    if (!zalihe.is_object() || page == 0 || page_size == 0) return;
    // The range is half open: page 2 of 25 entries runs from position 25 up to, not including, 50.
    const std::size_t first = (page - 1) * page_size, last = first + page_size;
    std::size_t position = 0;
    for (auto& [key, entry] : zalihe.items()) {
        if (key == f::ISTORIJA_MAPE) continue;
        // Counted after the history key is passed over, so that key does not shift the page
        // borders wherever it sorts.
        const std::size_t at = position++;
        if (at < first) continue;
        if (at >= last) break;
        fn(key, entry);
    }
}

// The "UNMAPPED" map holds entries by name; a name field written into it
// would read as one more entry.
bool needs_name(std::string_view key, const Json& entry) {
    return key != f::UNMAPPED && entry.is_object() && core::text_of(entry, f::NAZIV_MATERIJALA).empty();
}

}  // namespace

// Lots of 10 at 2.00 and 30 at 4.00 give a quantity of 40 and a price of 140 / 40 = 3.50.
LotSummary lot_summary(const Json& entry, std::string_view code) {
    const auto lots = lots_of_entry(entry, code);
    if (lots.empty()) return {core::number_field(entry, f::KOLICINA), core::number_field(entry, f::CENA)};
    LotSummary s;
    double value = 0.0;
    for (const auto& lot : lots) {
        s.kolicina += lot.preostala_kolicina;
        value += lot.preostala_kolicina * lot.cena;
    }
    // The test keeps a remaining sum of 0 from becoming the divisor.
    s.cena = core::vece_od(s.kolicina, 0.0, QUANTITY_TOLERANCE) ? value / s.kolicina : 0.0;
    return s;
}

// For display only: "123" is shown as "000123" and "AB12" as it is, while lookups of lots and
// names go on with the raw key.
std::string shown_code(std::string_view key) {
    return core::all_ascii_digits(key) ? masterdata::pad_code(key) : std::string(key);
}

std::string last_entry_date(const Json& entry, std::string_view code) {
    if (!entry.is_object()) return std::string(NA);
    const auto lots = lots_of_entry(entry, code);
    std::string best;
    for (const auto& lot : lots)
        if (lot.datum > best) best = lot.datum;
    if (!best.empty()) return best;
    // Reached when no lot carries a date. The first of the two lists that is a non-empty array
    // decides, even if its last element has no date and the answer is an empty text.
    for (const auto key : {f::SERIJE, f::FIFO_SERIES}) {
        const auto it = entry.find(key);
        if (it != entry.end() && it->is_array() && !it->empty())
            return it->back().is_object() ? core::text_of(it->back(), f::DATUM) : std::string();
    }
    // best is empty here, so an entry that has lots but no date anywhere gives an empty text,
    // distinct from the "N/A" of an entry without lots.
    return lots.empty() ? std::string(NA) : best;
}

std::size_t entry_count(const Json& zalihe) {
    if (!zalihe.is_object()) return 0;
    // Cannot fall below 0, since the history key is itself part of the size.
    return zalihe.size() - (zalihe.contains(f::ISTORIJA_MAPE) ? 1 : 0);
}

std::size_t page_count(std::size_t entries, std::size_t page_size) {
    // Rounds up: with pages of 25, 50 entries give 74 / 25 = 2 pages, 51 give 75 / 25 = 3 and none
    // give 0.
    return page_size == 0 ? 0 : (entries + page_size - 1) / page_size;
}

// The totals come from the whole map and the rows from the asked page alone, so a page past the
// end has no rows but still the right totals.
PageView page_view(const Json& zalihe, const Json& cenovnik, std::size_t page, std::size_t page_size) {
    PageView view;
    view.items = entry_count(zalihe);
    view.pages = page_count(view.items, page_size);
    PriceListNames names(cenovnik);
    for_page(zalihe, page, page_size, [&](const std::string& key, const Json& entry) {
        StockRow row;
        row.kljuc = key;
        row.sifra = shown_code(key);
        row.jedinica = core::DEFAULT_UNIT;
        // An entry that is not an object still gets a row, with zeros and no name, so that the
        // rows stay in step with the entries counted in view.items.
        if (!entry.is_object()) {
            row.poslednji_ulaz = NA;
            view.rows.push_back(std::move(row));
            return;
        }
        const auto lots = lots_of_entry(entry, key);
        double booked = core::number_field(entry, f::KOLICINA);
        if (!lots.empty()) {
            const double ledger = ledger_quantity(lots);
            const auto stored = entry.find(f::KOLICINA);
            // A missing or non-numeric quantity is due for storing whatever number was read for it
            // above; a numeric one only when it differs from the ledger beyond the tolerance.
            if (stored == entry.end() || !stored->is_number() ||
                !core::isti_iznos(booked, ledger, QUANTITY_TOLERANCE))
                view.write_back = true;
            booked = ledger;
        }
        const LotSummary s = lot_summary(entry, key);
        // With nothing left in the lots their average price is 0, so the row falls back on the
        // entry's own price. For an entry without lots both branches give the same figures.
        if (core::vece_od(s.kolicina, 0.0, QUANTITY_TOLERANCE)) {
            row.kolicina = s.kolicina;
            row.cena = s.cena;
        } else {
            row.kolicina = booked;
            row.cena = core::number_field(entry, f::CENA);
        }
        row.vrednost = row.kolicina * row.cena;
        row.naziv = core::text_of(entry, f::NAZIV_MATERIJALA);
        // The price list is consulted only here, so a page whose entries all have names never
        // builds the name map.
        if (needs_name(key, entry)) {
            row.naziv = names(key);
            view.write_back = true;
        }
        row.jedinica = core::text_of(entry, f::JEDINICA, core::DEFAULT_UNIT);
        row.poslednji_ulaz = last_entry_date(entry, key);
        view.rows.push_back(std::move(row));
    });
    return view;
}

// Only builds the change and returns it. A page of 0 or a map of the wrong type gives an empty
// change, not a refusal.
core::Result<core::Change> write_back_page(const PageWriteBack& form, const core::Held& held,
                                           const core::Context&) {
    core::Change change;
    const Json& zalihe = held.get(core::DataSetId::zalihe);
    if (!zalihe.is_object() || form.page == 0 || form.page_size == 0) return change;
    PriceListNames names(held.get(core::DataSetId::cenovnik));
    const std::size_t first = (form.page - 1) * form.page_size, last = first + form.page_size;
    // position counts the entries that make up pages, place counts every key, because replace is
    // given the place in the whole map. If the history key stands second, the third key has
    // position 1 but place 2. place advances in the loop header so that no continue can skip it.
    std::size_t position = 0, place = 0;
    for (auto it = zalihe.begin(); it != zalihe.end(); ++it, ++place) {
        const std::string& key = it.key();
        if (key == f::ISTORIJA_MAPE) continue;
        const std::size_t at = position++;
        if (at < first) continue;
        if (at >= last) break;
        // No value means there is no quantity to book; a ledger of 0 is a value and is stored.
        const auto ledger = ledger_to_book(*it, key);
        const bool name = needs_name(key, *it);
        if (!ledger && !name) continue;
        // The held map is read-only, so the entry is copied; both corrections go into the one copy
        // and the entry is replaced once.
        Json entry = *it;
        if (ledger) entry[std::string(f::KOLICINA)] = *ledger;
        if (name) entry[std::string(f::NAZIV_MATERIJALA)] = names(key);
        change.replace(core::DataSetId::zalihe, place, std::move(entry));
    }
    return change;
}

std::vector<StockRow> search_rows(const Json& zalihe, std::string_view term) {
    std::vector<StockRow> rows;
    if (!zalihe.is_object()) return rows;
    // Folded once for all entries; a term of blanks alone becomes empty and matches everything.
    const std::string sought = core::lower_unicode(core::trim_ascii(term));
    for (const auto& [key, entry] : zalihe.items()) {
        if (key == f::ISTORIJA_MAPE) continue;
        const std::string naziv = entry.is_object() ? core::text_of(entry, f::NAZIV_MATERIJALA) : std::string();
        if (!sought.empty() && core::lower_unicode(naziv).find(sought) == std::string::npos &&
            core::lower_unicode(key).find(sought) == std::string::npos)
            continue;
        StockRow row;
        row.kljuc = key;
        row.sifra = key;
        row.naziv = naziv;
        // The figures can differ from those of page_view: with 12 booked and 10 left in the lots,
        // the search shows 12 and the page 10.
        row.kolicina = core::number_field(entry, f::KOLICINA);
        row.jedinica = entry.is_object() ? core::text_of(entry, f::JEDINICA, core::DEFAULT_UNIT)
                                         : std::string(core::DEFAULT_UNIT);
        row.cena = core::number_field(entry, f::CENA);
        row.vrednost = row.kolicina * row.cena;
        row.poslednji_ulaz = last_entry_date(entry, key);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> material_choices(const Json& cenovnik) {
    std::vector<std::string> choices;
    if (!cenovnik.is_array()) return choices;
    for (const auto& item : cenovnik) {
        if (!item.is_object()) continue;
        const std::string naziv = core::text_of(item, f::NAZIV);
        std::string sifra = masterdata::code_field(item, f::SIFRA_PROIZVODA);
        if (sifra.empty()) sifra = masterdata::code_field(item, f::SIFRA);
        const std::string tip = core::text_of(item, masterdata::fields::TIP_PROIZVODA, "Materijal");
        if (naziv.empty() || sifra.empty() || (tip != "Material" && tip != "Materijal")) continue;
        // choice_for_code gets the code back out of this text with split_display, so the format
        // must stay one which that function can take apart.
        choices.push_back(naziv + " (" + sifra + ")");
    }
    return choices;
}

// The index is valid for the list passed in only; if two choices carry the code, the first is
// returned.
std::optional<std::size_t> choice_for_code(const std::vector<std::string>& choices, std::string_view code) {
    const std::string sought = core::trim_ascii(code);
    // A blank code selects nothing, rather than being compared with the code parts.
    if (sought.empty()) return std::nullopt;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (masterdata::split_display(choices[i]).second == sought) return i;
    return std::nullopt;
}

}  // namespace vlx::stock
