#include "documents/otpremnice.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include <QDir>

#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "documents/vlx_pdf.h"
#include "masterdata/product_refs.h"
#include "production/gotovi_proizvodi.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::documents {
namespace {

namespace f = stock::fields;

constexpr std::string_view PREFIX = "OTP-";

std::string type_name(const Json& v) { return v.type_name(); }

double qty_of(const Json& record) { return core::number_field(record, f::KOLICINA, 0.0); }

std::string code_of_line(const Json& line) { return core::trim_space_tab_newline(core::text_of(line, f::SIFRA_PROIZVODA)); }

bool is_stock_entry(const std::string& key, const Json& entry) {
    return key != f::ISTORIJA_MAPE && entry.is_object();
}

// The code a stock entry stands for: its field, else its key.
std::string entry_code(const std::string& key, const Json& entry) {
    const std::string code = core::trim_space_tab_newline(core::text_of(entry, f::SIFRA_PROIZVODA));
    return code.empty() ? key : code;
}

bool record_has_lots(const Json& record) {
    const auto it = record.find("serije");
    return it != record.end() && it->is_array() && !it->empty();
}

double lot_remaining(const Json& lot) {
    if (lot.contains(f::PREOSTALA_KOLICINA)) return core::number_field(lot, f::PREOSTALA_KOLICINA, 0.0);
    return qty_of(lot);
}

// The texts the owner's indexes find the entries by.
std::optional<std::string> note_number_text(std::string_view, const Json& note) {
    if (!note.is_object()) return std::nullopt;
    return core::text_of(note, "broj");
}
std::optional<std::string> goods_code_text(std::string_view, const Json& rec) {
    if (!rec.is_object()) return std::nullopt;
    return core::trim_space_tab_newline(core::text_of(rec, f::SIFRA_PROIZVODA));
}
std::optional<std::string> stock_code_text(std::string_view key, const Json& entry) {
    const std::string k(key);
    if (!is_stock_entry(k, entry)) return std::nullopt;
    return entry_code(k, entry);
}

using core::member_at;

bool is_record_of(const Json& rec, std::string_view sifra) {
    if (!rec.is_object()) return false;
    // A code stored as text is compared where it lies.
    const auto it = rec.find(f::SIFRA_PROIZVODA);
    if (it != rec.end() && it->is_string()) return core::trim_space_tab_newline_view(it->get_ref<const std::string&>()) == sifra;
    return core::trim_space_tab_newline(core::text_of(rec, f::SIFRA_PROIZVODA)) == sifra;
}

// What the drawing could take from one finished-goods record right now: its
// lots, or its quantity.
double record_drawable(const Json& rec) {
    double held = 0.0;
    if (record_has_lots(rec)) {
        for (const Json& lot : rec["serije"]) {
            if (lot.is_object()) held += std::max(0.0, lot_remaining(lot));
        }
    }
    // What no lot carries yet gets its opening lot at the draw.
    return std::max(held, qty_of(rec));
}

// What the drawing could take for a code from the material stock: the
// code's lots, plain entries.
double material_drawable(const Json& zalihe, std::string_view sifra, const core::SetIndex* by_code) {
    double total = 0.0;
    if (zalihe.is_object()) {
        for (const std::size_t place : core::places_to_look_at(zalihe, by_code, sifra)) {
            const auto& [key, entry] = member_at(zalihe, place);
            if (!is_stock_entry(key, entry) || entry_code(key, entry) != sifra) continue;
            const auto lots = stock::lots_of_entry(entry, key);
            total += std::max(0.0, lots.empty() ? qty_of(entry) : stock::fifo_quantity(lots));
        }
    }
    return total;
}

core::Failure insufficient(const Json& line, double trenutno, double potrebno) {
    return core::Failure{"nema_dovoljno_zaliha_za_proizvod",
                         Json{{"proizvod", core::text_of(line, "proizvod")},
                              {"trenutno", format_quantity(trenutno)},
                              {"potrebno", format_quantity(potrebno)}},
                         "Insufficient stock for product '{proizvod}'!\nCurrently: {trenutno}, Required: {potrebno}"};
}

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
    if (!otpremnice.is_array()) return -1;
    for (const std::size_t i : core::places_to_look_at(otpremnice, by_number, broj)) {
        const Json& n = otpremnice[i];
        if (!n.is_object()) continue;
        // A number stored as text is compared where it lies; only another
        // kind of value is turned into text first.
        const auto it = n.find("broj");
        if (it != n.end() && it->is_string() ? it->get_ref<const std::string&>() == broj
                                             : core::text_of(n, "broj") == broj)
            return static_cast<long>(i);
    }
    return -1;
}

