// Delivery notes without a window: reading stored line lists, numbering,
// the availability of a product, and the three operations that move stock
// (creation, deletion, the edit of a note's lines). Each operation works on
// copies of the finished goods, the stock map and the note list and returns
// them whole, or the refusal with nothing changed; `run_note` commits them.
//
// Drawing a line, in this order: the finished-goods records of the code and
// their lots in list order (a record's quantity that no lot carries first
// gets its opening lot, so the record keeps all it held); then the material lots of the code through the
// FIFO engine (an outflow lot, and `kolicina` lowered with it, so the stock
// page's refresh keeps the draw); then a plain stock entry without lots.
// A note is created only when every line can be drawn whole.
//
// Returning a line: a lot on the first finished-goods record of the code
// (after its opening lot), else an inflow lot on the code's stock entry
// through the engine; an entry without lots gets its `kolicina` raised.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/log_entry.h"
#include "core/result.h"
#include "documents/vlx_pdf.h"
#include "production/gotovi_proizvodi.h"

namespace vlx::documents {

inline constexpr std::string_view STATUS_KREIRANO = "Kreirano";
inline constexpr std::string_view TAB_OTPREMNICE = "Otpremnice";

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
// added since the last call are read.
class NoteNumbers {
public:
    void add(const Json& note);
    std::string next() const;
    std::string next_of_held(const core::LoadedSets& sets);

private:
    static constexpr unsigned long long DENSE = 10'000'000;  // numbers below are marked in `low_`
    std::vector<bool> low_;
    std::set<unsigned long long> high_;
    std::size_t read_ = 0;
    std::optional<std::uint64_t> version_;
};

// How an operation finds entries of the held sets without walking them:
// the owner's indexes of the notes by number, and of the finished goods and
// the stock entries by code. None: every entry is looked at.
struct NoteIndexes {
    const core::SetIndex* notes_by_number = nullptr;
    const core::SetIndex* goods_by_code = nullptr;
    const core::SetIndex* stock_by_code = nullptr;
};
NoteIndexes note_indexes(const core::LoadedSets& held);

// Finished goods of the code (booked `kolicina`); only when they hold 0, the
// booked `kolicina` of the code's stock entries.
double dostupna_kolicina(const Json& gotovi_proizvodi, const Json& zalihe, std::string_view sifra,
                         const NoteIndexes& indexes = {});

// The refusal of a form line for more than is available:
// `nema_dovoljno_zaliha_za_stavku` {proizvod, dostupno, trazeno}, both
// quantities in plain decimal form (4.0, 2.5).
core::Failure line_exceeds_stock(std::string_view naziv, double dostupno, double trazeno);

// Sum of kolicina x cena over the lines; 0.0 when a value does not read.
double ukupna_vrednost(const Json& stavke);

// The three sets a note moves.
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
    // A copy to change.
    NoteSets copy() const { return NoteSets{gotovi_proizvodi, zalihe, otpremnice}; }
};

using NoteLog = core::LogEntry;

struct NoteChange {
    NoteSets sets{Json(), Json(), Json()};  // the new values; a null one stays as held
    Json added;            // a note added after the held ones; null: none
    // Finished-goods records given new values where the held list has them,
    // by place, when the list is not set whole.
    std::vector<std::pair<std::size_t, Json>> gotovi_records;
    NoteLog log;           // empty type: nothing to log
    std::string broj;      // the note's number

    // The three sets as they are after the change over `held`.
    NoteSets after(const HeldNoteSets& held) const;
};

struct NoteForm {
    std::string kupac;
    std::string datum;
    std::string broj;
    Json stavke = Json::array();
};

// Draws every line whole, or refuses (`nema_dovoljno_zaliha_za_proizvod`
// {proizvod, trenutno, potrebno}) with the sets as they were. Lines without
// a code or quantity move nothing.
core::Status izvuci_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj);
// The same over held sets: of the finished goods only the records drawn
// from are copied, and come back by their places in the list; the material
// stock is copied only when a line draws from it. Finished goods are drawn
// and returned through production's engine (production::draw_from_record,
// production::return_finished_goods).
struct Drawn {
    std::vector<std::pair<std::size_t, Json>> gotovi_records;
    std::optional<Json> zalihe;
    production::FinishedDraw goods_taken;  // by record, lot, quantity and price
};
core::Result<Drawn> draw_lines(const Json& gotovi_proizvodi, const Json& zalihe, const Json& stavke,
                               std::string_view broj, const NoteIndexes& indexes = {});
