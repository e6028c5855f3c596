// Work orders over the stored list: numbering, the form's add and update,
// deletion and the status moves, each a change of the list with its log
// entry.
#include "production/work_orders.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>

#include <QDateTime>

#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
#include "production/operation.h"

namespace vlx::production {

using core::Failure;

namespace {

using core::fail;
using core::key_of;

Failure invalid_quantity() { return fail("molimo_unesite_ispravnu_kolicinu", "Please enter a valid quantity!"); }

// A whole number above 0 as typed ("5", "+5"); decimals are refused with
// invalid_quantity. A text that reads two ways and a number too large to
// store are refused naming the field.
core::Result<long long> whole_positive(std::string_view text) {
    // `v` below is a view into this string, which therefore has to live until the parsing is done.
    std::string t = core::trim_ascii(text);
    // "1.500" is no whole number either way, but the clerk is told both
    // readings; a number too large is refused before it is read as one.
    if (const auto read = core::read_typed_number(t, core::FieldLabel{"kolicina", "Quantity"}); !read)
        return read.error();
    std::string_view v = t;
    // std::from_chars does not accept a leading plus, so it is taken off first. Only one is: "++5"
    // leaves "+5", which the digit check refuses.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // Turns away signs, decimal marks and trailing words such as "5 kg" before the conversion,
    // which alone would stop after the 5.
    if (!core::all_ascii_digits(v)) return invalid_quantity();
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Catches what plain digits can still get wrong: a value that overflows long long, and zero,
    // since "0" and "000" both convert without error.
    if (ec != std::errc() || end != v.data() + v.size() || n <= 0) return invalid_quantity();
    return n;
}

// Gives back a copy, so it suits walking the list; a pointer to an element of the result would not
// outlive it.
Json as_list(const Json& v) { return v.is_array() ? v : Json::array(); }

// The match is exact, with no trimming or folding of case, and a number stored as anything but
// text never matches. Adding, updating, deleting and the status moves all find orders through this
// test.
bool carries_number(const Json& order, std::string_view wo_number) {
    const auto it = order.is_object() ? order.find(key_of(wo::WO_NUMBER)) : order.end();
    return it != order.end() && it->is_string() && it->get<std::string>() == wo_number;
}

Failure fill_product_and_quantity() {
    return fail("molimo_popunite_proizvod_i_kolicinu", "Please fill in product and quantity!");
}
// The form's typed texts as they are stored, its dates days of the calendar.
core::Result<WorkOrderForm> typed_form(WorkOrderForm form) {
    // The pointers lead into this function's own copy of the form, so any cleaning shows in the
    // returned form and not in the caller's. The quantity is not among them, because
    // whole_positive reads it later.
    if (auto refused = core::clean_lines({{&form.wo_number, "broj_naloga", "Order Number"},
                                          {&form.proizvod, "proizvod", "Product"},
                                          {&form.version, "verzija", "Version"},
                                          {&form.start_date, "datum_pocetka", "Start Date"},
                                          {&form.due_date, "rok_zavrsetka", "Due Date"},
                                          {&form.notes, "napomene", "Notes"}}))
        return *refused;
    if (auto refused = core::impossible_date(form.start_date, core::FieldLabel{"datum_pocetka", "Start Date"}))
        return *refused;
    if (auto refused = core::impossible_date(form.due_date, core::FieldLabel{"rok_zavrsetka", "Due Date"}))
        return *refused;
    return form;
}

Failure number_taken(std::string_view n) {
    return fail("broj_naloga_vec_postoji", "Order number '{wo_number}' already exists! Please enter another number.",
                {{"wo_number", std::string(n)}});
}
Failure order_not_found() { return fail("radni_nalog_nije_pronadjen", "Work order not found!"); }

// What the form sets of an order, in the order a new record stores them.
// An empty code is written only into a new record; an update keeps the
// stored one.
struct FormFields {
    // The members are references to the caller's strings, so a FormFields may be used only within
    // the call it was made for. They are filled by position, and since five of them are strings, a
    // swapped pair would compile unnoticed.
    const std::string& wo_number;
    const std::string& name;
    const std::string& sifra;
    const std::string& bom_id;
    long long qty;
    const std::string& status;
};
// Writes only what the form owns. The id, the creation time and the start, completion and
// cancellation dates are left alone, which is why an update can run it over a copy of the stored
// order and keep them.
void put_form_fields(Json& order, const WorkOrderForm& form, const FormFields& fields, bool new_record) {
    order[key_of(wo::WO_NUMBER)] = fields.wo_number;
    order[key_of(wo::PRODUCT)] = fields.name;
    if (new_record || !fields.sifra.empty()) order[key_of(wo::SIFRA_PROIZVODA)] = fields.sifra;
    order[key_of(wo::VERSION)] = core::trim_ascii(form.version);
    order[key_of(wo::BOM_ID)] = fields.bom_id;
    // Stored as a JSON number, not as the typed text.
    order[key_of(wo::PRODUCTION_QTY)] = fields.qty;
    order[key_of(wo::START_DATE)] = core::trim_ascii(form.start_date);
    order[key_of(wo::DUE_DATE)] = core::trim_ascii(form.due_date);
    order[key_of(wo::PRIORITY)] = core::trim_ascii(form.priority);
    order[key_of(wo::STATUS)] = fields.status;
    order[key_of(wo::NOTES)] = core::trim_ascii(form.notes);
}

// Expects an object that already holds its final fields, because the entry records the order as it
// will be stored. The quantity is copied as the JSON value it is, or null when absent.
Json log_details(const Json& order) {
    return Json{{"work_order_id", core::text_of(order, wo::ID)},
                {"wo_number", core::text_of(order, wo::WO_NUMBER)},
                {"product", core::text_of(order, wo::PRODUCT)},
                {"production_qty", order.value(key_of(wo::PRODUCTION_QTY), Json())},
                {"priority", core::text_of(order, wo::PRIORITY)},
                {"status", core::text_of(order, wo::STATUS)},
                {"tab", std::string(wo::TAB)}};
}

}  // namespace

std::string iso_now(const core::Context& ctx) {
    const QDateTime local = ctx.now();
    // The clock gives milliseconds, so the six-digit fraction ends in three zeros: 120 ms becomes
    // ".120000". On a whole second the fraction is left out entirely, so readers of these stamps
    // must accept both lengths.
    const long long micros = local.time().msec() * 1000LL;
    std::string out = local.toString("yyyy-MM-ddTHH:mm:ss").toStdString();
    if (micros != 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(micros));
        out += frac;
    }
    return out;
}