// Draws what the finished goods left from the material stock of the code:
// its lots through the engine, else a plain entry without lots. Returns
// what could not be drawn (all of `kolicina`, or 0).
double draw_material(Json& zalihe, std::string_view sifra, double kolicina, std::string_view broj,
                     const core::SetIndex* by_code = nullptr) {
    if (!zalihe.is_object() || kolicina <= core::QUANTITY_TOLERANCE) return 0.0;
    const auto places = core::places_to_look_at(zalihe, by_code, sifra);
    for (const std::size_t place : places) {
        // The engine may add to the map: the key is copied, the entry found again.
        const std::string key = member_at(zalihe, place).first;
        const Json& entry = member_at(zalihe, place).second;
        if (!is_stock_entry(key, entry) || entry_code(key, entry) != sifra) continue;
        if (stock::lots_of_entry(entry, key).empty()) continue;
        auto engine = stock::get_advanced_fifo(zalihe);
        const auto drawn = engine.consume_fifo_series_by_code(key, kolicina, std::string("Otpremnica ") + std::string(broj));
        if (drawn.ok()) {
            zalihe[key][std::string(f::KOLICINA)] = qty_of(zalihe[key]) - kolicina;
            return 0.0;
        }
        std::cout << "[WARNING] FIFO: " << drawn.error().text() << std::endl;
    }
    for (const std::size_t place : places) {
        auto& [key, entry] = member_at(zalihe, place);
        if (!is_stock_entry(key, entry) || entry_code(key, entry) != sifra) continue;
        if (!stock::lots_of_entry(entry, key).empty()) continue;
        const double have = qty_of(entry);
        if (have + core::QUANTITY_TOLERANCE >= kolicina) {
            entry[std::string(f::KOLICINA)] = have - kolicina;
            return 0.0;
        }
    }
    return kolicina;
}

struct LineQty {
    std::string sifra;
    double kolicina = 0.0;
    const Json* line = nullptr;
};

// The lines that move stock: a code and a quantity above 0.
std::vector<LineQty> moving_lines(const Json& stavke) {
    std::vector<LineQty> out;
    for (const Json& line : stavke) {
        if (!line.is_object()) continue;
        const std::string sifra = code_of_line(line);
        const auto q = core::number_of(line.value(std::string(f::KOLICINA), Json()));
        if (sifra.empty() || !q || *q <= core::QUANTITY_TOLERANCE) continue;
        out.push_back({sifra, *q, &line});
    }
    return out;
}

Json build_note(const NoteForm& form, std::string_view sada, const Json& stavke) {
    return Json{{"transaction_id", core::generate_transaction_id()},
                {"broj", form.broj},
                {"kupac", form.kupac},
                {"datum", form.datum},
                {"status", STATUS_KREIRANO},
                {"napomena", ""},
                {"datum_kreiranja", sada},
                {"stavke", stavke},
                {"ukupna_vrednost", ukupna_vrednost(stavke)}};
}

NoteForm trimmed_form(const NoteForm& form) {
    NoteForm out = form;
    out.kupac = core::trim_space_tab_newline(form.kupac);
    out.datum = core::trim_space_tab_newline(form.datum);
    out.broj = core::trim_space_tab_newline(form.broj);
    if (!out.stavke.is_array()) out.stavke = Json::array();
    return out;
}

}  // namespace

Json _normalize_stavke(const Json& stavke_raw) {
    if (stavke_raw.is_array()) return stavke_raw;
    if (stavke_raw.is_null()) return Json::array();
    if (stavke_raw.is_string()) {
        try {
            Json parsed = Json::parse(stavke_raw.get<std::string>());
            if (parsed.is_array()) return parsed;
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
            out.push_back(s);
        } else {
            std::cout << "[WARNING] Stavka is not a dictionary: " << type_name(s) << " = " << s.dump() << std::endl;
        }
    }
    return out;
}

