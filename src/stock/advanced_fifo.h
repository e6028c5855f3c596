// The FIFO lot engine over the material stock map. An entry's `serije` is at
// once its FIFO lots and its movement ledger: inflows ("ulaz") and raising
// corrections carry a remaining quantity that draws take oldest first;
// outflows ("izlaz") and lowering corrections only count in the ledger.
//
// One stock truth: every movement made through the engine keeps, for an
// entry with lots, its booked `kolicina`, its ledger quantity (inflows +
// corrections - outflows) and the sum of its remaining quantities equal. The
// engine changes the lots; the caller changes `kolicina` by the same amount.
//
// The engine holds the map it was built over, reads the lot lists once, and
// after every change writes its lists back into that same map. It never
// saves: the caller saves the map, and builds a new engine whenever it
// replaces the map or changes a lot list by other means.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "stock/stock_fields.h"

namespace vlx::stock {

// One lot in memory.
struct FIFOSeries {
    double kolicina = 0.0;  // quantity of the movement; signed for a correction
    double cena = 0.0;      // unit price
    std::string datum;      // as the caller gave it; empty means undated
    std::string tip_transakcije{fields::ULAZ};
    std::string napomena;
    double preostala_kolicina = 0.0;  // what draws can still take
    long long load_order = 0;         // ties between lots of one date keep list order
};

// What one lot gave to a draw.
struct DrawnPart {
    double kolicina = 0.0;
    double cena = 0.0;
    std::string datum;
    std::string napomena;
};

// What a draw took, oldest lot first.
struct FifoDraw {
    std::vector<DrawnPart> parts;
    double kolicina = 0.0;    // the quantity asked for, all of it drawn
    double total_cost = 0.0;  // sum of part quantity x lot price
};

using FifoSeriesMap = std::map<std::string, std::vector<FIFOSeries>, std::less<>>;

class AdvancedFIFO {
public:
    // Reads the lot lists of the map: an entry's `serije` when it holds a
    // lot, else its older `fifo_series`. The top-level "istorija" list,
    // entries that are no record and lots that cannot be read are skipped
    // with a console line. A null pointer, or a map that is no record, gives
    // an engine without lots.
    explicit AdvancedFIFO(Json* zalihe_data);
    explicit AdvancedFIFO(Json& zalihe_data) : AdvancedFIFO(&zalihe_data) {}
    // An engine that only reads the map (reports, valuations): being const,
    // it can record no movement, so it never writes the map it was given and
    // the map need not be copied for it.
    static const AdvancedFIFO reading(const Json& zalihe_data) { return AdvancedFIFO(const_cast<Json*>(&zalihe_data)); }

    // Records one movement of a code. A lot of the same date text, a price
    // within a cent and the same type takes it (a correction only joins one
    // of its own sign); otherwise a new lot is appended. An inflow, and a
    // raising correction, add the quantity to what can be drawn; a lowering
    // correction first draws its size from the remaining quantities, oldest
    // first, as far as they reach. An entry without lots whose `kolicina` is
    // above 0 first gets an undated opening inflow of that quantity at its
    // `cena`, so its old stock stays counted. A lot for a code that is not a
    // key of the map stays in the engine and is never written. `materijal`
    // is not used.
    void add_fifo_series_by_code(std::string_view product_code, std::string_view materijal, double kolicina,
                                 double cena, std::string_view datum, std::string_view tip_transakcije = fields::ULAZ,
                                 std::string_view napomena = {});

    // Draws a quantity oldest first, all or nothing: when the remaining
    // quantities cannot cover it, nothing changes and the refusal says what
    // is missing (`nedovoljno_zaliha_nedostaje`, {nedostaje}); a code without
    // lots is refused with `nema_fifo_serija_za_ovaj_proizvod`. A successful
    // draw records one outflow lot of the quantity at cost / quantity, dated
    // today, with the note given; the caller lowers `kolicina` by the
    // quantity. A quantity of 0 or less draws nothing and succeeds.
    core::Result<FifoDraw> consume_fifo_series_by_code(std::string_view product_code, double kolicina,
                                                       std::string_view napomena = {});
    // The same with the outflow lot dated `datum`, as an operation dates it
    // by its context.
    core::Result<FifoDraw> consume_fifo_series_by_code(std::string_view product_code, double kolicina,
                                                       std::string_view napomena, std::string_view datum);

    // The material issue: draws like consume_fifo_series_by_code, but records
    // its outflow lot at the given price and date, and gives an entry without
    // lots its opening inflow first (as adding does).
    core::Result<FifoDraw> issue_fifo_series_by_code(std::string_view product_code, double kolicina, double cena,
                                                     std::string_view datum, std::string_view napomena = {});

    // The code's ledger report, or nothing when the code has no lots:
    // product_code, ukupna_kolicina (inflows + corrections - outflows),
    // ukupan_trosak (value of inflows and corrections), prosecna_cena (value
    // of the remaining quantities / the remaining quantity; the inflow
    // average when nothing remains), broj_transakcija, broj_ulaza,
    // broj_izlaza, datum_izvestaja (today) and transakcije (the lots in date
    // order, ids "1".."n" by list position). Changes nothing.
    std::optional<Json> get_fifo_report_by_code(std::string_view product_code) const;

    // Each code's lots in list order.
    const FifoSeriesMap& fifo_series() const { return fifo_series_; }

private:
    bool has_lots(std::string_view code) const;
    double opening_quantity(std::string_view code) const;
    std::vector<FIFOSeries>& lots_for(std::string_view code);
    core::Result<FifoDraw> draw(std::string_view code, double kolicina, std::optional<double> cena,
                                std::string_view datum, std::string_view napomena, bool open_entry);
    void write_back();

    Json* zalihe_;
    FifoSeriesMap fifo_series_;
    long long next_load_order_ = 0;
};

// A new engine over the map; nothing is cached between calls.
AdvancedFIFO get_advanced_fifo(Json& zalihe_data);

// The lots of one stock entry with the loading defaults (`serije`, else
// `fifo_series`); empty when it holds none. Load-order numbers start at 0.
std::vector<FIFOSeries> lots_of_entry(const Json& entry, std::string_view product_code = {});

// Inflows + corrections - outflows: quantities of the lots, not remainders.
double ledger_quantity(const std::vector<FIFOSeries>& lots);
// Sum of the remaining quantities.
double fifo_quantity(const std::vector<FIFOSeries>& lots);

// A lot's place in time for drawing and for the report: "%Y-%m-%d",
// "%Y-%m-%d %H:%M:%S", "%d.%m.%Y", "%d.%m.%Y %H:%M:%S", "%Y/%m/%d" and
// "%d/%m/%Y" tried in turn, then again on the text cleaned of everything but
// digits, "-", ".", "/", blanks and ":". Empty or unreadable text is the
// earliest moment (the smallest key).
long long lot_date_key(std::string_view datum);

// The finished-goods issue's reading, stricter than the engine's: only
// "%Y-%m-%d", "%Y-%m-%d %H:%M:%S", "%d.%m.%Y" and "%d.%m.%Y %H:%M:%S" on the
// whole text; anything else ("2024/06/01" too) is the earliest moment.
long long issue_date_key(std::string_view datum);

// Today as "%Y-%m-%d".
std::string danasnji_datum();

}  // namespace vlx::stock
