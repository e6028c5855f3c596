// The log page's logic over the activity log; see logovi.h.
#include "system/logovi.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include "core/numbers.h"
#include "core/text.h"
#include "core/xlsx_writer.h"
#include "system/backup_env.h"

using namespace vlx::core;

namespace vlx::system::logovi {
namespace {

// Checks for an object first, so callers can follow a true result with at(key) even when the
// record came in as an array, a text or null.
bool has(const Json& record, std::string_view key) {
    return record.is_object() && record.contains(key);
}

// The fallback stands in only for an absent key. A key stored with null is present, so the null
// itself comes back.
Json field_or(const Json& record, std::string_view key, Json fallback) {
    if (!has(record, key)) return fallback;
    return record.at(key);
}

// Null, {}, [] and "" count as empty. The number 0 and the value false do not, so format_detalji
// still prints them.
bool is_empty(const Json& value) {
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty()) ||
           (value.is_string() && value.get_ref<const std::string&>().empty());
}

// Writes a text as a quoted literal. For example it's becomes "it's" in double quotes, while a
// text holding both kinds of quote stays in single quotes with its single quotes escaped. Bytes
// other than the backslash, newline, return, tab and the chosen quote pass through unchanged, so
// UTF-8 letters survive.
std::string quoted(const std::string& s) {
    // Single quotes unless the text holds one and no double quote.
    const bool use_double = s.find('\'') != std::string::npos && s.find('"') == std::string::npos;
    const char q = use_double ? '"' : '\'';
    std::string out(1, q);
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c == q) out += '\\';
                out += c;
        }
    }
    out += q;
    return out;
}

// A value as it reads inside a details part: texts as they stand.
std::string plain_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return literal(value);
}

std::string to_hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so the length
// and every character are checked first. An empty text is refused too, which means a stored hash
// must have a salt.
std::optional<QByteArray> from_hex(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    for (char c : hex) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!ok) return std::nullopt;
    }
    return QByteArray::fromHex(QByteArray(hex.data(), static_cast<qsizetype>(hex.size())));
}

// A stored hash taken apart: salt and key are decoded bytes, no longer hex. parse_hash fills it
// only after all its checks have passed.
struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Reads the form napravi_hes writes: prefix, iterations, salt and key, joined by '$'. Any
// deviation gives nullopt, which callers take as "not a hash".
std::optional<Parsed> parse_hash(std::string_view stored) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = stored.find('$', start);
        // Empty pieces are kept, so a trailing '$' yields a fifth, empty part and the count check
        // below refuses the text.
        parts.push_back(stored.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    if (parts.size() != 4 || parts[0] != lozinka::PREFIX) return std::nullopt;
    long long iterations = 0;
    const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // The number must fill its whole part: "100x" parses as 100 but stops before the x, so it is
    // refused.
    if (ec != std::errc() || end != parts[1].data() + parts[1].size()) return std::nullopt;
    // The range is checked while the value is still a long long, before it is narrowed to int. The
    // upper bound also limits how much work a stored text can ask of derive.
    if (iterations < 1 || iterations > lozinka::MAX_ITERATIONS) return std::nullopt;
    auto salt = from_hex(parts[2]);
    auto key = from_hex(parts[3]);
    // derive is asked for KEY_BYTES bytes, so a stored key of another length could never match and
    // is rejected here.
    if (!salt || !key || key->size() != lozinka::KEY_BYTES) return std::nullopt;
    return Parsed{static_cast<int>(iterations), *salt, *key};
}

// PBKDF2 with SHA-256. Creating and checking a hash both come through here, so a change of
// algorithm or key length would make stored hashes stop matching.
QByteArray derive(std::string_view pin, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              QByteArray(pin.data(), static_cast<qsizetype>(pin.size())), salt,
                                              iterations, lozinka::KEY_BYTES);
}

}  // namespace

// Counts UTF-8 characters, not bytes, so a cut never splits a letter. The first byte of each
// character tells its length: for "čaj" and n = 2, č takes two bytes and a takes one, so three
// bytes are returned. A stray continuation byte counts as one character.
std::string prvih_znakova(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    std::size_t count = 0;
    while (i < text.size() && count < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        i += len;
        ++count;
    }
    // A sequence broken off at the end of the text can push i past the size, hence the min.
    return std::string(text.substr(0, std::min(i, text.size())));
}