Json read_stavke(const Json& note) {
    if (!note.is_object()) return Json::array();
    return _validate_stavke(_normalize_stavke(note.value("stavke", Json())));
}

std::pair<std::string, std::string> _parse_selected(std::string_view text) {
    const std::string t = core::trim_space_tab_newline(text);
    const auto open = t.rfind('(');
    if (open != std::string::npos && !t.empty() && t.back() == ')') {
        return {core::trim_space_tab_newline(std::string_view(t).substr(0, open)),
                core::trim_space_tab_newline(std::string_view(t).substr(open + 1, t.size() - open - 2))};
    }
    return {t, {}};
}

namespace {

// The number of an "OTP-" note number of one to fifteen digits.
std::optional<unsigned long long> note_number(const Json& note) {
    if (!note.is_object()) return std::nullopt;
    const auto it = note.find("broj");
    if (it == note.end() || !it->is_string()) return std::nullopt;
    const std::string_view broj = it->get_ref<const std::string&>();
    if (!broj.starts_with(PREFIX)) return std::nullopt;
    const std::string_view rest = broj.substr(PREFIX.size());
    if (rest.empty() || rest.size() > 15 || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned long long number = 0;
    for (const char c : rest) number = number * 10 + static_cast<unsigned long long>(c - '0');
    return number;
}

}  // namespace

void NoteNumbers::add(const Json& note) {
    const auto number = note_number(note);
    if (!number) return;
    if (*number < DENSE) {
        if (*number >= low_.size()) low_.resize(static_cast<std::size_t>(*number) + 1, false);
        low_[static_cast<std::size_t>(*number)] = true;
    } else {
        high_.insert(*number);
    }
}

std::string NoteNumbers::next() const {
    unsigned long long n = 1;
    while (n < low_.size() ? low_[static_cast<std::size_t>(n)] : high_.count(n) > 0) ++n;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04llu", n);
    return std::string(PREFIX) + buf;
}

std::string NoteNumbers::next_of_held(const core::LoadedSets& sets) {
    constexpr auto ID = core::DataSetId::otpremnice;
    const Json& notes = sets.get(ID);
    const std::size_t size = notes.is_array() ? notes.size() : 0;
    const auto added = version_ ? sets.appended_since(ID, *version_) : std::nullopt;
    if (!added || read_ + *added != size) {
        // Replaced, or changed otherwise: read whole again.
        low_.clear();
        high_.clear();
        read_ = 0;
    }
    for (; read_ < size; ++read_) add(notes[read_]);
    version_ = sets.version(ID);
    return next();
}

std::string generisi_broj_otpremnice(const Json& otpremnice) {
    NoteNumbers numbers;
    if (otpremnice.is_array())
        for (const Json& n : otpremnice) numbers.add(n);
    return numbers.next();
}

double dostupna_kolicina(const Json& gotovi_proizvodi, const Json& zalihe, std::string_view sifra,
                         const NoteIndexes& indexes) {
    double finished = 0.0;
    if (gotovi_proizvodi.is_array()) {
        for (const std::size_t place : core::places_to_look_at(gotovi_proizvodi, indexes.goods_by_code, sifra)) {
            const Json& rec = gotovi_proizvodi[place];
            if (is_record_of(rec, sifra)) finished += qty_of(rec);
        }
    }
    if (!core::je_nula(finished, core::QUANTITY_TOLERANCE)) return finished;
    double material = 0.0;
    if (zalihe.is_object()) {
        for (const std::size_t place : core::places_to_look_at(zalihe, indexes.stock_by_code, sifra)) {
            const auto& [key, entry] = member_at(zalihe, place);
            if (is_stock_entry(key, entry) && entry_code(key, entry) == sifra) material += qty_of(entry);
        }
    }
    return material;
}

NoteIndexes note_indexes(const core::LoadedSets& held) {
    return NoteIndexes{&held.index(core::DataSetId::otpremnice, "broj", note_number_text),
                       &held.index(core::DataSetId::gotovi_proizvodi, f::SIFRA_PROIZVODA, goods_code_text),
                       &held.index(core::DataSetId::zalihe, f::SIFRA_PROIZVODA, stock_code_text)};
}

core::Failure line_exceeds_stock(std::string_view naziv, double dostupno, double trazeno) {
    return core::Failure{"nema_dovoljno_zaliha_za_stavku",
                         Json{{"proizvod", naziv},
                              {"dostupno", core::format_float(dostupno)},
                              {"trazeno", core::format_float(trazeno)}},
                         "Insufficient stock for product '{proizvod}'!\nAvailable: {dostupno}, Requested: {trazeno}"};
}

double ukupna_vrednost(const Json& stavke) {
    double total = 0.0;
    for (const Json& line : stavke) {
        if (!line.is_object()) continue;
        const auto read = [&](std::string_view key) -> std::optional<double> {
            const auto it = line.find(key);
            if (it == line.end() || it->is_null()) return 0.0;
            if (it->is_string() && core::trim_space_tab_newline(it->get<std::string>()).empty()) return 0.0;
            return core::number_of(*it);
        };
        const auto q = read(f::KOLICINA);
        const auto c = read(f::CENA);
        if (!q || !c) return 0.0;
        total += *q * *c;
    }
    return total;
}

namespace {

bool holds_material(const Json& zalihe, std::string_view sifra, const core::SetIndex* by_code) {
    if (!zalihe.is_object()) return false;
    for (const std::size_t place : core::places_to_look_at(zalihe, by_code, sifra)) {
        const auto& [key, entry] = member_at(zalihe, place);
        if (is_stock_entry(key, entry) && entry_code(key, entry) == sifra) return true;
    }
    return false;
}

}  // namespace

core::Result<Drawn> draw_lines(const Json& gotovi_proizvodi, const Json& zalihe, const Json& stavke,
                               std::string_view broj, const NoteIndexes& indexes) {
    Drawn out;
    // The records drawn from so far, copied when first drawn from; a later
    // line sees what the earlier ones left.
    std::map<std::size_t, Json> drawn_records;
    const auto record = [&](std::size_t i) -> const Json& {
        const auto it = drawn_records.find(i);
        return it != drawn_records.end() ? it->second : gotovi_proizvodi[i];
    };
    for (const LineQty& l : moving_lines(stavke)) {
        const Json& mapa = out.zalihe ? *out.zalihe : zalihe;
        std::vector<std::size_t> of_code;
        double available = 0.0;
        if (gotovi_proizvodi.is_array())
            for (const std::size_t i : core::places_to_look_at(gotovi_proizvodi, indexes.goods_by_code, l.sifra))
                if (is_record_of(record(i), l.sifra)) {
                    of_code.push_back(i);
                    available += record_drawable(record(i));
                }
        available += material_drawable(mapa, l.sifra, indexes.stock_by_code);
        double left = l.kolicina;
        for (const std::size_t i : of_code) {
            if (left <= core::QUANTITY_TOLERANCE) break;
            auto [at, first] = drawn_records.try_emplace(i);
            if (first) at->second = gotovi_proizvodi[i];
            left = production::draw_from_record(at->second, i, left, out.goods_taken);
        }
        if (left <= core::QUANTITY_TOLERANCE) left = 0.0;
        if (left > core::QUANTITY_TOLERANCE && holds_material(mapa, l.sifra, indexes.stock_by_code)) {
            if (!out.zalihe) out.zalihe = zalihe;
            left = draw_material(*out.zalihe, l.sifra, left, broj, indexes.stock_by_code);
        }
        if (left > core::QUANTITY_TOLERANCE) return insufficient(*l.line, available, l.kolicina);
    }
    for (auto& [place, rec] : drawn_records) out.gotovi_records.emplace_back(place, std::move(rec));
    return out;
}

core::Status izvuci_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj) {
    auto drawn = draw_lines(gotovi_proizvodi, zalihe, stavke, broj);
    if (!drawn) return drawn.error();
    for (auto& [place, rec] : drawn->gotovi_records) gotovi_proizvodi[place] = std::move(rec);
    if (drawn->zalihe) zalihe = std::move(*drawn->zalihe);
    return {};
}

