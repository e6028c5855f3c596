// Delivery notes: their stored lines, their numbers, and the operations
// that create, delete and edit one, each built as the change it commits.
#include "documents/otpremnice.h"

#include <cstdio>
#include <iostream>

#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "documents/documents_fields.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;
using core::DataSetId;

// Turns the creation, deletion or edit of a delivery note into a core::Change while the held sets
// stay untouched. Creating and editing first clean the form and check the number, then move stock
// through the note_stock functions, and fill in the change last, so a refusal at any step hands
// over no change. Stored lines may be a list or JSON text, and read_stavke brings both to a list
// of objects. NoteNumbers remembers used numbers between calls, so suggesting the next one need
// not read every note again. The `_over` functions do the work; the functions without that suffix
// supply them with the held sets.
constexpr std::string_view PREFIX = "OTP-";

std::string type_name(const Json& v) { return v.type_name(); }

core::Failure missing_fields() {
    return core::Failure{"popunite_sva_polja_i_dodajte_bar_jednu_stavku", Json::object(),
                         "Please fill all fields and add at least one item"};
}

core::Failure number_taken(std::string_view broj) {
    return core::Failure{"otpremnica_broj_postoji", Json{{"broj", broj}},
                         "Delivery note with number '{broj}' already exists"};
}

core::Failure not_found() {
    return core::Failure{"otpremnica_nije_pronadjena", Json::object(), "Delivery note not found"};
}

// Index of the first note of the number, or -1.
long find_note(const Json& otpremnice, std::string_view broj, const core::SetIndex* by_number = nullptr) {
    // A set that is not a list has no notes, so every number is free in it and no note can be
    // found for deletion or edit.
    if (!otpremnice.is_array()) return -1;
    for (const std::size_t i : core::places_to_look_at(otpremnice, by_number, broj)) {
        const Json& n = otpremnice[i];
        if (!n.is_object()) continue;
        // A number stored as text is compared where it lies; only another
        // kind of value is turned into text first.
        const auto it = n.find(df::BROJ);
        if (it != n.end() && it->is_string() ? it->get_ref<const std::string&>() == broj
                                             : core::text_of(n, df::BROJ) == broj)
            return static_cast<long>(i);
    }
    return -1;
}

// The total is worked out from the very lines being stored, so the two agree in a new note.
Json build_note(const NoteForm& form, const core::Context& ctx, const Json& stavke) {
    const std::string sada = ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    return Json{{df::TRANSACTION_ID, ctx.new_id()},
                {df::BROJ, form.broj},
                {df::KUPAC, form.kupac},
                {df::DATUM, form.datum},
                {df::STATUS, df::STATUS_KREIRANO},
                {df::NAPOMENA, ""},
                {df::DATUM_KREIRANJA, sada},
                {df::STAVKE, stavke},
                {df::UKUPNA_VREDNOST, ukupna_vrednost(stavke)}};
}

// The form's typed texts as they are stored and trimmed, its date a day of
// the calendar and its total one a stored number holds.
core::Result<NoteForm> trimmed_form(const NoteForm& form) {
    NoteForm out = form;
    // The cleaning gets pointers into `out`, so the caller's form keeps its texts as typed.
    if (auto refused = core::clean_lines({{&out.kupac, "kupac", "Customer"},
                                          {&out.datum, "datum", "Date"},
                                          {&out.broj, "broj", "Number"}}))
        return *refused;
    out.kupac = core::trim_space_tab_newline(out.kupac);
    out.datum = core::trim_space_tab_newline(out.datum);
    out.broj = core::trim_space_tab_newline(out.broj);
    // Lines that are not a list become an empty one. Creating then refuses the form as incomplete,
    // while an edit accepts it as a note without lines.
    if (!out.stavke.is_array()) out.stavke = Json::array();
    if (auto refused = core::impossible_date(out.datum, core::FieldLabel{"datum", "Date"})) return *refused;
    // Checked before any stock is moved, so a total too large to store stops the operation early.
    if (!core::fits_stored_amount(ukupna_vrednost(out.stavke)))
        return core::too_large_number(core::FieldLabel{"ukupna_vrednost", "Total Value"});
    return out;
}

