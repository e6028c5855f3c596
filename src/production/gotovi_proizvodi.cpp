// Finished goods over their list: production from a bill of materials, the
// deletion that returns materials, the issue across a code's records, the
// quantity edit, the merge of one code's records, and the one lot draw and
// return of finished goods that delivery notes and production share.
#include "production/gotovi_proizvodi.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include <QString>
#include <QTime>

#include "core/constants.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
#include "production/production_fields.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::production {

using core::Failure;
using core::QUANTITY_TOLERANCE;
namespace f = fields;
namespace sf = stock::fields;

namespace {

using core::fail;
using core::key_of;

Failure sva_obavezna_polja() {
    return fail("molimo_popunite_sva_obavezna_polja", "Please fill in all required fields");
}

std::string now_time() { return QTime::currentTime().toString("HH:mm:ss").toStdString(); }

std::string replace_all(std::string s, std::string_view what, std::string_view with = {}) {
    if (what.empty()) return s;
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
    return s;
}

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::optional<double> positive(std::string_view text) {
    const auto in = core::read_decimal(text);
    if (!in.is_number() || !core::vece_od(in.value, 0.0, QUANTITY_TOLERANCE)) return std::nullopt;
    return in.value;
}

std::string record_code(const Json& r) {
    std::string code = core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA));
    if (code.empty()) code = core::trim_ascii(masterdata::code_field(r, f::SIFRA));
    return code;
}

Json as_list(const Json& v) { return v.is_array() ? v : Json::array(); }
Json as_map(const Json& v) { return v.is_object() ? v : Json::object(); }

Json* lots_of(Json& record) {
    const auto it = record.find(f::SERIJE);
    return it != record.end() && it->is_array() ? &*it : nullptr;
}

// A lot's remaining quantity: `preostala_kolicina`, else `kolicina`, else 0.
double remaining_of(const Json& lot) {
    if (!lot.is_object()) return 0.0;
    if (lot.contains(f::PREOSTALA_KOLICINA)) return core::number_field(lot, f::PREOSTALA_KOLICINA);
    return core::number_field(lot, f::KOLICINA);
}

double lots_remaining(const Json& lots) {
    double sum = 0.0;
    for (const auto& lot : lots) sum += std::max(0.0, remaining_of(lot));
    return sum;
}

Json history_entry(std::string_view materijal, std::string_view tip, double kolicina, std::string_view napomena,
                   double cena, std::string_view sifra) {
    Json h = Json::object();
    h[key_of(f::ID)] = core::generate_transaction_id(f::PREFIKS_BOM);
    h[key_of(f::DATUM)] = stock::danasnji_datum();
    h[key_of(f::VREME)] = now_time();
    h[key_of(f::MATERIJAL)] = std::string(materijal);
    h[key_of(f::TIP)] = std::string(tip);
    h[key_of(f::KOLICINA)] = kolicina;
    h[key_of(f::NAPOMENA)] = std::string(napomena);
    h[key_of(f::CENA_PO_JEDINICI)] = cena;
    h[key_of(f::SIFRA_PROIZVODA)] = std::string(sifra);
    return h;
}

void append_history(Json& entry, Json h) {
    auto it = entry.find(sf::ISTORIJA);
    if (it == entry.end() || !it->is_array()) entry[key_of(sf::ISTORIJA)] = Json::array();
    entry[key_of(sf::ISTORIJA)].push_back(std::move(h));
}

Json price_list_names(const Json& cenovnik) {
    Json names = Json::object();
    for (const auto& item : as_list(cenovnik)) {
        const std::string code = masterdata::code_field(item, f::SIFRA_PROIZVODA);
        const std::string naziv = core::text_of(item, f::NAZIV);
        if (!code.empty() && !naziv.empty() && !names.contains(code)) names[code] = naziv;
    }
    return names;
}

std::string shortage_lines(const std::vector<Shortage>& shortages) {
    std::string lines;
    const std::string potrebno = core::lookup_text("potrebno", "Required");
    const std::string dostupno = core::lookup_text("dostupno", "Available");
    for (const auto& s : shortages)
        lines += "• " + s.materijal + ": " + potrebno + ": " + core::format_two_decimals(s.potrebno) + ", " + dostupno +
                 ": " + core::format_two_decimals(s.dostupno) + "\n";
    return lines;
}

// Requirements of BOM lines summed per stock key, in the order of first use.
struct Requirement {
    std::optional<std::string> key;
    std::string materijal;
    double potrebno = 0.0;
};

std::vector<Requirement> requirements(const std::vector<std::pair<std::string, double>>& lines, const Json& zalihe) {
    std::vector<Requirement> out;
    for (const auto& [materijal, potrebno] : lines) {
        const auto key = stock_key_for(zalihe, materijal);
        auto same = key ? std::find_if(out.begin(), out.end(), [&](const Requirement& r) { return r.key == key; })
                        : out.end();
        if (same != out.end())
            same->potrebno += potrebno;
        else
            out.push_back({key, materijal, potrebno});
    }
    return out;
}

std::vector<Shortage> shortages_of(const std::vector<Requirement>& reqs, const Json& zalihe) {
    std::vector<Shortage> out;
    for (const auto& r : reqs) {
        const double dostupno = r.key ? core::number_field(zalihe.at(*r.key), sf::KOLICINA) : 0.0;
        if (!r.key || core::vece_od(r.potrebno, dostupno, QUANTITY_TOLERANCE))
            out.push_back({r.materijal, r.potrebno, dostupno});
    }
    return out;
}

std::vector<std::string> codes_of(const Json& cenovnik, const Json& gotovi) {
    std::vector<std::string> taken;
    for (const auto& item : as_list(cenovnik)) {
        const std::string c = core::trim_ascii(masterdata::code_field(item, f::SIFRA_PROIZVODA));
        if (!c.empty()) taken.push_back(c);
    }
    for (const auto& r : as_list(gotovi)) {
        const std::string c = core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA));
        if (!c.empty()) taken.push_back(c);
    }
    return taken;
}

}  // namespace