NoteSets NoteChange::after(const HeldNoteSets& held) const {
    NoteSets out{sets.gotovi_proizvodi.is_null() ? held.gotovi_proizvodi : sets.gotovi_proizvodi,
                 sets.zalihe.is_null() ? held.zalihe : sets.zalihe,
                 sets.otpremnice.is_null() ? held.otpremnice : sets.otpremnice};
    for (const auto& [place, rec] : gotovi_records) out.gotovi_proizvodi[place] = rec;
    if (!added.is_null()) {
        if (!out.otpremnice.is_array()) out.otpremnice = Json::array();
        out.otpremnice.push_back(added);
    }
    return out;
}

void vrati_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj,
                  std::string_view danas) {
    for (const LineQty& l : moving_lines(stavke)) {
        if (production::return_finished_goods(gotovi_proizvodi, l.sifra, l.kolicina, danas)) continue;
        if (!zalihe.is_object()) continue;
        for (auto& [key, entry] : zalihe.items()) {
            if (!is_stock_entry(key, entry) || entry_code(key, entry) != l.sifra) continue;
            if (!stock::lots_of_entry(entry, key).empty()) {
                auto engine = stock::get_advanced_fifo(zalihe);
                engine.add_fifo_series_by_code(key, "", l.kolicina, core::number_field(entry, f::CENA, 0.0), danas,
                                               f::ULAZ, std::string("Povrat otpremnice ") + std::string(broj));
            }
            zalihe[key][std::string(f::KOLICINA)] = qty_of(zalihe[key]) + l.kolicina;
            break;
        }
    }
}

