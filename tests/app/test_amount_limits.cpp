// Amounts and quantities typed into the forms that store them, field by
// field: a text that reads two ways ("2,350") is refused with both readings,
// a text with one meaning reads as it always did, and a number too large for
// a stored number to hold to the cent is refused naming its field, also when
// it is what a movement would leave or what a form computes. Beside them the
// typed texts (control characters) and dates (days the calendar lacks).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounting/chart_rules.h"
#include "accounting/dashboard_reports.h"
#include "accounting/journal_posting.h"
#include "core/numbers.h"
#include "documents/document_lines.h"
#include "documents/fakture.h"
#include "documents/otpremnice.h"
#include "finance/bank_accounts.h"
#include "finance/finance_records.h"
#include "finance/multi_item.h"
#include "masterdata/cenovnik.h"
#include "masterdata/kupci.h"
#include "masterdata/podaci_firme.h"
#include "production/bom.h"
#include "production/gotovi_proizvodi.h"
#include "production/palete.h"
#include "production/work_orders.h"
#include "stock/stock_movements.h"
#include "support/fake_dialogs.h"
#include "support/fixed_context.h"
#include "support/held_sets.h"
#include "support/production_builders.h"
#include "support/stock_builders.h"

using vlx::Json;
using vlx::core::DataSetId;
using vlx::core::Failure;
using vlx::core::Result;

