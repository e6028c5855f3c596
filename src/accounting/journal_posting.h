// Keying journal lines by hand: the draft document, posting it (or the one
// line of the form), loading a posted line back into the form, updating and
// deleting it. Every function works on the page's copies and returns the
// new journal; the page saves it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "system/backup_env.h"

namespace vlx::accounting::journal {

// The journal form's fields as typed.
struct EntryForm {
    // Each with its default, so that a form built by naming some fields
    // leaves the others empty.
    std::string datum{}, broj_dokumenta{}, opis{}, cost_center{}, konto{}, subjekt{}, duguje{}, potrazuje{},
            valuta{}, kurs{};
    bool operator==(const EntryForm&) const = default;
};

// One line of the draft document.
struct DraftLine {
    std::string datum{}, broj_dokumenta{}, opis{}, cost_center{}, konto{}, subjekt{};
    double duguje = 0.0;
    double potrazuje = 0.0;
    std::string valuta{};
    double kurs = 1.0;
};

// What the form reads amounts with: a decimal point only ("12,50" is
// refused), blanks around allowed; an empty field is 0. A text that reads
// two ways ("1.500") and a number too large to store are refused naming
// the field by its label's key and English text.
core::Result<double> read_form_amount(std::string_view text, std::string_view label_key, std::string_view fallback);
// The date of a line: one of the journal's five forms, trimmed, else refused
// with a message naming them; a date in such a form that names no day of the
// calendar is refused as one that does not exist.
core::Result<std::string> read_form_date(std::string_view text);

// The form's line as a draft line, after the draft's checks.
core::Result<DraftLine> add_draft_entry(const EntryForm& form);

// What posting needs beside the journal.
struct PostingContext {
    const Json& chart;
    const Json& settings;
    // The time of the posting and its document number.
    const core::Context& ctx;
    // A new document number (posting::generate_document_number by default).
    std::function<std::string()> document_number;
    // Whether the journal has a line of the id, when its owner can tell
    // without a walk over the journal (else the journal is looked through).
    std::function<bool(const std::string& id)> holds_line = {};
};
PostingContext posting_context(const Json& chart, const Json& settings, const core::Context& ctx);

// The lines a posting adds to the journal, by their transaction ids, in
// order: the journal itself is not copied.
struct Posted {
    Json lines = Json::object();
    std::vector<std::string> ids;
    std::string broj_dokumenta;
};

// "TXN_<time>_N", N from the line count (the journal's and the lines
// being added) up to the first id neither holds.
// `holds_line`, when given, says whether the journal has a line of an id.
std::string free_transaction_id(const Json& journal, const std::string& time_text, const Json& adding = Json::object(),
                                const std::function<bool(const std::string&)>& holds_line = {});
// The journal with the posted lines added after its own.
void add_posted(Json& journal, Posted posted);

// The form with its texts cleaned as posting cleans them and, when its line
// reads (date, account and amounts as posting checks them) but it has no
// document number, one from `document_number`: the number a single posting
// of it stores, drawn before the account is checked, so that the page shows
// it whatever the posting ends in. As it was typed when a text refuses.
EntryForm numbered_entry(EntryForm form, const std::function<std::string()>& document_number);
// The form's line alone. An amount that does not read fails as a posting:
// the text of `greska_pri_knjizenju`, ": " and what was wrong. An empty
// document number is generated and written into `form` before the account
// is checked, so it stays there when the account refuses.
core::Result<Posted> knjizi_single_entry(const Json& journal, EntryForm& form, const PostingContext& context);
// The whole draft as one document: debits and credits within 0.01, every
// account complete, one document number; all or nothing.
core::Result<Posted> knjizi_draft_entries(const Json& journal, const std::vector<DraftLine>& draft,
                                          const PostingContext& context);

// A posted line as the form shows it for an edit.
EntryForm form_of_line(const Json& line);
// The form applied to the line: texts, numbers, the account with its fresh
// account data, subject, cost centre and the new date's period. The one-side
// rule is not applied. A line no longer in the journal is refused. Gives the
// edited line alone; the journal is not copied. `place`, when the caller
// found the line already (the held journal's index), is where it looks.
core::Result<Json> azuriraj_knjizenje(const Json& journal, std::string_view transaction_id, const EntryForm& form,
                                      const PostingContext& context,
                                      std::optional<std::size_t> place = std::nullopt);
// The journal without that one line (the rest of its document stays).
Json obrisi_knjizenje(const Json& journal, std::string_view transaction_id);

// The journal form's subject list: each record's non-empty `name`, or a
// plain text entry itself; distinct, in character-code order.
std::vector<std::string> journal_subject_names(const Json& subjects);

// The journal grid's texts of one line (fifteen columns, amounts as
// "1,234.50", the balance debit less credit); nothing when an amount is
// not a number.
core::Result<std::vector<std::string>> journal_row(const std::string& transaction_id, const Json& line);

// The draft grid's texts: "#", konto, subjekt, opis, debit, credit.
std::vector<std::array<std::string, 6>> draft_rows(const std::vector<DraftLine>& draft);

}  // namespace vlx::accounting::journal
