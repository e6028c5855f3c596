// Pallets over plain data: numbering, the choices, the on-hand check, and
// the addition, edit and deletion as changes of the pallet list.
#include "production/palete.h"

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <unordered_map>
#include <set>

#include "core/app_logger.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "production/production_fields.h"
#include "stock/stock_fields.h"

namespace vlx::production {
namespace {

// generisi_broj_palete writes the same prefix out again in its number format. The two must stay
// alike, or the numbers it gives would no longer be recognised as used.
constexpr std::string_view PREFIX = "PAL-";

// ISTORIJA_MAPE is a key of the stock map that is no product, so both walks over the map filter
// through this test.
bool is_stock_entry(const std::string& key, const Json& entry) { return key != stock::fields::ISTORIJA_MAPE && entry.is_object(); }

// A finished-goods record's code: `sifra_proizvoda`, else `sifra`.
std::string record_code(const Json& record) {
    std::string code = core::text_of(record, fields::SIFRA_PROIZVODA);
    return code.empty() ? core::text_of(record, "sifra") : code;
}

// A record without a code belongs to no code, also not to the empty one.
bool record_of_code(const Json& record, std::string_view sifra) {
    // Both code fields are compared, so a record that carries two different codes answers to
    // either one, while record_code names it by the first.
    return !sifra.empty() && record.is_object() &&
           (core::text_of(record, fields::SIFRA_PROIZVODA) == sifra || core::text_of(record, "sifra") == sifra);
}

const Json* stock_entry(const Json& zalihe, std::string_view sifra) {
    // The entry is found by its key in the map, not by a code field inside it. The pointer leads
    // into `zalihe` and holds as long as that map lives unchanged.
    if (!zalihe.is_object() || sifra.empty()) return nullptr;
    const auto it = zalihe.find(std::string(sifra));
    if (it == zalihe.end() || !it->is_object()) return nullptr;
    return &*it;
}

std::string unit_of(const Json& record) {
    const std::string unit = core::text_of(record, "jedinica");
    // A record without a unit is counted in "kom".
    return unit.empty() ? "kom" : unit;
}

// The index counts the items that are no objects too, so it can be handed to Change::replace as a
// position in the list. -1 means no pallet has the number, or there is no list.
long first_pallet(const Json& palete, std::string_view broj) {
    if (!palete.is_array()) return -1;
    for (std::size_t i = 0; i < palete.size(); ++i) {
        if (palete[i].is_object() && core::text_of(palete[i], "broj_palete") == broj) return static_cast<long>(i);
    }
    return -1;
}

core::Failure not_found() {
    return core::Failure{"paleta_nije_pronadjena", Json::object(), "Pallet not found"};
}

// The name a new pallet records for the code.
std::string name_for_code(const PalletSets& sets, const std::string& sifra) {
    // The sources are asked in a fixed order: finished goods, price list, stock entry, and at last
    // the code itself, so a pallet is never refused for want of a name.
    if (sets.gotovi_proizvodi.is_array()) {
        for (const Json& rec : sets.gotovi_proizvodi) {
            if (!record_of_code(rec, sifra)) continue;
            const std::string naziv = core::text_of(rec, "naziv");
            if (!naziv.empty()) return naziv;
            // The first record of the code decides for this source. When it has no name, the
            // search moves on to the price list, not to later records of the same code.
            break;
        }
    }
    if (sets.cenovnik.is_array()) {
        for (const Json& item : sets.cenovnik) {
            if (!item.is_object() || core::text_of(item, fields::SIFRA_PROIZVODA) != sifra) continue;
            const std::string naziv = core::text_of(item, "naziv");
            if (!naziv.empty()) return naziv;
            break;
        }
    }
    if (const Json* entry = stock_entry(sets.zalihe, sifra)) {
        // A stock entry may be named in either of two fields; `naziv_materijala` goes first.
        std::string naziv = core::text_of(*entry, "naziv_materijala");
        if (naziv.empty()) naziv = core::text_of(*entry, "naziv");
        if (!naziv.empty()) return naziv;
    }
    return sifra;
}

}  // namespace

std::string generisi_broj_palete(const Json& palete) {
    // The numbers already taken are gathered so that the lowest free one can be given. With
    // PAL-0001 and PAL-0003 stored, the next is PAL-0002, so the number of a deleted pallet comes
    // back into use.
    std::set<long> used;
    if (palete.is_array()) {
        for (const Json& p : palete) {
            if (!p.is_object()) continue;
            const auto it = p.find("broj_palete");
            if (it == p.end() || !it->is_string()) continue;
            const std::string broj = it->get<std::string>();
            if (broj.rfind(PREFIX, 0) != 0) continue;
            const std::string rest = broj.substr(PREFIX.size());
            // At most nine digits are read, which fits a long of 32 bits, so stol cannot overflow.
            // Longer numbers and other text after the prefix are left out. "PAL-7" and "PAL-0007"
            // both take the number 7.
            if (core::all_ascii_digits(rest) && rest.size() < 10) used.insert(std::stol(rest));
        }
    }
    long n = 1;
    while (used.count(n)) ++n;
    char buf[32];
    // Four digits are a minimum width, not a limit: 12 gives PAL-0012 and 10000 gives PAL-10000.
    std::snprintf(buf, sizeof buf, "PAL-%04ld", n);
    return buf;
}

std::vector<std::string> subject_choices(const Json& kupci) {
    std::vector<std::string> out;
    if (kupci.is_array()) {
        for (const Json& k : kupci) {
            if (!k.is_object()) continue;
            const std::string naziv = core::text_of(k, "naziv");
            if (!naziv.empty()) out.push_back(naziv);
        }
    }
    // The fixed choices appear when no customer has a name; a single named customer replaces them
    // all. The list is therefore never empty.
    if (out.empty()) out = {"Kupac 1", "Kupac 2", "Dobavljač 1", "Dobavljač 2", "Interno"};
    return out;
}

std::vector<std::string> product_entries(const Json& zalihe, const Json& gotovi_proizvodi, const Json& cenovnik) {
    // Keyed by code, and filled with emplace, which keeps what is already there. The order of the
    // three sources is thus their rank: stock first, then finished goods, then the price list.
    std::map<std::string, std::pair<std::string, double>> entries;
    // The stock map by key, once: a lookup in the map itself walks its entries.
    std::unordered_map<std::string_view, const Json*> stock_by_key;
    // The views and pointers kept in stock_by_key lead into `zalihe`, which must not change while
    // they are used.
    if (zalihe.is_object()) {
        stock_by_key.reserve(zalihe.size());
        for (const auto& [key, entry] : zalihe.items()) {
            if (!is_stock_entry(key, entry)) continue;
            // The entry is indexed before its quantity is tested, so that the price list below can
            // still find it. An entry with quantity 0 is not offered from stock, but shows with
            // its 0 when the price list has the code.
            stock_by_key.emplace(key, &entry);
            const double kolicina = core::number_field(entry, fields::KOLICINA, 0.0);
            if (kolicina <= 0.0) continue;
            entries.emplace(key, std::make_pair(core::text_of(entry, "naziv_materijala", key), kolicina));
        }
    }
    if (gotovi_proizvodi.is_array()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (!rec.is_object()) continue;
            const std::string naziv = core::text_of(rec, "naziv");
            const std::string sifra = record_code(rec);
            // number_of may give nothing, so a quantity that cannot be read drops the record just
            // as zero or less does.
            const auto kolicina = core::number_of(rec.value(fields::KOLICINA, Json()));
            if (naziv.empty() || sifra.empty() || !kolicina || *kolicina <= 0.0) continue;
            entries.emplace(sifra, std::make_pair(masterdata::normalize_name(naziv), *kolicina));
        }
    }
    if (cenovnik.is_array()) {
        for (const Json& item : cenovnik) {
            if (!item.is_object()) continue;
            const std::string naziv = core::trim_space_tab_newline(core::text_of(item, "naziv"));
            const std::string sifra = core::trim_space_tab_newline(record_code(item));
            if (naziv.empty() || sifra.empty()) continue;
            // Price-list items are offered whatever their stock: without an entry the quantity
            // shown is 0. The code was trimmed above, as the lookup needs the exact key.
            const auto found = stock_by_key.find(sifra);
            const Json* entry = found == stock_by_key.end() ? nullptr : found->second;
            entries.emplace(sifra, std::make_pair(naziv, entry ? core::number_field(*entry, fields::KOLICINA, 0.0) : 0.0));
        }
    }
    std::vector<std::string> out;
    for (const auto& [sifra, value] : entries) {
        // strip_stock_part and then split_display take this text apart again when a choice comes
        // back from the form, so a change of its shape must be made there too.
        out.push_back(value.first + " (" + sifra + ") - Stanje: " + core::quantity_text(value.second));
    }
    // The map gave the order of the codes; this sorts by the shown text, so by name first. The
    // comparison is by bytes, which puts names starting with a letter such as Č after those
    // starting with Z.
    std::sort(out.begin(), out.end());
    return out;
}