namespace {

// Operations here are judged on their amounts, not on when they ran.
const vlx::test::FixedContext kContext;

// What a form stored of the typed text in the field under test, or why it
// stored nothing.
using Store = std::function<Result<double>(const std::string& typed)>;

// Operations return results of many types; this keeps just the failure, or nothing on success, so
// one check can serve them all.
template <class R>
std::optional<Failure> refusal_of(const R& result) {
    if (result.ok()) return std::nullopt;
    return result.error();
}

// Throws when the field is missing or is not a number, so an amount stored as text cannot pass for
// a stored number.
double number_at(const Json& record, std::string_view field) { return record.at(std::string(field)).get<double>(); }

// --- Price list ------------------------------------------------------------

Result<double> price_list_price(const std::string& cena) {
    namespace f = vlx::masterdata::fields;
    // Name and unit are valid, which leaves the price as the one thing to refuse. The code for the
    // new item comes from a fixed function, so nothing here depends on a counter.
    const vlx::masterdata::MaterialForm form{{f::NAZIV, "Karton"}, {f::CENA, cena}, {f::JEDINICA, "kom"}};
    const auto added = vlx::masterdata::material_added(form, Json::array(), [] { return std::string("000001"); },
                                                       "2026-03-01", "TXN_1");
    if (!added) return added.error();
    // The stored value is read by applying the returned change to the same starting set. The other
    // helpers do likewise where the operation returns a change.
    return number_at(added->change.applied_to(DataSetId::cenovnik, Json::array())[0], "cena");
}

Result<double> price_list_edit_price(const std::string& cena) {
    const Json list = Json::array({Json{{"sifra_proizvoda", "000001"}, {"naziv", "Karton"}, {"cena", 1.0},
                                        {"jedinica", "kom"}, {"tip_proizvoda", "Materijal"}}});
    const auto row = vlx::masterdata::material_row(list[0]);
    // The form is filled from the stored row, as an edit would start, and then only the price is
    // replaced. A price that stayed at 1.0 would show in the comparison with the typed value.
    auto form = vlx::masterdata::material_form(row);
    form.set(vlx::masterdata::fields::CENA, cena);
    const auto edited = vlx::masterdata::material_edited(list, {.row = row, .form = form});
    if (!edited) return edited.error();
    return number_at(edited->change.applied_to(DataSetId::cenovnik, list)[0], "cena");
}

// --- Stock -----------------------------------------------------------------

// A stock movement computed over the stock map given, as the window's owner
// holds it.
template <class Op, class Form>
auto over_stock(Op& operation, const Form& form, const Json& zalihe) {
    // Declared before the held sets, so it exists while they do and is destroyed after them.
    vlx::test::ScratchFolder folder;
    // The price list is empty, so the operation works from the form and the stock map alone.
    const vlx::test::HeldSets held({{DataSetId::zalihe, zalihe}, {DataSetId::cenovnik, Json::array()}});
    return operation(form, held, kContext);
}

// One item with a single lot at a price of 3, under the same code and name that movement() fills
// in.
Json stock_of(double kolicina) {
    return vlx::test::make_stock({vlx::test::EntrySpec("000001", {vlx::test::LotSpec(kolicina, 3.0, "2024-01-01")},
                                                       std::nullopt, 3.0, "Karton")});
}

// Everything but the quantity has a valid default, and the date and note can be replaced by the
// tests for dates and texts.
vlx::stock::MovementForm movement(const std::string& kolicina, const std::string& datum = "2026-03-01",
                                  const std::string& napomena = "") {
    return {.materijal = "Karton (000001)",
            .naziv = "Karton",
            .sifra_proizvoda = "000001",
            .kolicina = kolicina,
            .datum = datum,
            .napomena = napomena};
}

Result<double> stock_receipt(const std::string& kolicina) {
    // Received into an empty stock, so the item's resulting quantity is exactly the amount typed.
    const auto added = over_stock(vlx::stock::dodaj_ulaz_zalihe, movement(kolicina), Json::object());
    if (!added) return added.error();
    return number_at(added->change.applied_to(DataSetId::zalihe, Json::object())["000001"], "kolicina");
}

// Nearly as much as a stored number holds, so any quantity that fits can go.
constexpr double kOnHand = 9999999999999.999;

Result<double> stock_issue(const std::string& kolicina) {
    const Json before = stock_of(kOnHand);
    const auto issued = over_stock(vlx::stock::dodaj_izlaz_zalihe, movement(kolicina), before);
    if (!issued) return issued.error();
    // Reads the movement written to the history, not what is left in stock, since the remainder
    // would be the large starting quantity less the typed one.
    return number_at(issued->change.applied_to(DataSetId::zalihe, before)["000001"]["istorija"].back(), "kolicina");
}

// Serves two fields: the caller types into one, gives the other a valid value and names in read
// the one to check.
Result<double> stock_correction(const std::string& kolicina, const std::string& cena, std::string_view read) {
    const Json before = stock_of(10);
    const vlx::stock::CorrectionForm form{.kljuc = "000001",
                                          .materijal = "Karton",
                                          .sifra_proizvoda = "000001",
                                          .kolicina = kolicina,
                                          .jedinica = "kom",
                                          .cena = cena};
    const auto corrected = over_stock(vlx::stock::izmeni_transakciju, form, before);
    if (!corrected) return corrected.error();
    return number_at(corrected->change.applied_to(DataSetId::zalihe, before)["000001"], read);
}

// --- Production ------------------------------------------------------------

// Box A's bill of materials without materials: what a production stores
// does not hang on the stock.
Json bom_without_materials() {
    Json bom = vlx::test::karton_lepak_bom();
    bom[0]["materials"] = Json::array();
    return bom;
}

// Quantity and price are both parameters, and read names the field that is compared afterwards.
Result<double> production(const std::string& kolicina, const std::string& cena, std::string_view read) {
    const vlx::production::ProductionForm form{.proizvod = "Box A (200001)",
                                               .sifra = "200001",
                                               .cena = cena,
                                               .jedinica = "pcs",
                                               .bom = "Box A (v1.0, kod: 200001)",
                                               .kolicina = kolicina};
    const auto made = vlx::production::dodaj_gotov_proizvod_over(form, Json::array(), Json::object(),
                                                                 bom_without_materials(), Json::array(), kContext);
    if (!made) return made.error();
    return number_at(made->change.applied_to(DataSetId::gotovi_proizvodi, Json::array())[0], read);
}

Json finished_goods(double kolicina) { return Json::array({vlx::test::record_with_lot("PROD_1", kolicina, "2024-01-01")}); }

// Like the stock issue, this starts from a nearly full store and reads the last history entry, so
// even the largest amount accepted is on hand.
Result<double> finished_issue(const std::string& kolicina) {
    const Json before = finished_goods(kOnHand);
    const auto issued = vlx::production::dodaj_izlaz_products_over(
            {.proizvod = "Box A", .kolicina = kolicina, .datum = "2026-03-01"}, before, kContext);
    if (!issued) return issued.error();
    return number_at(issued->applied_to(DataSetId::gotovi_proizvodi, before)[0]["istorija"].back(), "kolicina");
}

Result<double> finished_edit(const std::string& kolicina, const std::string& cena, std::string_view read) {
    // Less than on hand: the edit draws no material.
    const Json before = finished_goods(kOnHand);
    const vlx::production::EditForm form{
            .naziv = "Box A", .sifra = "200001", .cena = cena, .kolicina = kolicina, .jedinica = "kom"};
    const auto edited = vlx::production::izmeni_gotov_proizvod_over(0, form, before, Json::array(), Json::object(),
                                                                    Json::array(), kContext);
    if (!edited) return edited.error();
    return number_at(edited->applied_to(DataSetId::gotovi_proizvodi, before)[0], read);
}

// A valid bill with one material and the quantity left open. The test of typed texts replaces its
// product.
vlx::production::BomForm bom_form(const std::string& qty) {
    return {.product_choice = "P (200001)",
            .sifra = "200001",
            .version = "1.0",
            .qty = qty,
            .materials = Json::array({Json{{"material", "Karton"}, {"qty", 1}}})};
}

Result<double> bom_quantity(const std::string& qty) {
    const auto saved = vlx::production::save_from_form(bom_form(qty), Json::array(), Json::array(), kContext);
    if (!saved) return saved.error();
    return number_at(saved->change.applied_to(DataSetId::bom, Json::array())[0], "qty");
}

// Adds to an empty list, so the new line is the first one.
Result<double> bom_line_quantity(const std::string& qty) {
    const auto lines = vlx::production::add_line(Json::array(), "Karton (100001)", qty);
    if (!lines) return lines.error();
    return number_at((*lines)[0], "qty");
}

// The form brings one line for Karton, and the quantity is read back from the first material of
// the saved bill, while the quantity of the bill itself stays at 1.
Result<double> bom_edit_line_quantity(const std::string& qty) {
    vlx::production::BomEdit edit{.id = "b1",
                                  .product = "Box A",
                                  .sifra = "200001",
                                  .version = "1.0",
                                  .qty = "1",
                                  .lines = {{"Karton", qty}}};
    const Json before = vlx::test::karton_lepak_bom();
    const auto saved = vlx::production::save_edit(edit, before);
    if (!saved) return saved.error();
    return number_at(saved->applied_to(DataSetId::bom, before)[0]["materials"][0], "qty");
}

// The bill is chosen by the id inside the text, b2, from the prepared work order bills. The
// quantity is stored under another name than the form gives it, production_qty.
Result<double> work_order_quantity(const std::string& kolicina) {
    vlx::production::WorkOrderForm form;
    form.proizvod = "Box B";
    form.bom = "(ID: b2)";
    form.kolicina = kolicina;
    form.start_date = "2026-03-01";
    const auto added = vlx::production::dodaj_work_order_over(form, Json::array(), vlx::test::work_order_boms(),
                                                              Json::array(), nullptr, kContext);
    if (!added) return added.error();
    return number_at(added->change.applied_to(DataSetId::work_orders, Json::array())[0], "production_qty");
}

// The date and note can be replaced for the tests further down; the quantity is typed by the field
// tests.
vlx::production::PalletForm pallet(const std::string& kolicina, const std::string& datum = "2024-06-01",
                                   const std::string& napomena = "") {
    return {.broj_palete = "PAL-0001",
            .subjekt = "Kupac d.o.o.",
            .proizvod = "Kutija (200001)",
            .kolicina = kolicina,
            .datum = datum,
            .napomena = napomena};
}

Result<double> pallet_quantity(const std::string& kolicina) {
    vlx::production::PalletSets sets;
    // The product is on hand in nearly the largest quantity, so a pallet of any size that fits is
    // not refused for lack of goods.
    sets.gotovi_proizvodi = Json::array({Json{{"naziv", "Kutija"}, {"sifra_proizvoda", "200001"},
                                              {"kolicina", kOnHand}, {"jedinica", "kom"}, {"cena", 50.0}}});
    const auto added = vlx::production::dodaj_paletu_over(pallet(kolicina), sets, kContext);
    if (!added) return added.error();
    return number_at(added->change.applied_to(DataSetId::palete, Json::array())[0], "kolicina");
}

// Starts from a pallet with a quantity of 1 and saves the edit over it. No stock is passed to this
// operation.
Result<double> pallet_edit_quantity(const std::string& kolicina) {
    const Json before = Json::array({Json{{"broj_palete", "PAL-0001"}, {"kolicina", 1.0}}});
    const vlx::production::PalletEdit edit{.broj_palete = "PAL-0001",
                                           .subjekt = "Kupac",
                                           .proizvod = "Kutija",
                                           .sifra_proizvoda = "200001",
                                           .kolicina = kolicina,
                                           .datum = "2024-06-01"};
    const auto edited = vlx::production::izmeni_paletu_over("PAL-0001", edit, before);
    if (!edited) return edited.error();
    return number_at(edited->change.applied_to(DataSetId::palete, before)[0], "kolicina");
}

// --- Delivery notes and invoices -------------------------------------------

Result<double> note_line(const std::string& kolicina, const std::string& cena, bool read_quantity) {
    // The last argument is the failure for a text that is no number. Its wording is a filler, and
    // a too large or ambiguous number must not come back with it.
    const auto numbers = vlx::documents::read_line_numbers(kolicina, cena, vlx::core::fail("x", "not a number"));
    if (!numbers) return numbers.error();
    return read_quantity ? numbers->kolicina : numbers->cena;
}

Result<double> note_edit_line(const std::string& kolicina, const std::string& cena, bool read_quantity) {
    // Goes through the edit dialog's own reader, which takes the product as well, so the two ways
    // of entering a line are tested apart.
    const auto line = vlx::documents::dialog_line("Kutija", kolicina, cena, Json::array(), {"x", "missing", false});
    if (!line) return line.error();
    return read_quantity ? line->kolicina : line->cena;
}

Result<double> invoice_line(const std::string& kolicina, const std::string& cena, std::string_view read) {
    const vlx::documents::LineInput line{
            .proizvod = "Kutija", .sifra = "100001", .kolicina = kolicina, .jedinica = "kom", .cena = cena};
    // The two lists are empty, so the line is made from what was typed. It comes back as a record,
    // read by field name.
    const auto made = vlx::documents::sastavi_stavku(line, Json::array(), Json::array());
    if (!made) return made.error();
    return number_at(*made, read);
}

// --- Finance ---------------------------------------------------------------

vlx::finance::FinanceForm finance_form(const std::string& osnovica, const std::string& ukupno,
                                       const std::string& datum = "2026-03-01") {
    // The values go in by position: date, base, rate, VAT amount and total stand fourth to eighth.
    // Rate and VAT are "0" unless a test replaces them.
    return {"Prodaja", "1", "", datum, osnovica, "0", "0", ukupno, "", "RSD", "", ""};
}

Result<double> finance_record(vlx::finance::FinanceForm form, std::string_view read) {
    const auto built = vlx::finance::build_record(vlx::finance::Vrsta::prihod, form, "PRI_1",
                                                  [] { return std::string("000001"); });
    if (!built) return built.error();
    return number_at(*built, read);
}

// Takes a pointer to the form's member, so one helper can type into any of the four amounts. The
// other three keep valid values, and read names where the result is stored.
Result<double> finance_amount(std::string vlx::finance::FinanceForm::*field, std::string_view read,
                              const std::string& typed) {
    auto form = finance_form("1", "1");
    form.*field = typed;
    return finance_record(form, read);
}

Result<double> finance_edit_total(const std::string& amount) {
    const Json stored{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "Prodaja"}, {"ukupan_iznos", 1.0}};
    // The stored total is 1, and the edit replaces the form's total with the typed text.
    const auto edited = vlx::finance::apply_edit(stored, vlx::finance::Vrsta::prihod, finance_form("1", amount));
    if (!edited) return edited.error();
    return number_at(*edited, "ukupan_iznos");
}

