#include "production/work_orders.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include <QDateTime>

#include "core/text.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"

namespace vlx::production {

using core::Failure;

namespace {

using core::fail;
using core::key_of;

// A whole number above 0 as typed ("5", "+5"); decimals are refused.
std::optional<long long> whole_positive(std::string_view text) {
    std::string t = core::trim_ascii(text);
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (!core::all_ascii_digits(v)) return std::nullopt;
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || n <= 0) return std::nullopt;
    return n;
}

std::string bom_product(const Json& bom) {
    std::string p = core::text_of(bom, "product");
    return p.empty() ? core::text_of(bom, "naziv_proizvoda") : p;
}

Json as_list(const Json& v) { return v.is_array() ? v : Json::array(); }

bool carries_number(const Json& order, std::string_view wo_number) {
    const auto it = order.is_object() ? order.find(key_of(wo::WO_NUMBER)) : order.end();
    return it != order.end() && it->is_string() && it->get<std::string>() == wo_number;
}

Failure fill_product_and_quantity() {
    return fail("molimo_popunite_proizvod_i_kolicinu", "Please fill in product and quantity!");
}
Failure invalid_quantity() { return fail("molimo_unesite_ispravnu_kolicinu", "Please enter a valid quantity!"); }
Failure number_taken(std::string_view n) {
    return fail("broj_naloga_vec_postoji", "Order number '{wo_number}' already exists! Please enter another number.",
                {{"wo_number", std::string(n)}});
}
Failure order_not_found() { return fail("radni_nalog_nije_pronadjen", "Work order not found!"); }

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

std::string iso_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    const QDateTime local = QDateTime::currentDateTime();
    std::string out = local.toString("yyyy-MM-ddTHH:mm:ss").toStdString();
    if (micros != 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(micros));
        out += frac;
    }
    return out;
}

std::string generate_next_wo_number(const Json& orders) {
    unsigned long long highest = 0;
    for (const auto& order : as_list(orders)) {
        if (!order.is_object()) continue;
        const auto it = order.find(key_of(wo::WO_NUMBER));
        if (it == order.end()) continue;
        if (!it->is_string()) {
            std::cerr << "Greška pri generisanju broja naloga: wo_number is no text\n";
            return "WO-" + std::to_string(std::time(nullptr));
        }
        const std::string number = it->get<std::string>();
        if (number.rfind("WO-", 0) != 0) continue;
        const auto rest = std::string_view(number).substr(3);
        const auto digits = rest.substr(0, rest.find('-'));
        if (!core::all_ascii_digits(digits)) continue;
        unsigned long long n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec == std::errc() && end == digits.data() + digits.size() && n > highest) highest = n;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "WO-%06llu", highest + 1);
    return buffer;
}

std::string bom_option_label(const Json& bom) {
    const std::string id = core::text_of(bom, "id");
    const std::string version = core::text_of(bom, "version");
    return version.empty() ? "(ID: " + id + ")" : "v" + version + " (ID: " + id + ")";
}

std::vector<std::string> bom_options(const Json& boms, std::string_view product_field) {
    std::vector<std::string> out;
    if (core::trim_ascii(product_field).empty()) return out;
    const std::string name = masterdata::split_display(product_field).first;
    for (const auto& bom : bom_list(boms))
        if (bom.is_object() && bom_product(bom) == name) out.push_back(bom_option_label(bom));
    return out;
}

std::string bom_id_of_option(std::string_view option) {
    const auto at = option.find("ID:");
    if (at == std::string_view::npos) return {};
    std::string id = core::trim_ascii(option.substr(at + 3));
    while (!id.empty() && id.back() == ')') id.pop_back();
    return core::trim_ascii(id);
}

const Json* find_order(const Json& orders, std::string_view wo_number) {
    if (!orders.is_array()) return nullptr;
    for (const auto& order : orders)
        if (carries_number(order, wo_number)) return &order;
    return nullptr;
}