// Returns every line (lines without a code or quantity move nothing).
void vrati_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj,
                  std::string_view danas);

// Creation. Refusals: `popunite_sva_polja_i_dodajte_bar_jednu_stavku`,
// `otpremnica_broj_postoji` {broj}, `nema_dovoljno_zaliha_za_proizvod`.
// `sada` is the creation time "%Y-%m-%d %H:%M:%S".
core::Result<NoteChange> kreiraj_otpremnicu(const NoteForm& form, const HeldNoteSets& sets, std::string_view sada);

// Deletion of the first note of the number: its lines are returned.
// Refusal: `otpremnica_nije_pronadjena`. No log entry.
core::Result<NoteChange> obrisi_otpremnicu(std::string_view broj, const HeldNoteSets& sets, std::string_view danas);

// The edit dialog's save: the note of `stari_broj` takes the form's header
// and lines; per product code, what was added is drawn and what was removed
// returned, all or nothing. Refusals: `otpremnica_nije_pronadjena`,
// `popunite_sva_polja_i_dodajte_bar_jednu_stavku` (empty number, customer or
// date), `otpremnica_broj_postoji` {broj} (another note's number),
// `nema_dovoljno_zaliha_za_proizvod`.
core::Result<NoteChange> izmeni_otpremnicu(std::string_view stari_broj, const NoteForm& form, const HeldNoteSets& sets,
                                           std::string_view danas);

// What the form shows for a picked product.
struct Availability {
    enum class Kind { empty, finished_goods, material_ledger, stock_rows, not_found };
    Kind kind = Kind::empty;
    std::string sifra;          // the code found (empty when none)
    std::string naziv;          // the display name, the lot picker's title
    std::string jedinica = "kom";
    Json rows = Json::array();  // lot-picker rows {id, kolicina, cena, datum}
    double ukupna_kolicina = 0.0;
    double ukupna_cena = 0.0;   // cost of the rows; the average price for a material ledger
    double cena = 0.0;          // the price-list price, shown when the stock rows hold nothing
    std::size_t serije = 0;     // material lots still holding stock
};

// The availability of the product text (name and code in parentheses, or a
// name alone): finished-goods records holding stock first, then the
// material's FIFO ledger, then the stock entries of the code.
Availability availability_of(std::string_view text, const Json& gotovi_proizvodi, const Json& cenovnik,
                             const Json& zalihe);

// Printing a note. The file name: "otpremnica_", the number with each of
// / \ : * ? " < > | as "_", "_", the time stamp "%Y%m%d_%H%M%S", ".pdf".
std::string note_pdf_file_name(std::string_view broj, std::string_view stamp);
// The captions of a printed note, in the current language.
PdfLabels note_pdf_labels();
// The renderer's document for a note: number, dates, the customer as buyer,
// one item per line.
Json note_pdf_document(const Json& note);
// Writes the note into `folder` (created when missing) with the company
// block of `company` (the held company record); the path written, or the
// refusal.
core::Result<std::string> print_note_pdf(const Json& note, const Json& company, const std::string& folder,
                                         std::string_view currency, std::string_view stamp);

// The three sets a note moves, as the owner holds them.
HeldNoteSets held_note_sets(const core::LoadedSets& held);
// The change a note operation makes: the finished goods, the stock map and
// the notes, all three (what the note's draw read), with its log entry,
// taken out of `change` (its number stays).
core::Change note_change(NoteChange& change);

// A note operation as a pure function of the three sets (the form captured).
using NoteOperation = std::function<core::Result<NoteChange>(const HeldNoteSets& sets)>;
// Runs it through the owner: computed over the held sets, the three sets and
// the log entry committed in one transaction, computed again on the current
// sets when another workstation stored one of them meanwhile, so a note whose
// stock was taken is refused as insufficient with nothing written. `done`
// gets the outcome (the note's number).
core::Status run_note(core::LoadedSets& sets, const NoteOperation& operation, NoteChange* done = nullptr);

}  // namespace vlx::documents