// The set's new value when the operation changed it, else the mark that it
// was read: the commit checks both are still as read.
void set_if_changed(core::Change& change, DataSetId id, Json value, const Json& held) {
    // Compared by value, so a set that was copied and came out equal is not written again.
    if (value != held)
        change.set(id, std::move(value));
    else
        change.read(id);
}

}  // namespace

// Brings the accepted forms of stored lines to a list: a list stays as it is, null becomes an
// empty one, and text is parsed as JSON. Anything else is logged and gives an empty list, so
// callers need no error path.
Json _normalize_stavke(const Json& stavke_raw) {
    if (stavke_raw.is_array()) return stavke_raw;
    if (stavke_raw.is_null()) return Json::array();
    if (stavke_raw.is_string()) {
        try {
            Json parsed = Json::parse(stavke_raw.get<std::string>());
            if (parsed.is_array()) return parsed;
            // JSON that parses but is not a list, such as {}, goes on to the same empty result as
            // text that does not parse.
            std::cout << "[WARNING] Parsed stavke is not a list: " << type_name(parsed) << std::endl;
        } catch (const std::exception& e) {
            std::cout << "[WARNING] Could not parse stavke as JSON: " << e.what() << std::endl;
        }
        return Json::array();
    }
    std::cout << "[WARNING] Unexpected stavke type: " << type_name(stavke_raw) << ", expected list or JSON string"
              << std::endl;
    return Json::array();
}

Json _validate_stavke(const Json& stavke) {
    Json out = Json::array();
    if (!stavke.is_array()) return out;
    for (const Json& s : stavke) {
        if (s.is_object()) {
            // Kept in their order; only elements that are not objects are dropped, so later steps
            // can read fields from each line.
            out.push_back(s);
        } else {
            std::cout << "[WARNING] Stavka is not a dictionary: " << type_name(s) << " = " << s.dump() << std::endl;
        }
    }
    return out;
}

Json read_stavke(const Json& note) {
    if (!note.is_object()) return Json::array();
    // A note without the field yields null here and so an empty list, without a warning.
    return _validate_stavke(_normalize_stavke(note.value(std::string(df::STAVKE), Json())));
}

std::pair<std::string, std::string> _parse_selected(std::string_view text) {
    const std::string t = core::trim_space_tab_newline(text);
    // The last opening parenthesis counts, so a name may contain some itself: "Ploca (bela) (P12)"
    // splits into "Ploca (bela)" and "P12".
    const auto open = t.rfind('(');
    if (open != std::string::npos && !t.empty() && t.back() == ')') {
        // The length leaves out both parentheses: in "A (B1)" the size is 6 and `open` is 2, so 6
        // - 2 - 2 = 2 characters remain, "B1".
        return {core::trim_space_tab_newline(std::string_view(t).substr(0, open)),
                core::trim_space_tab_newline(std::string_view(t).substr(open + 1, t.size() - open - 2))};
    }
    // Without a closing parenthesis at the end the whole text is the name and the code is empty.
    return {t, {}};
}