std::string strip_stock_part(std::string_view text) {
    // Cuts from the dash before "stanje:" to the end of the line, in either letter case: "Ploča
    // (P-12) - Stanje: 5" becomes "Ploča (P-12)". A dash inside a code stays, as "stanje:" does
    // not follow it. The pattern is static so that it is compiled once.
    static const std::regex stock_part(R"(\s*-\s*stanje:.*$)", std::regex::icase);
    return core::trim_space_tab_newline(std::regex_replace(std::string(text), stock_part, ""));
}

double kolicina_na_stanju(const Json& gotovi_proizvodi, const Json& zalihe, std::string_view sifra) {
    double total = 0.0;
    if (gotovi_proizvodi.is_array()) {
        for (const Json& rec : gotovi_proizvodi) {
            // The records of one code are added up: batches of 5 and 3 give 8.
            if (record_of_code(rec, sifra)) total += core::number_field(rec, fields::KOLICINA, 0.0);
        }
    }
    // The stock map is asked only when the finished goods come to about zero, and the two are not
    // added together. Any other sum is returned as it is, a negative one too.
    if (!core::je_nula(total, core::QUANTITY_TOLERANCE)) return total;
    const Json* entry = stock_entry(zalihe, sifra);
    return entry ? core::number_field(*entry, fields::KOLICINA, 0.0) : 0.0;
}