// --- Finding things --------------------------------------------------------

BomChoice parse_bom_choice(std::string_view text) {
    BomChoice out;
    const std::string t(text);
    const auto open = t.find('(');
    const auto close = open == std::string::npos ? std::string::npos : t.find(')', open);
    if (open == std::string::npos || t.find(')') == std::string::npos) {
        out.product = core::trim_ascii(t);
        return out;
    }
    out.product = core::trim_ascii(t.substr(0, open));
    if (close == std::string::npos) return out;
    const std::string inner = t.substr(open + 1, close - open - 1);
    if (inner.find('v') != std::string::npos && inner.find("kod:") != std::string::npos) {
        const auto comma = inner.find(',');
        out.version = core::trim_ascii(replace_all(inner.substr(0, comma), "v"));
        if (comma != std::string::npos) out.sifra = core::trim_ascii(replace_all(inner.substr(comma + 1), "kod:"));
    }
    return out;
}

const Json* find_bom_for_choice(const Json& boms, std::string_view choice_text) {
    const BomChoice c = parse_bom_choice(choice_text);
    const Json* first_of_product = nullptr;
    for (const auto& b : boms) {
        if (!b.is_object() || core::text_of(b, f::PRODUCT) != c.product) continue;
        if (!first_of_product) first_of_product = &b;
        if (core::text_of(b, f::VERSION) == c.version && core::text_of(b, f::SIFRA) == c.sifra) return &b;
    }
    return first_of_product;
}

const Json* find_bom_of_record(const Json& boms, const Json& record) {
    std::string name = replace_all(core::text_of(record, f::NAZIV), f::GOTOV_PROIZVOD_SUFFIX);
    std::string version;
    const std::string bom_text = core::text_of(record, f::BOM);
    const auto open = bom_text.find('(');
    if (open != std::string::npos && bom_text.find(')') != std::string::npos &&
        bom_text.find('v') != std::string::npos) {
        const auto close = bom_text.find(')', open);
        if (close != std::string::npos)
            version = core::trim_ascii(replace_all(bom_text.substr(open + 1, close - open - 1), "v"));
        name = core::trim_ascii(bom_text.substr(0, open));
    }
    for (const auto& b : boms) {
        if (!b.is_object() || core::text_of(b, f::PRODUCT) != name) continue;
        if (version.empty() || core::text_of(b, f::VERSION) == version) return &b;
    }
    return nullptr;
}

std::optional<std::string> stock_key_by_name(const Json& zalihe, std::string_view naziv) {
    if (!zalihe.is_object()) return std::nullopt;
    for (auto it = zalihe.begin(); it != zalihe.end(); ++it) {
        if (it.key() == sf::ISTORIJA_MAPE || !it->is_object()) continue;
        if (core::text_of(*it, sf::NAZIV_MATERIJALA) == naziv) return it.key();
    }
    return std::nullopt;
}

std::optional<std::string> stock_key_for(const Json& zalihe, std::string_view naziv) {
    if (auto key = stock_key_by_name(zalihe, naziv)) return key;
    if (!zalihe.is_object()) return std::nullopt;
    const auto is_entry = [&](const std::string& k) {
        const auto it = zalihe.find(k);
        return k != sf::ISTORIJA_MAPE && it != zalihe.end() && it->is_object();
    };
    const std::string name(naziv);
    if (is_entry(name)) return name;
    if (is_entry(name + std::string(f::MATERIJAL_SUFFIX))) return name + std::string(f::MATERIJAL_SUFFIX);
    if (ends_with(name, f::MATERIJAL_SUFFIX)) {
        const std::string plain = name.substr(0, name.size() - f::MATERIJAL_SUFFIX.size());
        if (is_entry(plain)) return plain;
    }
    return std::nullopt;
}

double get_price_from_catalog(const Json& cenovnik, std::string_view naziv, std::string_view sifra_proizvoda) {
    const auto price = [](const Json& item) {
        if (auto n = core::number_of(item.value(key_of(f::CENA), Json()))) return *n;
        return core::parse_decimal(core::text_of(item, f::CENA)).value_or(0.0);
    };
    const auto finished = [](const Json& item) {
        return item.is_object() && core::is_finished_product(core::text_of(item, f::TIP_PROIZVODA));
    };
    if (!sifra_proizvoda.empty())
        for (const auto& item : as_list(cenovnik))
            if (finished(item) && masterdata::code_field(item, f::SIFRA_PROIZVODA) == sifra_proizvoda)
                return price(item);
    if (!naziv.empty())
        for (const auto& item : as_list(cenovnik))
            if (finished(item) && core::text_of(item, f::NAZIV) == naziv) return price(item);
    return 0.0;
}

std::string quantity_text(double x) { return core::format_float(x); }

// --- Storing a movement ----------------------------------------------------

core::Change movement_change(Movement& movement) {
    core::Change change;
    for (auto& write : movement.writes) change.set(write.id, std::move(write.value));
    for (const auto& log : movement.logovi) change.log(log);
    movement.writes.clear();
    return change;
}

core::Operation movement_operation(MovementStep step, MovementDone* done) {
    return [step = std::move(step), done](const core::LoadedSets& held) -> core::Result<core::Change> {
        if (done) done->reset();
        auto movement = step(held);
        if (!movement) return movement.error();
        core::Change change = movement_change(*movement);
        if (done) *done = std::move(*movement);
        return change;
    };
}

core::Status store_movement(core::LoadedSets& sets, const core::Operation& operation) {
    const auto ran = sets.run(operation);
    if (!ran && ran.error().key == core::NOT_SAVED_KEY)
        return fail("gotovi_proizvodi_nisu_sacuvani", "The change was not saved: {e}",
                    {{"e", core::text_of(ran.error().params, "e")}});
    return ran;
}