// Has three outcomes: a record with an id and a date-time is returned as it is, an older one that
// has only an action is rebuilt into the current fields, and anything else gives nullopt. A
// rebuilt record keeps nothing beyond the fields copied here.
std::optional<Json> normalizuj_zapis(const Json& r, std::size_t pozicija, std::string_view nepoznato,
                                     std::string_view sada) {
    if (!r.is_object()) return std::nullopt;
    if (r.contains(ID) && r.contains(DATUM_VREME)) return r;
    if (!r.contains(ACTION)) return std::nullopt;
    const bool with_time = r.contains(TIMESTAMP);
    Json n = Json::object();
    // The id comes from the position in the stored list, so the first record gets 1. Callers pass
    // the raw position, counting skipped records too, which leaves gaps but keeps an id tied to
    // its place.
    n[ID] = pozicija + 1;
    n[DATUM_VREME] = with_time ? r.at(TIMESTAMP) : Json(std::string(sada));
    n[TIP_OPERACIJE] = std::string(nepoznato);
    n[OPIS] = r.at(ACTION);
    Json detalji = Json::object();
    // The transaction id is carried over only for records with their own timestamp; the others get
    // empty details and `sada` as their time.
    if (with_time) detalji[TRANSACTION_ID] = field_or(r, TRANSACTION_ID, "");
    n[DETALJI] = std::move(detalji);
    n[KORISNIK] = field_or(r, USER, std::string(SISTEM));
    return n;
}

// Records that cannot be normalized are dropped, so an index in the result may differ from the one
// in `stored`. Anything but an array gives an empty array.
Json normalizuj(const Json& stored, std::string_view nepoznato, std::string_view sada) {
    Json out = Json::array();
    if (!stored.is_array()) return out;
    for (std::size_t pos = 0; pos < stored.size(); ++pos) {
        if (auto n = normalizuj_zapis(stored[pos], pos, nepoznato, sada)) out.push_back(std::move(*n));
    }
    return out;
}

// Brings the stored log to the current form in one change: rows that cannot be normalized are
// removed and older ones rewritten under their own row id. Rows already in form compare equal and
// are left alone, so a second run finds nothing to do and returns an empty change.
core::Result<core::Change> normalizuj_log(const NormalizacijaForm& form, const core::Held& held,
                                          const core::Context& ctx) {
    // A row that does not read is part of the log too: a rewrite around
    // it could not keep its place, so nothing is written while one is stored.
    const core::RowsResult& redovi = held.rows(core::DataSetId::logovi);
    if (!redovi.ok || redovi.unreadable > 0) return core::set_not_read(core::DataSetId::logovi);
    const std::string sada = readable_time(ctx.now());
    std::vector<std::int64_t> izostavljeni;
    std::vector<std::pair<std::int64_t, Json>> prepisani;
    // `pos` counts all held rows, as in normalizuj_redove, so the id written here is the one shown
    // for the same rows before the rewrite.
    for (std::size_t pos = 0; pos < redovi.rows.size(); ++pos) {
        const core::StoredRow& red = redovi.rows[pos];
        auto zapis = normalizuj_zapis(red.document, pos, form.nepoznato, sada);
        if (!zapis)
            izostavljeni.push_back(red.row_id);
        else if (*zapis != red.document)
            prepisani.emplace_back(red.row_id, std::move(*zapis));
    }
    core::Change change;
    if (!izostavljeni.empty()) change.remove_rows(core::DataSetId::logovi, std::move(izostavljeni));
    if (!prepisani.empty()) change.rewrite_rows(core::DataSetId::logovi, std::move(prepisani));
    return change;
}

// The removal and the log entry about it travel in the same change. With an empty log the id list
// is empty, but the entry is still added.
core::Result<core::Change> obrisi_sve_logove(const BrisanjeSvihForm& form, const core::Held& held,
                                             const core::Context&) {
    // A row that does not read is part of the log too, and cannot be
    // taken out by the rows held: nothing is deleted while one is stored.
    const core::RowsResult& redovi = held.rows(core::DataSetId::logovi);
    if (!redovi.ok || redovi.unreadable > 0) return core::set_not_read(core::DataSetId::logovi);
    std::vector<std::int64_t> ids;
    ids.reserve(redovi.rows.size());
    for (const auto& red : redovi.rows) ids.push_back(red.row_id);
    core::Change change;
    change.remove_rows(core::DataSetId::logovi, std::move(ids)).log(form.zapis);
    return change;
}