PalletAvailability pallet_availability(std::string_view text, const Json& gotovi_proizvodi, const Json& cenovnik,
                                       const Json& zalihe) {
    PalletAvailability out;
    // Blank text returns the result with nothing filled in, before any set is searched.
    if (core::trim_space_tab_newline(text).empty()) return out;
    const auto [naziv, sifra] = masterdata::split_display(strip_stock_part(text));
    out.sifra = sifra;
    out.naziv = naziv;
    if (gotovi_proizvodi.is_array()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (!record_of_code(rec, sifra)) continue;
            const double kolicina = core::number_field(rec, fields::KOLICINA, 0.0);
            // Used-up batches are left out of the rows, so they can neither set the unit nor make
            // the product count as finished goods.
            if (kolicina <= 0.0) continue;
            const double cena = core::number_field(rec, fields::CENA, 0.0);
            if (out.rows.empty()) out.jedinica = unit_of(rec);
            out.rows.push_back(Json{{"id", core::text_of(rec, "transaction_id")}, {fields::KOLICINA, kolicina},
                                    {fields::CENA, cena}, {fields::DATUM, core::text_of(rec, "datum_kreiranja")}});
            // The value is summed batch by batch at its own price: 10 at 2.5 and 4 at 3 give a
            // quantity of 14 and a value of 37.
            out.ukupna_kolicina += kolicina;
            out.ukupna_vrednost += kolicina * cena;
        }
    }
    // One batch with a quantity is enough to settle the answer; the price list and the stock map
    // are then not read.
    if (!out.rows.empty()) {
        out.kind = PalletAvailability::Kind::finished_goods;
        return out;
    }
    const Json* item = nullptr;
    if (cenovnik.is_array()) {
        for (const Json& i : cenovnik) {
            // The price list is searched by the exact name split from the text, not by the code,
            // and the first match is taken.
            if (i.is_object() && core::text_of(i, "naziv") == naziv) {
                item = &i;
                break;
            }
        }
    }
    if (!item) {
        out.kind = PalletAvailability::Kind::not_found;
        // The code is cleared, while the name stays as it was typed.
        out.sifra.clear();
        return out;
    }
    out.jedinica = unit_of(*item);
    out.cena = core::number_field(*item, fields::CENA, 0.0);
    if (zalihe.is_object()) {
        for (const auto& [key, entry] : zalihe.items()) {
            // Here the code field inside the entry is compared, not the key, so several entries
            // may add rows for one product. Their keys become the row ids.
            if (!is_stock_entry(key, entry) || core::text_of(entry, fields::SIFRA_PROIZVODA) != sifra) continue;
            const double kolicina = core::number_field(entry, fields::KOLICINA, 0.0);
            const double cena = core::number_field(entry, fields::CENA, 0.0);
            out.rows.push_back(Json{{"id", key}, {fields::KOLICINA, kolicina}, {fields::CENA, cena},
                                    {fields::DATUM, core::text_of(entry, fields::DATUM)}});
            out.ukupna_kolicina += kolicina;
            out.ukupna_vrednost += kolicina * cena;
        }
    }
    // The total decides, not the number of rows: a single entry with quantity 0 leaves its row in
    // the result, yet the kind is price_only.
    out.kind = out.ukupna_kolicina > 0.0 ? PalletAvailability::Kind::stock_rows : PalletAvailability::Kind::price_only;
    return out;
}