namespace {

using core::DataSetId;

core::LoadResult held_result(const core::LoadedSets& held, DataSetId id) {
    return core::LoadResult{held.get(id), held.read_ok(id), {}};
}

}  // namespace

core::Operation production_operation(ProductionForm form, MovementDone* done) {
    return movement_operation(
            [form = std::move(form)](const core::LoadedSets& held) {
                return dodaj_gotov_proizvod(form, held.get(DataSetId::gotovi_proizvodi), held.get(DataSetId::zalihe),
                                            held.get(DataSetId::bom), held.get(DataSetId::cenovnik));
            },
            done);
}

core::Operation deletion_operation(DeletionRow row, MovementDone* done) {
    return movement_operation(
            [row = std::move(row)](const core::LoadedSets& held) -> core::Result<Movement> {
                const Json& gotovi = held.get(DataSetId::gotovi_proizvodi);
                const auto plan = plan_deletion(row, gotovi, held_result(held, DataSetId::otpremnice),
                                                held_result(held, DataSetId::work_orders));
                if (!plan) return plan.error();
                return obrisi_gotov_proizvod(*plan, row, gotovi, held.get(DataSetId::zalihe),
                                             masterdata::get_all_product_codes(held.get(DataSetId::cenovnik)));
            },
            done);
}

core::Operation issue_operation(IssueForm form, MovementDone* done) {
    return movement_operation(
            [form = std::move(form)](const core::LoadedSets& held) {
                return dodaj_izlaz_products(form, held.get(DataSetId::gotovi_proizvodi));
            },
            done);
}

core::Operation edit_operation(std::string naziv, EditForm form, MovementDone* done) {
    return movement_operation(
            [naziv = std::move(naziv), form = std::move(form)](const core::LoadedSets& held) -> core::Result<Movement> {
                const Json& gotovi = held.get(DataSetId::gotovi_proizvodi);
                const std::size_t size = gotovi.is_array() ? gotovi.size() : 0;
                std::size_t index = 0;
                while (index < size && core::text_of(gotovi[index], f::NAZIV) != naziv) ++index;
                if (index == size) return fail("proizvod_nije_pronadjen", "Product not found");
                return izmeni_gotov_proizvod(index, form, gotovi, held.get(DataSetId::bom),
                                             held.get(DataSetId::zalihe), held.get(DataSetId::cenovnik));
            },
            done);
}

core::Operation merge_operation() {
    return [](const core::LoadedSets& held) -> core::Result<core::Change> {
        const Json& stored = held.get(DataSetId::gotovi_proizvodi);
        Json merged = clean_duplicate_products(stored);
        core::Change change;
        if (merged.size() != stored.size()) change.set(DataSetId::gotovi_proizvodi, std::move(merged));
        return change;
    };
}

// --- Production ------------------------------------------------------------