// Quantity and price multiply into the item's base, so a field test sets the other one to 1 to
// keep the product equal to what was typed.
vlx::finance::ItemForm item_form(const std::string& kolicina, const std::string& cena, const std::string& pdv = "0") {
    vlx::finance::ItemForm form;
    form.opis = "Kutija";
    form.subjekt = "Kupac A";
    form.bankovni_racun = "Banka - 1";
    form.kolicina = kolicina;
    form.cena_po_jedinici = cena;
    form.pdv_procenat = pdv;
    return form;
}

Result<double> finance_item(const vlx::finance::ItemForm& form, std::string_view read) {
    const auto item = vlx::finance::build_item(vlx::finance::Vrsta::prihod, form, [] { return std::string("1"); });
    if (!item) return item.error();
    return number_at(*item, read);
}

// The base the automatic VAT read, from the total it fills in at a rate of 0.
Result<double> automatic_vat_base(const std::string& osnovica) {
    // At a rate of 0 the total equals the base, so it shows how the base was read.
    const auto vat = vlx::finance::auto_vat(osnovica, "0");
    if (!vat) return vat.error();
    // The total comes back as text and has to be read again. Should it not read, -1 stands for it
    // and matches none of the expected values.
    return vlx::core::number_text(vat->ukupno, {}).value_or(-1.0);
}

