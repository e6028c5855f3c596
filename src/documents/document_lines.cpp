/*
 * Turns stored lines into cell text, product picks into form values and typed text into checked
 * numbers. A picked product is searched in the price list by code, then in the finished goods by
 * name. Typed numbers pass through read_line_numbers, which ends in too_large_line_number;
 * dialog_line adds the checks for empty fields and signs around it. The JSON arguments are only
 * read, and results and refusals go back as return values.
 */
#include "documents/document_lines.h"

#include "core/constants.h"
#include "core/numbers.h"
#include "core/text_lookup.h"
#include "documents/documents_fields.h"
#include "masterdata/product_refs.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::vector<std::string> line_cells(const Json& line, bool with_total) {
    const double kolicina = core::number_field(line, df::KOLICINA);
    const double cena = core::number_field(line, df::CENA);
    std::vector<std::string> cells{core::text_of(line, df::SIFRA_PROIZVODA), core::text_of(line, df::PROIZVOD),
                                   core::format_two_decimals(kolicina), core::text_of(line, df::JEDINICA),
                                   core::format_two_decimals(cena)};
    // The total comes from the full numbers, not from the formatted cells: 0.004 at a price of
    // 1000 shows a quantity of 0.00 but a total of 4.00.
    if (with_total) cells.push_back(core::format_two_decimals(kolicina * cena));
    return cells;
}

std::optional<ProductFill> invoice_product_fill(std::string_view text, const Json& cenovnik,
                                                const Json& gotovi_proizvodi) {
    const auto [naziv, sifra] = masterdata::split_display(text);
    const auto fill = [](std::string code, double price, const std::string& unit) {
        return ProductFill{std::move(code), price, unit.empty() ? std::string(df::JEDINICA_KOM) : unit};
    };
    // A bare name has no code and skips the price list, since an empty code would equal that of an
    // item whose code is empty.
    if (!sifra.empty() && cenovnik.is_array()) {
        for (const Json& item : cenovnik) {
            // A matching code on an item that is not a finished product does not end the search; a
            // later item or the name lookup below can still answer.
            if (item.is_object() && core::text_of(item, df::SIFRA_PROIZVODA) == sifra &&
                core::is_finished_product(core::text_of(item, df::TIP_PROIZVODA))) {
                return fill(sifra, core::number_field(item, df::CENA), core::text_of(item, df::JEDINICA));
            }
        }
    }
    if (!gotovi_proizvodi.is_array()) return std::nullopt;
    for (const Json& rec : gotovi_proizvodi) {
        if (rec.is_object() && core::text_of(rec, df::NAZIV) == naziv) {
            return fill(core::text_of(rec, df::SIFRA_PROIZVODA, core::text_of(rec, df::SIFRA)),
                        core::number_field(rec, df::CENA), core::text_of(rec, df::JEDINICA));
        }
    }
    return std::nullopt;
}

std::optional<core::Failure> too_large_line_number(double kolicina, double cena) {
    if (!core::fits_stored_amount(kolicina)) return core::too_large_number(core::FieldLabel{"kolicina", "Quantity"});
    if (!core::fits_stored_amount(cena)) return core::too_large_number(core::FieldLabel{"cena", "Price"});
    // Two numbers that fit can have a product that does not, so the total is checked too, and is
    // named only when both factors fit.
    if (!core::fits_stored_amount(kolicina * cena)) return core::too_large_number(core::FieldLabel{"ukupno", "Total"});
    return std::nullopt;
}

core::Result<LineNumbers> read_line_numbers(std::string_view kolicina, std::string_view cena,
                                            const core::Failure& invalid) {
    const auto q = core::read_typed_number(kolicina, core::FieldLabel{"kolicina", "Quantity"});
    if (!q) return q.error();
    const auto p = core::read_typed_number(cena, core::FieldLabel{"cena", "Price"});
    if (!p) return p.error();
    // Tested after both texts are read, so a price that reads two ways is refused as such even
    // when the quantity is no number at all.
    if (!q->is_number() || !p->is_number()) return invalid;
    if (auto refused = too_large_line_number(q->value, p->value)) return *refused;
    return LineNumbers{q->value, p->value};
}

core::Result<DialogLine> dialog_line(const std::string& proizvod, const std::string& kolicina,
                                     const std::string& cena, const Json& gotovi_proizvodi,
                                     const DialogLineRules& rules) {
    // Comes before the number reading so that an empty field gets the dialog's own refusal and not
    // the one for bad numbers.
    if (blank(proizvod) || blank(kolicina) || blank(cena)) {
        return core::Failure{rules.missing_key, Json::object(), rules.missing_fallback};
    }
    const core::Failure not_positive{"kolicina_i_cena_moraju_biti_pozitivni_brojevi", Json::object(),
                                     "Quantity and price must be positive numbers"};
    const auto numbers = read_line_numbers(kolicina, cena, not_positive);
    if (!numbers) return numbers.error();
    const double qv = numbers->kolicina, pv = numbers->cena;
    // A quantity of 2 at price 0 passes only with zero_price set; a quantity of 0 is refused under
    // either rule.
    if (qv <= 0.0 || pv < 0.0 || (!rules.zero_price && pv <= 0.0)) return not_positive;
    DialogLine line{{}, std::string(df::JEDINICA_KOM), qv, pv};
    if (gotovi_proizvodi.is_array()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (rec.is_object() && core::text_of(rec, df::NAZIV) == proizvod) {
                line.sifra = core::text_of(rec, df::SIFRA_PROIZVODA);
                line.jedinica = core::text_of(rec, df::JEDINICA, df::JEDINICA_KOM);
                break;
            }
        }
    }
    return line;
}

}  // namespace vlx::documents