core::Result<core::Outcome<PalletShown>> dodaj_paletu_over(const PalletForm& typed, const PalletSets& sets,
                                                           const core::Context& ctx) {
    // clean_lines is given the addresses of the fields, so it works on a copy and the caller's
    // form stays as typed. The checks that follow return at the first refusal, before any change
    // is built.
    PalletForm form = typed;
    if (auto refused = core::clean_lines({{&form.broj_palete, "broj_palete", "Pallet Number"},
                                          {&form.subjekt, "subjekt", "Subject"},
                                          {&form.proizvod, "proizvod", "Product"},
                                          {&form.datum, "datum", "Date"},
                                          {&form.napomena, "napomena", "Notes"}}))
        return *refused;
    const std::string broj = core::trim_space_tab_newline(form.broj_palete);
    const std::string subjekt = core::trim_space_tab_newline(form.subjekt);
    const std::string proizvod = core::trim_space_tab_newline(form.proizvod);
    const std::string kolicina_text = core::trim_space_tab_newline(form.kolicina);
    const std::string datum = core::trim_space_tab_newline(form.datum);
    const std::string napomena = core::trim_space_tab_newline(form.napomena);
    // The notes are the one field that may stay empty.
    if (broj.empty() || subjekt.empty() || proizvod.empty() || kolicina_text.empty() || datum.empty()) {
        return core::Failure{"molimo_popunite_sva_obavezna_polja", Json::object(),
                             "Please fill in all required fields"};
    }
    // Just the code is taken from the chosen text. The name stored with the pallet comes from
    // name_for_code, so it follows the sets and not the typing.
    const std::string sifra = masterdata::split_display(strip_stock_part(proizvod)).second;
    const auto read = core::read_typed_number(kolicina_text, core::FieldLabel{"kolicina", "Quantity"});
    if (!read) return read.error();
    // A read that succeeds can still hold no number; that case gets its own message, which quotes
    // what was typed.
    if (!read->is_number()) {
        return core::Failure{"neispravna_kolicina_tekst", Json{{"vrednost", kolicina_text}},
                             "Invalid quantity: '{vrednost}' is not a number"};
    }
    const double kolicina = read->value;
    if (auto refused = core::impossible_date(datum, core::FieldLabel{"datum", "Date"})) return *refused;
    if (kolicina <= 0.0) {
        return core::Failure{"neispravna_kolicina_pozitivna", Json::object(),
                             "Invalid quantity: Quantity must be a positive number"};
    }
    const std::string naziv = name_for_code(sets, sifra);
    // The number is tested against the list as it is held at this run. When the operation runs
    // again after another workstation wrote the pallets, a number taken meanwhile is refused here.
    if (first_pallet(sets.palete, broj) >= 0) {
        return core::Failure{"paleta_broj_postoji", Json{{"broj", broj}},
                             "Pallet with number '{broj}' already exists"};
    }
    const double dostupno = kolicina_na_stanju(sets.gotovi_proizvodi, sets.zalihe, sifra);
    // The tolerance keeps a rounding remainder in the summed batches from refusing a pallet that
    // takes exactly what is there.
    if (kolicina > dostupno + core::QUANTITY_TOLERANCE) {
        return core::Failure{"nema_dovoljno_zaliha_paleta",
                             Json{{"potrebno", core::quantity_text(kolicina)}, {"dostupno", core::quantity_text(dostupno)}},
                             "Insufficient stock! Required: {potrebno}, Available: {dostupno}"};
    }
    const std::string sada = ctx.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    core::Outcome<PalletShown> out;
    out.shown.broj = broj;
    // The pallet list is the one set this change writes; the finished goods and the stock are read
    // for the check and keep their quantities.
    append_to_list(out.change, core::DataSetId::palete, sets.palete,
                   Json{{"transaction_id", ctx.new_id()},
                        {"broj_palete", broj},
                        {"subjekt", subjekt},
                        {"proizvod", naziv},
                        {fields::SIFRA_PROIZVODA, sifra},
                        {fields::KOLICINA, kolicina},
                        {fields::DATUM, datum},
                        {"napomena", napomena},
                        {"datum_kreiranja", sada}});
    out.change.log({core::lookup_text("dodavanje", "Addition"),
                    core::lookup_text("dodata_paleta", "Pallet added") + ": " + broj,
                    Json{{"broj_palete", broj},
                         {"subjekt", subjekt},
                         {"proizvod", naziv},
                         {fields::KOLICINA, kolicina},
                         {fields::DATUM, datum},
                         {"napomena", napomena},
                         {"tab", core::lookup_text("palete", "Pallets")}}});
    return out;
}

