// Work orders: the record, its numbering and status transitions, and what
// the page does with the list (add, update, delete, start, cancel) as
// functions over data. Each returns the change of the list with its log
// entry, or the refusal, for the page to store through core::commit;
// nothing here shows anything. The BOM an order is made from is chosen as
// production/bom.h says.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "stock/inventory_logic_standard.h"

namespace vlx::production {

namespace wo {
// Statuses, stored as these English words in every language.
inline constexpr std::string_view PLANNED = "Planned";
inline constexpr std::string_view IN_PROGRESS = "In Progress";
inline constexpr std::string_view COMPLETED = "Completed";
inline constexpr std::string_view CANCELLED = "Cancelled";

// Record fields.
inline constexpr std::string_view ID = "id";
inline constexpr std::string_view WO_NUMBER = "wo_number";
inline constexpr std::string_view PRODUCT = "product";
inline constexpr std::string_view SIFRA_PROIZVODA = "sifra_proizvoda";
inline constexpr std::string_view VERSION = "version";
inline constexpr std::string_view BOM_ID = "bom_id";
inline constexpr std::string_view PRODUCTION_QTY = "production_qty";
inline constexpr std::string_view COMPLETED_QTY = "completed_qty";  // what a completion really made
inline constexpr std::string_view START_DATE = "start_date";
inline constexpr std::string_view DUE_DATE = "due_date";
inline constexpr std::string_view PRIORITY = "priority";
inline constexpr std::string_view STATUS = "status";
inline constexpr std::string_view NOTES = "notes";
inline constexpr std::string_view CREATED = "created";
inline constexpr std::string_view STARTED_DATE = "started_date";
inline constexpr std::string_view COMPLETED_DATE = "completed_date";
inline constexpr std::string_view CANCELLED_DATE = "cancelled_date";

inline constexpr std::string_view TAB = "Work Orders";
inline constexpr std::string_view LOG_PROMENA_STATUSA = "Promena Statusa";
}  // namespace wo

// The context's local time in ISO form with six fraction digits (its
// milliseconds; left off when zero).
std::string iso_now(const core::Context& ctx);

// "WO-" and the highest stored number + 1, six digits at least; numbers of
// another form are ignored and gaps are never reused. A stored number that
// is no text gives "WO-" and the Unix time in seconds.
std::string generate_next_wo_number(const Json& orders);

// The form as typed.
struct WorkOrderForm {
    std::string wo_number{};
    std::string proizvod{};  // "name (code)" or a plain name
    std::string version{};
    std::string bom{};  // the chosen option label
    std::string kolicina{};
    std::string start_date{};
    std::string due_date{};
    std::string priority{};
    std::string status{};
    std::string notes{};
};

// What the page shows of an added order: its number (generated when the
// form had none).
struct WorkOrderShown {
    std::string wo_number;
};

// Whether the stock covers a BOM for a quantity (the shared stock check).
using StockCheck = std::function<stock::BomCheck(const Json& bom, long long production_qty)>;

// The first order carrying the number, or nothing.
const Json* find_order(const Json& orders, std::string_view wo_number);

// Add, checks in order: product and quantity given
// (`molimo_popunite_proizvod_i_kolicinu`), a BOM chosen (`bom_je_obavezan`),
// a whole quantity above 0 (`molimo_unesite_ispravnu_kolicinu`), a number no
// other order carries (`broj_naloga_vec_postoji` {wo_number}; empty: the next
// generated one), the stock check of a BOM with materials
// (`nedovoljno_zaliha_poruka` {poruka}). The code comes from the field, else
// from the price list by code or name. The order's id and creation time
// come from `ctx`. Appends the order; one log entry.
core::Result<core::Outcome<WorkOrderShown>> dodaj_work_order_over(const WorkOrderForm& form, const Json& orders,
                                                                  const Json& boms, const Json& cenovnik,
                                                                  const StockCheck& check, const core::Context& ctx);
// Over the held orders, BOMs and price list, the stock checked as held.
core::Result<core::Outcome<WorkOrderShown>> dodaj_work_order(const WorkOrderForm& form, const core::Held& held,
                                                             const core::Context& ctx);

// Update of the order `edit_id`: number, product and quantity given
// (`molimo_popunite_broj_proizvod_kolicinu`), a whole quantity above 0, a
// number no other order carries (`broj_naloga_vec_postoji`), a BOM chosen or
// the only one of the product (`odaberite_bom_pre_cuvanja`), the order still
// there (`radni_nalog_nije_pronadjen`). Id and dates stay. Replaces the
// order; one log entry.
core::Result<core::Change> azuriraj_work_order_over(const WorkOrderForm& form, const Json& orders, const Json& boms,
                                                    std::string_view edit_id);
// The form saved over the order the user is editing.
struct WorkOrderUpdate {
    std::string id{};  // of the order being edited
    WorkOrderForm form{};
};
// Over the held orders and BOMs.
core::Result<core::Change> azuriraj_work_order(const WorkOrderUpdate& update, const core::Held& held,
                                               const core::Context& ctx);

// Removes every order carrying the number (`radni_nalog_nije_pronadjen`
// when none does); one log entry.
core::Result<core::Change> obrisi_work_order_over(const Json& orders, std::string_view wo_number,
                                                  std::string_view product);

// "Planned" -> "In Progress" with `started_date` at the time of `ctx`
// (`mozete_zapoceti_samo_planirane`); `log` says whether the change is
// logged (the button logs it, the menu entry does not). Replaces the order.
core::Result<core::Change> zapocni_work_order_over(const Json& orders, std::string_view wo_number,
                                                   const core::Context& ctx, bool log);
// "In Progress" -> "Cancelled" with `cancelled_date` at the time of `ctx`
// (`mozete_otkazati_samo_u_toku`); not logged, no stock moves. Replaces the
// order.
core::Result<core::Change> otkazi_work_order_over(const Json& orders, std::string_view wo_number,
                                                  const core::Context& ctx);

// The order the user chose in the list.
struct WorkOrderChoice {
    std::string wo_number{};
    std::string product{};  // as the list shows it, for the deletion's log entry
};

// The deletion, the menu's start (not logged) and the cancellation over the
// held orders.
core::Result<core::Change> obrisi_work_order(const WorkOrderChoice& choice, const core::Held& held,
                                             const core::Context& ctx);
core::Result<core::Change> zapocni_work_order(const WorkOrderChoice& choice, const core::Held& held,
                                              const core::Context& ctx);
core::Result<core::Change> otkazi_work_order(const WorkOrderChoice& choice, const core::Held& held,
                                             const core::Context& ctx);

}  // namespace vlx::production
