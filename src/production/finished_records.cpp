// The movements that change finished-goods records alone: the issue across
// the records of a name, the quantity edit, and the merge of one code's
// records. No material moves.
#include "production/gotovi_proizvodi.h"

#include <algorithm>
#include <map>

#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "production/production_fields.h"
#include "stock/advanced_fifo.h"

namespace vlx::production {

using core::DataSetId;
using core::QUANTITY_TOLERANCE;
using core::fail;
using core::key_of;
namespace f = fields;

// Issues a typed quantity from the records whose name equals the typed product, treating them as
// one pool. It copies those records, gathers the lots that still hold something, takes from them
// by ascending date key and returns the changed records with one log entry. Any refusal returns
// before a change is built, so an issue happens whole or not at all. For lots of 4 and 10, the 4
// dated earlier, an issue of 6 takes 4 and then 2, leaving 0 and 8.
core::Result<core::Change> dodaj_izlaz_products_over(const IssueForm& typed, const Json& gotovi,
                                                     const core::Context& ctx) {
    IssueForm form = typed;
    if (auto refused = core::clean_lines({{&form.proizvod, "proizvod", "Product"},
                                          {&form.datum, "datum", "Date"},
                                          {&form.napomena, "napomena", "Notes"}}))
        return *refused;
    // The trimmed texts are what is checked, matched and stored from here on, so a field of blanks
    // counts as empty below.
    const std::string proizvod = core::trim_ascii(form.proizvod);
    const std::string kolicina_text = core::trim_ascii(form.kolicina);
    const std::string datum = core::trim_ascii(form.datum);
    const std::string napomena = core::trim_ascii(form.napomena);
    if (proizvod.empty() || kolicina_text.empty() || datum.empty())
        return fail("molimo_popunite_sva_obavezna_polja", "Please fill in all required fields");
    const auto kolicina =
            positive_quantity(kolicina_text, core::FieldLabel{"kolicina", "Quantity"},
                              fail("neispravna_kolicina_pozitivna", "Invalid quantity: Quantity must be a positive number"));
    if (!kolicina) return kolicina.error();
    if (auto refused = core::impossible_date(datum, core::FieldLabel{"datum", "Date"})) return *refused;

    // These are positions in the full list. They are kept beside the copies because the change at
    // the end replaces records by position, and `records[r]` must go back to `places[r]`.
    std::vector<std::size_t> places;
    if (gotovi.is_array())
        for (std::size_t i = 0; i < gotovi.size(); ++i)
            if (gotovi[i].is_object() && core::text_of(gotovi[i], f::NAZIV) == proizvod) places.push_back(i);
    if (places.empty())
        return fail("proizvod_ne_postoji", "Product '{proizvod}' does not exist", {{"proizvod", proizvod}});
    // The records of the name, as the issue leaves them; no other record changes.
    std::vector<Json> records;
    records.reserve(places.size());
    for (const auto place : places) records.push_back(gotovi[place]);

    // A lot is named by two indexes, so sorting the candidates leaves the lots where they stand in
    // their records.
    struct Candidate {
        std::size_t record;  // in `records`
        std::size_t lot;
        double remaining;
        long long date_key;
    };
    std::vector<Candidate> candidates;
    double available = 0.0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        // This has to run before the lots are read: a quantity that no lot carries would otherwise
        // count neither as available nor as a candidate. It may add a lot, so the list is fetched
        // only afterwards.
        open_uncovered_quantity(records[r], ctx);
        const Json* lots = lots_of(records[r]);
        if (!lots) continue;
        for (std::size_t l = 0; l < lots->size(); ++l) {
            const double rem = remaining_of((*lots)[l]);
            if (rem <= 0.0) continue;
            candidates.push_back({r, l, rem, stock::issue_date_key(core::text_of((*lots)[l], f::DATUM))});
            available += rem;
        }
    }
    // `available` is a sum of doubles that can miss the exact total by a rounding error, hence the
    // tolerance. The draw below stops at the same tolerance.
    if (core::vece_od(*kolicina, available, QUANTITY_TOLERANCE))
        return fail("nema_dovoljno_zaliha_gp", "Insufficient stock: Currently: {trenutno}, Required: {potrebno}",
                    {{"trenutno", core::format_two_decimals(available)},
                     {"potrebno", core::format_two_decimals(*kolicina)}});