// Takes one more than the highest number in use, so gaps are not filled: with WO-000007 and
// WO-000012-A stored, the next is WO-000013. Nothing remembers deleted orders, so removing the
// highest one makes its number available again.
std::string generate_next_wo_number(const Json& orders) {
    unsigned long long highest = 0;
    for (const auto& order : as_list(orders)) {
        if (!order.is_object()) continue;
        const auto it = order.find(key_of(wo::WO_NUMBER));
        if (it == order.end()) continue;
        // One number that is no text ends the search at once, and the new number is built from the
        // seconds since the epoch instead. That holds for each call while such an order stays in
        // the list.
        if (!it->is_string()) {
            std::cerr << "Greška pri generisanju broja naloga: wo_number is no text\n";
            return "WO-" + std::to_string(std::time(nullptr));
        }
        const std::string number = it->get<std::string>();
        // Numbers typed in some other style take no part in the count.
        if (number.rfind("WO-", 0) != 0) continue;
        const auto rest = std::string_view(number).substr(3);
        // Stops at a second dash, so a suffix does not spoil the number. Without one, `find` gives
        // npos and the whole rest is taken.
        const auto digits = rest.substr(0, rest.find('-'));
        if (!core::all_ascii_digits(digits)) continue;
        unsigned long long n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // Digits too many for the type fail to convert and are passed over, leaving the highest
        // value as it was.
        if (ec == std::errc() && end == digits.data() + digits.size() && n > highest) highest = n;
    }
    char buffer[32];
    // Six digits are the least, not the most: after 999999 comes WO-1000000.
    std::snprintf(buffer, sizeof buffer, "WO-%06llu", highest + 1);
    return buffer;
}