core::Result<Movement> dodaj_gotov_proizvod(const ProductionForm& form, const Json& gotovi, const Json& zalihe_in,
                                            const Json& boms_in, const Json& cenovnik) {
    const std::string proizvod = core::trim_ascii(form.proizvod);
    std::string sifra = core::trim_ascii(form.sifra);
    std::string cena_text = core::trim_ascii(form.cena);
    const std::string jedinica = core::trim_ascii(form.jedinica);
    const std::string bom_text = core::trim_ascii(form.bom);
    const std::string kolicina_text = core::trim_ascii(form.kolicina);

    if (cena_text.empty() || cena_text == "0" || cena_text == "0.00") {
        const double catalog = get_price_from_catalog(cenovnik, proizvod, sifra);
        if (catalog > 0.0) cena_text = core::format_two_decimals(catalog);
    }
    if (proizvod.empty() || kolicina_text.empty() || cena_text.empty() || jedinica.empty()) return sva_obavezna_polja();
    if (bom_text.empty()) return fail("molimo_izaberite_bom", "Please select Bill of Materials!");
    const auto kolicina = positive(kolicina_text);
    const auto cena = positive(cena_text);
    if (!kolicina || !cena)
        return fail("neispravni_podaci_pozitivni",
                    "Invalid data: Quantity, price, and material quantity must be positive numbers");

    if (sifra.empty()) {
        auto code = masterdata::get_or_create_product_code(proizvod, codes_of(cenovnik, gotovi));
        if (!code) return code.error();
        sifra = std::move(*code);
    }

    const Json boms = bom_list(boms_in);
    const Json* bom = find_bom_for_choice(boms, bom_text);
    if (!bom) return fail("izabrani_bom_nije_pronadjen", "Selected Bill of Materials not found!!");
    const std::string product_name = parse_bom_choice(bom_text).product;
    const std::string bom_version = parse_bom_choice(bom_text).version;

    Json zalihe = as_map(zalihe_in);
    std::vector<std::pair<std::string, double>> lines;
    const Json bom_lines = bom->contains(f::MATERIALS) && (*bom)[key_of(f::MATERIALS)].is_array()
                                   ? (*bom)[key_of(f::MATERIALS)]
                                   : Json::array();
    for (const auto& line : bom_lines) {
        const std::string m = core::text_of(line, f::MATERIAL);
        lines.emplace_back(m, core::number_field(line, f::QTY) * *kolicina);
    }
    const auto reqs = requirements(lines, zalihe);
    if (const auto shortages = shortages_of(reqs, zalihe); !shortages.empty()) return shortage_failure(shortages);

    const std::string napomena = "Potrošnja kroz BOM za proizvod: " + product_name + " (količina: " +
                                 quantity_text(*kolicina) + ")";
    const std::string danas = stock::danasnji_datum();
    for (const auto& r : reqs) {
        Json& entry = zalihe[*r.key];
        const double entry_cena = core::number_field(entry, sf::CENA);
        auto fifo = stock::get_advanced_fifo(zalihe);
        auto drawn = fifo.issue_fifo_series_by_code(*r.key, r.potrebno, entry_cena, danas, napomena);
        if (!drawn)
            return fail("greska_pri_umanjenju_zaliha", "Error reducing inventory: {e}", {{"e", drawn.error().text()}});
        Json& after = zalihe[*r.key];
        after[key_of(sf::KOLICINA)] = std::max(0.0, core::number_field(after, sf::KOLICINA) - r.potrebno);
    }
    // One history entry per BOM line, under the key its material was drawn from.
    for (const auto& [materijal, potrebno] : lines) {
        const auto key = stock_key_for(zalihe, materijal);
        Json& entry = zalihe[*key];
        append_history(entry, history_entry(materijal, f::TIP_IZLAZ, potrebno, napomena,
                                            core::number_field(entry, sf::CENA), *key));
    }

    const std::string id = core::generate_transaction_id(f::PREFIKS_PROIZVODNJA);
    Json materijali = Json::array();
    for (const auto& line : bom_lines)
        materijali.push_back({{key_of(f::MATERIJAL), core::text_of(line, f::MATERIAL)},
                              {key_of(f::KOLICINA), core::number_field(line, f::QTY)}});
    const std::string bom_naziv = product_name + " (v" + bom_version + ")";
    Json record = Json::object();
    record[key_of(f::TRANSACTION_ID)] = id;
    record[key_of(f::SIFRA_PROIZVODA)] = sifra;
    record[key_of(f::NAZIV)] = proizvod;
    record[key_of(f::KOLICINA)] = *kolicina;
    record[key_of(f::CENA)] = *cena;
    record[key_of(f::JEDINICA)] = jedinica;
    record[key_of(f::MATERIJALI)] = materijali;
    record[key_of(f::BOM)] = bom_naziv;
    record[key_of(f::DATUM_KREIRANJA)] = danas;
    record[key_of(f::VREME_KREIRANJA)] = now_time();
    record[key_of(f::SERIJE)] = Json::array({Json{{key_of(f::ID), id},
                                                  {key_of(f::DATUM), danas},
                                                  {key_of(f::KOLICINA), *kolicina},
                                                  {key_of(f::CENA_PO_JEDINICI), *cena},
                                                  {key_of(f::PREOSTALA_KOLICINA), *kolicina}}});
    Json new_gotovi = as_list(gotovi);
    new_gotovi.push_back(record);

    Movement m;
    m.sifra_proizvoda = sifra;
    m.cena = *cena;
    m.writes.push_back({core::DataSetId::gotovi_proizvodi, std::move(new_gotovi), gotovi});
    m.writes.push_back({core::DataSetId::zalihe, std::move(zalihe), zalihe_in});

    LogEntry added;
    added.tip_operacije = std::string(f::LOG_DODAVANJE);
    added.opis = core::lookup_text("dodat_gotov_proizvod", "Finished product added") + ": " + proizvod;
    added.detalji = {{"proizvod_id", id}, {"proizvod", proizvod}, {f::KOLICINA, *kolicina},
                     {f::CENA, *cena},     {"jedinica", jedinica}, {"materijali", materijali},
                     {f::DATUM, danas},    {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}};
    m.logovi.push_back(std::move(added));
    for (const auto& [materijal, potrebno] : lines) {
        LogEntry used;
        used.tip_operacije = std::string(f::LOG_POTROSNJA_BOM);
        used.opis = "Potrošeno " + quantity_text(potrebno) + " " + materijal + " za proizvod: " + proizvod;
        const auto by_name = stock_key_by_name(zalihe_in, materijal);
        used.detalji = {{"proizvod_id", id},
                        {"proizvod", proizvod},
                        {"materijal", materijal},
                        {f::SIFRA_PROIZVODA, by_name ? Json(*by_name) : Json()},
                        {f::KOLICINA, potrebno},
                        {"bom", bom_naziv},
                        {f::DATUM, danas},
                        {"tip_operacije", std::string(f::DETALJ_POTROSNJA)},
                        {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}};
        m.logovi.push_back(std::move(used));
    }
    return m;
}

// --- Deletion --------------------------------------------------------------

core::Result<DeletionPlan> plan_deletion(const DeletionRow& row, const Json& gotovi, const core::LoadResult& otpremnice,
                                         const core::LoadResult& work_orders) {
    const std::string code = core::trim_ascii(row.sifra);
    const std::string name = core::lower_unicode(core::trim_ascii(row.naziv));
    std::optional<std::size_t> found;
    const Json list = as_list(gotovi);
    for (std::size_t i = 0; i < list.size() && !found; ++i) {
        const Json& r = list[i];
        if (!r.is_object()) continue;
        const bool by_code =
                !code.empty() && (core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA)) == code ||
                                  core::trim_ascii(masterdata::code_field(r, f::SIFRA)) == code);
        const std::string naziv = core::text_of(r, f::NAZIV);
        const bool by_name = !name.empty() &&
                             (core::lower_unicode(core::trim_ascii(naziv)) == name ||
                              core::lower_unicode(core::trim_ascii(replace_all(replace_all(naziv, "(gotov proizvod)"),
                                                                 "(Gotov proizvod)"))) == name);
        const bool by_id = !row.identity.empty() && (core::text_of(r, f::TRANSACTION_ID) == row.identity ||
                                                     core::text_of(r, f::ID) == row.identity);
        if (by_code || by_name || by_id) found = i;
    }
    if (!found) return fail("proizvod_nije_pronadjen_tx", "Product not found (check code/tx id).");

    // A guard that cannot read its data counts as "in use".
    const auto used_in_notes = fail("proizvod_se_koristi_u_otpremnici_ne_moze_brisanje",
                                    "Product is used in delivery note, cannot delete");
    if (!otpremnice.ok) return used_in_notes;
    for (const auto& note : as_list(otpremnice.data)) {
        if (!note.is_object()) continue;
        const auto stavke = note.find(sf::STAVKE);
        if (stavke == note.end() || !stavke->is_array()) continue;
        for (const auto& s : *stavke)
            if (s.is_object() && masterdata::code_field(s, f::SIFRA_PROIZVODA) == row.sifra) return used_in_notes;
    }
    const auto used_in_wo =
            fail("proizvod_se_koristi_u_wo_ne_moze_brisanje", "Product is used in work order, cannot delete");
    if (!work_orders.ok) return used_in_wo;
    for (const auto& wo : as_list(work_orders.data))
        if (wo.is_object() && masterdata::code_field(wo, f::SIFRA_PROIZVODA) == row.sifra) return used_in_wo;

    const Json& record = list[*found];
    const auto lines = record.find(f::MATERIJALI);
    if (lines == record.end() || !lines->is_array() || lines->empty())
        return fail("proizvod_nema_materijale", "Product has no materials");
    DeletionPlan plan;
    plan.index = *found;
    plan.kolicina = core::number_field(record, f::KOLICINA, 1.0);
    for (const auto& line : *lines)
        plan.returns.push_back({core::text_of(line, f::MATERIJAL), core::number_field(line, f::KOLICINA) * plan.kolicina});
    return plan;
}