    // The sort must be stable: lots with equal date keys keep the order they were gathered in, by
    // record and then by place in its list, so the same data gives the same draw each time.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.date_key < b.date_key; });
    double left = *kolicina;
    Json used = Json::array();
    for (const auto& c : candidates) {
        if (left <= QUANTITY_TOLERANCE) break;
        // Taking the smaller of the two keeps a lot from going below zero and the issue from
        // exceeding what was asked.
        const double take = std::min(left, c.remaining);
        Json& lot = (*lots_of(records[c.record]))[c.lot];
        // The remainder is written even when the lot had only `kolicina`. Without it
        // `remaining_of` would fall back to the full quantity and the same goods could be drawn
        // again.
        lot[key_of(f::PREOSTALA_KOLICINA)] = c.remaining - take;
        left -= take;
        // A lot without an id is still recorded, with a null `serija_id`, so the parts listed in
        // `used` account for the quantity taken.
        const auto id = lot.find(f::ID);
        used.push_back({{key_of(f::SERIJA_ID), id != lot.end() ? *id : Json()},
                        {key_of(f::KOLICINA), take},
                        {key_of(f::CENA), core::number_field(lot, f::CENA_PO_JEDINICI)}});
    }
    // Each record of the name is recomputed, including those that gave nothing, so `kolicina`
    // agrees with the lots. A record still without a lot list has nothing to hold and gets 0.
    for (auto& record : records) {
        const Json* lots = lots_of(record);
        record[key_of(f::KOLICINA)] = lots ? lots_remaining(*lots) : 0.0;
    }
    const std::string id = ctx.new_id(f::PREFIKS_IZLAZ);
    Json entry = {{key_of(f::ID), id},           {key_of(f::DATUM), datum},          {key_of(f::VREME), time_of_day(ctx)},
                  {key_of(f::TIP), std::string(f::TIP_IZLAZ)}, {key_of(f::KOLICINA), *kolicina}, {key_of(f::NAPOMENA), napomena},
                  {key_of(f::KORISCENE_SERIJE), used}};
    // The whole issue is one history entry on the first record of the name, even when its lots
    // came from other records; `used` tells which lots gave. It must be added before the records
    // are moved into the change.
    Json& first = records.front();
    if (!first.contains(f::ISTORIJA) || !first[key_of(f::ISTORIJA)].is_array())
        first[key_of(f::ISTORIJA)] = Json::array();
    first[key_of(f::ISTORIJA)].push_back(entry);

    core::Change change;
    // The records are moved out here, which leaves `first` unusable; the log below is built from
    // separate values only.
    for (std::size_t r = 0; r < records.size(); ++r)
        change.replace(DataSetId::gotovi_proizvodi, places[r], std::move(records[r]));
    // The old quantity is the sum over all records of the name, not the first record's own figure:
    // 14 available and 6 issued log as 14 and 8.
    change.log({std::string(f::LOG_DODAVANJE),
                core::lookup_text("dodat_izlaz_gotovog_products", "Added finished product output") + ": " + proizvod,
                {{"transakcija_id", id}, {"proizvod", proizvod}, {f::KOLICINA, *kolicina},
                 {f::DATUM, datum},       {"napomena", napomena}, {"stara_kolicina", available},
                 {"nova_kolicina", available - *kolicina},               {"korišćene_serije", used},
                 {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}}});
    return change;
}

core::Result<core::Change> dodaj_izlaz_products(const IssueForm& form, const core::Held& held,
                                                const core::Context& ctx) {
    return dodaj_izlaz_products_over(form, held.get(DataSetId::gotovi_proizvodi), ctx);
}

