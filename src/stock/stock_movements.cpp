/*
 * Works out receipts, issues, corrections and deletions on the material stock map, and the move of
 * name keys to product codes. An operation on `held` leaves the held sets untouched: it checks the
 * typed form, finds the entry, alters a copy and returns the change with what to show, so a
 * refusal on the way leaves nothing half booked. An entry records its stock twice, as a booked
 * quantity and as lots kept by AdvancedFIFO, and receipts, issues and corrections have to move
 * both. sync_booked_quantities, which edits the map it is given, sets the booked figure to what
 * the lots say.
 */
#include "stock/stock_movements.h"

#include <iostream>
#include <set>
#include <stdexcept>

#include "core/constants.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "stock/advanced_fifo.h"

namespace vlx::stock {

using core::Failure;
using core::QUANTITY_TOLERANCE;
namespace f = fields;

namespace {

using core::fail;
using core::key_of;
using core::MessageKind;
using core::shown_as;

// What the user mends in the form (a field missing, typed wrongly or not
// allowed) is a warning; a quantity that is no number above 0, an entry
// that cannot be read or too little stock for an issue stays an error, and
// a material that is not there is a notice.
Failure warning(Failure failure) { return shown_as(MessageKind::warning, std::move(failure)); }

// For an empty required field; the forms are tested for this before any number is read.
Failure sve_potrebne() { return warning(fail("unesite_sve_potrebne_podatke", "Please enter all required data")); }
Failure pogresan_format() { return fail("pogresan_format_kolicine", "Wrong quantity format"); }
Failure ne_pronadjen() { return shown_as(MessageKind::info, fail("materijal_ne_pronadjen", "Material not found")); }
// Used both for an entry that is no object and for one whose history is no list; the code fills
// {sifra} in the text.
Failure neispravan_zapis(std::string_view code) {
    return fail("neispravan_zapis_zaliha", "The stock entry {sifra} cannot be read",
                {{"sifra", std::string(code)}});
}

Failure prevelika(std::string_view key, std::string_view fallback) {
    return core::too_large_number(core::FieldLabel{key, fallback});
}

// A typed quantity that must be a number above 0, small enough to store.
core::Result<double> positive_quantity(std::string_view text) {
    // Two refusals of different weight: text the reader rejects comes back as a warning, while
    // input that is no number, or not above 0, is the format error.
    const auto in = core::read_typed_number(text, core::FieldLabel{"kolicina", "Quantity"});
    if (!in) return warning(in.error());
    if (!in->is_number() || !core::vece_od(in->value, 0.0, QUANTITY_TOLERANCE)) return pogresan_format();
    return in->value;
}

// The movement form's typed texts as they are stored, its date a day of the
// calendar.
core::Result<MovementForm> typed_form(MovementForm form) {
    // The form is taken by value and clean_lines gets pointers into that copy, so the caller's
    // form keeps its raw texts. `naziv` and `materijal` share one label because the user knows
    // both as the material field.
    if (auto refused = core::clean_lines({{&form.materijal, "materijal", "Material"},
                                          {&form.naziv, "materijal", "Material"},
                                          {&form.sifra_proizvoda, "sifra_proizvoda", "Product Code"},
                                          {&form.datum, "datum", "Date"},
                                          {&form.napomena, "napomena", "Notes"}}))
        return warning(*refused);
    // Checked after the cleaning, so the date tested is the one that will be stored.
    if (auto refused = core::impossible_date(form.datum, core::FieldLabel{"datum", "Date"})) return warning(*refused);
    return form;
}

// "00120" becomes "120", and a text of zeros only becomes empty. It is used for comparing, not for
// building keys.
std::string without_leading_zeros(std::string_view s) {
    const auto b = s.find_first_not_of('0');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// The codes already taken, which code_for hands on when a material has none typed. A price list
// that is no array gives an empty set.
std::set<std::string> price_list_codes(const Json& cenovnik) {
    std::set<std::string> codes;
    if (!cenovnik.is_array()) return codes;
    for (const auto& item : cenovnik)
        if (item.is_object() && item.contains(f::SIFRA_PROIZVODA))
            codes.insert(core::text_of(item, f::SIFRA_PROIZVODA));
    return codes;
}

// Matches the name exactly, case and spaces included, and the first of several equal names wins.
// The pointer leads into `cenovnik` and is good only while that list is unchanged.
const Json* price_list_item_named(const Json& cenovnik, std::string_view naziv) {
    if (!cenovnik.is_array()) return nullptr;
    for (const auto& item : cenovnik)
        if (item.is_object() && item.contains(f::NAZIV) && item[key_of(f::NAZIV)].is_string() &&
            item[key_of(f::NAZIV)].get_ref<const std::string&>() == naziv)
            return &item;
    return nullptr;
}

// A typed code is taken as it is, without a look at the price list; only an empty one is settled
// from the name.
core::Result<std::string> code_for(const MovementForm& form, const Json& cenovnik) {
    if (!form.sifra_proizvoda.empty()) return form.sifra_proizvoda;
    return masterdata::get_or_create_product_code(form.naziv, price_list_codes(cenovnik));
}

// The entry's history list, created when missing; nothing when it holds
// something else.
Json* history_of(Json& entry) {
    // A null history counts as missing and becomes a list. The pointer leads into `entry`, so
    // fetch it again after engine work, which moves the entry out and back.
    auto it = entry.find(f::ISTORIJA);
    if (it == entry.end() || it->is_null()) {
        entry[key_of(f::ISTORIJA)] = Json::array();
        return &entry[key_of(f::ISTORIJA)];
    }
    return it->is_array() ? &*it : nullptr;
}

// Runs engine work over one entry alone: a movement touches one entry, so
// its engine need not read and rewrite the lots of every other one.
template <class Work>
auto with_entry_engine(Json& entry, const std::string& code, Work&& work) {
    // The entry is moved into a map of its own, the engine works on that map, and the entry is
    // moved back, also when the work was refused. In between `entry` is empty, so `work` must not
    // read it. Its result is kept in a variable, which is why work with nothing to report still
    // returns a value.
    Json one = Json::object();
    one[code] = std::move(entry);
    AdvancedFIFO fifo(one);
    auto result = work(fifo);
    entry = std::move(one[code]);
    return result;
}

// Both read the context's clock and not the system's, so they follow whatever time the caller's
// context gives.
std::string time_of_day(const core::Context& ctx) { return ctx.now().time().toString("HH:mm:ss").toStdString(); }
std::string day_of(const core::Context& ctx) { return ctx.now().date().toString("yyyy-MM-dd").toStdString(); }

// The place of the held map's member of `key`, found through the owner's index.
std::optional<std::size_t> place_in(const core::Held& held, std::string_view key) {
    return core::place_of_key(held, core::DataSetId::zalihe, key);
}

// The change that gives the map's member at `place` its new value.
MovementOutcome replacing(std::size_t place, Json entry) {
    // The member is named by position, not by key, so the key stays and the change fits only a map
    // whose order is still that of `held`. The caller adds the log and the message.
    MovementOutcome out;
    out.change.replace(core::DataSetId::zalihe, place, std::move(entry));
    return out;
}

}  // namespace

// Books a receipt. Lots, booked quantity and history each get the received amount, on a copy of
// the existing entry or on a new one when the code is not in the map yet. The price comes from the
// price-list item of that name and goes into the lot and the history; an existing entry's own
// `cena` is not set here.
core::Result<MovementOutcome> dodaj_ulaz_zalihe(const MovementForm& typed, const core::Held& held,
                                                const core::Context& ctx) {
    if (typed.materijal.empty() || typed.kolicina.empty() || typed.datum.empty()) return sve_potrebne();
    const auto kolicina = positive_quantity(typed.kolicina);
    if (!kolicina) return kolicina.error();
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const MovementForm& form = *cleaned;
    const std::string naziv = form.naziv;
    const Json& zalihe = held.get(core::DataSetId::zalihe);
    const Json& cenovnik = held.get(core::DataSetId::cenovnik);
    const auto coded = code_for(form, cenovnik);
    if (!coded) return coded.error();
    const std::string& code = *coded;

    // These stand when the price list has no item of that name: price 0 and the default unit.
    double cena = 0.0;
    std::string jedinica(core::DEFAULT_UNIT);
    if (const Json* item = price_list_item_named(cenovnik, naziv)) {
        cena = core::number_field(*item, f::CENA);
        jedinica = core::text_of(*item, f::JEDINICA, core::DEFAULT_UNIT);
    }

    // Only the entry received onto is copied and changed.
    const std::optional<std::size_t> place = place_in(held, code);
    Json entry;
    if (place) {
        const Json& before = core::member_at(zalihe, *place).second;
        if (!before.is_object()) return neispravan_zapis(code);
        // A receipt that is small enough by itself can still push the stored total over the limit,
        // so the sum is tested before anything is copied.
        if (!core::fits_stored_amount(core::number_field(before, f::KOLICINA) + *kolicina))
            return prevelika("kolicina", "Quantity");
        entry = before;
    } else {
        // A new entry starts at 0, not at the received amount, because the booking further down
        // adds the receipt for old and new entries alike: 0 + 25 gives 25.
        entry = Json::object();
        entry[key_of(f::KOLICINA)] = 0.0;
        entry[key_of(f::JEDINICA)] = jedinica;
        entry[key_of(f::CENA)] = cena;
        entry[key_of(f::SIFRA_PROIZVODA)] = code;
        entry[key_of(f::NAZIV_MATERIJALA)] = naziv;
        entry[key_of(f::SERIJE)] = Json::array();
        entry[key_of(f::ISTORIJA)] = Json::array();
    }
    // Called for its check as much as for the list: after this point nothing refuses the receipt,
    // so the id below is made only for one that goes through.
    if (!history_of(entry)) return neispravan_zapis(code);
    entry[key_of(f::NAZIV_MATERIJALA)] = naziv;

    const std::string id = ctx.new_id(f::PREFIKS_ULAZ);
    with_entry_engine(entry, code, [&](AdvancedFIFO& fifo) {
        fifo.add_fifo_series_by_code(code, naziv, *kolicina, cena, form.datum, f::ULAZ, form.napomena);
        return 0;
    });
    // Raised only after the engine has run, because an entry without lots opens with the quantity
    // it holds. With 10 in stock and 5 received, the lots must open with 10 and add 5; raising
    // first would open them with 15.
    entry[key_of(f::KOLICINA)] = core::number_field(entry, f::KOLICINA) + *kolicina;

    Json history = Json::object();
    history[key_of(f::ID)] = id;
    history[key_of(f::DATUM)] = form.datum;
    // The date is the typed one but the time is that of booking, so a receipt entered late carries
    // the two from different days.
    history[key_of(f::VREME)] = time_of_day(ctx);
    history[key_of(f::MATERIJAL)] = naziv;
    history[key_of(f::TIP)] = std::string(f::TIP_ULAZ);
    history[key_of(f::KOLICINA)] = *kolicina;
    history[key_of(f::NAPOMENA)] = form.napomena;
    history[key_of(f::CENA_PO_JEDINICI)] = cena;
    history[key_of(f::SIFRA_PROIZVODA)] = code;
    history_of(entry)->push_back(std::move(history));

    LogEntry log;
    log.tip_operacije = std::string(f::LOG_ULAZ_ZALIHE);
    log.opis = "Dodat ulaz materijala: " + naziv + " - " + core::quantity_text(*kolicina) + " " + jedinica;
    log.detalji[key_of(f::MATERIJAL)] = naziv;
    log.detalji[key_of(f::KOLICINA)] = *kolicina;
    log.detalji[key_of(f::SIFRA_PROIZVODA)] = code;
    // The id of the history entry, which ties the log line to it.
    log.detalji[key_of(f::TRANSAKCIJA_ID)] = id;

    MovementOutcome out;
    // An existing entry is replaced in its place and keeps its position in the map; a new one goes
    // in as a map of one member.
    if (place) {
        out = replacing(*place, std::move(entry));
    } else {
        Json added = Json::object();
        added[code] = std::move(entry);
        // A map that holds something else than entries by key is a map again.
        if (zalihe.is_object())
            out.change.append(core::DataSetId::zalihe, std::move(added));
        else
            out.change.set(core::DataSetId::zalihe, std::move(added));
    }
    out.change.log(std::move(log));
    out.shown = {code, "ulaz_uspesno_dodat"};
    return out;
}

// Books an issue against an existing entry. The amount is tested twice: against the booked
// quantity here, and by the engine when it draws from the lots. A refusal from either drops the
// copy, so the held entry keeps its stock.
core::Result<MovementOutcome> dodaj_izlaz_zalihe(const MovementForm& typed, const core::Held& held,
                                                 const core::Context& ctx) {
    if (typed.naziv.empty() || typed.kolicina.empty() || typed.datum.empty()) return sve_potrebne();
    const auto kolicina = positive_quantity(typed.kolicina);
    if (!kolicina) return kolicina.error();
    const auto cleaned = typed_form(typed);
    if (!cleaned) return cleaned.error();
    const MovementForm& form = *cleaned;
    const std::string naziv = form.naziv;
    const auto coded = code_for(form, held.get(core::DataSetId::cenovnik));
    if (!coded) return coded.error();
    const std::string& code = *coded;

    const std::optional<std::size_t> place = place_in(held, code);
    if (!place) return warning(fail("nema_dovoljno_zaliha_trenutno", "Insufficient stock: currently"));
    const Json& before = core::member_at(held.get(core::DataSetId::zalihe), *place).second;
    if (!before.is_object()) return neispravan_zapis(code);
    const double booked = core::number_field(before, f::KOLICINA);
    // With 10 booked and 12 wanted the issue is refused, and the message names both figures.
    if (core::vece_od(*kolicina, booked, QUANTITY_TOLERANCE))
        return fail("nema_dovoljno_zaliha_za_izlaz", "Insufficient stock: currently {trenutno}, Required {potrebno}",
                    {{"trenutno", core::quantity_text(booked)}, {"potrebno", core::quantity_text(*kolicina)}});
    // Only the entry drawn from is copied and changed.
    Json entry = before;
    if (!history_of(entry)) return neispravan_zapis(code);
    // Price and unit are those stored in the entry, read before the engine works on it; the price
    // list is not asked for them.
    const double cena = core::number_field(entry, f::CENA);
    const std::string jedinica = core::text_of(entry, f::JEDINICA, core::DEFAULT_UNIT);

    auto drawn = with_entry_engine(entry, code, [&](AdvancedFIFO& fifo) {
        return fifo.issue_fifo_series_by_code(code, *kolicina, cena, form.datum, form.napomena);
    });
    // The lots can refuse an issue that the booked quantity allowed. The id is made after this, so
    // a refused issue uses none.
    if (!drawn) return drawn.error();

    const std::string id = ctx.new_id(f::PREFIKS_IZLAZ);
    // Taken from the figure that was tested above, so 10 booked and 4 issued leaves 6.
    entry[key_of(f::KOLICINA)] = booked - *kolicina;

    // The fields differ from a receipt's: an issue stores `cena` and `jedinica` and has no
    // `vreme`, where a receipt stores `cena_po_jedinici` and the time. Code that reads the history
    // has to allow for both.
    Json history = Json::object();
    history[key_of(f::ID)] = id;
    history[key_of(f::SIFRA_PROIZVODA)] = code;
    history[key_of(f::MATERIJAL)] = naziv;
    history[key_of(f::KOLICINA)] = *kolicina;
    history[key_of(f::TIP)] = std::string(f::TIP_IZLAZ);
    history[key_of(f::DATUM)] = form.datum;
    history[key_of(f::NAPOMENA)] = form.napomena;
    history[key_of(f::CENA)] = cena;
    history[key_of(f::JEDINICA)] = jedinica;
    history_of(entry)->push_back(std::move(history));

    LogEntry log;
    log.tip_operacije = std::string(f::LOG_DODAVANJE);
    log.opis = "Dodat izlaz zaliha: " + naziv;
    // Here the id stands under `transaction_id`, in a receipt's log under `transakcija_id`, so a
    // search by id has to look at both.
    log.detalji[key_of(f::TRANSACTION_ID)] = id;
    log.detalji[key_of(f::SIFRA_PROIZVODA)] = code;
    log.detalji[key_of(f::MATERIJAL)] = naziv;
    log.detalji[key_of(f::KOLICINA)] = *kolicina;
    log.detalji[key_of(f::TIP)] = std::string(f::TIP_LOG_IZLAZ);
    log.detalji[key_of(f::DATUM)] = form.datum;
    log.detalji[key_of(f::NAPOMENA)] = form.napomena;
    log.detalji[key_of(f::TAB)] = std::string(f::TAB_ZALIHE);

    MovementOutcome out = replacing(*place, std::move(entry));
    out.change.log(std::move(log));
    out.shown = {code, "izlaz_uspesno_dodat"};
    return out;
}

// Finds the stored key for a code shown in a row. Leading zeros are ignored on both sides, so
// "120" finds "000120", and the key is returned as it is stored. If two keys differ only in those
// zeros, the first in map order is taken.
core::Result<std::string> find_entry_key(const Json& zalihe, std::string_view row_code) {
    if (!zalihe.is_object()) return ne_pronadjen();
    const std::string sought = without_leading_zeros(core::trim_ascii(row_code));
    for (const auto& [key, value] : zalihe.items()) {
        if (key == f::ISTORIJA_MAPE) continue;
        if (without_leading_zeros(key) == sought) return std::string(key);
    }
    return ne_pronadjen();
}

// The row's own key goes first because it is exact and can tell "0120" from "120"; the search by
// code is the fallback for a row without a key, or whose key has left the map.
core::Result<std::string> entry_key_of_row(const Json& zalihe, std::string_view row_key, std::string_view row_code) {
    if (!row_key.empty() && row_key != f::ISTORIJA_MAPE && zalihe.is_object() && zalihe.contains(row_key))
        return std::string(row_key);
    return find_entry_key(zalihe, row_code);
}

// Fills the correction form from the stored entry. The key goes along in `kljuc`, and
// izmeni_transakciju finds the entry by that alone, so the user may change the product code
// without losing the entry.
core::Result<CorrectionForm> izmena_pocetne_vrednosti(const Json& zalihe, std::string_view row_code,
                                                      std::string_view row_materijal, std::string_view row_key) {
    auto key = entry_key_of_row(zalihe, row_key, row_code);
    if (!key) return key.error();
    // The map of names without a code is no entry: fields written into it
    // would read as more names.
    if (*key == f::UNMAPPED) return ne_pronadjen();
    // The map is const here, where indexing a missing key is undefined behaviour; the lookup above
    // has just shown that the key exists.
    const Json& entry = zalihe[*key];
    if (!entry.is_object()) return neispravan_zapis(*key);
    CorrectionForm form;
    form.kljuc = *key;
    form.materijal = std::string(row_materijal);
    form.sifra_proizvoda = core::text_of(entry, f::SIFRA_PROIZVODA, row_code);
    form.kolicina = core::format_float(core::number_field(entry, f::KOLICINA));
    form.jedinica = core::text_of(entry, f::JEDINICA);
    form.cena = core::format_float(core::number_field(entry, f::CENA));
    return form;
}

// Sets an entry to the typed values. The quantity is the new total, not a movement: the booked
// figure becomes that total and the lots get the difference. The method itself adds no history
// entry and no activity log line; the old and new quantities stand in the note of the correcting
// lot.
core::Result<MovementOutcome> izmeni_transakciju(const CorrectionForm& form, const core::Held& held,
                                                 const core::Context& ctx) {
    const auto kolicina_in = core::read_typed_number(form.kolicina, core::FieldLabel{"kolicina", "Quantity"});
    if (!kolicina_in) return warning(kolicina_in.error());
    const auto cena_in = core::read_typed_number(form.cena, core::FieldLabel{"cena", "Price"});
    if (!cena_in) return warning(cena_in.error());
    const core::DecimalInput& kolicina = *kolicina_in;
    const core::DecimalInput& cena = *cena_in;
    if (!kolicina.is_number() || !cena.is_number()) return pogresan_format();
    // Only values below 0 are refused, so a correction down to a quantity or price of 0 is
    // allowed.
    if (core::vece_od(0.0, kolicina.value, QUANTITY_TOLERANCE))
        return warning(fail("kolicina_ne_moze_biti_negativna", "Quantity cannot be negative!"));
    if (core::vece_od(0.0, cena.value, QUANTITY_TOLERANCE))
        return warning(fail("cena_ne_moze_biti_negativna", "Price cannot be negative!"));
    CorrectionForm typed = form;
    if (auto refused = core::clean_lines({{&typed.sifra_proizvoda, "sifra_proizvoda", "Product Code"},
                                          {&typed.jedinica, "jedinica", "Unit"}}))
        return warning(*refused);
    // An empty key is not looked up at all and ends as not found.
    const std::optional<std::size_t> place = form.kljuc.empty() ? std::nullopt : place_in(held, form.kljuc);
    if (!place) return ne_pronadjen();
    const Json& before = core::member_at(held.get(core::DataSetId::zalihe), *place).second;
    if (!before.is_object()) return neispravan_zapis(form.kljuc);

    // Only the corrected entry is copied and changed.
    Json entry = before;
    const double stara = core::number_field(entry, f::KOLICINA);
    const double nova = kolicina.value;
    // Signed: from 10 to 7 gives -3, from 10 to 12 gives +2.
    const double razlika = nova - stara;
    const std::string materijal = core::trim_ascii(form.materijal);
    // The lots first: an entry without lots opens with its old quantity.
    if (!core::je_nula(razlika, QUANTITY_TOLERANCE)) {
        // Reached only when the quantity really changes; a correction of price, unit or code alone
        // adds no lot.
        const std::string napomena =
            "Izmena količine sa " + core::quantity_text(stara) + " na " + core::quantity_text(nova);
        with_entry_engine(entry, form.kljuc, [&](AdvancedFIFO& fifo) {
            fifo.add_fifo_series_by_code(form.kljuc, materijal, razlika, cena.value, day_of(ctx), f::IZMENA, napomena);
            return 0;
        });
    }
    // Written as the typed total and not as old plus difference, so no rounding creeps in.
    entry[key_of(f::KOLICINA)] = nova;
    entry[key_of(f::CENA)] = cena.value;
    entry[key_of(f::JEDINICA)] = core::trim_ascii(typed.jedinica);
    entry[key_of(f::SIFRA_PROIZVODA)] = core::trim_ascii(typed.sifra_proizvoda);
    entry[key_of(f::NAZIV_MATERIJALA)] = materijal;

    MovementOutcome out = replacing(*place, std::move(entry));
    out.shown = {form.kljuc, "izmena_uspesno_sačuvana"};
    return out;
}

namespace {

// True when some note has a line with exactly this code. Notes that are no list count as a use,
// since nothing can then be ruled out. A note or line of the wrong shape is passed over.
bool used_in_delivery_note(const Json& otpremnice, const std::string& key) {
    if (!otpremnice.is_array()) return true;
    for (const auto& note : otpremnice) {
        if (!note.is_object()) continue;
        const auto stavke = note.find(f::STAVKE);
        if (stavke == note.end() || !stavke->is_array()) continue;
        for (const auto& line : *stavke)
            if (line.is_object() && line.contains(f::SIFRA_PROIZVODA) && core::text_of(line, f::SIFRA_PROIZVODA) == key)
                return true;
    }
    return false;
}

// An issue or a consumption in the history; a history that cannot be read
// counts as one.
bool consumed(const Json& entry) {
    // No history, or a null one, means nothing was consumed.
    const auto istorija = entry.find(f::ISTORIJA);
    if (istorija == entry.end() || istorija->is_null()) return false;
    if (!istorija->is_array()) return true;
    for (const auto& h : *istorija) {
        if (!h.is_object()) continue;
        // Lower case makes the stored "Izlaz" match "izlaz". The conversion has to know Unicode
        // because of the š in "potrošnja", which is also accepted without its diacritic.
        const std::string tip = core::lower_unicode(core::text_of(h, f::TIP));
        if (tip == "izlaz" || tip == "potrošnja" || tip == "potrosnja") return true;
    }
    return false;
}

}  // namespace

// Removes an entry only when it appears in no delivery note and its history shows no issue or
// consumption. What cannot be checked blocks the deletion: delivery notes that failed to load, an
// entry that is no object, a history that is no list.
core::Result<MovementOutcome> obrisi_materijal_iz_zaliha(const DeletionForm& row, const core::Held& held,
                                                         const core::Context&) {
    const Json& held_map = held.get(core::DataSetId::zalihe);
    auto key = entry_key_of_row(held_map, row.kljuc, row.sifra_proizvoda);
    if (!key) return key.error();
    if (!held.read_ok(core::DataSetId::otpremnice) ||
        used_in_delivery_note(held.get(core::DataSetId::otpremnice), *key))
        return warning(fail("materijal_se_koristi_u_otpremnici_ne_moze_brisanje",
                            "Material used in delivery notes - deletion disabled"));
    const Json& entry = held_map[*key];
    if (!entry.is_object() || consumed(entry))
        return warning(
                fail("materijal_se_koristi_u_wo_ne_moze_brisanje", "Material consumed in WO - deletion disabled"));
    // The map goes without the entry: there is no taking one member out in place.
    Json zalihe = held_map;
    // Works on the copy; `entry` still refers to the held map and is unaffected.
    zalihe.erase(*key);

    LogEntry log;
    log.tip_operacije = std::string(f::LOG_BRISANJE);
    log.opis = "Obrisan materijal iz zaliha: " + row.materijal;
    // The log keeps the row's values as the form gave them, not those of the stored entry.
    log.detalji[key_of(f::MATERIJAL)] = row.materijal;
    log.detalji[key_of(f::PRODUCT_CODE)] = row.sifra_proizvoda;
    log.detalji[key_of(f::KOLICINA)] = row.kolicina;
    log.detalji[key_of(f::JEDINICA)] = row.jedinica;
    log.detalji[key_of(f::CENA)] = row.cena;
    log.detalji[key_of(f::TAB)] = std::string(f::TAB_ZALIHE);

    MovementOutcome out;
    out.change.set(core::DataSetId::zalihe, std::move(zalihe)).log(std::move(log));
    out.shown = {*key, "materijal_uspesno_obrisan"};
    return out;
}

namespace {

// The entry's lot list as the engine reads it: `serije`, else `fifo_series`.
const Json* lot_list(const Json& entry) {
    // An empty `serije` does not stop the search, so lots held under the older name are still
    // found. Null means that neither field holds a lot; the pointer leads into `entry`.
    for (const auto key : {f::SERIJE, f::FIFO_SERIES}) {
        const auto it = entry.find(key);
        if (it != entry.end() && it->is_array() && !it->empty()) return &*it;
    }
    return nullptr;
}

// The undated inflow that carries an entry's quantity into a lot list.
Json opening_lot(const Json& entry, std::string_view code) {
    // The remaining quantity equals the full one, so nothing counts as used: 40 in stock at 2.5
    // becomes one lot of 40 at 2.5 with 40 left.
    const double kolicina = core::number_field(entry, f::KOLICINA);
    Json lot = Json::object();
    lot[key_of(f::ID)] = "1";
    lot[key_of(f::KOLICINA)] = kolicina;
    lot[key_of(f::CENA_PO_JEDINICI)] = core::number_field(entry, f::CENA);
    lot[key_of(f::DATUM)] = "";
    lot[key_of(f::TIP_TRANSAKCIJE)] = std::string(f::ULAZ);
    lot[key_of(f::NAPOMENA)] = "";
    lot[key_of(f::SIFRA_PROIZVODA)] = std::string(code);
    lot[key_of(f::PREOSTALA_KOLICINA)] = kolicina;
    return lot;
}

// The lots an entry brings into a merge; an entry without lots but with
// stock brings its opening inflow when the other side has lots.
Json merged_lots(const Json& entry, std::string_view code, bool other_has_lots) {
    // Without the opening lot a merge would lose stock from the lots. An entry of 40 without lots
    // merged with one of 10 in lots is booked as 50, but its lots would say 10. When neither side
    // has lots none are made, and the booked sum stands alone.
    if (const Json* list = lot_list(entry)) return *list;
    if (other_has_lots && core::vece_od(core::number_field(entry, f::KOLICINA), 0.0, QUANTITY_TOLERANCE))
        return Json::array({opening_lot(entry, code)});
    return Json::array();
}

// Returns a copy to append to. A history of another type throws, which ends the whole migration
// and does not drop the entries.
Json history_list(const Json& entry) {
    const auto it = entry.find(f::ISTORIJA);
    if (it == entry.end() || it->is_null()) return Json::array();
    if (!it->is_array()) throw std::runtime_error("the history of an entry is no list");
    return *it;
}

// Puts `from` into `into`: quantities added, lots and history appended,
// fields `into` lacks taken over.
void merge_entry(Json& into, const Json& from, std::string_view code) {
    if (!into.is_object() || !from.is_object()) throw std::runtime_error("two entries of " + std::string(code) + " cannot be merged");
    // Both answers are taken before anything is written, because each side's lots depend on
    // whether the other side has some.
    const bool into_lots = lot_list(into) != nullptr, from_lots = lot_list(from) != nullptr;
    Json lots = merged_lots(into, code, from_lots);
    for (auto& lot : merged_lots(from, code, into_lots)) lots.push_back(lot);
    Json history = history_list(into);
    for (auto& h : history_list(from)) history.push_back(h);
    // Must come before the fields are taken over: if `into` has no quantity and `from` holds 5,
    // the copy would give `into` 5 as well, and adding afterwards would make 10.
    const double kolicina = core::number_field(into, f::KOLICINA) + core::number_field(from, f::KOLICINA);
    // On a conflict the value in `into` stays, so price and unit are those of the entry that came
    // first.
    for (const auto& [k, v] : from.items())
        if (!into.contains(k)) into[k] = v;
    into[key_of(f::KOLICINA)] = kolicina;
    // The joined list goes under `serije`, the name lot_list tries first, even when a side kept
    // its lots under the older one.
    if (!lots.empty()) into[key_of(f::SERIJE)] = std::move(lots);
    into[key_of(f::ISTORIJA)] = std::move(history);
    if (core::text_of(into, f::NAZIV_MATERIJALA).empty() && !core::text_of(from, f::NAZIV_MATERIJALA).empty())
        into[key_of(f::NAZIV_MATERIJALA)] = from[key_of(f::NAZIV_MATERIJALA)];
}

// The first entry for a key is stored as it is and a later one is merged into it. If "100001"
// holds 5 and a material name leads to the same code with 3, the result is one entry of 8.
void put(Json& map, const std::string& key, Json entry) {
    const auto it = map.find(key);
    if (it == map.end()) map[key] = std::move(entry);
    else merge_entry(*it, entry, key);
}

// Creates the map at first need, since indexing an absent key yields null. Use the reference
// before adding other keys to `map`, as an insertion may move it.
Json& unmapped_of(Json& map) {
    Json& u = map[key_of(f::UNMAPPED)];
    if (u.is_null()) u = Json::object();
    if (!u.is_object()) throw std::runtime_error("UNMAPPED is no map");
    return u;
}

}  // namespace

// Builds a new map keyed by product code and leaves the one passed in alone. Digit keys are kept,
// names found in the price list move to their code, and the rest are gathered under UNMAPPED. The
// result counts only when `ran` is set; no need to migrate and a failed migration both return an
// empty Migration.
Migration migrate_to_code_based_storage(const Json& zalihe, const Json& cenovnik) {
    Migration m;
    if (!zalihe.is_object()) return m;
    bool needed = false;
    // UNMAPPED is not made of digits either, so a map that holds it goes through the rebuild at
    // each call, even if nothing in it moves.
    for (const auto& [key, value] : zalihe.items())
        if (key != f::ISTORIJA_MAPE && !core::all_ascii_digits(key)) needed = true;
    if (!needed) return m;

    std::cout << "[REFRESH] Migrating inventory data to code-based storage..." << std::endl;
    try {
        Json out = Json::object();
        for (const auto& [key, value] : zalihe.items()) {
            if (key == f::ISTORIJA_MAPE) {
                out[key] = value;
            } else if (core::all_ascii_digits(key)) {
                put(out, key, value);
            } else if (key == f::UNMAPPED) {
                if (!value.is_object()) throw std::runtime_error("UNMAPPED is no map");
                Json& u = unmapped_of(out);
                // These names are carried over without a new look in the price list.
                for (const auto& [name, entry] : value.items()) put(u, name, entry);
            } else {
                // Counts name keys only; digit keys and what already lay in UNMAPPED are not
                // included.
                ++m.obradjeno;
                const Json* item = price_list_item_named(cenovnik, key);
                // An item without a code is treated like a name missing from the list: both end up
                // in UNMAPPED.
                const std::string code = item ? core::text_of(*item, f::SIFRA_PROIZVODA) : std::string();
                if (!code.empty()) {
                    Json entry = value;
                    // The name was the key and would be lost with it, so it is stored in the
                    // entry.
                    if (entry.is_object()) entry[key_of(f::NAZIV_MATERIJALA)] = key;
                    put(out, code, std::move(entry));
                    m.lines.push_back("Migrated: " + key + " -> " + code);
                } else {
                    put(unmapped_of(out), key, value);
                    m.lines.push_back("UNMAPPED: " + key + " (no product code)");
                }
            }
        }
        m.zalihe = std::move(out);
        m.ran = true;
        const auto u = m.zalihe.find(f::UNMAPPED);
        // Counts the whole of UNMAPPED, the names from before together with those added now.
        m.unmapped = u == m.zalihe.end() ? 0 : u->size();
    } catch (const std::exception& e) {
        std::cout << "[ERROR] Migration error: " << e.what() << std::endl;
        // One entry that cannot be merged discards all the work; a half-built map is not handed
        // out.
        return Migration{};
    }
    std::cout << "[OK] Migration completed. " << m.obradjeno << " items processed." << std::endl;
    for (const auto& line : m.lines) std::cout << line << std::endl;
    return m;
}

// Returns the number of names without a code as the value to show, 0 when no migration ran.
core::Result<core::Outcome<std::size_t>> convert_keys_to_codes(const KeyConversionForm&, const core::Held& held,
                                                               const core::Context&) {
    const Json& zalihe = held.get(core::DataSetId::zalihe);
    Migration m = migrate_to_code_based_storage(zalihe, held.get(core::DataSetId::cenovnik));
    core::Outcome<std::size_t> out;
    out.shown = m.unmapped;
    // A rebuild can come out equal to the held map, as when UNMAPPED was the only key not made of
    // digits, and then no change is recorded.
    if (m.ran && m.zalihe != zalihe) out.change.set(core::DataSetId::zalihe, std::move(m.zalihe));
    return out;
}

// Gives the quantity the lots add up to when the entry should be rebooked to it, otherwise
// nothing: no object, no lots, or a booked figure that already agrees. With 10 booked and lots
// that come to 8, it returns 8.
std::optional<double> ledger_to_book(const Json& entry, std::string_view key) {
    if (!entry.is_object()) return std::nullopt;
    const auto lots = lots_of_entry(entry, key);
    if (lots.empty()) return std::nullopt;
    const double ledger = ledger_quantity(lots);
    const auto stored = entry.find(f::KOLICINA);
    const auto booked = stored == entry.end() ? std::nullopt : core::number_of(*stored);
    // Agreement is not enough if the quantity is stored as something other than a number: a text
    // is still replaced by the figure. `stored` may be dereferenced here because `booked` has a
    // value only when the field exists.
    if (booked && stored->is_number() && core::isti_iznos(*booked, ledger, QUANTITY_TOLERANCE)) return std::nullopt;
    return ledger;
}

// Rebooks the entries of one page in place and returns whether any changed, so the work is limited
// to the rows in view. Pages count from 1: page 2 of 1000 covers positions 1000 to 1999. A page or
// size of 0 does nothing.
bool sync_booked_quantities(Json& zalihe, std::size_t page, std::size_t page_size) {
    if (!zalihe.is_object() || page == 0 || page_size == 0) return false;
    const std::size_t first = (page - 1) * page_size, last = first + page_size;
    std::size_t position = 0;
    bool changed = false;
    for (auto& [key, entry] : zalihe.items()) {
        if (key == f::ISTORIJA_MAPE) continue;
        // Counted for each entry except `istorija`, also for those with nothing to rebook;
        // otherwise later positions would slip onto the wrong page.
        const std::size_t at = position++;
        if (at < first) continue;
        if (at >= last) break;
        const auto ledger = ledger_to_book(entry, key);
        if (!ledger) continue;
        entry[key_of(f::KOLICINA)] = *ledger;
        changed = true;
    }
    return changed;
}

}  // namespace vlx::stock
