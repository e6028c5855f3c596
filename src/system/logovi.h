// What the log page does with the activity log, without widgets: bringing
// older entry shapes into the current one, the type and date filters, the
// details text, the statistics line, and the deletion password (stored only
// as a salted hash). Chosen entries are deleted by their row id in the store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/log_entry.h"
#include "core/utils_storage.h"

namespace vlx::system::logovi {

inline const std::string_view DATA_SET = core::table_name(core::DataSetId::logovi);

inline constexpr std::string_view ID = "id";
inline constexpr std::string_view DATUM_VREME = "datum_vreme";
inline constexpr std::string_view TIP_OPERACIJE = "tip_operacije";
inline constexpr std::string_view OPIS = "opis";
inline constexpr std::string_view DETALJI = "detalji";
inline constexpr std::string_view KORISNIK = "korisnik";
// The older entry shape.
inline constexpr std::string_view TIMESTAMP = "timestamp";
inline constexpr std::string_view ACTION = "action";
inline constexpr std::string_view USER = "user";
inline constexpr std::string_view TRANSACTION_ID = "transaction_id";

inline constexpr std::string_view SISTEM = "Sistem";
inline constexpr std::string_view DAY_END = " 23:59:59";

// A nested map or list in the details is cut to this many characters; any
// details that are no map to the other.
inline constexpr std::size_t DETALJI_NESTED_LIMIT = 50;
inline constexpr std::size_t DETALJI_TEXT_LIMIT = 100;

// The stored list in the current shape. `nepoznato` is the type given to
// older entries, `sada` the time of loading ("%Y-%m-%d %H:%M:%S") for older
// entries without a time stamp. Entries of any other shape are left out;
// ids of older entries are their place in the stored list plus 1. Anything
// but a list gives an empty list.
Json normalizuj(const Json& stored, std::string_view nepoznato, std::string_view sada);
// One stored record in the current shape, `pozicija` its place in the
// stored list; nothing for a shape that is left out.
std::optional<Json> normalizuj_zapis(const Json& zapis, std::size_t pozicija, std::string_view nepoznato,
                                     std::string_view sada);

// The log the owner holds row by row (LoadedSets::rows) brought into the
// current shape, as one operation: only the rows in an older shape are
// written again (or taken out, for a shape that is left out); nothing to
// store when every row is current. Older entries without a time stamp take
// the context's time. Refused while a stored row does not read, so no row is
// lost; when another workstation appends meanwhile, the owner reads the rows
// again and the operation runs again on them.
struct NormalizacijaForm {
    std::string nepoznato;  // the type given to older entries
};
core::Result<core::Change> normalizuj_log(const NormalizacijaForm& form, const core::Held& held,
                                          const core::Context& ctx);

// Every entry of the log deleted and `zapis` stored as its only entry (the
// record of the deletion, numbered 1), as one operation: both or neither.
// It works on the log the owner holds row by row (LoadedSets::rows), and is
// refused while a stored row does not read.
struct BrisanjeSvihForm {
    core::LogEntry zapis;
};
core::Result<core::Change> obrisi_sve_logove(const BrisanjeSvihForm& form, const core::Held& held,
                                             const core::Context& ctx);

// A chosen entry: the stored row it came from and the id the table showed.
struct Izabran {
    std::int64_t row_id = 0;
    std::string shown_id;
};
// The record of a deletion of chosen entries: its type, the words of its
// description before and after the count, and its details, which the shown
// ids of the entries that went ("obrisani_ids") open.
struct ZapisBrisanja {
    std::string tip;
    std::string pre_broja;
    std::string posle_broja;
    Json detalji = Json::object();
};
// The chosen rows and the record of their deletion.
struct BrisanjeIzabranihForm {
    std::vector<Izabran> izabrani;
    ZapisBrisanja zapis;
};
// The chosen rows still stored taken out of the log the owner holds row by
// row, with the record of it, as one operation: both or neither. A row
// another workstation removed meanwhile is not counted. Shows how many went.
core::Result<core::Outcome<std::size_t>> obrisi_izabrane_logove(const BrisanjeIzabranihForm& form,
                                                               const core::Held& held, const core::Context& ctx);

// The log as the page holds it: the normalised entries, beside each the row
// id of the stored row it came from, and how many rows did not read.
struct UcitaniLog {
    Json lista = Json::array();
    std::vector<std::int64_t> row_ids;  // row_ids[i] is the row of lista[i]
    std::size_t neprocitano = 0;
};
UcitaniLog normalizuj_redove(const core::RowsResult& redovi, std::string_view nepoznato, std::string_view sada);

struct Filteri {
    bool svi_tipovi = true;  // the first choice ("All") is on
    std::string tip;         // else the exact stored type to keep
    std::string datum_od;    // first day, compared as text; empty: none
    std::string datum_do;    // last day, inclusive; empty: none
    bool operator==(const Filteri&) const = default;
};

// Dates are never parsed: a day typed as "2025-03-01" keeps that whole day
// because the stored form sorts the same as text. Surrounding blanks of the
// day texts are ignored.
bool prolazi(const Json& zapis, const Filteri& filteri);
// Places in `lista` of the entries that pass, in list order.
std::vector<std::size_t> filtriraj(const Json& lista, const Filteri& filteri);

// The details column: key: value parts joined by "; ", nested maps and lists
// in literal notation cut to 50 characters plus "...", other details cut to
// 100 characters; "" for empty details.
std::string format_detalji(const Json& detalji);
// Literal notation with texts in single quotes: {'tip': 'All', 'n': 2}.
std::string literal(const Json& value);

struct Statistika {
    std::size_t ukupno = 0;
    std::size_t prikazano = 0;
    std::vector<std::pair<std::string, std::size_t>> tipovi;  // in order of first appearance
};
// Types counted over the whole list; an entry without a type counts under
// `nepoznato`.
Statistika izracunaj_statistiku(const Json& lista, std::size_t prikazano, std::string_view nepoznato);

// The six cells of an entry's table row: id, date and time, type,
// description, user, details text; a missing field is empty.
inline constexpr std::size_t BROJ_KOLONA = 6;
using RedTabele = std::array<std::string, BROJ_KOLONA>;
RedTabele red_tabele(const Json& zapis);

// The export workbook: one sheet; the title, export date and filter lines
// merged across A to F in rows 1 to 3; row 5 the styled captions; the
// entries from row 6 with the id as a number; widths and thin borders as
// the page lays them out.
struct ExcelIzvoz {
    std::string sheet;
    std::string naslov;
    std::string datum_red;
    std::string filteri_red;
    RedTabele kolone;
};
inline constexpr std::array<double, BROJ_KOLONA> EXCEL_SIRINE = {8, 20, 15, 40, 12, 30};
inline constexpr std::uint32_t EXCEL_ZAGLAVLJE_BOJA = 0x366092;
// Throws xlsx::XlsxError when the workbook cannot be written.
void napisi_excel(const std::string& path, const ExcelIzvoz& izvoz, const Json& lista,
                  const std::vector<std::size_t>& pozicije);

// The first n characters (code points) of UTF-8 text.
std::string prvih_znakova(std::string_view text, std::size_t n);

// The deletion password: exactly four digits, kept in the configuration as
// "pbkdf2_sha256$<iterations>$<salt hex>$<key hex>".
namespace lozinka {

inline constexpr std::string_view PREFIX = "pbkdf2_sha256";
inline constexpr int ITERATIONS = 120000;
inline constexpr int SALT_BYTES = 16;
inline constexpr int KEY_BYTES = 32;
// A stored count outside this range is no hash of ours.
inline constexpr long long MAX_ITERATIONS = 10000000;

enum class Stanje {
    nije_postavljena,  // no value stored: a new one must be chosen
    hes,               // a hash of ours
    cist_tekst,        // four digits in the clear, from an older configuration
    necitljiva,        // a value that is neither (damaged, empty, or lost with an
                       // unreadable configuration): deletion stays refused
};

bool ispravan_oblik(std::string_view pin);
// `stored` is nothing when the configuration holds no value at all; any value
// that is there but reads as no password fails closed.
Stanje stanje(std::optional<std::string_view> stored);
// A fresh random salt each call.
std::string napravi_hes(std::string_view pin);
std::string napravi_hes(std::string_view pin, const std::string& salt, int iterations);
// Whether `pin` is the password `stored` holds (a hash, or older clear
// digits); compared in constant time.
bool proveri(std::string_view pin, std::string_view stored);
// Whether `secret`, of any form, is what the hash `stored` was made from;
// false when `stored` is no hash of ours. Compared in constant time.
bool odgovara_hesu(std::string_view secret, std::string_view stored);
// Whether `stored` reads as a hash of ours.
bool je_hes(std::string_view stored);
bool isto_u_konstantnom_vremenu(std::string_view a, std::string_view b);

}  // namespace lozinka

}  // namespace vlx::system::logovi
