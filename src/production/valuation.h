// The value of a finished product by the materials in it, and the figures of
// the FIFO analysis and cost calculation windows. Nothing here changes data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace vlx::production {

// Material value per unit of a finished-goods record: its BOM's lines priced
// at each material's average price of the stock engine (the value of what
// remains over what remains), else the entry's `cena`; 0.0 without a BOM.
// `zalihe` is the stock map as freshly read.
double izracunaj_vrednost_materijala(const Json& proizvod, const Json& boms, const Json& zalihe,
                                     const Json& cenovnik);

// The same for every record, reading the stock map once (the table redraw).
std::vector<double> vrednosti_materijala(const Json& gotovi, const Json& boms, const Json& zalihe,
                                         const Json& cenovnik);

// One row of the FIFO analysis table.
struct AnalysisRow {
    std::string product;
    std::string datum;
    double kolicina = 0.0;
    double cena = 0.0;
    double ukupno = 0.0;
    std::string sixth;  // transaction type (ledger) or remaining quantity (records)
};

struct FifoAnalysis {
    bool ledger = false;  // rows from the stock ledger of the code, else from the records
    std::vector<AnalysisRow> rows;
    double ukupna_kolicina = 0.0;
    double prosecna_cena = 0.0;
    double ukupan_trosak = 0.0;  // ledger only
    std::size_t broj = 0;
};

// The analysis of a table row (code, name).
FifoAnalysis fifo_analiza(std::string_view sifra, std::string_view naziv, const Json& gotovi, const Json& zalihe);

struct CostCalculation {
    double materijal = 0.0;
    double rad = 0.0;
    double ostalo = 0.0;
    double jedinicna = 0.0;
    double kolicina = 0.0;
    double ukupno = 0.0;
};

// The cost of the first record of a name; nothing when no record has it.
std::optional<CostCalculation> kalkulacija_troskova(std::string_view naziv, const Json& gotovi, const Json& boms,
                                                    const Json& zalihe, const Json& cenovnik);

}  // namespace vlx::production