core::Result<NoteChange> kreiraj_otpremnicu(const NoteForm& raw, const HeldNoteSets& sets, std::string_view sada) {
    const NoteForm form = trimmed_form(raw);
    if (form.kupac.empty() || form.datum.empty() || form.broj.empty() || form.stavke.empty()) {
        return missing_fields();
    }
    if (find_note(sets.otpremnice, form.broj, sets.indexes.notes_by_number) >= 0) return number_taken(form.broj);
    for (const Json& line : form.stavke) {
        if (!line.is_object()) continue;
        const double need = core::number_field(line, f::KOLICINA, 0.0);
        const double available =
                dostupna_kolicina(sets.gotovi_proizvodi, sets.zalihe, code_of_line(line), sets.indexes);
        if (available + core::QUANTITY_TOLERANCE < need) return insufficient(line, available, need);
    }
    // Only what the lines draw from is copied and changed; the note goes
    // after the held ones.
    auto drawn = draw_lines(sets.gotovi_proizvodi, sets.zalihe, form.stavke, form.broj, sets.indexes);
    if (!drawn) return drawn.error();
    NoteChange change;
    change.gotovi_records = std::move(drawn->gotovi_records);
    if (drawn->zalihe) change.sets.zalihe = std::move(*drawn->zalihe);
    if (!sets.otpremnice.is_array()) change.sets.otpremnice = Json::array();  // a list again, with the note
    change.added = build_note(form, sada, form.stavke);
    change.broj = form.broj;
    change.log.tip_operacije = "Dodavanje";
    change.log.opis = core::lookup_text("kreirana_otpremnica", "Delivery note created") + ": " + form.broj;
    change.log.detalji = Json{{"broj_otpremnice", form.broj},
                              {"kupac", form.kupac},
                              {"datum", form.datum},
                              {"broj_stavki", form.stavke.size()},
                              {"stavke", form.stavke},
                              {"tab", TAB_OTPREMNICE}};
    return change;
}

core::Result<NoteChange> obrisi_otpremnicu(std::string_view broj, const HeldNoteSets& sets, std::string_view danas) {
    const long index = find_note(sets.otpremnice, broj, sets.indexes.notes_by_number);
    if (index < 0) return not_found();
    NoteChange change;
    change.sets = sets.copy();
    change.broj = std::string(broj);
    vrati_stavke(change.sets.gotovi_proizvodi, change.sets.zalihe,
                 read_stavke(sets.otpremnice[static_cast<std::size_t>(index)]), broj, danas);
    change.sets.otpremnice.erase(change.sets.otpremnice.begin() + index);
    return change;
}