// Deletes only those chosen rows that are still among the held ones. If three were chosen and one
// has gone meanwhile, two are removed, and both the count and the listed ids speak of two.
core::Result<core::Outcome<std::size_t>> obrisi_izabrane_logove(const BrisanjeIzabranihForm& form,
                                                               const core::Held& held, const core::Context&) {
    const core::RowsResult& redovi = held.rows(core::DataSetId::logovi);
    std::vector<std::int64_t> stored_ids;
    stored_ids.reserve(redovi.rows.size());
    for (const auto& red : redovi.rows) stored_ids.push_back(red.row_id);  // ascending, as rows are held
    std::vector<std::int64_t> ids;
    Json shown = Json::array();
    for (const Izabran& izabran : form.izabrani)
        if (std::binary_search(stored_ids.begin(), stored_ids.end(), izabran.row_id)) {
            ids.push_back(izabran.row_id);
            shown.push_back(izabran.shown_id);
        }
    const ZapisBrisanja& zapis = form.zapis;
    Json detalji{{"obrisani_ids", std::move(shown)}};
    // The caller's details are merged last, so a key they share with the ones built here takes the
    // caller's value. Details that are not an object are ignored.
    if (zapis.detalji.is_object())
        for (const auto& [key, value] : zapis.detalji.items()) detalji[key] = value;
    core::Outcome<std::size_t> out;
    // The count is taken before `ids` is moved into the change, since the description below still
    // needs it.
    out.shown = ids.size();
    out.change.remove_rows(core::DataSetId::logovi, std::move(ids))
            .log({.tip_operacije = zapis.tip,
                  .opis = zapis.pre_broja + " " + std::to_string(out.shown) + " " + zapis.posle_broja,
                  .detalji = std::move(detalji)});
    return out;
}

// Keeps `lista` and `row_ids` parallel: entry i of one belongs to entry i of the other, so a
// choice in the list can be traced to its stored row. Both are therefore pushed together or not at
// all.
UcitaniLog normalizuj_redove(const core::RowsResult& redovi, std::string_view nepoznato, std::string_view sada) {
    UcitaniLog out;
    out.neprocitano = redovi.unreadable;
    for (std::size_t pos = 0; pos < redovi.rows.size(); ++pos) {
        const core::StoredRow& red = redovi.rows[pos];
        if (auto n = normalizuj_zapis(red.document, pos, nepoznato, sada)) {
            out.lista.push_back(std::move(*n));
            out.row_ids.push_back(red.row_id);
        }
    }
    return out;
}

// Dates are compared as text, which follows time only when they are written from year down to
// second. A blank bound, or one of spaces only, does not limit.
bool prolazi(const Json& zapis, const Filteri& filteri) {
    if (!filteri.svi_tipovi && text_of(zapis, TIP_OPERACIJE) != filteri.tip) return false;
    const std::string datum = text_of(zapis, DATUM_VREME);
    const std::string od = trim_ascii(filteri.datum_od);
    if (!od.empty() && datum < od) return false;
    const std::string do_ = trim_ascii(filteri.datum_do);
    // A bare date sorts before any time on that day ("2024-05-01" is less than "2024-05-01
    // 08:00"), so DAY_END is appended to keep the last day inside the range.
    if (!do_.empty() && datum > do_ + std::string(DAY_END)) return false;
    return true;
}

// Returns positions in `lista` rather than copies of records; napisi_excel takes the same kind of
// positions.
std::vector<std::size_t> filtriraj(const Json& lista, const Filteri& filteri) {
    std::vector<std::size_t> out;
    if (!lista.is_array()) return out;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (prolazi(lista[i], filteri)) out.push_back(i);
    }
    return out;
}

