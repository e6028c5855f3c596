/*
 * Keeps the stock lots of each product in memory, draws from them oldest first, and writes them
 * back into the JSON stock map they were loaded from. Loading gives each readable lot a running
 * load order, and drawing sorts by a numeric date key with that order as the tie-breaker.
 * Additions and draws both change the in-memory lots first and then store them through the same
 * write-back. A lot carries two figures: its recorded quantity, which feeds the ledger, and what
 * remains of it, which is what a draw can take. An entry that has a quantity but no lots can be
 * turned into a first lot when something is added or issued. The report reads the in-memory lots
 * and changes nothing.
 */
#include "stock/advanced_fifo.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <iostream>
#include <numeric>

#include <QDate>

#include "core/app_logger.h"
#include "core/numbers.h"
#include "core/text.h"

namespace vlx::stock {

using core::QUANTITY_TOLERANCE;

namespace {

// Key of an empty or unreadable date. It is below every packed date, so such lots sort first and
// are drawn before dated ones.
constexpr long long EARLIEST = LLONG_MIN;

// Lots merge when their prices lie less than a cent apart. Prices typed a
// cent apart (10.00 and 10.01) differ by 0.00999... in binary, so the bound
// sits just below the cent.
constexpr double MERGE_PRICE_TOLERANCE = core::AMOUNT_TOLERANCE - 1e-9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads min..max digits at pos.
std::optional<int> read_number(std::string_view s, std::size_t& pos, int min_digits, int max_digits) {
    // On failure pos stays behind the digits already read. That is harmless because the caller
    // drops the whole pattern and the next one starts again at zero.
    int value = 0, n = 0;
    while (pos < s.size() && n < max_digits && is_digit(s[pos])) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    if (n < min_digits) return std::nullopt;
    return value;
}

// One strptime-like pattern over the whole text: Y four digits, m d H M S one
// or two, a blank matching any run of blanks, other characters themselves.
std::optional<long long> read_with(std::string_view s, std::string_view pattern) {
    // Time parts stay zero when the pattern has none, so a date alone counts as midnight of that
    // day.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char p = pattern[i];
        std::optional<int> v;
        switch (p) {
            case 'Y': v = read_number(s, pos, 4, 4); if (v) y = *v; break;
            case 'm': v = read_number(s, pos, 1, 2); if (v) mo = *v; break;
            case 'd': v = read_number(s, pos, 1, 2); if (v) d = *v; break;
            // Hours, minutes and seconds are range-checked here by emptying v, which fails the
            // pattern below. Month and day are left to QDate at the end, which also knows month
            // lengths and leap years.
            case 'H': v = read_number(s, pos, 1, 2); if (v && *v < 24) h = *v; else v.reset(); break;
            case 'M': v = read_number(s, pos, 1, 2); if (v && *v < 60) mi = *v; else v.reset(); break;
            case 'S': v = read_number(s, pos, 1, 2); if (v && *v < 60) se = *v; else v.reset(); break;
            case ' ': {
                const std::size_t start = pos;
                while (pos < s.size() && s[pos] == ' ') ++pos;
                // A blank in the pattern needs at least one blank in the text, so a date and time
                // run together do not match.
                if (pos == start) return std::nullopt;
                continue;
            }
            default:
                if (pos >= s.size() || s[pos] != p) return std::nullopt;
                ++pos;
                continue;
        }
        if (!v) return std::nullopt;
    }
    // The pattern must use up the whole text. Without this, "Y-m-d" would accept "2024-03-05
    // 14:30:00" and lose the time.
    if (pos != s.size() || !QDate(y, mo, d).isValid()) return std::nullopt;
    // Packs the parts as decimal digits so that comparing numbers compares moments: 2024-03-05
    // 14:30:00 becomes 20240305143000, and the date alone becomes 20240305000000.
    return ((((static_cast<long long>(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + se;
}

std::optional<long long> read_date(std::string_view s) {
    // The order of the patterns does not affect the result. Y takes exactly four digits, so
    // "05/03/2024" fails "Y/m/d" at once and is read by "d/m/Y", while "2024/03/05" fails the
    // latter after its first two digits.
    static constexpr std::array<std::string_view, 6> patterns = {"Y-m-d", "Y-m-d H:M:S", "d.m.Y",
                                                                 "d.m.Y H:M:S", "Y/m/d",  "d/m/Y"};
    for (const auto pattern : patterns)
        if (auto key = read_with(s, pattern)) return key;
    return std::nullopt;
}

bool is_ulaz(const FIFOSeries& lot) { return lot.tip_transakcije == fields::ULAZ; }
bool is_izlaz(const FIFOSeries& lot) { return lot.tip_transakcije == fields::IZLAZ; }
bool is_izmena(const FIFOSeries& lot) { return lot.tip_transakcije == fields::IZMENA; }

// Quantities are doubles, so tests for something left go through the shared tolerance instead of a
// bare comparison with zero.
bool above_zero(double x) { return core::vece_od(x, 0.0, QUANTITY_TOLERANCE); }

// Whether a movement of this type and quantity can be drawn from later.
bool adds_remaining(std::string_view tip, double kolicina) {
    return tip == fields::ULAZ || (tip == fields::IZMENA && above_zero(kolicina));
}

// The lots in drawing order: by date, ties by load order.
std::vector<std::size_t> date_order(const std::vector<FIFOSeries>& lots) {
    // Each date is parsed once into a key before sorting; parsing inside the comparison would
    // repeat that work for every pair compared.
    std::vector<std::pair<long long, std::size_t>> keyed;
    keyed.reserve(lots.size());
    for (std::size_t i = 0; i < lots.size(); ++i) keyed.emplace_back(lot_date_key(lots[i].datum), i);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return lots[a.second].load_order < lots[b.second].load_order;
    });
    // Returns indexes, not lots, so the list keeps its stored order and the caller can change the
    // lots in place.
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed) order.push_back(k.second);
    return order;
}

// Lowers remaining quantities oldest first by up to `kolicina`; returns the parts.
std::vector<DrawnPart> take_remaining(std::vector<FIFOSeries>& lots, double kolicina, double& cost) {
    // With 5 left at 10.00 and then 10 left at 12.00, taking 8 gives the parts 5 and 3 and adds 50
    // + 36 = 86 to cost. The cost is added to, not reset, so callers start it at zero. When the
    // lots run out the loop just ends with less taken, so a caller that needs the full quantity
    // must check beforehand.
    std::vector<DrawnPart> parts;
    double still = kolicina;
    for (const std::size_t i : date_order(lots)) {
        if (!above_zero(still)) break;
        FIFOSeries& lot = lots[i];
        if (!above_zero(lot.preostala_kolicina)) continue;
        const double part = std::min(still, lot.preostala_kolicina);
        lot.preostala_kolicina -= part;
        // Clears the rounding residue of the subtraction, so a used-up lot is stored with exactly
        // zero.
        if (!above_zero(lot.preostala_kolicina)) lot.preostala_kolicina = 0.0;
        still -= part;
        cost += part * lot.cena;
        parts.push_back({part, lot.cena, lot.datum, lot.napomena});
    }
    return parts;
}

// A lot field that may be absent: absent or null gives the fallback, a
// value that is no number gives nothing (the lot cannot be read).
std::optional<double> optional_number(const Json& lot, std::string_view key, double fallback) {
    const auto it = lot.find(key);
    if (it == lot.end() || it->is_null()) return fallback;
    return core::number_of(*it);
}

std::optional<FIFOSeries> read_lot(const Json& stored) {
    FIFOSeries lot;
    const auto kolicina = optional_number(stored, fields::KOLICINA, 0.0);
    if (!kolicina) return std::nullopt;
    lot.kolicina = *kolicina;
    // The first of the two price keys that is present wins. A lot with neither is still accepted
    // and keeps the default price, while a price that is no number rejects the lot.
    const Json* price = core::first_present(stored, {fields::CENA_PO_JEDINICI, fields::CENA});
    if (price) {
        const auto cena = core::number_of(*price);
        if (!cena) return std::nullopt;
        lot.cena = *cena;
    }
    lot.datum = core::text_of(stored, fields::DATUM);
    lot.tip_transakcije = core::text_of(stored, fields::TIP_TRANSAKCIJE, fields::ULAZ);
    lot.napomena = core::text_of(stored, fields::NAPOMENA);
    // The type has to be read before this line because the fallback depends on it: an ULAZ lot of
    // 10 without a stored remainder counts as untouched with 10 left, and a lot of another type
    // gets 0. A lot without a type is taken as ULAZ.
    const auto remaining = optional_number(stored, fields::PREOSTALA_KOLICINA, is_ulaz(lot) ? lot.kolicina : 0.0);
    if (!remaining) return std::nullopt;
    lot.preostala_kolicina = *remaining;
    return lot;
}

// Reads one entry's lots, numbering them from `counter` on.
std::vector<FIFOSeries> read_entry_lots(const Json& entry, std::string_view code, long long& counter) {
    std::vector<FIFOSeries> lots;
    const Json* list = nullptr;
    // The lots come from one key only, the first that holds a non-empty list. The two lists are
    // not joined, so SERIJE hides FIFO_SERIES as soon as it has a record.
    for (const auto key : {fields::SERIJE, fields::FIFO_SERIES}) {
        const auto it = entry.find(key);
        if (it == entry.end()) continue;
        if (!it->is_array()) {
            // Null and an empty object are taken as "no lots" without a warning; other values that
            // are not a list are logged.
            if (!it->is_null() && !(it->is_object() && it->empty()))
                qCWarning(lcStock).noquote().nospace()
                        << "AdvancedFIFO: lots of " << core::to_qstring(code) << " are no list; skipped";
            continue;
        }
        if (it->empty()) continue;
        list = &*it;
        break;
    }
    if (!list) return lots;
    lots.reserve(list->size());
    for (const auto& stored : *list) {
        if (!stored.is_object()) {
            qCWarning(lcStock).noquote().nospace()
                    << "AdvancedFIFO: a lot of " << core::to_qstring(code) << " is no record; skipped";
            continue;
        }
        auto lot = read_lot(stored);
        if (!lot) {
            qCCritical(lcStock).noquote().nospace()
                    << "AdvancedFIFO: a lot of " << core::to_qstring(code) << " cannot be read; skipped";
            continue;
        }
        // Only lots that could be read use up a number, so the load order follows their order in
        // the stored list.
        lot->load_order = counter++;
        lots.push_back(std::move(*lot));
    }
    return lots;
}

Json stored_lot(const FIFOSeries& lot, std::size_t position, std::string_view code) {
    Json out = Json::object();
    // The id is the place in the list counted from 1, set anew on each write. The load order is
    // not stored; the order of the list carries it to the next load.
    out[std::string(fields::ID)] = std::to_string(position);
    out[std::string(fields::KOLICINA)] = lot.kolicina;
    out[std::string(fields::CENA_PO_JEDINICI)] = lot.cena;
    out[std::string(fields::DATUM)] = lot.datum;
    out[std::string(fields::TIP_TRANSAKCIJE)] = lot.tip_transakcije;
    out[std::string(fields::NAPOMENA)] = lot.napomena;
    out[std::string(fields::SIFRA_PROIZVODA)] = std::string(code);
    out[std::string(fields::PREOSTALA_KOLICINA)] = lot.preostala_kolicina;
    return out;
}

core::Failure nothing_to_draw() {
    return {"nema_fifo_serija_za_ovaj_proizvod", Json::object(), "No FIFO series for this product"};
}

core::Failure missing(double nedostaje) {
    return {"nedovoljno_zaliha_nedostaje", {{"nedostaje", core::quantity_text(nedostaje)}},
            "Nedovoljno zaliha. Nedostaje {nedostaje}"};
}

}  // namespace

long long lot_date_key(std::string_view datum) {
    if (datum.empty()) return EARLIEST;
    if (auto key = read_date(datum)) return *key;
    // Second attempt with only digits, separators and blanks kept, so "(05.03.2024)" reads as
    // 20240305000000. The untouched text goes first so that a well-formed date does not depend on
    // this clean-up.
    std::string cleaned;
    for (const char c : datum)
        if (is_digit(c) || c == '-' || c == '.' || c == '/' || c == ' ' || c == ':') cleaned.push_back(c);
    if (auto key = read_date(cleaned)) return *key;
    return EARLIEST;
}

long long issue_date_key(std::string_view datum) {
    // Stricter than lot_date_key: no slash patterns and no clean-up. "05/03/2024" gives EARLIEST
    // here but a real key there, so the two are not interchangeable for such texts.
    static constexpr std::array<std::string_view, 4> patterns = {"Y-m-d", "Y-m-d H:M:S", "d.m.Y", "d.m.Y H:M:S"};
    for (const auto pattern : patterns)
        if (auto key = read_with(datum, pattern)) return *key;
    return EARLIEST;
}

std::string danasnji_datum() { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); }

std::vector<FIFOSeries> lots_of_entry(const Json& entry, std::string_view product_code) {
    // The numbering starts at zero for this one call, so these load orders only compare within the
    // returned list.
    long long counter = 0;
    if (!entry.is_object()) return {};
    return read_entry_lots(entry, product_code, counter);
}

double ledger_quantity(const std::vector<FIFOSeries>& lots) {
    double total = 0.0;
    for (const auto& lot : lots) {
        // An IZMENA quantity carries its own sign and is added as it is, whereas IZLAZ is stored
        // positive and subtracted: 10 in, a change of -2 and 3 out give 5. Lots of other types do
        // not count.
        if (is_ulaz(lot) || is_izmena(lot)) total += lot.kolicina;
        else if (is_izlaz(lot)) total -= lot.kolicina;
    }
    return total;
}

double fifo_quantity(const std::vector<FIFOSeries>& lots) {
    double total = 0.0;
    // Sums what can still be drawn, whatever the type of the lot; draw checks its request against
    // this figure, not against the ledger.
    for (const auto& lot : lots) total += lot.preostala_kolicina;
    return total;
}

// Keeps the pointer, not a copy: later changes are written into the caller's map, which must
// therefore outlive this object. Without a usable map the object starts with no lots, and an array
// is accepted silently as such a case.
AdvancedFIFO::AdvancedFIFO(Json* zalihe_data) : zalihe_(zalihe_data) {
    if (!zalihe_) {
        std::cout << "[WARNING] AdvancedFIFO: no stock map; no lots" << std::endl;
        return;
    }
    if (zalihe_->is_array()) return;
    if (!zalihe_->is_object()) {
        std::cout << "[WARNING] AdvancedFIFO: the stock map is no map; no lots" << std::endl;
        return;
    }
    try {
        for (const auto& [code, entry] : zalihe_->items()) {
            // This key sits among the product codes but is not a product, so it is passed over
            // without a warning.
            if (code == fields::ISTORIJA_MAPE) continue;
            if (!entry.is_object()) {
                qCWarning(lcStock).noquote().nospace()
                        << "AdvancedFIFO: entry " << core::to_qstring(code) << " is no record; skipped";
                continue;
            }
            // One counter runs through all products, so new lots added later get higher load
            // orders than everything loaded.
            auto lots = read_entry_lots(entry, code, next_load_order_);
            // A product without lots gets no element here, so its report comes back empty until
            // something is added to it.
            if (!lots.empty()) fifo_series_.emplace(code, std::move(lots));
        }
    } catch (const std::exception& e) {
        qCCritical(lcStock).noquote().nospace() << "AdvancedFIFO: loading failed: " << e.what();
        // After an exception the lots read so far are dropped too, so that no partly loaded stock
        // is drawn from or written back.
        fifo_series_.clear();
    }
}

AdvancedFIFO get_advanced_fifo(Json& zalihe_data) { return AdvancedFIFO(zalihe_data); }

bool AdvancedFIFO::has_lots(std::string_view code) const {
    const auto it = fifo_series_.find(code);
    return it != fifo_series_.end() && !it->second.empty();
}

// The quantity an entry without lots brings into its first lot.
double AdvancedFIFO::opening_quantity(std::string_view code) const {
    // Existing lots rule out an opening quantity. This is also what keeps the entry's quantity
    // from being counted twice once lots_for has made a lot of it.
    if (has_lots(code) || !zalihe_ || !zalihe_->is_object()) return 0.0;
    const auto it = zalihe_->find(code);
    if (it == zalihe_->end() || !it->is_object()) return 0.0;
    const double kolicina = core::number_field(*it, fields::KOLICINA);
    return above_zero(kolicina) ? kolicina : 0.0;
}

std::vector<FIFOSeries>& AdvancedFIFO::lots_for(std::string_view code) {
    auto it = fifo_series_.find(code);
    if (it == fifo_series_.end()) it = fifo_series_.emplace(std::string(code), std::vector<FIFOSeries>{}).first;
    // The element just created is still empty and has_lots asks for at least one lot, so creating
    // it first does not hide the opening quantity.
    const double opening = opening_quantity(code);
    if (above_zero(opening)) {
        FIFOSeries lot;
        lot.kolicina = opening;
        // The find cannot miss here: a positive opening quantity means the entry exists and is an
        // object.
        lot.cena = core::number_field(*zalihe_->find(code), fields::CENA);
        lot.preostala_kolicina = opening;
        lot.load_order = next_load_order_++;
        it->second.push_back(std::move(lot));
    }
    return it->second;
}

void AdvancedFIFO::add_fifo_series_by_code(std::string_view product_code, std::string_view /*materijal*/,
                                           double kolicina, double cena, std::string_view datum,
                                           std::string_view tip_transakcije, std::string_view napomena) {
    auto& lots = lots_for(product_code);
    // A negative IZMENA takes its amount from the oldest lots first and is then recorded with
    // nothing remaining. With 10 in stock, a change of -3 leaves 7 in both the ledger and the
    // remaining total. When less than that is left, the lots stop at zero while the full change is
    // still recorded.
    const bool lowering = tip_transakcije == fields::IZMENA && core::vece_od(0.0, kolicina, QUANTITY_TOLERANCE);
    if (lowering) {
        double cost = 0.0;
        take_remaining(lots, -kolicina, cost);
    }
    // Raising and lowering changes stay in separate lots. If -3 were merged into a +5 lot while
    // the 3 came out of an older one, that lot would show a quantity of 2 with 5 remaining.
    const auto same_sign = [&](const FIFOSeries& lot) {
        return tip_transakcije != fields::IZMENA || (lot.kolicina < 0.0) == (kolicina < 0.0);
    };
    // Dates are compared as text, so the same day written in two formats gives two lots. A merged
    // lot keeps its load order and with it its turn in drawing.
    const auto match = std::find_if(lots.begin(), lots.end(), [&](const FIFOSeries& lot) {
        return lot.datum == datum && core::isti_iznos(lot.cena, cena, MERGE_PRICE_TOLERANCE) && lot.tip_transakcije == tip_transakcije &&
               same_sign(lot);
    });
    if (match != lots.end()) {
        match->kolicina += kolicina;
        if (adds_remaining(tip_transakcije, kolicina)) match->preostala_kolicina += kolicina;
        // An existing note is kept; the new one only fills an empty one.
        if (!napomena.empty() && match->napomena.empty()) match->napomena = std::string(napomena);
    } else {
        FIFOSeries lot;
        lot.kolicina = kolicina;
        lot.cena = cena;
        lot.datum = std::string(datum);
        lot.tip_transakcije = std::string(tip_transakcije);
        lot.napomena = std::string(napomena);
        lot.preostala_kolicina = adds_remaining(tip_transakcije, kolicina) ? kolicina : 0.0;
        lot.load_order = next_load_order_++;
        lots.push_back(std::move(lot));
    }
    write_back();
}

core::Result<FifoDraw> AdvancedFIFO::draw(std::string_view code, double kolicina, std::optional<double> cena,
                                          std::string_view datum, std::string_view napomena, bool open_entry) {
    // Only computed here, not yet turned into a lot, so a request refused below leaves the lots
    // and the map as they were.
    const double opening = open_entry ? opening_quantity(code) : 0.0;
    if (!has_lots(code) && !above_zero(opening)) return nothing_to_draw();
    FifoDraw result;
    // A quantity of zero or less succeeds with an empty draw and adds no lot, but the lots are
    // still written back.
    if (!above_zero(kolicina)) {
        write_back();
        return result;
    }
    const auto it = fifo_series_.find(code);
    // The product may have no element yet when only the opening quantity makes the draw possible,
    // hence the check for end.
    const double available = (it == fifo_series_.end() ? 0.0 : fifo_quantity(it->second)) + opening;
    // Must come before the first change: take_remaining would otherwise empty the lots and come up
    // short with no way back.
    if (core::vece_od(kolicina, available, QUANTITY_TOLERANCE)) return missing(kolicina - available);

    // Without open_entry the iterator is valid, since the first check has already required lots.
    // With it, lots_for may insert an element and the opening lot, whose quantity was counted in
    // the available amount.
    auto& lots = open_entry ? lots_for(code) : it->second;
    result.kolicina = kolicina;
    result.parts = take_remaining(lots, kolicina, result.total_cost);
    FIFOSeries out;
    out.kolicina = kolicina;
    // Without a given price the lot gets the average cost of its parts: 86 for 8 pieces gives
    // 10.75. The quantity is above zero at this point, so the division is defined.
    out.cena = cena ? *cena : result.total_cost / kolicina;
    out.datum = std::string(datum);
    out.tip_transakcije = std::string(fields::IZLAZ);
    out.napomena = std::string(napomena);
    out.load_order = next_load_order_++;
    // Each draw appends a lot of its own, even for the same day and price; the merging in
    // add_fifo_series_by_code does not apply here.
    lots.push_back(std::move(out));
    write_back();
    return result;
}

core::Result<FifoDraw> AdvancedFIFO::consume_fifo_series_by_code(std::string_view product_code, double kolicina,
                                                                 std::string_view napomena) {
    return consume_fifo_series_by_code(product_code, kolicina, napomena, danasnji_datum());
}

core::Result<FifoDraw> AdvancedFIFO::consume_fifo_series_by_code(std::string_view product_code, double kolicina,
                                                                 std::string_view napomena, std::string_view datum) {
    // Passes no price, so the average cost is recorded, and does not open an entry: a product that
    // has a quantity but no lots fails with "no series".
    return draw(product_code, kolicina, std::nullopt, datum, napomena, false);
}

core::Result<FifoDraw> AdvancedFIFO::issue_fifo_series_by_code(std::string_view product_code, double kolicina,
                                                               double cena, std::string_view datum,
                                                               std::string_view napomena) {
    // Records the given price on the lot, while total_cost in the result still comes from the lots
    // drawn. An entry without lots is opened first.
    return draw(product_code, kolicina, cena, datum, napomena, true);
}

void AdvancedFIFO::write_back() {
    if (!zalihe_ || !zalihe_->is_object() || fifo_series_.empty()) return;
    // Walks the map rather than the lots, so no entries are created: lots of a code that the map
    // lacks stay in memory only. Every product with lots is rewritten, not just the one that
    // changed.
    for (auto& [code, entry] : zalihe_->items()) {
        if (!entry.is_object()) continue;
        const auto it = fifo_series_.find(code);
        if (it == fifo_series_.end()) continue;
        Json list = Json::array();
        std::size_t position = 0;
        for (const auto& lot : it->second) list.push_back(stored_lot(lot, ++position, code));
        // Replaces the SERIJE list alone. The entry's own quantity and price are left as they are,
        // so keeping them in step is up to the caller.
        entry[std::string(fields::SERIJE)] = std::move(list);
    }
}

std::optional<Json> AdvancedFIFO::get_fifo_report_by_code(std::string_view product_code) const {
    const auto it = fifo_series_.find(product_code);
    if (it == fifo_series_.end()) return std::nullopt;
    const auto& lots = it->second;

    double ledger = 0.0, value = 0.0, inflow = 0.0, inflow_value = 0.0, remaining = 0.0, remaining_value = 0.0;
    int ulazi = 0, izlazi = 0;
    for (const auto& lot : lots) {
        if (is_ulaz(lot)) {
            ledger += lot.kolicina;
            value += lot.kolicina * lot.cena;
            inflow += lot.kolicina;
            inflow_value += lot.kolicina * lot.cena;
            ++ulazi;
        } else if (is_izlaz(lot)) {
            // An IZLAZ lot lowers the quantity but not the value, so the reported total cost
            // covers ULAZ and IZMENA lots only.
            ledger -= lot.kolicina;
            ++izlazi;
        } else if (is_izmena(lot)) {
            ledger += lot.kolicina;
            value += lot.kolicina * lot.cena;
        }
        remaining += lot.preostala_kolicina;
        remaining_value += lot.preostala_kolicina * lot.cena;
    }
    double prosecna = 0.0;
    // The average is over what is still in stock, and over all ULAZ lots once nothing is left.
    // With 0 left at 10.00 and 7 at 12.00 it is 12.00; after the last piece goes, lots of 5 and 10
    // give 170 / 15, about 11.33. With neither it stays 0.
    if (above_zero(remaining)) prosecna = remaining_value / remaining;
    else if (above_zero(inflow)) prosecna = inflow_value / inflow;

    Json transakcije = Json::array();
    std::vector<std::size_t> order(lots.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indexes by date only; the stable sort keeps lots of equal date in list order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lot_date_key(lots[a].datum) < lot_date_key(lots[b].datum); });
    for (const std::size_t i : order) {
        const auto& lot = lots[i];
        const bool valued = is_ulaz(lot) || is_izmena(lot);
        Json row = Json::object();
        // Uses the position in the list, not in the sorted rows, so the id agrees with the one
        // stored_lot writes.
        row[std::string(fields::ID)] = std::to_string(i + 1);
        row[std::string(fields::DATUM)] = lot.datum;
        row[std::string(fields::KOLICINA)] = lot.kolicina;
        row[std::string(fields::TIP_TRANSAKCIJE)] = lot.tip_transakcije;
        row[std::string(fields::CENA_PO_JEDINICI)] = lot.cena;
        row[std::string(fields::UKUPAN_TROSAK)] = valued ? lot.kolicina * lot.cena : 0.0;
        row[std::string(fields::NAPOMENA)] = lot.napomena;
        transakcije.push_back(std::move(row));
    }