// Rewrites one record from the edit form. A raised quantity must first pass a check against the
// materials in stock, then the record's lots are adjusted by the difference and the typed fields
// are stored. Only the finished-goods list changes, since the stock passed in is just read.
core::Result<core::Change> izmeni_gotov_proizvod_over(std::size_t index, const EditForm& typed, const Json& gotovi,
                                                      const Json& boms, const Json& zalihe, const Json& cenovnik,
                                                      const core::Context& ctx) {
    if (!gotovi.is_array() || index >= gotovi.size() || !gotovi[index].is_object())
        return fail("proizvod_nije_pronadjen", "Product not found");
    EditForm form = typed;
    if (auto refused = core::clean_lines({{&form.naziv, "naziv", "Name"},
                                          {&form.sifra, "sifra_proizvoda", "Product Code"},
                                          {&form.jedinica, "jedinica", "Unit"},
                                          {&form.opis, "opis", "Description"}}))
        return *refused;
    const auto cena_read = core::read_typed_number(form.cena, core::FieldLabel{"cena", "Price"});
    if (!cena_read) return cena_read.error();
    const auto kolicina_read = core::read_typed_number(form.kolicina, core::FieldLabel{"kolicina", "Quantity"});
    if (!kolicina_read) return kolicina_read.error();
    const core::DecimalInput& cena_in = *cena_read;
    const core::DecimalInput& kolicina_in = *kolicina_read;
    // The two fields are treated differently: a price that is neither invalid nor a number is
    // taken as 0 below, while the quantity must be a number. Zero is accepted for both.
    if (cena_in.is_invalid() || !kolicina_in.is_number())
        return fail("cena_i_kolicina_moraju_biti_brojevi", "Price and quantity must be valid numbers");
    const double cena = cena_in.is_number() ? cena_in.value : 0.0;
    const double nova = kolicina_in.value;
    if (cena < 0.0 || nova < 0.0)
        return fail("cena_i_kolicina_moraju_biti_pozitivni", "Price and quantity must be positive numbers");

    Json record = gotovi[index];
    // The old name, quantity and price are read before the copy is overwritten; the stock check,
    // the lot adjustment and the log depend on them.
    const std::string stari_naziv = core::text_of(record, f::NAZIV);
    const double stara = core::number_field(record, f::KOLICINA);
    const double stara_cena = core::number_field(record, f::CENA);
    // Only an increase needs materials, and only for the added part: going from 10 to 12 checks
    // for 2. The stored name is used, because the form may be renaming the product.
    if (core::vece_od(nova, stara, QUANTITY_TOLERANCE)) {
        const auto [enough, shortages] =
                proveri_zalihe_za_izmenu(stari_naziv, nova - stara, gotovi, boms, zalihe, cenovnik);
        if (!enough) return shortage_failure(shortages);
    }

    // The lots follow the new quantity, so the next draw sees it.
    if (Json* lots = lots_of(record); lots && !lots->empty()) {
        const double razlika = nova - stara;
        if (core::vece_od(razlika, 0.0, QUANTITY_TOLERANCE)) {
            // The added quantity becomes a lot of its own, dated today and priced as typed, so
            // existing lots keep their date and price.
            lots->push_back({{key_of(f::ID), ctx.new_id(f::PREFIKS_PROIZVODNJA)},
                             {key_of(f::DATUM), day_of(ctx)},
                             {key_of(f::KOLICINA), razlika},
                             {key_of(f::CENA_PO_JEDINICI), cena},
                             {key_of(f::PREOSTALA_KOLICINA), razlika}});
        } else if (core::vece_od(0.0, razlika, QUANTITY_TOLERANCE)) {
            // A decrease is taken from the end of the list backwards. With lots of 5 and 4, an
            // edit from 9 to 3 removes 6: the last lot goes to 0 and the first to 3. Emptied lots
            // stay in the list.
            double left = -razlika;
            for (auto it = lots->rbegin(); it != lots->rend() && left > QUANTITY_TOLERANCE; ++it) {
                const double rem = remaining_of(*it);
                if (rem <= 0.0) continue;
                const double take = std::min(left, rem);
                (*it)[key_of(f::PREOSTALA_KOLICINA)] = rem - take;
                left -= take;
            }
        }
    }
    record[key_of(f::NAZIV)] = core::trim_ascii(form.naziv);
    record[key_of(f::SIFRA_PROIZVODA)] = core::trim_ascii(form.sifra);
    record[key_of(f::CENA)] = cena;
    record[key_of(f::KOLICINA)] = nova;
    record[key_of(f::JEDINICA)] = form.jedinica;
    record[key_of(f::OPIS)] = core::trim_ascii(form.opis);

    core::Change change;
    change.replace(DataSetId::gotovi_proizvodi, index, std::move(record));
    change.log({std::string(f::LOG_IZMENA),
                core::lookup_text("izmenjen_gotov_proizvod", "Finished product modified") + ": " + form.naziv,
                {{"proizvod", form.naziv},      {"stara_cena", stara_cena}, {"nova_cena", cena},
                 {"stara_kolicina", stara},     {"nova_kolicina", nova},
                 {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}}});
    return change;
}