core::Result<WorkOrderChange> dodaj_work_order(const WorkOrderForm& form, const Json& orders, const Json& boms,
                                               const Json& cenovnik, const StockCheck& check, std::string_view id,
                                               std::string_view now) {
    const std::string proizvod = core::trim_ascii(form.proizvod);
    const std::string kolicina = core::trim_ascii(form.kolicina);
    const std::string bom = core::trim_ascii(form.bom);
    if (proizvod.empty() || kolicina.empty()) return fill_product_and_quantity();
    if (bom.empty()) return fail("bom_je_obavezan", "BOM is required! Please select a BOM for the product.");
    const auto qty = whole_positive(kolicina);
    if (!qty) return invalid_quantity();

    std::string wo_number = core::trim_ascii(form.wo_number);
    if (wo_number.empty())
        wo_number = generate_next_wo_number(orders);
    else if (find_order(orders, wo_number))
        return number_taken(wo_number);

    auto [name, sifra] = masterdata::split_display(proizvod);
    if (sifra.empty()) sifra = masterdata::get_canonical_product_code(name, cenovnik).value_or("");

    const std::string bom_id = bom_id_of_option(bom);
    for (const auto& b : bom_list(boms)) {
        if (!b.is_object() || core::text_of(b, "id") != bom_id) continue;
        const auto materials = b.find("materials");
        if (materials == b.end() || !materials->is_array() || materials->empty() || !check) break;
        const auto result = check(b, static_cast<int>(*qty));
        if (!result.valid)
            return fail("nedovoljno_zaliha_poruka", "Insufficient stock: {poruka}", {{"poruka", result.message}});
        std::cout << "[OK] " << result.message << "\n";
        break;
    }

    Json order = Json::object();
    order[key_of(wo::ID)] = std::string(id);
    order[key_of(wo::WO_NUMBER)] = wo_number;
    order[key_of(wo::PRODUCT)] = name;
    order[key_of(wo::SIFRA_PROIZVODA)] = sifra;
    order[key_of(wo::VERSION)] = core::trim_ascii(form.version);
    order[key_of(wo::BOM_ID)] = bom_id;
    order[key_of(wo::PRODUCTION_QTY)] = *qty;
    order[key_of(wo::START_DATE)] = core::trim_ascii(form.start_date);
    order[key_of(wo::DUE_DATE)] = core::trim_ascii(form.due_date);
    order[key_of(wo::PRIORITY)] = core::trim_ascii(form.priority);
    const std::string status = core::trim_ascii(form.status);
    order[key_of(wo::STATUS)] = status.empty() ? std::string(wo::PLANNED) : status;
    order[key_of(wo::NOTES)] = core::trim_ascii(form.notes);
    order[key_of(wo::CREATED)] = std::string(now);
    order[key_of(wo::STARTED_DATE)] = "";
    order[key_of(wo::COMPLETED_DATE)] = "";

    WorkOrderChange change;
    change.orders = as_list(orders);
    change.log = {"Dodavanje", "Dodat radni nalog: " + wo_number, log_details(order)};
    change.orders.push_back(std::move(order));
    change.wo_number = wo_number;
    return change;
}

core::Result<WorkOrderChange> azuriraj_work_order(const WorkOrderForm& form, const Json& orders, const Json& boms,
                                                  std::string_view edit_id) {
    const std::string wo_number = core::trim_ascii(form.wo_number);
    const std::string proizvod = core::trim_ascii(form.proizvod);
    const std::string kolicina = core::trim_ascii(form.kolicina);
    if (wo_number.empty() || proizvod.empty() || kolicina.empty())
        return fail("molimo_popunite_broj_proizvod_kolicinu", "Please fill in order number, product and quantity!");
    const auto qty = whole_positive(kolicina);
    if (!qty) return invalid_quantity();

    Json list = as_list(orders);
    Json* target = nullptr;
    for (auto& order : list) {
        if (!order.is_object()) continue;
        if (core::text_of(order, wo::ID) == edit_id) {
            if (!target) target = &order;
        } else if (carries_number(order, wo_number)) {
            return number_taken(wo_number);
        }
    }
    if (!target) return order_not_found();

    const auto [name, sifra] = masterdata::split_display(proizvod);
    std::string bom_id = bom_id_of_option(core::trim_ascii(form.bom));
    if (bom_id.empty()) {
        std::vector<std::string> ids;
        for (const auto& b : bom_list(boms))
            if (b.is_object() && bom_product(b) == name) ids.push_back(core::text_of(b, "id"));
        if (ids.size() != 1) return fail("odaberite_bom_pre_cuvanja", "Select a BOM before saving the changes.");
        bom_id = ids.front();
    }

    Json& order = *target;
    order[key_of(wo::WO_NUMBER)] = wo_number;
    order[key_of(wo::PRODUCT)] = name;
    if (!sifra.empty()) order[key_of(wo::SIFRA_PROIZVODA)] = sifra;
    order[key_of(wo::VERSION)] = core::trim_ascii(form.version);
    order[key_of(wo::BOM_ID)] = bom_id;
    order[key_of(wo::PRODUCTION_QTY)] = *qty;
    order[key_of(wo::START_DATE)] = core::trim_ascii(form.start_date);
    order[key_of(wo::DUE_DATE)] = core::trim_ascii(form.due_date);
    order[key_of(wo::PRIORITY)] = core::trim_ascii(form.priority);
    order[key_of(wo::STATUS)] = core::trim_ascii(form.status);
    order[key_of(wo::NOTES)] = core::trim_ascii(form.notes);

    WorkOrderChange change;
    change.log = {"Izmena", "Izmenjen radni nalog: " + wo_number, log_details(order)};
    change.orders = std::move(list);
    change.wo_number = wo_number;
    return change;
}