// Writes a value recursively in Python's notation: {"a": [1, null, true]} becomes {'a': [1, None,
// True]}. Texts are quoted at every level, which is why plain_text handles a bare text itself.
std::string literal(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "None";
        case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case Json::value_t::number_integer: return std::to_string(value.get<long long>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<unsigned long long>());
        case Json::value_t::number_float: return format_float(value.get<double>());
        case Json::value_t::string: return quoted(value.get<std::string>());
        case Json::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ", ";
                first = false;
                out += literal(item);
            }
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : value.items()) {
                if (!first) out += ", ";
                first = false;
                out += quoted(k) + ": " + literal(v);
            }
            return out + "}";
        }
        default: return value.dump();
    }
}

// Joins the details into one line: {"a": 1, "b": "x"} reads "a: 1; b: x". Nested objects and
// arrays are cut one by one, and their limit does not count the dots added after them. Details
// that are not an object are cut as a whole.
std::string format_detalji(const Json& detalji) {
    if (is_empty(detalji)) return "";
    if (!detalji.is_object()) return prvih_znakova(plain_text(detalji), DETALJI_TEXT_LIMIT);
    std::string out;
    bool first = true;
    for (const auto& [k, v] : detalji.items()) {
        if (!first) out += "; ";
        first = false;
        out += k + ": ";
        if (v.is_object() || v.is_array())
            out += prvih_znakova(literal(v), DETALJI_NESTED_LIMIT) + "...";
        else if (v.is_number_float())
            out += core::quantity_text(v.get<double>());  // 2.8, not what 1.4 + 1.4 left
        else
            out += plain_text(v);
    }
    return out;
}

// `index` maps a type to its place in `tipovi`, so the types stay in the order they first appear:
// A, B, A gives A 2, B 1. Records with a missing or null type are counted under `nepoznato`.
// `prikazano` is only passed through.
Statistika izracunaj_statistiku(const Json& lista, std::size_t prikazano, std::string_view nepoznato) {
    Statistika s;
    s.prikazano = prikazano;
    if (!lista.is_array()) return s;
    s.ukupno = lista.size();
    std::map<std::string, std::size_t> index;
    for (const auto& zapis : lista) {
        const bool typed = has(zapis, TIP_OPERACIJE) && !zapis.at(TIP_OPERACIJE).is_null();
        const std::string tip = typed ? text_of(zapis, TIP_OPERACIJE) : std::string(nepoznato);
        const auto [it, inserted] = index.try_emplace(tip, s.tipovi.size());
        if (inserted) s.tipovi.emplace_back(tip, 0);
        ++s.tipovi[it->second].second;
    }
    return s;
}

// The order of the cells is the column order that napisi_excel relies on for its headers and
// widths, with the id first.
RedTabele red_tabele(const Json& zapis) {
    return {text_of(zapis, ID), text_of(zapis, DATUM_VREME), text_of(zapis, TIP_OPERACIJE), text_of(zapis, OPIS),
            text_of(zapis, KORISNIK), has(zapis, DETALJI) ? format_detalji(zapis.at(DETALJI)) : std::string()};
}

// Rows count from 0: three merged lines on top, row 3 left blank, the header in row 4 and the data
// from row 5. Each entry of `pozicije` must be a valid index in `lista`, because at() throws
// otherwise.
void napisi_excel(const std::string& path, const ExcelIzvoz& izvoz, const Json& lista,
                  const std::vector<std::size_t>& pozicije) {
    namespace x = vlx::core::xlsx;
    x::CellStyle naslov;
    naslov.bold = true;
    naslov.font_size = 16;
    x::CellStyle kurziv;
    kurziv.italic = true;
    x::CellStyle zaglavlje;
    zaglavlje.bold = true;
    zaglavlje.font_color = 0xFFFFFF;
    zaglavlje.fill_color = EXCEL_ZAGLAVLJE_BOJA;
    zaglavlje.h_align = x::HAlign::center;
    zaglavlje.v_align = x::VAlign::center;
    zaglavlje.thin_border = true;
    x::CellStyle celija;
    celija.thin_border = true;

    constexpr int last_col = static_cast<int>(BROJ_KOLONA) - 1;
    x::Workbook book(path);
    x::Sheet sheet = book.add_sheet(izvoz.sheet);
    sheet.merge(0, 0, 0, last_col, izvoz.naslov, &naslov);
    sheet.merge(1, 0, 1, last_col, izvoz.datum_red, &kurziv);
    sheet.merge(2, 0, 2, last_col, izvoz.filteri_red, &kurziv);
    for (int c = 0; c <= last_col; ++c) sheet.write_text(4, c, izvoz.kolone[static_cast<std::size_t>(c)], &zaglavlje);
    int row = 5;
    for (std::size_t pos : pozicije) {
        const Json& zapis = lista.at(pos);
        const RedTabele red = red_tabele(zapis);
        // An id that reads as a number is written as a numeric cell, so the spreadsheet sorts 10
        // after 9; any other id goes in as text.
        const auto id = has(zapis, ID) ? number_of(zapis.at(ID)) : std::nullopt;
        if (id)
            sheet.write_number(row, 0, *id, &celija);
        else
            sheet.write_text(row, 0, red[0], &celija);
        for (int c = 1; c <= last_col; ++c) sheet.write_text(row, c, red[static_cast<std::size_t>(c)], &celija);
        ++row;
    }
    for (int c = 0; c <= last_col; ++c) sheet.set_column_width(c, c, EXCEL_SIRINE[static_cast<std::size_t>(c)]);
    book.close();
}