core::Result<core::Outcome<PalletShown>> izmeni_paletu_over(std::string_view stari_broj, const PalletEdit& typed,
                                                            const Json& palete) {
    // The pallet is looked for by its old number before the form is checked, so a pallet that is
    // gone is reported ahead of any typing mistake.
    const long at = first_pallet(palete, stari_broj);
    if (at < 0) return not_found();
    PalletEdit edit = typed;
    if (auto refused = core::clean_lines({{&edit.broj_palete, "broj_palete", "Pallet Number"},
                                          {&edit.subjekt, "subjekt", "Subject"},
                                          {&edit.proizvod, "proizvod", "Product"},
                                          {&edit.sifra_proizvoda, "sifra_proizvoda", "Product Code"},
                                          {&edit.datum, "datum", "Date"},
                                          {&edit.napomena, "napomena", "Notes"}}))
        return *refused;
    const auto read = core::read_typed_number(edit.kolicina, core::FieldLabel{"kolicina", "Quantity"});
    if (!read) return read.error();
    if (!read->is_number()) {
        return core::Failure{"kolicina_mora_biti_broj", Json::object(), "Quantity must be a number"};
    }
    const double kolicina = read->value;
    if (auto refused = core::impossible_date(edit.datum, core::FieldLabel{"datum", "Date"})) return *refused;
    if (kolicina <= 0.0) {
        return core::Failure{"kolicina_mora_biti_pozitivna", Json::object(), "Quantity must be positive"};
    }
    const std::string broj = core::trim_space_tab_newline(edit.broj_palete);
    // The whole record is copied and the form's fields are laid over it, so what the form does not
    // carry, such as `transaction_id` and `datum_kreiranja`, survives the edit.
    Json p = palete[static_cast<std::size_t>(at)];
    // Must be read before the new quantity overwrites it below, as the log shows both. A record
    // without a quantity logs 0.
    const Json stara = p.value(fields::KOLICINA, Json(0.0));
    p["broj_palete"] = broj;
    p["subjekt"] = core::trim_space_tab_newline(edit.subjekt);
    p["proizvod"] = core::trim_space_tab_newline(edit.proizvod);
    p[fields::SIFRA_PROIZVODA] = core::trim_space_tab_newline(edit.sifra_proizvoda);
    p[fields::KOLICINA] = kolicina;
    p[fields::DATUM] = core::trim_space_tab_newline(edit.datum);
    p["napomena"] = core::trim_space_tab_newline(edit.napomena);
    core::Outcome<PalletShown> out;
    out.shown.broj = broj;
    out.change.log({core::lookup_text("izmena", "Edit"),
                    core::lookup_text("izmenjena_paleta", "Pallet updated") + ": " + broj,
                    Json{{"broj_palete", broj},
                         {"subjekt", p["subjekt"]},
                         {"proizvod", p["proizvod"]},
                         {"stara_kolicina", stara},
                         {"nova_kolicina", kolicina},
                         {"tab", core::lookup_text("palete", "Pallets")}}});
    // Comes after the log entry, which still reads from `p`; the move here empties it.
    out.change.replace(core::DataSetId::palete, static_cast<std::size_t>(at), std::move(p));
    return out;
}