    Json report = Json::object();
    report[std::string(fields::PRODUCT_CODE)] = std::string(product_code);
    report[std::string(fields::UKUPNA_KOLICINA)] = ledger;
    report[std::string(fields::UKUPAN_TROSAK)] = value;
    report[std::string(fields::PROSECNA_CENA)] = prosecna;
    report[std::string(fields::BROJ_TRANSAKCIJA)] = lots.size();
    report[std::string(fields::BROJ_ULAZA)] = ulazi;
    report[std::string(fields::BROJ_IZLAZA)] = izlazi;
    report[std::string(fields::DATUM_IZVESTAJA)] = danasnji_datum();
    report[std::string(fields::TRANSAKCIJE)] = std::move(transakcije);

    if (zalihe_ && zalihe_->is_object()) {
        const auto entry = zalihe_->find(product_code);
        // A difference is only logged. The report keeps the ledger figure and the entry is not
        // corrected.
        if (entry != zalihe_->end() && entry->is_object() &&
            !core::isti_iznos(core::number_field(*entry, fields::KOLICINA), ledger))
            qCInfo(lcStock).noquote().nospace() << core::to_qstring(product_code)
                                                << ": stored quantity differs from the lots; the FIFO figure is used";
    }
    return report;
}

}  // namespace vlx::stock
