// Product references: the 6-digit product code (padding, exact and loose
// comparison), the code generators, filling in missing codes, the lookups of
// products in the price list, and the display form "{name} ({code})" that
// product choices show.
//
// Every function that needs the price list takes it as a parameter; the
// overload without it reads the stored list (a list that cannot be read
// counts as empty, so every code is free and nothing is found).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace vlx::masterdata {

inline constexpr int FIRST_PRODUCT_CODE = 100000;
inline constexpr int LAST_PRODUCT_CODE = 999999;
inline constexpr std::size_t PRODUCT_CODE_WIDTH = 6;

// The refusal of generate_product_code, generate_unique_product_code and
// get_or_create_product_code when every code of their range is taken, so
// they stop instead of searching for ever: "All product codes are used!".
core::Failure product_codes_exhausted();

// --- The code ---------------------------------------------------------------

// Zeros in front until the text is six characters long, behind a leading
// "+" or "-" ("123" -> "000123", "-12" -> "-00012", "AB" -> "0000AB"); six or
// more characters stay as they are.
std::string pad_code(std::string_view code);

// Exact: equal texts. Loose: equal texts, or equal once every leading zero
// is stripped from both ("000123", "0123" and "123"; not "100001" and
// "10001").
bool codes_match_exact(std::string_view a, std::string_view b);
bool codes_match_loose(std::string_view a, std::string_view b);

// A stored code as text: text as it stands, an integer in decimal, any
// other value in its JSON form; empty for an absent or null field.
std::string code_text(const Json& value);
// code_text of a record's field.
std::string code_field(const Json& record, std::string_view key);

// --- Generators -----------------------------------------------------------

// A whole number drawn uniformly from lo to hi inclusive.
using RandomDraw = std::function<int(int lo, int hi)>;
// The process's random source.
int draw_uniform(int lo, int hi);

// A random free code: drawn uniformly from 100000 to 999999 until no code of
// `taken` is its text; product_codes_exhausted() when all are taken.
core::Result<std::string> generate_product_code(const std::vector<std::string>& taken, const RandomDraw& draw = draw_uniform);

// The lowest free code from 100000 to 999998 (999999 is never given).
// product_codes_exhausted() when all are taken.
core::Result<std::string> generate_unique_product_code(const std::vector<std::string>& taken);

// The code derived from a product name: the first three bytes of the MD5
// digest of its UTF-8 text as a number h, base 100000 + h mod 899999, then
// upward past every code of `existing_codes` (exact), wrapping from 999999
// to 100000. The same name with the same taken codes always gives the same
// code; "abc" gives "537530". product_codes_exhausted() when every code
// from 100000 to 999999 is taken.
core::Result<std::string> get_or_create_product_code(std::string_view product_name,
                                                     const std::vector<std::string>& existing_codes);
core::Result<std::string> get_or_create_product_code(std::string_view product_name,
                                                     const std::set<std::string>& existing_codes);
// The base code of a name, before probing.
int product_code_base(std::string_view product_name);

// The price-list page's next free code: from 100001 upward, no upper end,
// past every code of the price list and of the finished-goods records (their
// sifra_proizvoda, else sifra, trimmed, padded to six). Codes handed out but
// not stored yet are not seen.
std::string _generate_unique_code_local(const Json& cenovnik, const Json& gotovi_proizvodi);

// Every item without a code gets the lowest free code from 100000 to 999998,
// in list order, never one given to an earlier item of the same run.
struct CodeUpdate {
    Json cenovnik;
    std::size_t assigned = 0;  // 0: every item had a code and the list is unchanged
};
// Refused when the range runs out before every item has a code. The price
// list page gives them through its code tool (cenovnik.h).
core::Result<CodeUpdate> update_product_codes_in_cenovnik(const Json& cenovnik);

// --- Lookups --------------------------------------------------------------

// The non-empty sifra_proizvoda of every item, in list order, duplicates kept.
std::vector<std::string> get_all_product_codes(const Json& cenovnik);

// The first item whose sifra_proizvoda, as text, is exactly `sifra`.
std::optional<Json> get_product_by_code(std::string_view sifra, const Json& cenovnik);

// By code (sifra_proizvoda, or sifra where that field is absent, trimmed)
// over the whole list first, then by name ignoring case; the reference is
// trimmed, an empty one finds nothing. The result has sifra_proizvoda (as
// stored), naziv (""), cena (0), jedinica ("kom") and tip_proizvoda
// ("Materijal"), defaults where the item lacks them.
std::optional<Json> resolve_product(std::string_view reference, const Json& cenovnik);

// The code of the resolved product, as text.
std::optional<std::string> get_canonical_product_code(std::string_view reference, const Json& cenovnik);

// "{naziv} ({sifra_proizvoda})" of the resolved product; the reference when
// it does not resolve.
std::string get_product_display_name(std::string_view reference, const Json& cenovnik);

// Field renames applied to older records: (old field, new field).
using FieldMapping = std::vector<std::pair<std::string, std::string>>;
FieldMapping default_field_mapping();  // sifra -> sifra_proizvoda

// For each record: the old field copied into the new one where only the old
// exists, dropped where both exist; then sifra_proizvoda replaced by its
// canonical code when that is another non-empty code. Returns how many
// records changed.
std::size_t standardize_product_references(Json& data_list, const FieldMapping& field_mapping, const Json& cenovnik);

// --- Display form ---------------------------------------------------------

// (name, code) of "{name} ({code})": the code is a trailing group of decimal
// digits in parentheses, the name what stands before it, trimmed; anything
// else is all name ("Traka (A1)"). Only the last group can be the code.
std::pair<std::string, std::string> split_display(std::string_view s);

// The trimmed name with one trailing "(digits)" group, and the blanks before
// it, removed.
std::string normalize_name(std::string_view n);

// The display forms of the finished products, each code once, sorted by
// code point: the finished-goods records first (their names normalised),
// then the price-list items that lists_as_finished_product accepts.
std::vector<std::string> build_product_values(const Json& cenovnik_list, const Json& gotovi_list = Json::array());
// What the finished goods give those choices, one text per element of the
// list in order (empty for an element that is no record): the choices are
// the same while these and the price list are.
std::vector<std::string> finished_goods_choice_keys(const Json& gotovi_list);
std::string finished_goods_choice_key(const Json& element);

}  // namespace vlx::masterdata