core::Result<core::Change> obrisi_paletu_over(std::string_view broj, const Json& palete) {
    // Asked first so that an unknown number is refused rather than the same list being written
    // back.
    if (first_pallet(palete, broj) < 0) return not_found();
    Json left = Json::array();
    for (const Json& p : palete) {
        // Every pallet with this number is dropped, not just the first. Items that are no objects
        // are kept as they are.
        if (!(p.is_object() && core::text_of(p, "broj_palete") == broj)) left.push_back(p);
    }
    core::Change change;
    change.set(core::DataSetId::palete, std::move(left));
    return change;
}

PalletSets held_pallet_sets(const core::Held& held) {
    const auto list = [&](core::DataSetId id) {
        // A set that does not hold a list is handed on as an empty one, so the functions over
        // plain data meet the shape they expect.
        const Json& v = held.get(id);
        return v.is_array() ? v : Json::array();
    };
    const Json& zalihe = held.get(core::DataSetId::zalihe);
    // The values are given by position. A swap of two sets would still compile, so their order has
    // to follow the fields of PalletSets.
    return PalletSets{list(core::DataSetId::palete), list(core::DataSetId::gotovi_proizvodi),
                      zalihe.is_object() ? zalihe : Json::object(), list(core::DataSetId::cenovnik)};
}

namespace {

// A pallet list that could not be read is never written over.
std::optional<core::Failure> pallets_unread(const core::Held& held) {
    if (held.read_ok(core::DataSetId::palete)) return std::nullopt;
    // The log line is for whoever looks into the failed read; the failure returned below is what
    // the operation answers with.
    qCCritical(lcProduction) << "palete: the stored pallets could not be read";
    return core::Failure{"palete_nisu_procitane", Json::object(), "The pallets could not be read; nothing was changed."};
}

const Json& held_pallets(const core::Held& held) {
    // Static, because a reference is returned. When a list is held, the caller gets that list
    // itself without a copy, so an index found in it is valid for the change.
    static const Json none = Json::array();
    const Json& palete = held.get(core::DataSetId::palete);
    return palete.is_array() ? palete : none;
}

}  // namespace

core::Result<core::Outcome<PalletShown>> dodaj_paletu(const PalletForm& form, const core::Held& held,
                                                      const core::Context& ctx) {
    if (auto unread = pallets_unread(held)) return *unread;
    return dodaj_paletu_over(form, held_pallet_sets(held), ctx);
}

core::Result<core::Outcome<PalletShown>> izmeni_paletu(const PalletEditForm& form, const core::Held& held,
                                                       const core::Context&) {
    // Checked before the search, since an unread list would otherwise be reported as a pallet that
    // was not found.
    if (auto unread = pallets_unread(held)) return *unread;
    return izmeni_paletu_over(form.stari_broj, form.izmena, held_pallets(held));
}

core::Result<core::Change> obrisi_paletu(const PalletChoice& choice, const core::Held& held, const core::Context&) {
    if (auto unread = pallets_unread(held)) return *unread;
    return obrisi_paletu_over(choice.broj, held_pallets(held));
}

}  // namespace vlx::production