core::Result<NoteChange> izmeni_otpremnicu(std::string_view stari_broj, const NoteForm& raw, const HeldNoteSets& sets,
                                           std::string_view danas) {
    const long index = find_note(sets.otpremnice, stari_broj, sets.indexes.notes_by_number);
    if (index < 0) return not_found();
    const NoteForm form = trimmed_form(raw);
    if (form.broj.empty() || form.kupac.empty() || form.datum.empty()) return missing_fields();
    const long other = find_note(sets.otpremnice, form.broj, sets.indexes.notes_by_number);
    if (other >= 0 && other != index) return number_taken(form.broj);

    const Json& stored = sets.otpremnice[static_cast<std::size_t>(index)];
    // Per code, the stored quantity against the edited one.
    std::map<std::string, double> delta;
    std::map<std::string, Json> line_of;
    for (const LineQty& l : moving_lines(read_stavke(stored))) delta[l.sifra] -= l.kolicina;
    const Json edited = _validate_stavke(form.stavke);
    for (const LineQty& l : moving_lines(edited)) {
        delta[l.sifra] += l.kolicina;
        line_of.emplace(l.sifra, *l.line);
    }
    Json returned = Json::array();
    Json added = Json::array();
    for (const auto& [sifra, d] : delta) {
        if (d < -core::QUANTITY_TOLERANCE) returned.push_back(Json{{f::SIFRA_PROIZVODA, sifra}, {f::KOLICINA, -d}});
        if (d > core::QUANTITY_TOLERANCE) {
            Json line = line_of[sifra];
            line[std::string(f::KOLICINA)] = d;
            added.push_back(line);
        }
    }
    NoteChange change;
    change.sets = sets.copy();
    vrati_stavke(change.sets.gotovi_proizvodi, change.sets.zalihe, returned, form.broj, danas);
    if (auto drawn = izvuci_stavke(change.sets.gotovi_proizvodi, change.sets.zalihe, added, form.broj); !drawn.ok()) {
        return drawn.error();
    }
    Json& note = change.sets.otpremnice[static_cast<std::size_t>(index)];
    note["broj"] = form.broj;
    note["kupac"] = form.kupac;
    note["datum"] = form.datum;
    note["stavke"] = form.stavke;
    note["ukupna_vrednost"] = ukupna_vrednost(form.stavke);
    change.broj = form.broj;
    change.log.tip_operacije = "Izmena";
    change.log.opis = core::lookup_text("izmenjena_otpremnica", "Delivery note updated") + ": " + form.broj;
    change.log.detalji = Json{{"broj_otpremnice", form.broj},
                              {"kupac", form.kupac},
                              {"datum", form.datum},
                              {"broj_stavki", form.stavke.size()},
                              {"tab", TAB_OTPREMNICE}};
    return change;
}