core::Result<WorkOrderChange> obrisi_work_order(const Json& orders, std::string_view wo_number,
                                                std::string_view product) {
    WorkOrderChange change;
    change.orders = Json::array();
    bool removed = false;
    for (const auto& order : as_list(orders)) {
        if (carries_number(order, wo_number)) {
            removed = true;
            continue;
        }
        change.orders.push_back(order);
    }
    if (!removed) return order_not_found();
    change.wo_number = std::string(wo_number);
    change.log = {"Brisanje", "Obrisan radni nalog: " + change.wo_number,
                  Json{{"wo_number", change.wo_number}, {"product", std::string(product)}, {"tab", std::string(wo::TAB)}}};
    return change;
}

namespace {

core::Result<WorkOrderChange> move_status(const Json& orders, std::string_view wo_number, std::string_view from,
                                          std::string_view to, std::string_view date_field, std::string_view now,
                                          Failure wrong_status) {
    WorkOrderChange change;
    change.orders = as_list(orders);
    for (auto& order : change.orders) {
        if (!carries_number(order, wo_number)) continue;
        if (core::text_of(order, wo::STATUS) != from) return wrong_status;
        order[key_of(wo::STATUS)] = std::string(to);
        order[key_of(date_field)] = std::string(now);
        change.wo_number = std::string(wo_number);
        return change;
    }
    return order_not_found();
}

}  // namespace

core::Result<WorkOrderChange> zapocni_work_order(const Json& orders, std::string_view wo_number, std::string_view now,
                                                 bool log) {
    auto change = move_status(orders, wo_number, wo::PLANNED, wo::IN_PROGRESS, wo::STARTED_DATE, now,
                              fail("mozete_zapoceti_samo_planirane", "You can only start planned work orders!"));
    if (change && log)
        change->log = {std::string(wo::LOG_PROMENA_STATUSA), "Započeta proizvodnja: " + change->wo_number,
                       Json{{"wo_number", change->wo_number},
                            {"stari_status", std::string(wo::PLANNED)},
                            {"novi_status", std::string(wo::IN_PROGRESS)},
                            {"tab", std::string(wo::TAB)}}};
    return change;
}

core::Result<WorkOrderChange> otkazi_work_order(const Json& orders, std::string_view wo_number, std::string_view now) {
    return move_status(orders, wo_number, wo::IN_PROGRESS, wo::CANCELLED, wo::CANCELLED_DATE, now,
                       fail("mozete_otkazati_samo_u_toku", "You can only cancel work orders in progress!"));
}

core::Change work_order_change(WorkOrderChange& change) {
    core::Change out;
    out.set(core::DataSetId::work_orders, std::move(change.orders)).log(change.log);
    change.orders = Json::array();
    return out;
}

core::Operation work_order_operation(WorkOrderStep step, WorkOrderChange* done) {
    return [step = std::move(step), done](const core::LoadedSets& held) -> core::Result<core::Change> {
        auto change = step(held);
        if (!change) return change.error();
        core::Change out = work_order_change(*change);
        if (done) *done = std::move(*change);
        return out;
    };
}

}  // namespace vlx::production
