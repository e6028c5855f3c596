// The changes of the finances and bank-accounts pages, each as one change of
// the held sets: the records, the bank accounts when money moved, and the
// log entry, which the owner commits together (core::commit), so a record is
// never stored without its posting nor a posting without its record. Each
// reads the records and accounts as held when it runs, so a change computed
// again after another workstation's save keeps that save.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/log_entry.h"
#include "core/result.h"
#include "finance/bank_accounts.h"
#include "finance/finance_records.h"

namespace vlx::finance {

// The log entries of an addition from a form and of a multi-item addition.
core::LogEntry addition_log(Vrsta vrsta, const Json& record);
core::LogEntry multi_item_log(Vrsta vrsta, const Json& record, std::size_t items);

// The record appended to the records; a settled one with an account posted
// on it (post_on_addition's refusals). Refused, settled or not, when it is
// paid in another currency than its account's (currency_mismatch); refused with
// `greska_pri_azuriranju_bankovnog_racuna` {e} when money would move and
// the accounts could not be read.
core::Result<core::Change> add_record(const core::LoadedSets& held, const Json& record, core::LogEntry log,
                                      const std::string& datum);

// What the finances page shows of a stored change to a record: whether money
// moved on an account, so the bank-accounts page draws its balances again.
struct RecordShown {
    bool accounts_moved = false;
};

// The record of the id removed, a settled one's posting reversed. Refused
// with `stavka_sa_id_nije_pronadjena` {id} when it is gone.
core::Result<core::Outcome<RecordShown>> delete_record(const core::LoadedSets& held, const std::string& id, core::LogEntry log,
                                         const std::string& datum);

// The record's status set and the change posted on its account
// (post_status_change's refusals); not found as for deletion. No log entry.
core::Result<core::Change> change_status(const core::LoadedSets& held, const std::string& id,
                                         const std::string& novi_status, const std::string& datum);

// An edit window's form written into the record of the id (apply_edit's
// refusal) and the changed movement posted (post_edit's); refused as for an
// addition when the edited record is paid in another currency than its
// account's; not found as for deletion. No log entry.
core::Result<core::Outcome<RecordShown>> edit_record(const core::LoadedSets& held, const std::string& id, Vrsta vrsta,
                                       const FinanceForm& form, const std::string& datum);

// A new account appended to the held accounts (otvori_racun's refusals),
// logged.
core::Result<core::Change> open_account(const core::LoadedSets& held, const NewAccountForm& form);

// The accounts without the one of the number, logged with its transaction
// count. Refused with `bankovni_racun_nije_pronadjen` {broj} when it is gone.
core::Result<core::Change> delete_account(const core::LoadedSets& held, const std::string& broj);

// A deposit (or withdrawal) on the account of the number with its
// transaction, logged with the balances before and after, which it shows
// (uplati's refusal; not found as for deletion).
core::Result<core::Outcome<Uplata>> deposit(const core::LoadedSets& held, const std::string& broj, double iznos,
                                            const std::string& datum);

}  // namespace vlx::finance