Result<double> bank_opening_balance(const std::string& stanje) {
    const vlx::finance::NewAccountForm form{"160-1", "Banka", "Tekući", stanje, "RSD", true};
    // Opened in an empty list; the typed balance is read straight from the account returned.
    const auto opened = vlx::finance::otvori_racun(Json::array(), form);
    if (!opened) return opened.error();
    return number_at(*opened, "stanje");
}

// The number dialog of a deposit: the answer it takes, or the error it shows.
Result<double> bank_deposit(const std::string& iznos) {
    vlx::test::FakeDialogs dialogs;
    // The fake dialog answers with the typed text, so the check is the dialog's own and no window
    // is shown.
    dialogs.text_answers = {QString::fromStdString(iznos)};
    const auto taken = dialogs.ask_number("Add money", "Amount");
    if (taken) return *taken;
    // No number came back, so the message that was shown becomes the failure. With no error shown
    // the answer is "cancelled", which cannot match an expected refusal.
    for (const auto& shown : dialogs.shown)
        if (shown.kind == "error") return vlx::core::plain_failure(shown.text.toStdString());
    return vlx::core::plain_failure("cancelled");
}

// --- Accounting ------------------------------------------------------------

vlx::accounting::journal::EntryForm journal_form(const std::string& duguje, const std::string& potrazuje,
                                                 const std::string& datum = "2026-03-01") {
    return {datum, "D1", "", "", "2410", "", duguje, potrazuje, "RSD", "1"};
}

Result<double> journal_side(const std::string& duguje, const std::string& potrazuje) {
    const auto line = vlx::accounting::journal::add_draft_entry(journal_form(duguje, potrazuje));
    if (!line) return line.error();
    // The callers fill one side and leave the other empty, so the side above zero is the one that
    // was typed.
    return line->duguje > 0.0 ? line->duguje : line->potrazuje;
}

// --- Every number field ----------------------------------------------------

// Which texts a field reads as numbers.
enum class Takes {
    comma_or_point,  // the decimal rule: "12,50", "1.234,50", "1,234.50"
    point,           // a decimal point only: "12,50" does not read
    whole,           // whole numbers only
};

// One row of the table used by the two tests on number fields. The label has to match what the
// refusal prints in front of its message, so a renamed label needs changing here too.
struct Field {
    const char* form;
    Store store;
    const char* label;  // the field's name as its refusals show it
    Takes takes = Takes::comma_or_point;
    bool negative_taken = false;
};

// A new number field added here is covered by both the reading test and the limit test. Fields
// that share a helper differ in the lambda, which types into one argument and fixes the rest.
std::vector<Field> number_fields() {
    using vlx::finance::FinanceForm;
    using T = const std::string&;
    return {
            {"price list price", price_list_price, "Price"},
            {"price list edit price", price_list_edit_price, "Price"},
            {"stock receipt quantity", stock_receipt, "Quantity"},
            {"stock issue quantity", stock_issue, "Quantity"},
            {"stock correction quantity", [](T t) { return stock_correction(t, "3", "kolicina"); }, "Quantity"},
            {"stock correction price", [](T t) { return stock_correction("10", t, "cena"); }, "Price"},
            {"production quantity", [](T t) { return production(t, "12.5", "kolicina"); }, "Quantity"},
            {"production price", [](T t) { return production("1", t, "cena"); }, "Price"},
            {"finished goods issue quantity", finished_issue, "Quantity"},
            {"finished goods edit quantity", [](T t) { return finished_edit(t, "10", "kolicina"); }, "Quantity"},
            {"finished goods edit price", [](T t) { return finished_edit("1", t, "cena"); }, "Price"},
            {"BOM quantity", bom_quantity, "Quantity"},
            {"BOM line quantity", bom_line_quantity, "Qty/unit"},
            {"BOM edit line quantity", bom_edit_line_quantity, "Qty/unit"},
            {"work order quantity", work_order_quantity, "Quantity", Takes::whole},
            {"pallet quantity", pallet_quantity, "Quantity"},
            {"pallet edit quantity", pallet_edit_quantity, "Quantity"},
            {"delivery note line quantity", [](T t) { return note_line(t, "1", true); }, "Quantity"},
            {"delivery note line price", [](T t) { return note_line("1", t, false); }, "Price"},
            {"note edit line quantity", [](T t) { return note_edit_line(t, "1", true); }, "Quantity"},
            {"note edit line price", [](T t) { return note_edit_line("1", t, false); }, "Price"},
            {"invoice line quantity", [](T t) { return invoice_line(t, "1", "kolicina"); }, "Quantity",
             Takes::comma_or_point, true},
            {"invoice line price", [](T t) { return invoice_line("1", t, "cena"); }, "Price", Takes::comma_or_point,
             true},
            {"finance net amount", [](T t) { return finance_amount(&FinanceForm::osnovica, "osnovica", t); },
             "Base amount", Takes::point, true},
            {"finance VAT rate", [](T t) { return finance_amount(&FinanceForm::pdv_procenat, "pdv_procenat", t); },
             "VAT %", Takes::point, true},
            {"finance VAT amount", [](T t) { return finance_amount(&FinanceForm::pdv_iznos, "pdv_iznos", t); }, "VAT",
             Takes::point, true},
            {"finance total amount", [](T t) { return finance_amount(&FinanceForm::ukupan_iznos, "ukupan_iznos", t); },
             "Total amount", Takes::point, true},
            {"finance edit total amount", finance_edit_total, "Total amount", Takes::point, true},
            {"automatic VAT base", automatic_vat_base, "Base amount", Takes::point, true},
            {"finance item quantity", [](T t) { return finance_item(item_form(t, "1"), "kolicina"); }, "Quantity"},
            {"finance item unit price", [](T t) { return finance_item(item_form("1", t), "cena_po_jedinici"); },
             "Unit price"},
            {"finance item VAT rate", [](T t) { return finance_item(item_form("1", "1", t), "pdv_procenat"); },
             "VAT %"},
            {"bank opening balance", bank_opening_balance, "Balance", Takes::comma_or_point, true},
            {"bank deposit", bank_deposit, "Amount", Takes::comma_or_point, true},
            {"journal debit", [](T t) { return journal_side(t, ""); }, "Debit", Takes::point},
            {"journal credit", [](T t) { return journal_side("", t); }, "Credit", Takes::point},
    };
}

}  // namespace

