// The materials side of finished goods: which stock entry a material name
// means, what the lines of a BOM need of each entry and where the stock
// falls short, the message of a shortage, and the history entry a draw or a
// return of materials writes into a stock entry. Nothing here changes a set
// but the entry it is handed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/json.h"
#include "core/result.h"

namespace vlx::production {

// The stock key of a material name: the first entry named so, else the name
// as a key, else the name with " (Materijal)", else without it.
std::optional<std::string> stock_key_for(const Json& zalihe, std::string_view naziv);
// Only the first rule: the first entry whose naziv_materijala is the name.
std::optional<std::string> stock_key_by_name(const Json& zalihe, std::string_view naziv);

// What BOM lines need of one stock entry: lines of one material (by their
// stock key) summed, in the order of first use; a material without an
// entry keeps its line.
struct Requirement {
    std::optional<std::string> key;  // nothing: no stock entry
    std::string materijal;
    double potrebno = 0.0;
};
std::vector<Requirement> requirements(const std::vector<std::pair<std::string, double>>& lines, const Json& zalihe);

struct Shortage {
    std::string materijal;
    double potrebno = 0.0;
    double dostupno = 0.0;
};
// The requirements the booked quantities of `zalihe` do not cover (beyond
// the quantity tolerance). A material without an entry is short whatever
// it needs when `missing_is_short`, else only when it needs more than 0.
std::vector<Shortage> shortages_of(const std::vector<Requirement>& requirements, const Json& zalihe,
                                   bool missing_is_short);

// The shortage message "{nema_dovoljno_zaliha_za_materijale}" with its lines.
core::Failure shortage_failure(const std::vector<Shortage>& shortages);

// Whether the materials of the record's BOM cover a quantity increase,
// against the booked quantities of `zalihe` (as freshly read). No BOM: yes.
std::pair<bool, std::vector<Shortage>> proveri_zalihe_za_izmenu(std::string_view stari_proizvod, double povecanje,
                                                                const Json& gotovi, const Json& boms,
                                                                const Json& zalihe, const Json& cenovnik);

// A history entry appended to a stock entry's `istorija` for a movement of
// a material through finished goods ("Izlaz" drawn, "Ulaz" returned), under
// a new "BOM" transaction id, at the time of day.
struct MaterialHistory {
    std::string_view materijal;
    std::string_view tip;
    double kolicina = 0.0;
    std::string_view napomena;
    double cena = 0.0;
    std::string_view sifra;  // the stock key
    std::string_view datum;
};
void append_material_history(Json& entry, const MaterialHistory& history, const core::Context& ctx);

}  // namespace vlx::production