// The pointer leads into `orders` and is good only while that list lives unchanged. Of several
// orders with the same number the first is returned.
const Json* find_order(const Json& orders, std::string_view wo_number) {
    if (!orders.is_array()) return nullptr;
    for (const auto& order : orders)
        if (carries_number(order, wo_number)) return &order;
    return nullptr;
}

// Runs all its refusals before building the record, so a refused form yields no change at all. On
// success the list passed in is still untouched: the result carries the log entry and the appended
// order for the caller to apply.
core::Result<core::Outcome<WorkOrderShown>> dodaj_work_order_over(const WorkOrderForm& typed, const Json& orders,
                                                                  const Json& boms, const Json& cenovnik,
                                                                  const StockCheck& check, const core::Context& ctx) {
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const WorkOrderForm& form = *cleaned;
    const std::string proizvod = core::trim_ascii(form.proizvod);
    const std::string kolicina = core::trim_ascii(form.kolicina);
    const std::string bom = core::trim_ascii(form.bom);
    if (proizvod.empty() || kolicina.empty()) return fill_product_and_quantity();
    if (bom.empty()) return fail("bom_je_obavezan", "BOM is required! Please select a BOM for the product.");
    const auto qty = whole_positive(kolicina);
    if (!qty) return qty.error();

    std::string wo_number = core::trim_ascii(form.wo_number);
    // Only a blank number is generated. A typed one is kept as it is, in any style, provided no
    // order carries it yet.
    if (wo_number.empty())
        wo_number = generate_next_wo_number(orders);
    else if (find_order(orders, wo_number))
        return number_taken(wo_number);

    auto [name, sifra] = masterdata::split_display(proizvod);
    // A product text without a code has its code looked up by name in the price list. If that
    // finds none, the new record stores an empty code.
    if (sifra.empty()) sifra = masterdata::get_canonical_product_code(name, cenovnik).value_or("");

    const std::string bom_id = bom_id_of_option(bom);
    // Kept in a local so that the BOM found in it stays valid through the stock check.
    const Json bom_records = bom_list(boms);
    if (const Json* b = find_bom_by_id(bom_records, bom_id)) {
        const auto materials = b->find("materials");
        // The check needs a BOM that was found, a filled materials list and a check function; when
        // one of these is missing, the order goes on without it. It is made for the full quantity
        // of the order, and the resulting change reserves no stock.
        if (materials != b->end() && materials->is_array() && !materials->empty() && check) {
            const auto result = check(*b, *qty);
            if (!result.valid)
                return fail("nedovoljno_zaliha_poruka", "Insufficient stock: {poruka}", {{"poruka", result.message}});
            std::cout << "[OK] " << core::field_text(result.message) << "\n";
        }
    }

    std::string status = core::trim_ascii(form.status);
    // Only a blank status becomes planned; one chosen in the form is stored as given, so an order
    // can start out in another state.
    if (status.empty()) status = std::string(wo::PLANNED);
    Json order = Json::object();
    order[key_of(wo::ID)] = ctx.new_uuid();
    put_form_fields(order, form, {wo_number, name, sifra, bom_id, *qty, status}, true);
    order[key_of(wo::CREATED)] = iso_now(ctx);
    // Both dates are stored blank from the start. zapocni_work_order_over later fills the first
    // when it moves the order to in progress.
    order[key_of(wo::STARTED_DATE)] = "";
    order[key_of(wo::COMPLETED_DATE)] = "";

    core::Outcome<WorkOrderShown> out;
    // Handed back because the caller may have left the number blank and does not know the
    // generated one.
    out.shown.wo_number = wo_number;
    // The log entry has to be made before the order is moved into the list on the next line, as it
    // reads the order's fields.
    out.change.log({"Dodavanje", "Dodat radni nalog: " + wo_number, log_details(order)});
    append_to_list(out.change, core::DataSetId::work_orders, orders, std::move(order));
    return out;
}