namespace lozinka {

// Exactly four ASCII digits; leading zeros count, so "0042" passes and "42" does not.
bool ispravan_oblik(std::string_view pin) {
    if (pin.size() != 4) return false;
    for (char c : pin) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Tells apart no stored value, a hash, a PIN stored as plain digits and a value that is neither.
// The two middle forms cannot overlap, since four digits hold no '$'.
Stanje stanje(std::optional<std::string_view> stored) {
    if (!stored) return Stanje::nije_postavljena;
    if (parse_hash(*stored)) return Stanje::hes;
    if (ispravan_oblik(*stored)) return Stanje::cist_tekst;
    return Stanje::necitljiva;
}

// The salt is raw bytes and is written in hex, so a zero byte or a '$' in it cannot upset the
// split in parse_hash. The iteration count is stored with the hash, so hashes made with an earlier
// count still verify after ITERATIONS changes. An empty salt would give a text that parse_hash
// refuses.
std::string napravi_hes(std::string_view pin, const std::string& salt, int iterations) {
    const QByteArray salt_bytes(salt.data(), static_cast<qsizetype>(salt.size()));
    return std::string(PREFIX) + "$" + std::to_string(iterations) + "$" + to_hex(salt_bytes) + "$" +
           to_hex(derive(pin, salt_bytes, iterations));
}

std::string napravi_hes(std::string_view pin) {
    std::string salt(SALT_BYTES, '\0');
    // Draws each byte from the operating system's generator; bounded(256) gives 0 to 255. A fresh
    // salt makes two hashes of the same PIN differ.
    for (auto& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return napravi_hes(pin, salt, ITERATIONS);
}

// Gathers the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how many leading bytes matched. Only a difference in length returns early.
bool isto_u_konstantnom_vremenu(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

bool je_hes(std::string_view stored) { return parse_hash(stored).has_value(); }

// Derives a key from `secret` with the stored salt and iteration count and compares it with the
// stored key. The shape of `secret` is not checked here; proveri does that for PINs.
bool odgovara_hesu(std::string_view secret, std::string_view stored) {
    const auto parsed = parse_hash(stored);
    if (!parsed) return false;
    const QByteArray key = derive(secret, parsed->salt, parsed->iterations);
    return isto_u_konstantnom_vremenu(std::string_view(key.constData(), static_cast<std::size_t>(key.size())),
                                      std::string_view(parsed->key.constData(),
                                                       static_cast<std::size_t>(parsed->key.size())));
}

// Accepts a stored hash as well as a PIN stored as plain digits. An entry of the wrong shape is
// refused before any key is derived, and a stored value in neither form matches no PIN.
bool proveri(std::string_view pin, std::string_view stored) {
    if (!ispravan_oblik(pin)) return false;
    if (je_hes(stored)) return odgovara_hesu(pin, stored);
    if (ispravan_oblik(stored)) return isto_u_konstantnom_vremenu(pin, stored);
    return false;
}

}  // namespace lozinka

}  // namespace vlx::system::logovi