core::Result<Movement> obrisi_gotov_proizvod(const DeletionPlan& plan, const DeletionRow& row, const Json& gotovi,
                                             const Json& zalihe_in, const std::vector<std::string>& taken_codes) {
    Json list = as_list(gotovi);
    if (plan.index >= list.size()) return fail("proizvod_nije_pronadjen_tx", "Product not found (check code/tx id).");
    Json zalihe = as_map(zalihe_in);
    const std::string danas = stock::danasnji_datum();
    const std::string napomena_lota =
            "Vraćeno iz brisanog proizvoda: " + row.naziv + " (količina: " + quantity_text(plan.kolicina) + ")";
    const std::string napomena_istorije =
            core::lookup_text("vraceno_iz_brisanog_products", "Returned from deleted product") + ": " + row.naziv + " (" +
            core::lookup_text("kolicina", "Quantity") + ": " + quantity_text(plan.kolicina) + ")";

    Json vraceni = Json::array();
    for (const auto& r : plan.returns) {
        std::string key;
        double stara = 0.0;
        double cena = 0.0;
        if (const auto found = stock_key_by_name(zalihe, r.materijal)) {
            key = *found;
            stara = core::number_field(zalihe[key], sf::KOLICINA);
            cena = core::number_field(zalihe[key], sf::CENA);
        } else if (!r.materijal.empty()) {
            std::vector<std::string> taken = taken_codes;
            for (auto it = zalihe.begin(); it != zalihe.end(); ++it) taken.push_back(it.key());
            auto code = masterdata::generate_product_code(taken);
            if (!code) return code.error();
            key = std::move(*code);
            Json entry = Json::object();
            entry[key_of(sf::NAZIV_MATERIJALA)] = r.materijal;
            entry[key_of(sf::KOLICINA)] = 0.0;
            entry[key_of(sf::JEDINICA)] = "kom";
            entry[key_of(sf::CENA)] = 0.0;
            entry[key_of(sf::ISTORIJA)] = Json::array();
            entry[key_of(sf::SERIJE)] = Json::array();
            zalihe[key] = std::move(entry);
        } else {
            continue;
        }
        if (r.vraceno > 0.0) {
            // The engine first opens an entry without lots with its booked
            // quantity, so the booked quantity is raised after the lot.
            auto fifo = stock::get_advanced_fifo(zalihe);
            fifo.add_fifo_series_by_code(key, r.materijal, r.vraceno, cena, danas, sf::ULAZ, napomena_lota);
        }
        Json& entry = zalihe[key];
        entry[key_of(sf::KOLICINA)] = stara + r.vraceno;
        append_history(entry, history_entry(r.materijal, f::TIP_ULAZ, r.vraceno, napomena_istorije, cena, key));
        vraceni.push_back({{"materijal", r.materijal},
                           {"sifra", key},
                           {"stara", stara},
                           {"nova", stara + r.vraceno},
                           {"vraceno", r.vraceno}});
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(plan.index));

    Movement m;
    m.sifra_proizvoda = row.sifra;
    if (!vraceni.empty()) m.writes.push_back({core::DataSetId::zalihe, std::move(zalihe), zalihe_in});
    m.writes.push_back({core::DataSetId::gotovi_proizvodi, std::move(list), gotovi});
    LogEntry deleted;
    deleted.tip_operacije = std::string(f::LOG_BRISANJE);
    deleted.opis = core::lookup_text("obrisan_gotov_proizvod", "Finished product deleted") + ": " + row.naziv;
    deleted.detalji = {{"proizvod", row.naziv},
                       {"kolicina_products", plan.kolicina},
                       {"vraceni_materijali", vraceni},
                       {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}};
    m.logovi.push_back(std::move(deleted));
    for (const auto& v : vraceni) {
        LogEntry back;
        back.tip_operacije = std::string(f::LOG_VRACANJE_BOM);
        back.opis = "Vraćeno " + quantity_text(v["vraceno"].get<double>()) + " " + v["materijal"].get<std::string>() +
                    " iz brisanog proizvoda: " + row.naziv;
        back.detalji = {{"proizvod", row.naziv},
                        {"materijal", v["materijal"]},
                        {f::SIFRA_PROIZVODA, v["sifra"]},
                        {f::KOLICINA, v["vraceno"]},
                        {"stara_kolicina", v["stara"]},
                        {"nova_kolicina", v["nova"]},
                        {f::DATUM, danas},
                        {"tip_operacije", std::string(f::DETALJ_VRACANJE)},
                        {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}};
        m.logovi.push_back(std::move(back));
    }
    return m;
}

// --- Issue -----------------------------------------------------------------