core::Result<core::Outcome<WorkOrderShown>> dodaj_work_order(const WorkOrderForm& form, const core::Held& held,
                                                             const core::Context& ctx) {
    // Captures `held` by reference, which is enough because the check is called only before this
    // function returns.
    const StockCheck check = [&held](const Json& bom, long long qty) {
        return stock::InventoryStandardLogic::validate_bom_materials_inventory(held, bom, qty);
    };
    return dodaj_work_order_over(form, held.get(core::DataSetId::work_orders), held.get(core::DataSetId::bom),
                                 held.get(core::DataSetId::cenovnik), check, ctx);
}

// The order is found by its id and not by its number, because the number is itself a field the
// form may change. Unlike adding, this path makes no stock check and generates no number.
core::Result<core::Change> azuriraj_work_order_over(const WorkOrderForm& typed, const Json& orders, const Json& boms,
                                                    std::string_view edit_id) {
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const WorkOrderForm& form = *cleaned;
    const std::string wo_number = core::trim_ascii(form.wo_number);
    const std::string proizvod = core::trim_ascii(form.proizvod);
    const std::string kolicina = core::trim_ascii(form.kolicina);
    if (wo_number.empty() || proizvod.empty() || kolicina.empty())
        return fail("molimo_popunite_broj_proizvod_kolicinu", "Please fill in order number, product and quantity!");
    const auto qty = whole_positive(kolicina);
    if (!qty) return qty.error();

    // The loop does not stop at the target, since an order further down may carry the wanted
    // number. An order's own number is no clash: saving WO-000002 unchanged passes, while changing
    // it to a number held by another id is refused. Such a clash is reported even when the edited
    // order itself is not in the list.
    std::optional<std::size_t> target;
    if (orders.is_array())
        for (std::size_t i = 0; i < orders.size(); ++i) {
            const Json& order = orders[i];
            if (!order.is_object()) continue;
            if (core::text_of(order, wo::ID) == edit_id) {
                // Should two records share the id, the first is the one updated.
                if (!target) target = i;
            } else if (carries_number(order, wo_number)) {
                return number_taken(wo_number);
            }
        }
    if (!target) return order_not_found();

    // Here a missing code is not looked up; put_form_fields then leaves the stored code in place.
    const auto [name, sifra] = masterdata::split_display(proizvod);
    std::string bom_id = bom_id_of_option(core::trim_ascii(form.bom));
    if (bom_id.empty()) {
        // The only BOM of the product, when it has one.
        const Json bom_records = bom_list(boms);
        const auto of_product = boms_of_product(bom_records, name);
        // With no BOM or with several there is nothing to choose by, so the user has to pick one.
        if (of_product.size() != 1) return fail("odaberite_bom_pre_cuvanja", "Select a BOM before saving the changes.");
        bom_id = core::text_of(*of_product.front(), "id");
    }

    // Working on a copy of the stored order keeps the fields that the form does not know, such as
    // the id and the dates.
    Json order = orders[*target];
    // The status is stored as the form gives it, trimmed; the default of a new order is not
    // applied here.
    put_form_fields(order, form, {wo_number, name, sifra, bom_id, *qty, core::trim_ascii(form.status)}, false);
    core::Change change;
    change.log({"Izmena", "Izmenjen radni nalog: " + wo_number, log_details(order)});
    // The index counts every entry of the list, including those that are no objects, so it fits
    // the list exactly as it was read.
    change.replace(core::DataSetId::work_orders, *target, std::move(order));
    return change;
}

core::Result<core::Change> azuriraj_work_order(const WorkOrderUpdate& update, const core::Held& held,
                                               const core::Context&) {
    return azuriraj_work_order_over(update.form, held.get(core::DataSetId::work_orders), held.get(core::DataSetId::bom),
                                    update.id);
}