// Finds the record by its stored name and edits the first match only. A list that is not an array
// counts as empty and gives the not-found failure.
core::Result<core::Change> izmeni_gotov_proizvod(const RecordEdit& edit, const core::Held& held,
                                                 const core::Context& ctx) {
    const Json& gotovi = held.get(DataSetId::gotovi_proizvodi);
    const std::size_t size = gotovi.is_array() ? gotovi.size() : 0;
    std::size_t index = 0;
    while (index < size && core::text_of(gotovi[index], f::NAZIV) != edit.naziv) ++index;
    if (index == size) return fail("proizvod_nije_pronadjen", "Product not found");
    return izmeni_gotov_proizvod_over(index, edit.izmena, gotovi, held.get(DataSetId::bom), held.get(DataSetId::zalihe),
                                      held.get(DataSetId::cenovnik), ctx);
}

// Removes one trailing number in brackets and trims the rest: "Sto (12)" becomes "Sto", "Sto (2)
// (3)" becomes "Sto (2)". "Sto (2a)" and "Sto ()" stay, and so does a number followed by a space,
// because the bracket must be the last character.
std::string normalize_product_name(std::string_view name) {
    if (name.empty()) return std::string(name);
    std::string s(name);
    if (!s.empty() && s.back() == ')') {
        const auto open = s.rfind('(');
        if (open != std::string::npos) {
            // The length leaves out both brackets: in "Sto (12)" the size is 8 and `open` is 4, so
            // 8 - 4 - 2 gives the two digits.
            const std::string digits = s.substr(open + 1, s.size() - open - 2);
            if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                s = s.substr(0, open);
        }
    }
    return core::trim_ascii(s);
}

// Returns a new list with one record per trimmed code, at the place where that code first
// appeared. The first record keeps its own fields, with its name normalized; later ones add only
// their quantity, lots and history.
Json clean_duplicate_products(const Json& products, const core::Context& ctx) {
    Json out = Json::array();
    if (!products.is_array()) return out;
    // Positions are stored, not pointers, because `out` grows during the loop and its elements may
    // move.
    std::map<std::string, std::size_t> group_at;  // code -> position in out
    for (const auto& r : products) {
        const std::string code = r.is_object() ? core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA)) : "";
        if (code.empty()) {
            out.push_back(r);  // kept: its stock is real though it has no code
            continue;
        }
        const auto at = group_at.find(code);
        if (at == group_at.end()) {
            Json first = r;
            first[key_of(f::NAZIV)] = normalize_product_name(core::text_of(r, f::NAZIV));
            group_at.emplace(code, out.size());
            out.push_back(std::move(first));
            continue;
        }
        // Each record's lots carry its whole quantity before they are joined.
        Json& into = out[at->second];
        // Both sides are opened before the join so that an uncovered quantity gets the price and
        // date of its own record. Opened after it, the gap would be filled at the price and date
        // of the first record.
        open_uncovered_quantity(into, ctx);
        Json other = r;
        open_uncovered_quantity(other, ctx);
        double sum = core::number_field(into, f::KOLICINA);
        if (const auto q = other.find(f::KOLICINA); q != other.end()) {
            if (const auto n = core::number_of(*q)) sum += *n;
        }
        into[key_of(f::KOLICINA)] = sum;
        // Lots and history are appended behind those already there, so the first record's lots
        // stay ahead in list order.
        for (const auto field : {f::SERIJE, f::ISTORIJA}) {
            const auto more = other.find(field);
            if (more == other.end() || !more->is_array()) continue;
            if (!into.contains(field) || !into[key_of(field)].is_array()) into[key_of(field)] = Json::array();
            for (const auto& x : *more) into[key_of(field)].push_back(x);
        }
    }
    return out;
}

// Stores the cleaned list only when it is shorter than the stored one. With no duplicate codes the
// change stays empty, and names normalized on the way are not saved.
core::Result<core::Change> merge_duplicate_products(const DuplicateMerge&, const core::Held& held,
                                                    const core::Context& ctx) {
    const Json& stored = held.get(DataSetId::gotovi_proizvodi);
    Json merged = clean_duplicate_products(stored, ctx);
    core::Change change;
    if (merged.size() != stored.size()) change.set(DataSetId::gotovi_proizvodi, std::move(merged));
    return change;
}

}  // namespace vlx::production