core::Result<Movement> dodaj_izlaz_products(const IssueForm& form, const Json& gotovi) {
    const std::string proizvod = core::trim_ascii(form.proizvod);
    const std::string kolicina_text = core::trim_ascii(form.kolicina);
    const std::string datum = core::trim_ascii(form.datum);
    const std::string napomena = core::trim_ascii(form.napomena);
    if (proizvod.empty() || kolicina_text.empty() || datum.empty()) return sva_obavezna_polja();
    const auto kolicina = positive(kolicina_text);
    if (!kolicina)
        return fail("neispravna_kolicina_pozitivna", "Invalid quantity: Quantity must be a positive number");

    Json list = as_list(gotovi);
    std::vector<std::size_t> records;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].is_object() && core::text_of(list[i], f::NAZIV) == proizvod) records.push_back(i);
    if (records.empty())
        return fail("proizvod_ne_postoji", "Product '{proizvod}' does not exist", {{"proizvod", proizvod}});

    struct Candidate {
        std::size_t record;
        std::size_t lot;
        double remaining;
        long long date_key;
    };
    std::vector<Candidate> candidates;
    double available = 0.0;
    for (const auto r : records) {
        open_uncovered_quantity(list[r]);
        const Json* lots = lots_of(list[r]);
        if (!lots) continue;
        for (std::size_t l = 0; l < lots->size(); ++l) {
            const double rem = remaining_of((*lots)[l]);
            if (rem <= 0.0) continue;
            candidates.push_back({r, l, rem, stock::issue_date_key(core::text_of((*lots)[l], f::DATUM))});
            available += rem;
        }
    }
    if (core::vece_od(*kolicina, available, QUANTITY_TOLERANCE))
        return fail("nema_dovoljno_zaliha_gp", "Insufficient stock: Currently: {trenutno}, Required: {potrebno}",
                    {{"trenutno", core::format_two_decimals(available)},
                     {"potrebno", core::format_two_decimals(*kolicina)}});

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.date_key < b.date_key; });
    double left = *kolicina;
    Json used = Json::array();
    for (const auto& c : candidates) {
        if (left <= QUANTITY_TOLERANCE) break;
        const double take = std::min(left, c.remaining);
        Json& lot = (*lots_of(list[c.record]))[c.lot];
        lot[key_of(f::PREOSTALA_KOLICINA)] = c.remaining - take;
        left -= take;
        const auto id = lot.find(f::ID);
        used.push_back({{key_of(f::SERIJA_ID), id != lot.end() ? *id : Json()},
                        {key_of(f::KOLICINA), take},
                        {key_of(f::CENA), core::number_field(lot, f::CENA_PO_JEDINICI)}});
    }
    for (const auto r : records) {
        const Json* lots = lots_of(list[r]);
        list[r][key_of(f::KOLICINA)] = lots ? lots_remaining(*lots) : 0.0;
    }
    const std::string id = core::generate_transaction_id(f::PREFIKS_IZLAZ);
    Json entry = {{key_of(f::ID), id},           {key_of(f::DATUM), datum},          {key_of(f::VREME), now_time()},
                  {key_of(f::TIP), std::string(f::TIP_IZLAZ)}, {key_of(f::KOLICINA), *kolicina}, {key_of(f::NAPOMENA), napomena},
                  {key_of(f::KORISCENE_SERIJE), used}};
    Json& first = list[records.front()];
    if (!first.contains(f::ISTORIJA) || !first[key_of(f::ISTORIJA)].is_array())
        first[key_of(f::ISTORIJA)] = Json::array();
    first[key_of(f::ISTORIJA)].push_back(entry);

    Movement m;
    m.writes.push_back({core::DataSetId::gotovi_proizvodi, std::move(list), gotovi});
    LogEntry log;
    log.tip_operacije = std::string(f::LOG_DODAVANJE);
    log.opis = core::lookup_text("dodat_izlaz_gotovog_products", "Added finished product output") + ": " + proizvod;
    log.detalji = {{"transakcija_id", id}, {"proizvod", proizvod}, {f::KOLICINA, *kolicina},
                   {f::DATUM, datum},       {"napomena", napomena}, {"stara_kolicina", available},
                   {"nova_kolicina", available - *kolicina},               {"korišćene_serije", used},
                   {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}};
    m.logovi.push_back(std::move(log));
    return m;
}

// --- Lots hold the quantity -------------------------------------------------

bool open_uncovered_quantity(Json& record) {
    if (!record.is_object()) return false;
    Json* lots = lots_of(record);
    const double held = lots ? lots_remaining(*lots) : 0.0;
    const double uncovered = core::number_field(record, f::KOLICINA) - held;
    if (!core::vece_od(uncovered, 0.0, QUANTITY_TOLERANCE)) return false;
    if (!lots) {
        record[key_of(f::SERIJE)] = Json::array();
        lots = lots_of(record);
    }
    lots->push_back({{key_of(f::ID), core::generate_transaction_id(f::PREFIKS_PROIZVODNJA)},
                     {key_of(f::DATUM), core::text_of(record, f::DATUM_KREIRANJA)},
                     {key_of(f::KOLICINA), uncovered},
                     {key_of(f::CENA_PO_JEDINICI), core::number_field(record, f::CENA)},
                     {key_of(f::PREOSTALA_KOLICINA), uncovered}});
    return true;
}

// --- Draw and receipt ------------------------------------------------------

double available_of_code(const Json& gotovi, std::string_view sifra) {
    double sum = 0.0;
    for (const auto& r : as_list(gotovi)) {
        if (!r.is_object() || record_code(r) != sifra) continue;
        // Its lots, and what its opening lot would add.
        const auto lots = r.find(f::SERIJE);
        const double held = lots != r.end() && lots->is_array() ? lots_remaining(*lots) : 0.0;
        sum += std::max(held, core::number_field(r, f::KOLICINA));
    }
    return sum;
}

namespace {

bool has_lots(const Json& record) {
    const auto it = record.find(f::SERIJE);
    return it != record.end() && it->is_array() && !it->empty();
}

// The code as a returned line names it: the field's text without blanks.
std::string stored_code(const Json& record) {
    const std::string code = core::text_of(record, f::SIFRA_PROIZVODA);
    const auto b = code.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = code.find_last_not_of(" \t\r\n");
    return code.substr(b, e - b + 1);
}

}  // namespace