// Removes each order that carries the number, not just the first, and does so whatever its status.
// The product is not compared; it only goes into the log entry.
core::Result<core::Change> obrisi_work_order_over(const Json& orders, std::string_view wo_number,
                                                  std::string_view product) {
    Json left = Json::array();
    bool removed = false;
    for (const auto& order : as_list(orders)) {
        if (carries_number(order, wo_number)) {
            removed = true;
            continue;
        }
        // Entries that are no orders are carried over too, so the new list differs only by the
        // removed ones.
        left.push_back(order);
    }
    // Refusing here keeps a miss from replacing the stored list with an equal copy and logging a
    // deletion that never happened.
    if (!removed) return order_not_found();
    const std::string number(wo_number);
    core::Change change;
    change.set(core::DataSetId::work_orders, std::move(left))
            .log({"Brisanje", "Obrisan radni nalog: " + number,
                  Json{{"wo_number", number}, {"product", std::string(product)}, {"tab", std::string(wo::TAB)}}});
    return change;
}

namespace {

// The first order of the number moved from status `from` to `to`, dated.
core::Result<core::Change> move_status(const Json& orders, std::string_view wo_number, std::string_view from,
                                       std::string_view to, std::string_view date_field, const core::Context& ctx,
                                       Failure wrong_status) {
    // The first order with the number decides: if its status is not `from`, the move is refused
    // without trying a later order of the same number. Only the status and the one date field
    // change, and the log is left to the caller.
    if (orders.is_array())
        for (std::size_t i = 0; i < orders.size(); ++i) {
            if (!carries_number(orders[i], wo_number)) continue;
            if (core::text_of(orders[i], wo::STATUS) != from) return wrong_status;
            Json order = orders[i];
            order[key_of(wo::STATUS)] = std::string(to);
            // The caller names the date field that belongs to the new status, so the dates of
            // earlier moves stay.
            order[key_of(date_field)] = iso_now(ctx);
            core::Change change;
            change.replace(core::DataSetId::work_orders, i, std::move(order));
            return change;
        }
    return order_not_found();
}

}  // namespace

core::Result<core::Change> zapocni_work_order_over(const Json& orders, std::string_view wo_number,
                                                   const core::Context& ctx, bool log) {
    auto change = move_status(orders, wo_number, wo::PLANNED, wo::IN_PROGRESS, wo::STARTED_DATE, ctx,
                              fail("mozete_zapoceti_samo_planirane", "You can only start planned work orders!"));
    // A refused move has no change to log to, so success is tested before the flag.
    if (change && log) {
        const std::string number(wo_number);
        change->log({std::string(wo::LOG_PROMENA_STATUSA), "Započeta proizvodnja: " + number,
                     Json{{"wo_number", number},
                          {"stari_status", std::string(wo::PLANNED)},
                          {"novi_status", std::string(wo::IN_PROGRESS)},
                          {"tab", std::string(wo::TAB)}}});
    }
    return change;
}

core::Result<core::Change> otkazi_work_order_over(const Json& orders, std::string_view wo_number,
                                                  const core::Context& ctx) {
    // Only an order in progress can be cancelled; a planned one is refused here. The change
    // carries no log entry.
    return move_status(orders, wo_number, wo::IN_PROGRESS, wo::CANCELLED, wo::CANCELLED_DATE, ctx,
                       fail("mozete_otkazati_samo_u_toku", "You can only cancel work orders in progress!"));
}

core::Result<core::Change> obrisi_work_order(const WorkOrderChoice& choice, const core::Held& held,
                                             const core::Context&) {
    return obrisi_work_order_over(held.get(core::DataSetId::work_orders), choice.wo_number, choice.product);
}

core::Result<core::Change> zapocni_work_order(const WorkOrderChoice& choice, const core::Held& held,
                                              const core::Context& ctx) {
    // Passes false, so starting an order by this way changes its status without adding a log entry
    // to the change.
    return zapocni_work_order_over(held.get(core::DataSetId::work_orders), choice.wo_number, ctx, false);
}

core::Result<core::Change> otkazi_work_order(const WorkOrderChoice& choice, const core::Held& held,
                                             const core::Context& ctx) {
    return otkazi_work_order_over(held.get(core::DataSetId::work_orders), choice.wo_number, ctx);
}

}  // namespace vlx::production
