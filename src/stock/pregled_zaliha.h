// The stock overview as data: the materials of the stock map, the whole price
// list and the finished goods as table rows with their totals, and the PDF
// report and three-sheet workbook written from the same rows. Nothing here
// changes a data set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"

namespace vlx::stock::pregled {

struct MaterialRow {
    std::string materijal;  // the stock key, which is the product code
    double kolicina = 0.0;  // the stored (booked) quantity
    std::string jedinica;
    double cena = 0.0;
    double vrednost = 0.0;  // kolicina × cena
};

struct PriceListRow {
    std::string sifra_proizvoda, naziv;
    double cena = 0.0;
    std::string jedinica, tip_proizvoda, datum_dodavanja;
};

struct ProductRow {
    std::string sifra_proizvoda, naziv;
    double kolicina = 0.0;
    std::string jedinica;
    double cena = 0.0;
    double vrednost = 0.0;
    std::string datum_kreiranja;
};

struct Summary {
    std::size_t materials = 0;
    std::size_t price_list = 0;
    std::size_t products = 0;
    double materials_value = 0.0;
    double products_value = 0.0;
    double total_value = 0.0;     // the price list is not valued
    double total_quantity = 0.0;  // materials and finished goods, whatever their units
};

struct Overview {
    std::vector<MaterialRow> materials;
    std::vector<PriceListRow> price_list;
    std::vector<ProductRow> products;
    Summary summary;
};

// The rows in stored order (map order for the stock, list order otherwise).
// The stock map's top-level "istorija" is no material; every other key is
// one row, "UNMAPPED" included (with the defaults: unit "kom", 0 elsewhere).
// A set of the wrong shape gives no rows.
Overview build_overview(const Json& zalihe, const Json& cenovnik, const Json& gotovi_proizvodi);

// The captions of the page and its reports in the current language.
struct Captions {
    // table headings
    std::string materijal, kolicina, jedinica, cena, ukupna_vrednost;
    std::string product_code_6_digits, name, price, unit, tip_proizvoda, date;
    std::string sifra_proizvoda, proizvod, datum_kreiranja;
    // summary
    std::string total, materials, price_list, products, vrednost, kom;
    // reports
    std::string pregled_zaliha, izdavalac, pib, maticni_broj, datum_izvestaja;
    std::string zalihe_materials, zalihe_gotovih_products, zalihe_products, sumarni_pregled;
    std::string materijali, proizvodi, broj_stavki, total_value, datum, program_title;
    // what stands in the issuer box for a field the company record lacks
    std::string nepoznato;

    static Captions current();
};

// "📦 TOTAL: 3 materials, 12 Price List, 2 products | Value: RSD 10.00 |
// Quantity: 150.00 pcs"; `money` is the total value as the currency display
// writes it.
std::string summary_text(const Summary& summary, const Captions& c, std::string_view money);

// "PDF_izvestaji/pregled_zaliha_20240501_143000.pdf" and
// "excel_izvestaji/pregled_zaliha_20240501_143000.xlsx", relative to the
// working directory; `stamp` is the local time as "%Y%m%d_%H%M%S".
inline constexpr std::string_view PDF_FOLDER = "PDF_izvestaji";
inline constexpr std::string_view EXCEL_FOLDER = "excel_izvestaji";
std::string pdf_file_name(std::string_view stamp);
std::string excel_file_name(std::string_view stamp);

struct ReportInput {
    const Overview* overview = nullptr;
    Captions captions;
    Json company = Json::object();  // the company record
    std::string logo_path;          // printed when it names a readable image
    std::string report_time;        // local time as "%d.%m.%Y %H:%M"
    std::string currency;           // the company currency code
};

// Writes the PDF report (A4, one-inch margins): the optional logo, the
// bordered issuer box, the title and date, the materials and finished-goods
// tables and the summary table. A failure to write is refused with
// `pdf_nije_sacuvan`. `progress` hears the pages laid out; a false answer
// stops it with no file written (refused with "izvoz_otkazan").
core::Status write_pdf(const ReportInput& input, const std::string& path, const core::Progress& progress = {});

// Writes the three-sheet workbook (materials, finished goods, summary).
// Refused with `greska_pri_kreiranju_excel_fajla` {e} when it cannot be
// written. `progress` hears the rows of both tables written every few
// hundred; a false answer stops it with no file written (refused with
// "izvoz_otkazan").
core::Status write_workbook(const ReportInput& input, const std::string& path, const core::Progress& progress = {});

}  // namespace vlx::stock::pregled