TEST(TypedNumbers, EveryFieldRefusesATextThatReadsTwoWaysAndReadsTheRestAsBefore) {
    struct TwoWays {
        const char* typed;
        const char* thousands;
        const char* decimals;
    };
    // Each has one separator followed by exactly three digits, so it may group thousands or mark
    // decimals: "2,350" is 2350 or 2,35.
    const TwoWays ambiguous[] = {
            {"2,350", "2350", "2,35"}, {"1.500", "1500", "1.5"}, {"8.450", "8450", "8.45"}, {"12,500", "12500", "12,5"}};
    struct OneWay {
        const char* typed;
        double value;
        bool has_comma;
    };
    // None of these is in doubt: two digits follow the comma, or a lone zero stands before it and
    // cannot head a thousands group, or both separators appear and the last one marks the
    // decimals.
    const OneWay clear[] = {{"12,50", 12.5, true},      {"0,500", 0.5, true},     {"1.234,50", 1234.5, true},
                            {"1,234.50", 1234.5, true}, {"0,5", 0.5, true},       {"1234.5", 1234.5, false},
                            {"2350", 2350.0, false}};
    for (const Field& f : number_fields()) {
        for (const TwoWays& t : ambiguous) {
            const auto stored = f.store(t.typed);
            // The refusal is asserted for every field, also for those that skip the wording check
            // below.
            ASSERT_FALSE(stored) << f.form << " stored " << t.typed << " as " << *stored;
            // A point-only field does not read a comma at all.
            if (f.takes == Takes::point && std::string(t.typed).find(',') != std::string::npos) continue;
            // Built from the typed text and the label. Comparing whole texts also catches a field
            // that refuses for another reason, such as a whole-number field complaining about the
            // fraction.
            const Failure both = vlx::core::ambiguous_number(t.typed, f.label);
            EXPECT_EQ(stored.error().text(), both.text()) << f.form << " " << t.typed;
            // Makes sure the message itself names both readings; comparing it with the field's
            // text alone would not show that.
            EXPECT_NE(both.text().find(t.thousands), std::string::npos);
            EXPECT_NE(both.text().find(t.decimals), std::string::npos);
        }
        for (const OneWay& t : clear) {
            const auto stored = f.store(t.typed);
            // Says which texts this field should read: all of them under the decimal rule, those
            // without a comma for a point-only field, and just "2350" for a whole-number field.
            const bool reads = f.takes == Takes::comma_or_point || (f.takes == Takes::point && !t.has_comma) ||
                               (f.takes == Takes::whole && std::string(t.typed) == "2350");
            if (!reads) {
                // Any refusal will do here, since the wording for a text that does not read
                // differs from field to field.
                EXPECT_FALSE(stored) << f.form << " read " << t.typed;
                continue;
            }
            ASSERT_TRUE(stored) << f.form << " " << t.typed << ": " << stored.error().text();
            EXPECT_DOUBLE_EQ(*stored, t.value) << f.form << " " << t.typed;
        }
    }
}

TEST(AmountLimits, NumbersTooLargeToStoreAreRefusedNamingTheField) {
    // One cent above the limit, a number of 40 digits, and one with a fraction. The long one does
    // not fit a 64-bit integer, so it has to be refused without overflowing on the way.
    const std::string too_large[] = {"10000000000000", "1234567890123456789012345678901234567890",
                                     "10000000000000.01"};
    for (const Field& c : number_fields()) {
        // A whole-number field has no cents, so its largest value is the same number without them.
        const std::string largest = c.takes == Takes::whole ? "9999999999999" : "9999999999999.99";
        const auto below = c.store(largest);
        EXPECT_TRUE(below) << c.form << ": the largest amount to the cent is taken: "
                           << (below ? std::string() : below.error().text());
        for (const std::string& typed : too_large) {
            // A whole-number field may refuse a fraction for being one, so this text says nothing
            // about its limit.
            if (c.takes == Takes::whole && typed.find('.') != std::string::npos) continue;
            const auto refused = c.store(typed);
            ASSERT_FALSE(refused) << c.form << " takes " << typed;
            // The label comes first, followed by one fixed sentence. It names the limit with
            // cents, also for whole-number fields.
            EXPECT_EQ(refused.error().text(),
                      std::string(c.label) + ": the number is too large; at most 9999999999999.99 can be stored")
                    << c.form << " " << typed;
        }
        // The limit is the same below zero. Fields that do not take negative amounts are left out,
        // and nothing is claimed about how they refuse one.
        if (c.negative_taken) {
            EXPECT_TRUE(c.store("-9999999999999.99")) << c.form;
            const auto refused = c.store("-10000000000000");
            ASSERT_FALSE(refused) << c.form;
            EXPECT_EQ(refused.error().text(),
                      std::string(c.label) + ": the number is too large; at most 9999999999999.99 can be stored")
                    << c.form;
        }
    }
}

