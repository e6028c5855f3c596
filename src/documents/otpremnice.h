// Delivery notes without a window: reading stored line lists, numbering,
// and the three operations that move stock (creation, deletion, the edit of
// a note's lines). Each operation is a pure function of its form and the
// three sets a note moves; it returns the change to commit (the entries it
// replaced or appended, the sets it replaced whole, the sets it only read,
// its log entry) with the note's number, or its refusal. Pages commit it
// with core::commit over the held sets
// (`core::commit(sets, documents::kreiraj_otpremnicu, form)`); the one ending
// in `_over` computes it over the sets it is handed. The draw and return of the lines are in note_stock.h,
// the form's availability in note_availability.h, printing in document_pdf.h.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "documents/note_stock.h"

namespace vlx::documents {

// A stored `stavke` as a list: JSON text is read, a list kept, anything else
// gives an empty list (with a console warning).
Json _normalize_stavke(const Json& stavke_raw);
// The elements that are maps, in order; others dropped with a warning.
Json _validate_stavke(const Json& stavke);
// Both, as every reader of a note's lines does.
Json read_stavke(const Json& note);

// "Box (large) (100000)" -> {"Box (large)", "100000"}; a text that does not
// end in ")" after a "(" is all name.
std::pair<std::string, std::string> _parse_selected(std::string_view text);

// "OTP-" and the smallest free number >= 1, at least four digits.
std::string generisi_broj_otpremnice(const Json& otpremnice);

// The same over the notes one at a time; over the owner's notes, only those
// added since the last call are read. Numbers are only added between two
// whole reads, so the smallest free one never falls: each search goes on
// from where the last one stopped.
class NoteNumbers {
public:
    void add(const Json& note);
    std::string next() const;
    std::string next_of_held(const core::LoadedSets& sets);

private:
    static constexpr unsigned long long DENSE = 10'000'000;  // numbers below are marked in `low_`
    std::vector<bool> low_;
    std::set<unsigned long long> high_;
    mutable unsigned long long first_free_ = 1;  // no number below it is free
    std::size_t read_ = 0;
    std::optional<std::uint64_t> version_;
};

// The refusal of a form line for more than is available:
// `nema_dovoljno_zaliha_za_stavku` {proizvod, dostupno, trazeno}, both
// quantities in plain decimal form (4.0, 2.5).
core::Failure line_exceeds_stock(std::string_view naziv, double dostupno, double trazeno);

// Sum of kolicina x cena over the lines; 0.0 when a value does not read.
double ukupna_vrednost(const Json& stavke);

// The three sets a note moves, as the caller holds them (literal sets).
struct NoteSets {
    Json gotovi_proizvodi = Json::array();
    Json zalihe = Json::object();
    Json otpremnice = Json::array();
};

// The three sets as an operation reads them, not copied: the owner's held
// values, or a NoteSets of the caller's.
struct HeldNoteSets {
    const Json& gotovi_proizvodi;
    const Json& zalihe;
    const Json& otpremnice;

    NoteIndexes indexes{};  // of the owner's sets, when they are the owner's

    HeldNoteSets(const Json& gotovi, const Json& stock, const Json& notes, NoteIndexes found = {})
        : gotovi_proizvodi(gotovi), zalihe(stock), otpremnice(notes), indexes(found) {}
    HeldNoteSets(const NoteSets& sets)  // NOLINT: a caller's sets read as held ones
        : HeldNoteSets(sets.gotovi_proizvodi, sets.zalihe, sets.otpremnice) {}
};

// The three sets a note moves, as the owner holds them, with its indexes.
HeldNoteSets held_note_sets(const core::Held& held);

// What a page shows of a note or invoice operation once it is stored.
struct DocumentShown {
    std::string broj;  // the number of the document made, changed or removed
};
using DocumentOutcome = core::Result<core::Outcome<DocumentShown>>;

struct NoteForm {
    std::string kupac{};
    std::string datum{};
    std::string broj{};
    Json stavke = Json::array();
};

// The document the user chose in a list, by its number.
struct DocumentChoice {
    std::string broj{};
};

// The edit dialog's answer for the note of `stari_broj`.
struct NoteEdit {
    std::string stari_broj{};
    NoteForm izmena{};
};

// Creation: the finished-goods records drawn from, replaced where the list
// has them; the stock map when a line drew from it; the note appended; the
// sets left as they were marked read. Refusals:
// `popunite_sva_polja_i_dodajte_bar_jednu_stavku`, `otpremnica_broj_postoji`
// {broj}, `nema_dovoljno_zaliha_za_proizvod`. The creation time
// "%Y-%m-%d %H:%M:%S" and the transaction id come from `ctx`.
DocumentOutcome kreiraj_otpremnicu_over(const NoteForm& form, const HeldNoteSets& sets, const core::Context& ctx);

// Deletion of the first note of the number: its lines are returned, the
// note list and the sets a return changed are replaced whole. Refusal:
// `otpremnica_nije_pronadjena`. No log entry. Returned lines are dated
// today by `ctx`.
DocumentOutcome obrisi_otpremnicu_over(std::string_view broj, const HeldNoteSets& sets, const core::Context& ctx);

// The edit dialog's save: the note of `stari_broj` takes the form's header
// and lines, replaced where the list has it; per product code, what was
// added is drawn and what was removed returned, all or nothing, and the sets
// that moved are replaced whole. Refusals: `otpremnica_nije_pronadjena`,
// `popunite_sva_polja_i_dodajte_bar_jednu_stavku` (empty number, customer or
// date), `otpremnica_broj_postoji` {broj} (another note's number),
// `nema_dovoljno_zaliha_za_proizvod`. Returned lines are dated today by
// `ctx`.
DocumentOutcome izmeni_otpremnicu_over(std::string_view stari_broj, const NoteForm& form, const HeldNoteSets& sets,
                                       const core::Context& ctx);

// The three over the held finished goods, stock and notes, with the owner's
// indexes, for core::commit.
DocumentOutcome kreiraj_otpremnicu(const NoteForm& form, const core::Held& held, const core::Context& ctx);
DocumentOutcome obrisi_otpremnicu(const DocumentChoice& choice, const core::Held& held, const core::Context& ctx);
DocumentOutcome izmeni_otpremnicu(const NoteEdit& edit, const core::Held& held, const core::Context& ctx);

}  // namespace vlx::documents
