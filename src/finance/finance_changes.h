// The operations of the finances and bank-accounts pages, each a pure
// function of its form, the held sets and the owner's context, returning one
// change of the held sets: the records, the bank accounts when money moved,
// and the log entry, which the owner commits together (core::commit), so a
// record is never stored without its posting nor a posting without its
// record. A posting changes its one account's entry where it stands, and a
// record its own, so neither copies the sets. Each reads the records and
// accounts as held when it runs, so a change computed again after another
// workstation's save keeps that save.
#pragma once

#include <cstddef>
#include <string>

#include "core/context.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/log_entry.h"
#include "core/result.h"
#include "finance/bank_accounts.h"
#include "finance/finance_records.h"
#include "finance/multi_item.h"

namespace vlx::finance {

// The log entries of an addition from a form and of a multi-item addition.
core::LogEntry addition_log(Vrsta vrsta, const Json& record);
core::LogEntry multi_item_log(Vrsta vrsta, const Json& record, std::size_t items);

// An entry form as typed: an income or an expense.
struct NewRecordForm {
    Vrsta vrsta = Vrsta::prihod;
    FinanceForm polja;
};

// What the finances page shows of a new record: its id.
struct RecordAdded {
    std::string id;
};

// The record built from the form (build_record's refusals; its id "PRI_..."
// or "RAS_..." from the context, an empty product code drawn against the
// held price list) appended to the records and logged; a
// settled one with an account posted on it (post_on_addition's refusals).
// Refused, settled or not, when it is paid in another currency than its
// account's (currency_mismatch); refused with
// `greska_pri_azuriranju_bankovnog_racuna` {e} when money would move and the
// accounts could not be read.
core::Result<core::Outcome<RecordAdded>> add_record(const NewRecordForm& form, const core::Held& held,
                                                    const core::Context& ctx);

// The multi-item dialog's items with the page form's fields, as one record.
struct MultiItemAddition {
    Vrsta vrsta = Vrsta::prihod;
    Json items = Json::array();
    MultiRecordForm polja;
};

// The combined record of the items (its id "FIN_..." from the context)
// appended and logged, posted and refused as add_record posts and refuses.
core::Result<core::Change> add_multi_item_record(const MultiItemAddition& form, const core::Held& held,
                                                 const core::Context& ctx);

// What the finances page shows of a stored change to a record: whether money
// moved on an account, so the bank-accounts page draws its balances again.
struct RecordShown {
    bool accounts_moved = false;
};

// The record the user chose in the list.
struct RecordChoice {
    std::string id;
};

// The record of the id removed, a settled one's posting reversed, logged
// with its type, description and total. Refused with
// `stavka_sa_id_nije_pronadjena` {id} when it is gone.
core::Result<core::Outcome<RecordShown>> delete_record(const RecordChoice& form, const core::Held& held,
                                                       const core::Context& ctx);

// The status the user chose for the record of the id.
struct StatusChange {
    std::string id, novi_status;
};

// The record's status set and the change posted on its account
// (post_status_change's refusals); not found as for deletion. No log entry.
core::Result<core::Change> change_status(const StatusChange& form, const core::Held& held, const core::Context& ctx);

// An edit window's fields as saved, for the record of the id.
struct RecordEdit {
    std::string id;
    Vrsta vrsta = Vrsta::prihod;
    FinanceForm polja;
};

// The edit written into the record (apply_edit's refusal) and the changed
// movement posted (post_edit's); refused as for an addition when the edited
// record is paid in another currency than its account's; not found as for
// deletion. No log entry.
core::Result<core::Outcome<RecordShown>> edit_record(const RecordEdit& form, const core::Held& held,
                                                     const core::Context& ctx);

// A new account appended to the held accounts (otvori_racun's refusals),
// logged.
core::Result<core::Change> open_account(const NewAccountForm& form, const core::Held& held, const core::Context& ctx);

// The account the user chose on the bank-accounts page.
struct AccountChoice {
    std::string broj;
};

// The accounts without the one of the number, logged with its transaction
// count. Refused with `bankovni_racun_nije_pronadjen` {broj} when it is gone.
core::Result<core::Change> delete_account(const AccountChoice& form, const core::Held& held, const core::Context& ctx);

// The amount the user gave for the account of the number: a deposit when
// positive, a withdrawal when negative.
struct DepositForm {
    std::string broj;
    double iznos = 0;
};

// The deposit (or withdrawal) on the account with its transaction, logged
// with the balances before and after, which it shows (uplati's refusal; not
// found as for deletion).
core::Result<core::Outcome<Uplata>> deposit(const DepositForm& form, const core::Held& held, const core::Context& ctx);

}  // namespace vlx::finance