// What a movement leaves and what a form computes from fields that each fit
// is bounded the same way: nothing is stored, and the refusal names what
// would have grown too large.
TEST(AmountLimits, ResultingQuantitiesBalancesAndComputedFieldsAreBounded) {
    // Tests the kind of refusal and the field it names, not its wording, and is false when nothing
    // was refused.
    const auto too_large = [](const std::optional<Failure>& refused, const std::string& field) {
        return refused && refused->key == "broj_prevelik" && refused->field("polje") == field;
    };
    const std::string almost = "9999999999999.99";

    // A receipt onto 100 000 in stock.
    const Json stock = stock_of(100000);
    EXPECT_TRUE(too_large(refusal_of(over_stock(vlx::stock::dodaj_ulaz_zalihe, movement(almost), stock)),
                          "Quantity"));
    // The counterpart just inside the limit: 100000 + 9999999899999.99 is exactly
    // 9999999999999.99.
    EXPECT_TRUE(over_stock(vlx::stock::dodaj_ulaz_zalihe, movement("9999999899999.99"), stock));

    // An income posted onto a balance of 1000, a deposit onto it, an expense
    // given back by cancelling its payment, and an edit that raises an income.
    const Json account{{"broj", "160-1"}, {"banka", "Banka"}, {"stanje", 1000.0}, {"transakcije", Json::array()}};
    const Json accounts = Json::array({account});
    // A record whose status says the money has moved; its account text names the bank and number
    // of the account above.
    const auto settled = [](const char* tip, const char* status, double total) {
        return Json{{"tip", tip}, {"status", status}, {"bankovni_racun", "Banka - 160-1"}, {"ukupan_iznos", total},
                    {"opis", "x"}};
    };
    EXPECT_TRUE(too_large(
            refusal_of(vlx::finance::post_on_addition(accounts, settled("PRIHOD", "Collected", 9999999999999.99), "d")),
            "Balance"));
    // Again exactly at the limit: 1000 + 9999999998999.99 is 9999999999999.99.
    EXPECT_TRUE(vlx::finance::post_on_addition(accounts, settled("PRIHOD", "Collected", 9999999998999.99), "d"));
    // A deposit changes the account it is given, so it works on a copy. That leaves the original
    // for the other checks and lets the balance be read after the refusal.
    Json held = account;
    EXPECT_TRUE(too_large(refusal_of(vlx::finance::uplati(held, 9999999999999.0, "d")), "Balance"));
    EXPECT_DOUBLE_EQ(held["stanje"].get<double>(), 1000.0) << "a refused deposit changes nothing";
    // Going from Paid to Not Paid returns the amount, and 1000 more than 9999999999999 does not
    // fit.
    EXPECT_TRUE(too_large(refusal_of(vlx::finance::post_status_change(
                                  accounts, settled("RASHOD", "Paid", 9999999999999.0), "Paid", "Not Paid", "d")),
                          "Balance"));
    // An edit posts the difference: 9999999999998.5 onto 1000 is past the limit, although the new
    // total fits on its own.
    EXPECT_TRUE(too_large(refusal_of(vlx::finance::post_edit(accounts, settled("PRIHOD", "Collected", 1.0),
                                                             settled("PRIHOD", "Collected", 9999999999999.5), "d")),
                          "Balance"));

    // "Calculate VAT" fills nothing the save would refuse: a base that fits
    // whose total does not, a 40-digit base, a rate that reads two ways.
    EXPECT_TRUE(too_large(refusal_of(vlx::finance::auto_vat("9000000000000", "20")), "Total amount"));
    // The base is checked before anything is computed from it, so the refusal names the base and
    // not the total.
    EXPECT_TRUE(too_large(refusal_of(vlx::finance::auto_vat("1234567890123456789012345678901234567890", "20")),
                          "Base amount"));
    // Three digits after the point make the rate read as 20 or 20000, so it is refused instead of
    // filling in one of the two.
    EXPECT_EQ(vlx::finance::auto_vat("1000", "20.000").error().key, "broj_dvosmislen");
    // A plain case for comparison: 20% of 1000 is 200, and the total comes as text with two
    // decimals.
    EXPECT_EQ(vlx::finance::auto_vat("1000", "20")->ukupno, "1200.00");

    // An item's base, VAT and total; a line's total; a document's total.
    EXPECT_TRUE(too_large(refusal_of(vlx::finance::build_item(vlx::finance::Vrsta::prihod,
                                                              item_form("4000000", "4000000"), [] { return std::string("1"); })),
                          "Base amount"));
    // The base of 9000000000000 fits, but with 20% VAT the total is 10800000000000, so the refusal
    // has to name the total.
    EXPECT_TRUE(too_large(refusal_of(vlx::finance::build_item(vlx::finance::Vrsta::prihod,
                                                              item_form("1", "9000000000000", "20"),
                                                              [] { return std::string("1"); })),
                          "Total amount"));
    // Quantity and price each fit, while their product of 16000000000000 does not. The refusal
    // names the line's total, which nobody typed.
    EXPECT_TRUE(too_large(refusal_of(vlx::documents::read_line_numbers("4000000", "4000000", Failure{})), "Total"));
    // Two pieces at 6000000000000 make 12000000000000. The line is passed in ready-made, so the
    // check has to come from the document's total.
    const Json big_line{{"proizvod", "Kutija"}, {"sifra_proizvoda", "100001"}, {"kolicina", 2.0}, {"cena", 6e12}};
    EXPECT_TRUE(too_large(
            refusal_of(vlx::documents::kreiraj_fakturu_over(
                    {.kupac = "Kupac", .datum = "2026-03-01", .broj = "FAK-001", .stavke = Json::array({big_line})},
                    Json::array(), kContext)),
            "Total Value"));
    // There are no goods behind this note, yet the refusal must still be the one about its total.
    const Json nothing = Json::array();
    EXPECT_TRUE(too_large(
            refusal_of(vlx::documents::kreiraj_otpremnicu_over(
                    {.kupac = "Kupac", .datum = "2026-03-01", .broj = "OTP-0001", .stavke = Json::array({big_line})},
                    vlx::documents::HeldNoteSets(nothing, Json::object(), nothing), kContext)),
            "Total Value"));
}

