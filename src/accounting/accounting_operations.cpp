/*
 * Turns each action of the accounting page into a change for the commit to store, without writing
 * anything itself. An operation takes the sets it needs from the held ones, lets a rule or posting
 * function compute the new content, passes a refusal on unchanged, and otherwise packs the result
 * with its log entries. Held sets are const, so edits are made on copies or on values the rule
 * functions return. Sets that were only consulted are marked as read next to the written ones,
 * because the result depends on them too.
 */
#include "accounting/accounting_operations.h"

#include <QString>

#include "accounting/posting_helpers.h"
#include "accounting/reference_lists.h"
#include "core/data_sets.h"
#include "core/text.h"

namespace vlx::accounting::ops {
namespace {

using core::DataSetId;

// The round trip through QString makes the trimming Unicode-aware; core::trim_ascii, used for the
// account entries below, goes by its own rule.
std::string qt_trimmed(const std::string& text) { return core::to_std_string(core::to_qstring(text).trimmed()); }

// Packs the common case of one set replaced as a whole. Callers without a log text, such as
// save_settings, leave out the last argument, and a default-built entry is passed on.
core::Change one_set(DataSetId id, Json value, core::LogEntry log = {}) {
    core::Change change;
    change.set(id, std::move(value));
    change.log(std::move(log));
    return change;
}

// Lines added to the journal, without copying it, by a posting that read
// the chart and the settings.
core::Result<core::Outcome<Posted>> new_lines(Json lines, core::LogEntry log, Posted posted) {
    core::Outcome<Posted> outcome;
    // Only the new lines are handed over, not the journal. The chart and the settings are marked
    // as read because the lines were computed from them: if either changes before the commit, the
    // posting has to be computed again.
    outcome.change.append(DataSetId::accounting_knjizenja, std::move(lines))
            .read(DataSetId::accounting_kontni_okvir)
            .read(DataSetId::accounting_settings)
            .log(std::move(log));
    outcome.shown = std::move(posted);
    return outcome;
}

// A refusal that names a journal line no longer there.
core::Failure line_gone() { return core::Failure{"knjizenje_vise_ne_postoji", Json::object(), {}}; }

// The posting context of the held chart and settings, a document number
// drawn from `ctx` when the form gives none.
journal::PostingContext context_of(const core::Held& held, const core::Context& ctx) {
    // The returned context keeps a reference to the held sets inside holds_line, so it must not
    // outlive them. Both posting functions build it as a temporary for a single call.
    journal::PostingContext context = journal::posting_context(held.get(DataSetId::accounting_kontni_okvir),
                                                               held.get(DataSetId::accounting_settings), ctx);
    // Lets the posting ask whether a line id is already taken in the held journal by looking up
    // the key, without walking the lines.
    context.holds_line = [&held](const std::string& id) { return core::has_key(held, DataSetId::accounting_knjizenja, id); };
    return context;
}

}  // namespace

// ---- journal ----------------------------------------------------------------

core::Result<core::Outcome<Posted>> post_single_entry(const journal::EntryForm& form, const core::Held& held,
                                                      const core::Context& ctx) {
    // The commit may run this again with the same form, so the posting works on a copy: what it
    // writes there, such as a drawn document number, does not leak into the next run. The log text
    // below reads the copy as well.
    journal::EntryForm posting = form;
    auto posted = journal::knjizi_single_entry(held.get(DataSetId::accounting_knjizenja), posting,
                                               context_of(held, ctx));
    if (!posted) return posted.error();
    return new_lines(std::move(posted->lines),
                     {"Knjiženje", "Knjižen dokument: " + qt_trimmed(posting.opis), Json::object()},
                     {std::move(posted->ids), posted->broj_dokumenta});
}

core::Result<core::Outcome<Posted>> post_draft(const std::vector<journal::DraftLine>& draft, const core::Held& held,
                                               const core::Context& ctx) {
    auto posted = journal::knjizi_draft_entries(held.get(DataSetId::accounting_knjizenja), draft,
                                                context_of(held, ctx));
    if (!posted) return posted.error();
    // Built before the ids are moved out in the next statement, since their count is part of the
    // text. Three lines give "Knjiženo 3 redova u batch unosu: " and the document number.
    const std::string log = "Knjiženo " + std::to_string(posted->ids.size()) + " redova u batch unosu: " +
                            posted->broj_dokumenta;
    return new_lines(std::move(posted->lines), {"Knjiženje", log, Json::object()},
                     {std::move(posted->ids), posted->broj_dokumenta});
}

core::Result<core::Change> update_line(const LineUpdate& update, const core::Held& held, const core::Context& ctx) {
    // The one line, found by the journal's index, replaced where it stands:
    // its row alone is written.
    const journal::EntryForm& form = update.form;
    // The position belongs to the held journal as it is in this run; a repeated run looks it up
    // again, as lines may have moved.
    const auto place = core::place_of_key(held, DataSetId::accounting_knjizenja, update.transaction_id);
    // This context carries no holds_line test, unlike the one for postings: an edit rewrites a
    // line under its existing id and adds none.
    auto updated = journal::azuriraj_knjizenje(
            held.get(DataSetId::accounting_knjizenja), update.transaction_id, form,
            journal::posting_context(held.get(DataSetId::accounting_kontni_okvir),
                                     held.get(DataSetId::accounting_settings), ctx),
            place);
    if (!updated) return updated.error();
    // Must come before the replace below, which dereferences the position. A refusal from the
    // update itself has already been returned by then, so it takes precedence over this one.
    if (!place) return line_gone();
    // Read while the updated line is still whole; the replace below moves it away. A line without
    // "duguje" is logged with 0.0.
    const double iznos = updated->value("duguje", 0.0);
    core::Change change;
    change.replace(DataSetId::accounting_knjizenja, *place, std::move(*updated))
            .read(DataSetId::accounting_kontni_okvir)
            .read(DataSetId::accounting_settings)
            .log({"Izmena", "Izmenjeno knjiženje: " + form.opis,
                  Json{{"transaction_id", update.transaction_id},
                       {"broj_dokumenta", form.broj_dokumenta},
                       {"opis", form.opis},
                       {"iznos", iznos},
                       {"valuta", form.valuta},
                       {"tab", "Računovodstvo"}}})
            .log({"Sistem", std::string(JOURNAL_REDRAWN), Json::object()});
    return change;
}

core::Result<core::Change> delete_line(const LineDeletion& deletion, const core::Held& held, const core::Context&) {
    const Json& journal = held.get(DataSetId::accounting_knjizenja);
    // A journal that is not an object holds no lines, so it is answered like a missing line.
    if (!journal.is_object() || !journal.contains(deletion.transaction_id)) return line_gone();
    // obrisi_knjizenje returns the journal without the line, and that result replaces the whole
    // set, where update_line hands over one row.
    core::Change change = one_set(DataSetId::accounting_knjizenja,
                                  journal::obrisi_knjizenje(journal, deletion.transaction_id),
                                  {"Brisanje", "Obrisano knjiženje: " + deletion.shown, Json::object()});
    change.log({"Sistem", std::string(JOURNAL_REDRAWN), Json::object()});
    return change;
}

// ---- chart of accounts ----------------------------------------------------------

core::Result<core::Change> add_account(const AccountForm& form, const core::Held& held, const core::Context& ctx) {
    const std::string now = system::readable_time(ctx.now());
    auto added = accounting::add_account(held.get(DataSetId::accounting_kontni_okvir), form, now);
    if (!added) return added.error();
    // The rule function gets the form as typed; these trimmed copies serve the log entry alone, so
    // " 1000 " is logged as "1000".
    const std::string broj = core::trim_ascii(form.broj);
    const std::string naziv = core::trim_ascii(form.naziv);
    return one_set(DataSetId::accounting_kontni_okvir, std::move(*added),
                   {"Dodavanje", "Dodat konto: " + broj + " - " + naziv,
                    Json{{"broj_konta", broj},
                         {"naziv_konta", naziv},
                         {"klasa", form.klasa},
                         {"podklasa", form.podklasa},
                         {"tab", "Racunovodstvo"}}});
}

core::Result<core::Change> edit_account(const AccountForm& form, const core::Held& held, const core::Context& ctx) {
    const std::string now = system::readable_time(ctx.now());
    // The same path as add_account with another rule function; the log details also carry the
    // status, which an edit can change.
    auto edited = accounting::edit_account(held.get(DataSetId::accounting_kontni_okvir), form, now);
    if (!edited) return edited.error();
    const std::string broj = core::trim_ascii(form.broj);
    const std::string naziv = core::trim_ascii(form.naziv);
    return one_set(DataSetId::accounting_kontni_okvir, std::move(*edited),
                   {"Izmena", "Izmenjen konto: " + broj + " - " + naziv,
                    Json{{"broj_konta", broj},
                         {"naziv_konta", naziv},
                         {"klasa", form.klasa},
                         {"podklasa", form.podklasa},
                         {"status", form.status},
                         {"tab", "Kontni okvir"}}});
}

core::Result<core::Change> delete_account(const AccountDeletion& deletion, const core::Held& held,
                                          const core::Context&) {
    const std::string& broj = deletion.broj;
    const Json& chart = held.get(DataSetId::accounting_kontni_okvir);
    // The number is compared as it stands, without trimming, so it has to be the exact key of the
    // chart.
    if (!chart.is_object() || !chart.contains(broj))
        return core::fail("konto_za_brisanje_nije_pronadjen", "Account '{broj}' not found!", Json{{"broj", broj}});
    const Json& journal = held.get(DataSetId::accounting_knjizenja);
    core::Change change;
    // The journal belongs to this change in either case. With lines on the account it is written
    // without them, if the user agreed; with none it is marked as read. The mark matters: if
    // another workstation posts to the account before the commit, the operation runs again, finds
    // the line and refuses instead of leaving it without an account.
    if (journal_lines_on(journal, broj) > 0) {
        if (!deletion.with_lines)
            return core::fail("konto_ima_knjizenja", "The account is used in journal entries: '{broj}'.",
                              Json{{"broj", broj}});
        change.set(DataSetId::accounting_knjizenja, without_journal_lines_on(journal, broj));
    } else {
        change.read(DataSetId::accounting_knjizenja);  // no line on it, as it stands
    }
    // Erasing needs a copy, as the held chart is const. Both sets go into one change, so the
    // account and its lines disappear together or not at all.
    Json without = chart;
    without.erase(broj);
    change.set(DataSetId::accounting_kontni_okvir, std::move(without));
    change.log({"Brisanje", "Obrisan konto: " + broj + " - " + deletion.naziv,
                Json{{"broj_konta", broj}, {"naziv_konta", deletion.naziv}, {"tab", "Kontni okvir"}}});
    return change;
}

// ---- settings, cost centres, subjects, classes, sub-classes, periods -----------

core::Result<core::Change> save_settings(const SettingsForm& form, const core::Held& held, const core::Context&) {
    auto saved = accounting::save_settings(held.get(DataSetId::accounting_settings), form);
    if (!saved) return saved.error();
    return one_set(DataSetId::accounting_settings, std::move(*saved));
}

core::Result<core::Change> add_cost_center(const CostCenterForm& form, const core::Held& held,
                                           const core::Context& ctx) {
    const std::string now = system::readable_time(ctx.now());
    auto added = accounting::add_cost_center(held.get(DataSetId::accounting_cost_centers), form.naziv, now);
    if (!added) return added.error();
    return one_set(DataSetId::accounting_cost_centers, std::move(*added));
}

core::Result<core::Change> remove_cost_center(const CostCenterForm& form, const core::Held& held,
                                              const core::Context&) {
    const Json& centers = held.get(DataSetId::accounting_cost_centers);
    // An empty change is a success with nothing to store and no log entry. remove_subject, in
    // contrast, refuses when its entry is gone.
    if (!centers.is_object() || !centers.contains(form.naziv)) return core::Change{};
    Json without = centers;
    without.erase(form.naziv);
    return one_set(DataSetId::accounting_cost_centers, std::move(without));
}

core::Result<core::Change> add_subject(const SubjectForm& form, const core::Held& held, const core::Context& ctx) {
    const std::string now = system::readable_time(ctx.now());
    auto added = accounting::add_subject(held.get(DataSetId::accounting_subjects), form.naziv, now);
    if (!added) return added.error();
    // add_subject returns a pair; its first half is the new subject set, the part that is stored.
    return one_set(DataSetId::accounting_subjects, std::move(added->first));
}

core::Result<core::Change> remove_subject(const SubjectChoice& choice, const core::Held& held, const core::Context&) {
    const Json& subjects = held.get(DataSetId::accounting_subjects);
    // Subjects are keyed by code, so two subjects of the same name stay distinct here.
    if (!subjects.is_object() || !subjects.contains(choice.code))
        return core::Failure{"subject_not_found", Json::object(), "Subject not found"};
    Json without = subjects;
    without.erase(choice.code);
    return one_set(DataSetId::accounting_subjects, std::move(without));
}

core::Result<core::Change> add_class(const ClassForm& form, const core::Held& held, const core::Context&) {
    // Classes have no set of their own: they are part of the settings. Adding or removing one
    // therefore replaces the settings set, and conflicts with other changes to the settings.
    auto added = accounting::add_class(held.get(DataSetId::accounting_settings), form.naziv, form.fallback);
    if (!added) return added.error();
    return one_set(DataSetId::accounting_settings, std::move(*added));
}

core::Result<core::Change> remove_class(const ClassForm& form, const core::Held& held, const core::Context&) {
    auto removed = accounting::remove_class(held.get(DataSetId::accounting_settings), form.naziv, form.fallback);
    if (!removed) return removed.error();
    return one_set(DataSetId::accounting_settings, std::move(*removed));
}

core::Result<core::Change> add_subclass(const SubclassForm& form, const core::Held& held, const core::Context& ctx) {
    const std::string now = system::readable_time(ctx.now());
    auto added =
            accounting::add_subclass(held.get(DataSetId::accounting_subclasses), form.naziv, form.klasa, now);
    if (!added) return added.error();
    return one_set(DataSetId::accounting_subclasses, std::move(*added));
}

core::Result<core::Change> remove_subclass(const SubclassForm& form, const core::Held& held, const core::Context&) {
    const Json& subclasses = held.get(DataSetId::accounting_subclasses);
    // Two steps: the name is resolved to the key of its record, or refused, and then that record
    // is marked. The class in the form plays no part.
    const auto key = subclass_to_remove(subclasses, form.naziv);
    if (!key) return key.error();
    return one_set(DataSetId::accounting_subclasses, deactivate_subclass(subclasses, *key));
}

core::Result<core::Change> set_current_period(const PeriodForm& form, const core::Held& held, const core::Context&) {
    const Json& stored = held.get(DataSetId::accounting_settings);
    // Starting from the stored object keeps the other settings; anything that is not an object is
    // replaced by an empty one, as a key could not be set on it.
    Json settings = stored.is_object() ? stored : Json::object();
    // Stored as given, with no check here, so the caller has to validate the period first.
    settings[std::string(podesavanja::CURRENT_PERIOD)] = form.period;
    return one_set(DataSetId::accounting_settings, std::move(settings));
}

core::Result<core::Change> set_auto_period(const AutoPeriodForm& form, const core::Held& held, const core::Context&) {
    const Json& stored = held.get(DataSetId::accounting_settings);
    // As in set_current_period, the other settings are carried over; the value is stored as a JSON
    // flag, not as text.
    Json settings = stored.is_object() ? stored : Json::object();
    settings[std::string(podesavanja::AUTO_PERIOD_DETECTION)] = form.on;
    return one_set(DataSetId::accounting_settings, std::move(settings));
}

}  // namespace vlx::accounting::ops