Availability availability_of(std::string_view text, const Json& gotovi_proizvodi, const Json& cenovnik,
                             const Json& zalihe) {
    Availability a;
    const std::string t = core::trim_space_tab_newline(text);
    if (t.empty()) return a;
    const auto [naziv, code] = masterdata::split_display(t);
    a.sifra = code;
    const auto fg_code = [](const Json& rec) {
        const std::string c = core::text_of(rec, f::SIFRA_PROIZVODA);
        return c.empty() ? core::text_of(rec, "sifra") : c;
    };
    if (a.sifra.empty()) {
        for (const Json& rec : gotovi_proizvodi) {
            if (rec.is_object() && core::text_of(rec, "naziv") == naziv) { a.sifra = fg_code(rec); break; }
        }
    }
    if (a.sifra.empty()) {
        for (const Json& item : cenovnik) {
            if (item.is_object() && core::text_of(item, "naziv") == naziv) {
                a.sifra = core::text_of(item, f::SIFRA_PROIZVODA);
                break;
            }
        }
    }
    if (a.sifra.empty() && zalihe.is_object()) {
        for (const auto& [key, entry] : zalihe.items()) {
            if (is_stock_entry(key, entry) && core::text_of(entry, f::NAZIV_MATERIJALA) == naziv) { a.sifra = key; break; }
        }
    }
    const Json* price_item = nullptr;
    for (const Json& item : cenovnik) {
        if (item.is_object() && !a.sifra.empty() && core::text_of(item, f::SIFRA_PROIZVODA) == a.sifra) {
            price_item = &item;
            break;
        }
    }
    // Display name.
    a.naziv = a.sifra;
    for (const Json& rec : gotovi_proizvodi) {
        if (rec.is_object() && !a.sifra.empty() && fg_code(rec) == a.sifra) { a.naziv = core::text_of(rec, "naziv"); break; }
    }
    if (a.naziv == a.sifra && price_item) a.naziv = core::text_of(*price_item, "naziv");
    if (a.naziv == a.sifra && zalihe.is_object() && zalihe.contains(a.sifra) && zalihe[a.sifra].is_object()) {
        a.naziv = core::text_of(zalihe[a.sifra], f::NAZIV_MATERIJALA, a.sifra);
    }

    // Finished goods holding stock.
    for (const Json& rec : gotovi_proizvodi) {
        if (!rec.is_object() || a.sifra.empty() || fg_code(rec) != a.sifra || qty_of(rec) <= 0.0) continue;
        const std::string id = core::text_of(rec, "transaction_id", core::text_of(rec, "id"));
        a.rows.push_back(Json{{"id", id}, {f::KOLICINA, qty_of(rec)}, {f::CENA, core::number_field(rec, f::CENA)},
                              {f::DATUM, core::text_of(rec, "datum_kreiranja")}});
        if (a.rows.size() == 1) a.jedinica = core::text_of(rec, f::JEDINICA, "kom");
        a.ukupna_kolicina += qty_of(rec);
        a.ukupna_cena += qty_of(rec) * core::number_field(rec, f::CENA);
    }
    if (!a.rows.empty()) {
        a.kind = Availability::Kind::finished_goods;
        return a;
    }
    a.jedinica = price_item ? core::text_of(*price_item, f::JEDINICA, "kom") : "kom";
    if (a.jedinica.empty()) a.jedinica = "kom";
    a.cena = price_item ? core::number_field(*price_item, f::CENA) : 0.0;

    // The material's ledger.
    if (!a.sifra.empty() && zalihe.is_object() && zalihe.contains(a.sifra)) {
        Json copy = zalihe;
        const auto report = stock::get_advanced_fifo(copy).get_fifo_report_by_code(a.sifra);
        if (report && core::number_field(*report, f::UKUPNA_KOLICINA) > 0.0) {
            a.kind = Availability::Kind::material_ledger;
            a.ukupna_kolicina = core::number_field(*report, f::UKUPNA_KOLICINA);
            a.ukupna_cena = core::number_field(*report, f::PROSECNA_CENA);
            for (const auto& lot : stock::lots_of_entry(zalihe[a.sifra], a.sifra)) {
                if (lot.preostala_kolicina > 0.0) ++a.serije;
            }
            return a;
        }
    }

    // Stock entries of the code.
    bool found = false;
    if (zalihe.is_object() && !a.sifra.empty()) {
        for (const auto& [key, entry] : zalihe.items()) {
            if (!is_stock_entry(key, entry) || core::text_of(entry, f::SIFRA_PROIZVODA) != a.sifra) continue;
            found = true;
            const Json* lots = nullptr;
            for (const char* field : {"serije", "fifo_series"}) {
                if (entry.contains(field) && entry[field].is_array() && !entry[field].empty()) {
                    lots = &entry[field];
                    break;
                }
            }
            if (lots) {
                for (const Json& lot : *lots) {
                    if (!lot.is_object()) continue;
                    const double rest = lot_remaining(lot);
                    if (rest <= 0.0) continue;
                    const std::string id = core::text_of(lot, "id", key + "_" + std::to_string(a.rows.size()));
                    const double cena = lot.contains(f::CENA_PO_JEDINICI) ? core::number_field(lot, f::CENA_PO_JEDINICI)
                                                                          : core::number_field(entry, f::CENA);
                    a.rows.push_back(Json{{"id", id}, {f::KOLICINA, rest}, {f::CENA, cena},
                                          {f::DATUM, core::text_of(lot, f::DATUM, core::text_of(entry, f::DATUM))}});
                    a.ukupna_kolicina += rest;
                    a.ukupna_cena += rest * cena;
                }
            } else if (qty_of(entry) > 0.0) {
                a.rows.push_back(Json{{"id", key}, {f::KOLICINA, qty_of(entry)},
                                      {f::CENA, core::number_field(entry, f::CENA)},
                                      {f::DATUM, core::text_of(entry, f::DATUM)}});
                a.ukupna_kolicina += qty_of(entry);
                a.ukupna_cena += qty_of(entry) * core::number_field(entry, f::CENA);
            }
        }
    }
    if (found || price_item) {
        a.kind = Availability::Kind::stock_rows;
        return a;
    }
    a.kind = Availability::Kind::not_found;
    a.sifra.clear();
    return a;
}