// A NUL, an escape or another control character the page would not show is
// refused in every form's typed texts, naming the field; a tab or line break
// pasted into one becomes a space.
TEST(TypedTexts, ControlCharactersAreRefusedAndPastedBreaksBecomeSpaces) {
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold just "a", leaving nothing to refuse.
    const std::string nul("a\0b", 3);
    using Run = std::function<std::optional<Failure>(const std::string& typed)>;
    struct Case {
        const char* form;
        Run run;
        const char* label;
    };
    // One text field from each form, typed into while the rest of the form stays valid. A success
    // therefore means that the text itself was accepted.
    const Case cases[] = {
            {"price list name",
             [](const std::string& t) {
                 namespace f = vlx::masterdata::fields;
                 return refusal_of(vlx::masterdata::material_added({{f::NAZIV, t}, {f::CENA, "1"}, {f::JEDINICA, "kom"}},
                                                                   Json::array(), [] { return std::string("000001"); },
                                                                   "d", "T"));
             },
             "Name"},
            {"customer address",
             [](const std::string& t) {
                 namespace f = vlx::masterdata::fields;
                 return refusal_of(vlx::masterdata::customer_added(Json::array(), {{f::NAZIV, "Kupac"}, {f::ADRESA, t}},
                                                                   "d"));
             },
             "Customer Address"},
            {"company name",
             [](const std::string& t) {
                 namespace f = vlx::masterdata::fields;
                 return refusal_of(vlx::masterdata::merge_company_form(
                         Json::object(), {.entries = {{f::NAZIV, t}, {f::ADRESA, "Adresa"}, {f::PIB, "1"}, {f::MATICNI, "2"}},
                                          .valuta = "RSD",
                                          .jezik = "srpski"}));
             },
             "Company Name"},
            {"stock receipt note",
             [](const std::string& t) {
                 return refusal_of(over_stock(vlx::stock::dodaj_ulaz_zalihe, movement("1", "2026-03-01", t), Json::object()));
             },
             "Notes"},
            {"pallet note",
             [](const std::string& t) {
                 vlx::production::PalletSets sets;
                 // Ten pieces on hand cover the pallet of 1, so an accepted note is not refused
                 // later for lack of goods.
                 sets.gotovi_proizvodi = finished_goods(10);
                 return refusal_of(vlx::production::dodaj_paletu_over(pallet("1", "2024-06-01", t), sets, kContext));
             },
             "Notes"},
            {"BOM product",
             [](const std::string& t) {
                 auto form = bom_form("1");
                 // Replaces the whole product choice, code included, so the pasted address further
                 // down also has to pass as a product.
                 form.product_choice = t;
                 return refusal_of(vlx::production::save_from_form(form, Json::array(), Json::array(), kContext));
             },
             "Product"},
            {"invoice line unit",
             [](const std::string& t) {
                 // The unit is the fourth value; quantity and price around it are both 1.
                 return refusal_of(vlx::documents::sastavi_stavku({"Kutija", "100001", "1", t, "1"}, Json::array(),
                                                                  Json::array()));
             },
             "Unit"},
            {"finance description",
             [](const std::string& t) {
                 auto form = finance_form("1", "1");
                 form.opis = t;
                 return refusal_of(vlx::finance::build_record(vlx::finance::Vrsta::prihod, form, "P",
                                                              [] { return std::string("1"); }));
             },
             "Description"},
            {"bank name",
             [](const std::string& t) {
                 return refusal_of(vlx::finance::otvori_racun(Json::array(), {"160-1", t, "Tekući", "1", "RSD", true}));
             },
             "Bank"},
            {"journal description",
             [](const std::string& t) {
                 auto form = journal_form("1", "");
                 form.opis = t;
                 return refusal_of(vlx::accounting::journal::add_draft_entry(form));
             },
             "Description"},
            {"account name",
             [](const std::string& t) {
                 // The name is the second value, after the account number; the empty texts stand
                 // for details left out.
                 return refusal_of(vlx::accounting::add_account(
                         Json::object(), {"2410", t, "ASSETS", "BILANS STANJA", "", "", "", ""}, "now"));
             },
             "Account Name"},
    };
    for (const Case& c : cases) {
        // The literal is split after \x1b because a hex escape takes in every hex digit that
        // follows, and "b" is one. The last text ends in the delete character, which lies above
        // the printable range, not below it.
        for (const std::string& typed : {nul, std::string("a\x1b" "b"), std::string("a\x7f")}) {
            const auto refused = c.run(typed);
            ASSERT_TRUE(refused) << c.form << " took a control character";
            EXPECT_EQ(refused->key, "kontrolni_znak") << c.form;
            // The field must be named as well, since a form has several texts and the character
            // cannot be seen on the page.
            EXPECT_EQ(refused->field("polje"), c.label) << c.form;
        }
        // The same fields take a tab and a line break at the end, so the rule cannot simply refuse
        // everything below a space.
        EXPECT_FALSE(c.run("31000 Užice\tSrbija\r\n")) << c.form << " refused a pasted tab";
    }

    // What is stored of a pasted address and a pasted note.
    const auto customer = vlx::masterdata::customer_added(
            Json::array(), {{vlx::masterdata::fields::NAZIV, "Kupac"}, {vlx::masterdata::fields::ADRESA, "31000 Užice\n\tSrbija"}},
            "d");
    ASSERT_TRUE(customer);
    // Each pasted character becomes a space of its own: the line break and the tab leave two, and
    // they are not drawn together.
    EXPECT_EQ(customer->change.applied_to(DataSetId::kupci, Json::array())[0]["adresa"], "31000 Užice  Srbija");
    const auto receipt = over_stock(vlx::stock::dodaj_ulaz_zalihe, movement("1", "2026-03-01", "prva\nisporuka"), Json::object());
    ASSERT_TRUE(receipt);
    // The note is read from the first history entry, as the movement stores it.
    EXPECT_EQ(receipt->change.applied_to(DataSetId::zalihe, Json::object())["000001"]["istorija"][0]["napomena"],
              "prva isporuka");
}