namespace {

// The number of an "OTP-" note number of one to fifteen digits.
std::optional<unsigned long long> note_number(const Json& note) {
    if (!note.is_object()) return std::nullopt;
    const auto it = note.find(df::BROJ);
    if (it == note.end() || !it->is_string()) return std::nullopt;
    const std::string_view broj = it->get_ref<const std::string&>();
    if (!broj.starts_with(PREFIX)) return std::nullopt;
    const std::string_view rest = broj.substr(PREFIX.size());
    // Fifteen digits fit easily in an unsigned long long, so the loop below cannot overflow.
    // Numbers of another shape are ignored and do not affect the next suggestion.
    if (rest.empty() || rest.size() > 15 || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned long long number = 0;
    // Leading zeros vanish: "OTP-0042" and "OTP-42" both give 42 and occupy the same number.
    for (const char c : rest) number = number * 10 + static_cast<unsigned long long>(c - '0');
    return number;
}

}  // namespace

void NoteNumbers::add(const Json& note) {
    const auto number = note_number(note);
    if (!number) return;
    // Small numbers are flags in a vector indexed by the number itself, while larger ones go into
    // a set, so that a single huge number does not make the vector grow to its size.
    if (*number < DENSE) {
        // The vector reaches only to the largest small number seen, so next() has to treat
        // positions past its end as not marked.
        if (*number >= low_.size()) low_.resize(static_cast<std::size_t>(*number) + 1, false);
        low_[static_cast<std::size_t>(*number)] = true;
    } else {
        high_.insert(*number);
    }
}

std::string NoteNumbers::next() const {
    // Everything between the starting number and `first_free_` is known to be used, so the search
    // resumes there. This holds because add() only ever marks numbers and next_of_held() resets
    // the position when it clears them.
    unsigned long long n = first_free_;
    while (n < low_.size() ? low_[static_cast<std::size_t>(n)] : high_.count(n) > 0) ++n;
    first_free_ = n;
    char buf[32];
    // Four digits are a minimum, not a limit: 7 becomes 0007 and 12345 stays as it is.
    std::snprintf(buf, sizeof buf, "%04llu", n);
    return std::string(PREFIX) + buf;
}

std::string NoteNumbers::next_of_held(const core::LoadedSets& sets) {
    constexpr auto ID = core::DataSetId::otpremnice;
    const Json& notes = sets.get(ID);
    const std::size_t size = notes.is_array() ? notes.size() : 0;
    // Without a version from an earlier call there is nothing to build on, so the empty value
    // forces a full read.
    const auto added = version_ ? core::appended_since(sets, ID, *version_) : std::nullopt;
    // The count must add up as well: after 10 notes read and 2 appended, a size of 12 means only
    // the new two are read, and any other size starts over.
    if (!added || read_ + *added != size) {
        // Replaced, or changed otherwise: read whole again.
        low_.clear();
        high_.clear();
        first_free_ = 1;
        read_ = 0;
    }
    // Continues from `read_`, which is 0 after a reset, so one loop serves both the full read and
    // the catching up.
    for (; read_ < size; ++read_) add(notes[read_]);
    // Recorded after the reading, so the next call measures its additions from exactly the state
    // counted here.
    version_ = core::version_of(sets, ID);
    return next();
}

std::string generisi_broj_otpremnice(const Json& otpremnice) {
    // Starts from nothing on each call and reads the whole list, unlike next_of_held().
    NoteNumbers numbers;
    if (otpremnice.is_array())
        for (const Json& n : otpremnice) numbers.add(n);
    return numbers.next();
}

core::Failure line_exceeds_stock(std::string_view naziv, double dostupno, double trazeno) {
    return core::Failure{"nema_dovoljno_zaliha_za_stavku",
                         Json{{"proizvod", naziv},
                              {"dostupno", core::quantity_text(dostupno)},
                              {"trazeno", core::quantity_text(trazeno)}},
                         "Insufficient stock for product '{proizvod}'!\nAvailable: {dostupno}, Requested: {trazeno}"};
}

double ukupna_vrednost(const Json& stavke) {
    double total = 0.0;
    for (const Json& line : stavke) {
        if (!line.is_object()) continue;
        const auto read = [&](std::string_view key) -> std::optional<double> {
            const auto it = line.find(key);
            // A missing, null or blank value counts as 0, so an unfinished line adds nothing and
            // leaves the other lines' sum intact.
            if (it == line.end() || it->is_null()) return 0.0;
            if (it->is_string() && core::trim_space_tab_newline(it->get<std::string>()).empty()) return 0.0;
            return core::number_of(*it);
        };
        const auto q = read(df::KOLICINA);
        const auto c = read(df::CENA);
        // One value that is not a number makes the whole total 0, not a partial sum: 2 at 10 and 1
        // at 5 give 25, but with "abc" as the second price the result is 0.
        if (!q || !c) return 0.0;
        total += *q * *c;
    }
    return total;
}

HeldNoteSets held_note_sets(const core::Held& held) {
    // Sets and indexes come from the same `held`, so the places an index gives fit the lists they
    // are used on.
    return HeldNoteSets{held.get(DataSetId::gotovi_proizvodi), held.get(DataSetId::zalihe),
                        held.get(DataSetId::otpremnice), note_indexes(held)};
}

DocumentOutcome kreiraj_otpremnicu_over(const NoteForm& raw, const HeldNoteSets& sets, const core::Context& ctx) {
    const auto trimmed = trimmed_form(raw);
    if (!trimmed) return trimmed.error();
    const NoteForm& form = *trimmed;
    if (form.kupac.empty() || form.datum.empty() || form.broj.empty() || form.stavke.empty()) {
        return missing_fields();
    }
    // The number is checked before the stock, so a duplicate is reported even when the stock would
    // not suffice either.
    if (find_note(sets.otpremnice, form.broj, sets.indexes.notes_by_number) >= 0) return number_taken(form.broj);
    // Stricter than the draw that follows: with 2 in finished goods and 50 in material, a line of
    // 5 is refused here, although draw_lines could combine the two. The draw still needs its own
    // check for several lines of one code.
    if (auto available = lines_available(sets.gotovi_proizvodi, sets.zalihe, form.stavke, sets.indexes);
        !available.ok())
        return available.error();
    // Only what the lines draw from is copied and changed; the note goes
    // after the held ones.
    auto drawn = draw_lines(sets.gotovi_proizvodi, sets.zalihe, form.stavke, form.broj, ctx, sets.indexes);
    if (!drawn) return drawn.error();
    core::Outcome<DocumentShown> out;
    core::Change& change = out.change;
    // Untouched stock is marked as read all the same, since the note was accepted on the strength
    // of what it held.
    if (drawn->gotovi_records.empty()) change.read(DataSetId::gotovi_proizvodi);
    // Single records are replaced by their places in the held list, which are the places
    // draw_lines recorded.
    for (auto& [place, record] : drawn->gotovi_records)
        change.replace(DataSetId::gotovi_proizvodi, place, std::move(record));
    if (drawn->zalihe)
        change.set(DataSetId::zalihe, std::move(*drawn->zalihe));
    else
        change.read(DataSetId::zalihe);
    if (!sets.otpremnice.is_array()) change.set(DataSetId::otpremnice, Json::array());  // a list again, with the note
    change.append(DataSetId::otpremnice, Json::array({build_note(form, ctx, form.stavke)}));
    change.log({std::string(df::LOG_DODAVANJE),
                core::lookup_text("kreirana_otpremnica", "Delivery note created") + ": " + form.broj,
                Json{{df::BROJ_OTPREMNICE, form.broj},
                     {df::KUPAC, form.kupac},
                     {df::DATUM, form.datum},
                     {df::BROJ_STAVKI, form.stavke.size()},
                     {df::STAVKE, form.stavke},
                     {df::TAB, df::TAB_OTPREMNICE}}});
    out.shown.broj = form.broj;
    return out;
}

DocumentOutcome obrisi_otpremnicu_over(std::string_view broj, const HeldNoteSets& sets, const core::Context& ctx) {
    const long index = find_note(sets.otpremnice, broj, sets.indexes.notes_by_number);
    if (index < 0) return not_found();
    // vrati_stavke changes its arguments in place, so it works on full copies, and the held sets
    // remain for the comparison below.
    Json gotovi = sets.gotovi_proizvodi;
    Json zalihe = sets.zalihe;
    // The lines are read from the held note, so the stock goes back according to what was stored.
    vrati_stavke(gotovi, zalihe, read_stavke(sets.otpremnice[static_cast<std::size_t>(index)]), broj, ctx);
    Json otpremnice = sets.otpremnice;
    // Erasing shifts the later notes, so the list is handed over whole and not as a replacement at
    // one place.
    otpremnice.erase(otpremnice.begin() + index);
    core::Outcome<DocumentShown> out;
    set_if_changed(out.change, DataSetId::gotovi_proizvodi, std::move(gotovi), sets.gotovi_proizvodi);
    set_if_changed(out.change, DataSetId::zalihe, std::move(zalihe), sets.zalihe);
    out.change.set(DataSetId::otpremnice, std::move(otpremnice));
    out.shown.broj = std::string(broj);
    return out;
}

DocumentOutcome izmeni_otpremnicu_over(std::string_view stari_broj, const NoteForm& raw, const HeldNoteSets& sets,
                                       const core::Context& ctx) {
    const long index = find_note(sets.otpremnice, stari_broj, sets.indexes.notes_by_number);
    // An unknown old number is reported before the form is looked at, whatever the form contains.
    if (index < 0) return not_found();
    const auto trimmed = trimmed_form(raw);
    if (!trimmed) return trimmed.error();
    const NoteForm& form = *trimmed;
    if (form.broj.empty() || form.kupac.empty() || form.datum.empty()) return missing_fields();
    const long other = find_note(sets.otpremnice, form.broj, sets.indexes.notes_by_number);
    // Finding the note itself under its own number is fine; only another note with that number
    // blocks the edit.
    if (other >= 0 && other != index) return number_taken(form.broj);

    const std::size_t place = static_cast<std::size_t>(index);
    const Json& stored = sets.otpremnice[place];
    // Only the difference moves: raising a line from 5 to 7 draws 2, so the edit succeeds even
    // when the stock holds just those 2.
    const LineMoves moves = line_moves(read_stavke(stored), _validate_stavke(form.stavke));
    Json gotovi = sets.gotovi_proizvodi;
    Json zalihe = sets.zalihe;
    vrati_stavke(gotovi, zalihe, moves.returned, form.broj, ctx);
    // A refusal also discards the returns made just above, because both steps worked on the local
    // copies.
    if (auto drawn = izvuci_stavke(gotovi, zalihe, moves.added, form.broj, ctx); !drawn.ok()) return drawn.error();
    // Starting from the stored note keeps the fields the form does not set, such as its
    // transaction id, status and creation time.
    Json note = stored;
    note[std::string(df::BROJ)] = form.broj;
    note[std::string(df::KUPAC)] = form.kupac;
    note[std::string(df::DATUM)] = form.datum;
    note[std::string(df::STAVKE)] = form.stavke;
    note[std::string(df::UKUPNA_VREDNOST)] = ukupna_vrednost(form.stavke);
    core::Outcome<DocumentShown> out;
    set_if_changed(out.change, DataSetId::gotovi_proizvodi, std::move(gotovi), sets.gotovi_proizvodi);
    set_if_changed(out.change, DataSetId::zalihe, std::move(zalihe), sets.zalihe);
    // Replaced at its own place, so the note keeps its position in the list even when its number
    // changes.
    out.change.replace(DataSetId::otpremnice, place, std::move(note));
    out.change.log({std::string(df::LOG_IZMENA),
                    core::lookup_text("izmenjena_otpremnica", "Delivery note updated") + ": " + form.broj,
                    Json{{df::BROJ_OTPREMNICE, form.broj},
                         {df::KUPAC, form.kupac},
                         {df::DATUM, form.datum},
                         {df::BROJ_STAVKI, form.stavke.size()},
                         {df::TAB, df::TAB_OTPREMNICE}}});
    out.shown.broj = form.broj;
    return out;
}

DocumentOutcome kreiraj_otpremnicu(const NoteForm& form, const core::Held& held, const core::Context& ctx) {
    return kreiraj_otpremnicu_over(form, held_note_sets(held), ctx);
}

DocumentOutcome obrisi_otpremnicu(const DocumentChoice& choice, const core::Held& held, const core::Context& ctx) {
    return obrisi_otpremnicu_over(choice.broj, held_note_sets(held), ctx);
}

DocumentOutcome izmeni_otpremnicu(const NoteEdit& edit, const core::Held& held, const core::Context& ctx) {
    // The old number finds the note, while the form in `izmena` may carry a new one.
    return izmeni_otpremnicu_over(edit.stari_broj, edit.izmena, held_note_sets(held), ctx);
}

}  // namespace vlx::documents