double draw_from_record(Json& record, std::size_t place, double needed, FinishedDraw& draw) {
    // The record's lots take over what they did not hold, so setting its
    // quantity to what they hold after the draw loses nothing.
    open_uncovered_quantity(record);
    if (has_lots(record)) {
        double sum = 0.0;
        for (Json& lot : record[key_of(f::SERIJE)]) {
            if (!lot.is_object()) continue;
            double remaining = remaining_of(lot);
            if (needed > QUANTITY_TOLERANCE && remaining > QUANTITY_TOLERANCE) {
                const double take = std::min(remaining, needed);
                remaining -= take;
                needed -= take;
                lot[key_of(f::PREOSTALA_KOLICINA)] = remaining;
                draw.parts.push_back(
                        {core::text_of(lot, f::ID), take, core::number_field(lot, f::CENA_PO_JEDINICI), place});
                draw.kolicina += take;
            }
            sum += remaining;
        }
        record[key_of(f::KOLICINA)] = sum;
        if (needed > QUANTITY_TOLERANCE)
            std::cout << "[WARNING] FIFO: Nedovoljno zaliha u serijama za " << core::text_of(record, f::NAZIV)
                      << std::endl;
        return needed;
    }
    const double have = core::number_field(record, f::KOLICINA);
    if (have <= QUANTITY_TOLERANCE) return needed;
    const double take = std::min(have, needed);
    record[key_of(f::KOLICINA)] = have - take;
    draw.parts.push_back({std::string(), take, core::number_field(record, f::CENA), place});
    draw.kolicina += take;
    return needed - take;
}

core::Result<FinishedDraw> draw_finished_goods(Json& gotovi, std::string_view sifra, double kolicina) {
    const double available = available_of_code(gotovi, sifra);
    if (core::vece_od(kolicina, available, QUANTITY_TOLERANCE))
        return fail("nema_dovoljno_gotovih_proizvoda",
                    "Not enough finished goods of {sifra}: available {trenutno}, required {potrebno}",
                    {{"sifra", std::string(sifra)},
                     {"trenutno", core::format_two_decimals(available)},
                     {"potrebno", core::format_two_decimals(kolicina)}});
    FinishedDraw out;
    if (!gotovi.is_array()) return out;
    double left = kolicina;
    for (std::size_t i = 0; i < gotovi.size() && left > QUANTITY_TOLERANCE; ++i) {
        Json& r = gotovi[i];
        if (r.is_object() && record_code(r) == sifra) left = draw_from_record(r, i, left, out);
    }
    return out;
}

bool return_finished_goods(Json& gotovi, std::string_view sifra, double kolicina, std::string_view danas) {
    if (!gotovi.is_array()) return false;
    for (Json& rec : gotovi) {
        if (!rec.is_object() || stored_code(rec) != sifra) continue;
        // The returned quantity comes back as a lot of its own, after the
        // record's uncovered quantity got its opening lot.
        open_uncovered_quantity(rec);
        if (!has_lots(rec)) rec[key_of(f::SERIJE)] = Json::array();
        rec[key_of(f::SERIJE)].push_back(Json{{key_of(f::ID), core::generate_transaction_id(f::PREFIKS_PROIZVODNJA)},
                                              {key_of(f::DATUM), std::string(danas)},
                                              {key_of(f::KOLICINA), kolicina},
                                              {key_of(f::CENA_PO_JEDINICI), core::number_field(rec, f::CENA)},
                                              {key_of(f::PREOSTALA_KOLICINA), kolicina}});
        rec[key_of(f::KOLICINA)] = core::number_field(rec, f::KOLICINA) + kolicina;
        return true;
    }
    return false;
}

void receive_finished_goods(Json& gotovi, std::string_view sifra, std::string_view naziv, double kolicina,
                            double cena, std::string_view datum, std::string_view lot_id) {
    if (!gotovi.is_array()) gotovi = Json::array();
    Json lot = {{key_of(f::ID), std::string(lot_id)},
                {key_of(f::DATUM), std::string(datum)},
                {key_of(f::KOLICINA), kolicina},
                {key_of(f::CENA_PO_JEDINICI), cena},
                {key_of(f::PREOSTALA_KOLICINA), kolicina}};
    for (auto& r : gotovi) {
        if (!r.is_object() || record_code(r) != sifra) continue;
        if (!lots_of(r)) r[key_of(f::SERIJE)] = Json::array();
        r[key_of(f::SERIJE)].push_back(std::move(lot));
        r[key_of(f::KOLICINA)] = core::number_field(r, f::KOLICINA) + kolicina;
        return;
    }
    Json record = Json::object();
    record[key_of(f::TRANSACTION_ID)] = std::string(lot_id);
    record[key_of(f::SIFRA_PROIZVODA)] = std::string(sifra);
    record[key_of(f::NAZIV)] = std::string(naziv);
    record[key_of(f::KOLICINA)] = kolicina;
    record[key_of(f::CENA)] = cena;
    record[key_of(f::JEDINICA)] = "kom";
    record[key_of(f::MATERIJALI)] = Json::array();
    record[key_of(f::BOM)] = std::string(naziv);
    record[key_of(f::DATUM_KREIRANJA)] = std::string(datum);
    record[key_of(f::VREME_KREIRANJA)] = now_time();
    record[key_of(f::SERIJE)] = Json::array({std::move(lot)});
    gotovi.push_back(std::move(record));
}

// --- Edit dialog -----------------------------------------------------------