// Every date field refuses a date that names no day of the calendar and
// stores nothing; the forms it read before still read.
TEST(TypedDates, ImpossibleDatesAreRefusedInEveryDateField) {
    using Run = std::function<std::optional<Failure>(const std::string& datum)>;
    struct Case {
        const char* form;
        Run run;
        const char* label;
    };
    // One date field from each form. Quantities are 1 and any stock needed is 10, so a plain valid
    // date leaves nothing else to refuse.
    const Case cases[] = {
            {"stock receipt",
             [](const std::string& d) {
                 return refusal_of(over_stock(vlx::stock::dodaj_ulaz_zalihe, movement("1", d), Json::object()));
             },
             "Date"},
            {"stock issue",
             [](const std::string& d) {
                 return refusal_of(over_stock(vlx::stock::dodaj_izlaz_zalihe, movement("1", d), stock_of(10)));
             },
             "Date"},
            {"finished goods issue",
             [](const std::string& d) {
                 return refusal_of(vlx::production::dodaj_izlaz_products_over(
                         {.proizvod = "Box A", .kolicina = "1", .datum = d}, finished_goods(10), kContext));
             },
             "Date"},
            {"pallet",
             [](const std::string& d) {
                 vlx::production::PalletSets sets;
                 sets.gotovi_proizvodi = finished_goods(10);
                 return refusal_of(vlx::production::dodaj_paletu_over(pallet("1", d), sets, kContext));
             },
             "Date"},
            {"work order start",
             [](const std::string& d) {
                 vlx::production::WorkOrderForm form;
                 form.proizvod = "Box B";
                 form.bom = "(ID: b2)";
                 form.kolicina = "1";
                 // The start date is set here, while the other fields repeat those of the quantity
                 // helper above.
                 form.start_date = d;
                 return refusal_of(vlx::production::dodaj_work_order_over(
                         form, Json::array(), vlx::test::work_order_boms(), Json::array(), nullptr, kContext));
             },
             "Start Date"},
            {"delivery note",
             [](const std::string& d) {
                 const Json line{{"proizvod", "Box A"}, {"sifra_proizvoda", "200001"}, {"kolicina", 1.0}, {"cena", 1.0}};
                 // The goods for the note are on hand and the other sets are empty, so the valid
                 // date can be accepted.
                 const Json gotovi = finished_goods(10), nothing = Json::array();
                 return refusal_of(vlx::documents::kreiraj_otpremnicu_over(
                         {.kupac = "Kupac", .datum = d, .broj = "OTP-0001", .stavke = Json::array({line})},
                         vlx::documents::HeldNoteSets(gotovi, Json::object(), nothing), kContext));
             },
             "Date"},
            {"invoice",
             [](const std::string& d) {
                 const Json line{{"proizvod", "Kutija"}, {"kolicina", 1.0}, {"cena", 1.0}};
                 return refusal_of(vlx::documents::kreiraj_fakturu_over(
                         {.kupac = "Kupac", .datum = d, .broj = "FAK-001", .stavke = Json::array({line})},
                         Json::array(), kContext));
             },
             "Date"},
            {"finance record",
             [](const std::string& d) {
                 return refusal_of(vlx::finance::build_record(vlx::finance::Vrsta::prihod, finance_form("1", "1", d), "P",
                                                              [] { return std::string("1"); }));
             },
             "Date"},
            {"journal entry",
             [](const std::string& d) {
                 return refusal_of(vlx::accounting::journal::add_draft_entry(journal_form("1", "", d)));
             },
             "Date"},
            {"balance sheet limit",
             [](const std::string& d) { return refusal_of(vlx::accounting::balance_sheet_request(d, {})); }, "Date To"},
    };
    for (const Case& c : cases) {
        // A day that February lacks, in both written forms, and a month 13. All three look like
        // dates, so checking the shape alone would let them through.
        for (const char* impossible : {"2026-02-31", "31.02.2026", "2026-13-01"}) {
            const auto refused = c.run(impossible);
            ASSERT_TRUE(refused) << c.form << " took " << impossible;
            // The same key and field are expected from each form, so the check cannot be met by an
            // unrelated refusal.
            EXPECT_EQ(refused->key, "datum_ne_postoji") << c.form << " " << impossible;
            EXPECT_EQ(refused->field("polje"), c.label) << c.form;
        }
        // Both written forms of a real day and the leap day of 2024. A form may still refuse one
        // of them for another reason, so only the calendar refusal is ruled out.
        for (const char* real : {"2026-12-17", "17.12.2026", "2024-02-29"}) {
            const auto refused = c.run(real);
            EXPECT_TRUE(!refused || refused->key != "datum_ne_postoji") << c.form << " refused " << real;
        }
        // This date must be accepted outright, which shows that the rest of each form is valid and
        // that the refusals above came from the date.
        EXPECT_FALSE(c.run("2026-12-17")) << c.form;
    }
}