std::string note_pdf_file_name(std::string_view broj, std::string_view stamp) {
    return document_file_name("otpremnica", broj, stamp);
}

PdfLabels note_pdf_labels() {
    PdfLabels l = translated_pdf_labels();
    l.invoice_title = core::lookup_text("otpremnica", "DELIVERY NOTE");
    l.invoice_number = core::lookup_text("broj_otpremnice", "Delivery Note");
    l.product = core::lookup_text("stavka", "Item");
    return l;
}

Json note_pdf_document(const Json& note) {
    const std::string datum = core::text_of(note, "datum");
    return Json{{"invoice_number", core::text_of(note, "broj")},
                {"invoice_date", datum},
                {"transaction_date", datum},
                {"valid_until", ""},
                {"buyer", {{"name", core::text_of(note, "kupac")}, {"address", ""}, {"city", ""}, {"vat", ""},
                           {"swift", ""}}},
                {"items", items_from_lines(read_stavke(note))}};
}

core::Result<std::string> print_note_pdf(const Json& note, const Json& company, const std::string& folder,
                                         std::string_view currency, std::string_view stamp) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        return core::Failure{"pdf_nije_sacuvan", Json{{"file", folder}, {"e", "the folder cannot be created"}},
                             "The PDF file {file} could not be saved: {e}"};
    }
    const std::string path =
            QDir(dir).filePath(QString::fromStdString(note_pdf_file_name(core::text_of(note, "broj"), stamp)))
                    .toStdString();
    const auto written = render_invoice_pdf(note_pdf_document(note), company_from_record(company),
                                            path, currency, note_pdf_labels());
    if (!written.ok()) return written.error();
    return path;
}

HeldNoteSets held_note_sets(const core::LoadedSets& held) {
    return HeldNoteSets{held.get(core::DataSetId::gotovi_proizvodi), held.get(core::DataSetId::zalihe),
                        held.get(core::DataSetId::otpremnice), note_indexes(held)};
}

core::Change note_change(NoteChange& change) {
    core::Change out;
    // A set the operation read but left as it was is checked at the commit.
    const auto set_changed = [&out](core::DataSetId id, Json& value) {
        if (value.is_null())
            out.read(id);
        else
            out.set(id, std::move(value));
        value = Json();
    };
    set_changed(core::DataSetId::gotovi_proizvodi, change.sets.gotovi_proizvodi);
    set_changed(core::DataSetId::zalihe, change.sets.zalihe);
    set_changed(core::DataSetId::otpremnice, change.sets.otpremnice);
    // Into the list set whole, or where the held list has them.
    for (auto& [place, rec] : change.gotovi_records)
        out.replace(core::DataSetId::gotovi_proizvodi, place, std::move(rec));
    change.gotovi_records.clear();
    if (!change.added.is_null()) out.append(core::DataSetId::otpremnice, Json::array({std::move(change.added)}));
    change.added = Json();
    out.log(std::move(change.log));
    change.log = NoteLog{};
    return out;
}

core::Status run_note(core::LoadedSets& sets, const NoteOperation& operation, NoteChange* done) {
    return sets.run([&](const core::LoadedSets& held) -> core::Result<core::Change> {
        auto change = operation(held_note_sets(held));
        if (!change) return change.error();
        core::Change out = note_change(change.value());
        if (done) *done = std::move(change.value());
        return out;
    });
}

}  // namespace vlx::documents