std::pair<bool, std::vector<Shortage>> proveri_zalihe_za_izmenu(std::string_view stari_proizvod, double povecanje,
                                                                const Json& gotovi, const Json& boms_in,
                                                                const Json& zalihe_in, const Json& cenovnik) {
    const Json boms = bom_list(boms_in);
    const Json* bom = nullptr;
    const Json list = as_list(gotovi);
    const auto record = std::find_if(list.begin(), list.end(), [&](const Json& r) {
        return r.is_object() && core::text_of(r, f::NAZIV) == stari_proizvod;
    });
    if (record != list.end()) {
        bom = find_bom_of_record(boms, *record);
    } else {
        const std::string name = replace_all(std::string(stari_proizvod), f::GOTOV_PROIZVOD_SUFFIX);
        bom = find_bom_of_record(boms, Json{{key_of(f::NAZIV), name}});
    }
    if (!bom) return {true, {}};
    const Json zalihe = as_map(zalihe_in);
    const Json names = price_list_names(cenovnik);
    std::vector<std::pair<std::string, double>> lines;
    for (const auto& line : read_lines(*bom)) {
        const auto named = names.find(line.material);
        lines.emplace_back(named != names.end() ? named->get<std::string>() : line.material, line.qty * povecanje);
    }
    std::vector<Shortage> shortages;
    for (const auto& r : requirements(lines, zalihe)) {
        const double dostupno = r.key ? core::number_field(zalihe.at(*r.key), sf::KOLICINA) : 0.0;
        if (core::vece_od(r.potrebno, dostupno, QUANTITY_TOLERANCE)) shortages.push_back({r.materijal, r.potrebno, dostupno});
    }
    return {shortages.empty(), shortages};
}

core::Failure shortage_failure(const std::vector<Shortage>& shortages) {
    return fail("nema_dovoljno_zaliha_za_materijale", "Insufficient stock for the following materials:\n\n{stavke}",
                {{"stavke", shortage_lines(shortages)}});
}

core::Result<Movement> izmeni_gotov_proizvod(std::size_t index, const EditForm& form, const Json& gotovi,
                                             const Json& boms, const Json& zalihe, const Json& cenovnik) {
    Json list = as_list(gotovi);
    if (index >= list.size() || !list[index].is_object())
        return fail("proizvod_nije_pronadjen", "Product not found");
    const auto cena_in = core::read_decimal(form.cena);
    const auto kolicina_in = core::read_decimal(form.kolicina);
    if (cena_in.is_invalid() || !kolicina_in.is_number())
        return fail("cena_i_kolicina_moraju_biti_brojevi", "Price and quantity must be valid numbers");
    const double cena = cena_in.is_number() ? cena_in.value : 0.0;
    const double nova = kolicina_in.value;
    if (cena < 0.0 || nova < 0.0)
        return fail("cena_i_kolicina_moraju_biti_pozitivni", "Price and quantity must be positive numbers");

    Json& record = list[index];
    const std::string stari_naziv = core::text_of(record, f::NAZIV);
    const double stara = core::number_field(record, f::KOLICINA);
    const double stara_cena = core::number_field(record, f::CENA);
    if (core::vece_od(nova, stara, QUANTITY_TOLERANCE)) {
        const auto [enough, shortages] =
                proveri_zalihe_za_izmenu(stari_naziv, nova - stara, gotovi, boms, zalihe, cenovnik);
        if (!enough) return shortage_failure(shortages);
    }

    // The lots follow the new quantity, so the next draw sees it.
    if (Json* lots = lots_of(record); lots && !lots->empty()) {
        const double razlika = nova - stara;
        if (core::vece_od(razlika, 0.0, QUANTITY_TOLERANCE)) {
            lots->push_back({{key_of(f::ID), core::generate_transaction_id(f::PREFIKS_PROIZVODNJA)},
                             {key_of(f::DATUM), stock::danasnji_datum()},
                             {key_of(f::KOLICINA), razlika},
                             {key_of(f::CENA_PO_JEDINICI), cena},
                             {key_of(f::PREOSTALA_KOLICINA), razlika}});
        } else if (core::vece_od(0.0, razlika, QUANTITY_TOLERANCE)) {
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

    Movement m;
    m.cena = cena;
    m.sifra_proizvoda = core::trim_ascii(form.sifra);
    m.writes.push_back({core::DataSetId::gotovi_proizvodi, std::move(list), gotovi});
    LogEntry log;
    log.tip_operacije = std::string(f::LOG_IZMENA);
    log.opis = core::lookup_text("izmenjen_gotov_proizvod", "Finished product modified") + ": " + form.naziv;
    log.detalji = {{"proizvod", form.naziv},      {"stara_cena", stara_cena}, {"nova_cena", cena},
                   {"stara_kolicina", stara},     {"nova_kolicina", nova},
                   {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}};
    m.logovi.push_back(std::move(log));
    return m;
}

// --- Merge -----------------------------------------------------------------

std::string normalize_product_name(std::string_view name) {
    if (name.empty()) return std::string(name);
    std::string s(name);
    if (!s.empty() && s.back() == ')') {
        const auto open = s.rfind('(');
        if (open != std::string::npos) {
            const std::string digits = s.substr(open + 1, s.size() - open - 2);
            if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                s = s.substr(0, open);
        }
    }
    return core::trim_ascii(s);
}

Json clean_duplicate_products(const Json& products) {
    Json out = Json::array();
    std::map<std::string, std::size_t> group_at;  // code -> position in out
    for (const auto& r : as_list(products)) {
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
        open_uncovered_quantity(into);
        Json other = r;
        open_uncovered_quantity(other);
        double sum = core::number_field(into, f::KOLICINA);
        if (const auto q = other.find(f::KOLICINA); q != other.end()) {
            if (const auto n = core::number_of(*q)) sum += *n;
        }
        into[key_of(f::KOLICINA)] = sum;
        for (const auto field : {f::SERIJE, f::ISTORIJA}) {
            const auto more = other.find(field);
            if (more == other.end() || !more->is_array()) continue;
            if (!into.contains(field) || !into[key_of(field)].is_array()) into[key_of(field)] = Json::array();
            for (const auto& x : *more) into[key_of(field)].push_back(x);
        }
    }
    return out;
}

bool status_line_shows(MessageKind kind) { return kind == MessageKind::error || kind == MessageKind::warning; }

}  // namespace vlx::production
