// The accounting page's operations as changes of the owner's sets: each one
// computes over the held sets with the module's pure functions and gives
// every set it changed, the sets it only read and its log entries, for
// core::commit, which stores them in one transaction and computes again on
// what another workstation stored meanwhile. A refusal is the pure
// function's own, on the sets as they are then.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "accounting/chart_rules.h"
#include "accounting/journal_posting.h"
#include "accounting/settings_rules.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "system/backup_env.h"

namespace vlx::accounting::ops {

// Every operation is a pure function of its form, the held sets and the
// owner's context, in the shape core::commit stores:
//     core::commit(sets, ops::add_account, AccountForm{.broj = ..., ...});
// Every time stamp it writes and every id it draws is the context's.

// ---- journal ----------------------------------------------------------------

// What a posting shows its page once stored: the ids of the lines it
// added and their document number.
struct Posted {
    std::vector<std::string> ids;
    std::string broj_dokumenta;
};

// The log line of the journal grid's redraw after a stored edit or
// deletion, written in the same transaction as the change.
inline constexpr std::string_view JOURNAL_REDRAWN = "Journal entries refreshed successfully";

// A posting and an update read the chart (the account data) and the
// settings (the period rule) without writing them.
//
// The form's line posted alone into the held journal, with the "Knjiženje"
// entry "Knjižen dokument: {opis}". A form without a document number gets
// one from `ctx` at each computation; a page that shows the number before
// the posting ends draws it first (journal::numbered_entry).
core::Result<core::Outcome<Posted>> post_single_entry(const journal::EntryForm& form, const core::Held& held,
                                                      const core::Context& ctx);
// The draft posted as one document, with the "Knjiženje" entry "Knjiženo {n}
// redova u batch unosu: {broj_dokumenta}".
core::Result<core::Outcome<Posted>> post_draft(const std::vector<journal::DraftLine>& draft, const core::Held& held,
                                               const core::Context& ctx);

// A posted line and the form to write into it.
struct LineUpdate {
    std::string transaction_id;
    journal::EntryForm form;
};
// The form written into the posted line, with the "Izmena" entry and its
// details and the redraw's JOURNAL_REDRAWN; refused with
// `knjizenje_vise_ne_postoji` when the journal no longer holds the line.
core::Result<core::Change> update_line(const LineUpdate& update, const core::Held& held, const core::Context& ctx);

// A posted line to delete, and its description as the grid shows it.
struct LineDeletion {
    std::string transaction_id;
    std::string shown{};
};
// The journal without that one line, with the "Brisanje" entry "Obrisano
// knjiženje: {shown}" and the redraw's JOURNAL_REDRAWN; refused with
// `knjizenje_vise_ne_postoji` when the line is gone already.
core::Result<core::Change> delete_line(const LineDeletion& deletion, const core::Held& held,
                                       const core::Context& ctx);

// ---- chart of accounts ----------------------------------------------------------

// The form's account added, with the "Dodavanje" entry.
core::Result<core::Change> add_account(const AccountForm& form, const core::Held& held, const core::Context& ctx);
// The form's account changed, with the "Izmena" entry.
core::Result<core::Change> edit_account(const AccountForm& form, const core::Held& held, const core::Context& ctx);

// An account to delete, as the overview shows it, and whether the user
// agreed to delete the journal lines on it with it.
struct AccountDeletion {
    std::string broj, naziv;
    bool with_lines = false;
};
// The account removed with the "Brisanje" entry, and with it the journal
// lines on it when `with_lines`. Refused with `konto_nije_pronadjen` when
// the chart no longer holds the account, and with
// `konto_se_koristi_u_knjizenju` when lines post to it and `with_lines` is
// false. It reads the journal without writing it when no line posts to the
// account.
core::Result<core::Change> delete_account(const AccountDeletion& deletion, const core::Held& held,
                                          const core::Context& ctx);

// ---- settings, cost centres, subjects, classes, sub-classes, periods -----------

core::Result<core::Change> save_settings(const SettingsForm& form, const core::Held& held, const core::Context& ctx);

// A cost centre as typed, or as chosen in the list to remove.
struct CostCenterForm {
    std::string naziv;
};
core::Result<core::Change> add_cost_center(const CostCenterForm& form, const core::Held& held,
                                           const core::Context& ctx);
// Nothing to write when the cost centre is gone already.
core::Result<core::Change> remove_cost_center(const CostCenterForm& form, const core::Held& held,
                                              const core::Context& ctx);

// A subject's name as typed.
struct SubjectForm {
    std::string naziv;
};
// The subject under the next free code.
core::Result<core::Change> add_subject(const SubjectForm& form, const core::Held& held, const core::Context& ctx);
// The subject of the code chosen in the list.
struct SubjectChoice {
    std::string code;
};
// Refused with `subject_not_found` when the subject is gone.
core::Result<core::Change> remove_subject(const SubjectChoice& choice, const core::Held& held,
                                          const core::Context& ctx);

// A class as typed, or as chosen in the list to remove, with the class list
// used where the settings hold none.
struct ClassForm {
    std::string naziv;
    FallbackClasses fallback{};
};
core::Result<core::Change> add_class(const ClassForm& form, const core::Held& held, const core::Context& ctx);
core::Result<core::Change> remove_class(const ClassForm& form, const core::Held& held, const core::Context& ctx);

// A sub-class as typed with its class; to remove, the name alone.
struct SubclassForm {
    std::string naziv;
    std::string klasa{};
};
core::Result<core::Change> add_subclass(const SubclassForm& form, const core::Held& held, const core::Context& ctx);
// The sub-class of that name marked inactive (protected ones refused).
core::Result<core::Change> remove_subclass(const SubclassForm& form, const core::Held& held,
                                           const core::Context& ctx);

// The current period, as valid_period accepts it.
struct PeriodForm {
    std::string period;
};
core::Result<core::Change> set_current_period(const PeriodForm& form, const core::Held& held,
                                              const core::Context& ctx);
// Whether the period follows each line's date.
struct AutoPeriodForm {
    bool on = true;
};
core::Result<core::Change> set_auto_period(const AutoPeriodForm& form, const core::Held& held,
                                           const core::Context& ctx);

}  // namespace vlx::accounting::ops
