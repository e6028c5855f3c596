/*
 * Hands out six-digit product codes, finds products by code or name, and turns records into "name
 * (code)" texts and back. Most generators mark the codes in use in a TakenRange and then either
 * take the lowest free number, draw at random, or probe upward from a hash of the name. The
 * lookups go through resolve_product, whose result feeds the canonical code, the display name and
 * the clean-up of references in other records. Nothing here stores or reserves a code: each call
 * sees just the codes passed to it, so a caller must add a new code to its own data before asking
 * for another.
 */
#include "masterdata/product_refs.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QString>

#include "core/data_sets.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/product_types.h"
#include "masterdata/record_helpers.h"

namespace vlx::masterdata {
namespace {

constexpr std::string_view kAllCodesUsed = "All product codes are used!";

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, so a two-byte letter
// such as "č" counts as one character when a code is padded.
std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A text made only of zeros becomes empty, so "0", "000" and the empty text are all equal in the
// loose comparison.
std::string_view without_leading_zeros(std::string_view code) {
    const auto first = code.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : code.substr(first);
}

using core::all_ascii_digits;
using core::lower_unicode;
constexpr auto has = detail::has_field;


// The codes of [lo, hi] that `taken` holds exactly: only a number's own
// decimal text names it, so "0123456" or " 123456" take nothing.
class TakenRange {
public:
    // Both ends belong to the range, hence the + 1: 100000 to 999999 needs 900000 flags.
    TakenRange(int lo, int hi) : lo_(lo), taken_(static_cast<std::size_t>(hi - lo + 1), false) {}

    template <class Codes>
    void mark_all(const Codes& codes) {
        for (const auto& code : codes) mark_text(code);
    }
    void mark_text(std::string_view code) {
        // After these tests the text is six digits without a leading zero, so std::stoi below can
        // neither throw nor give a number above 999999.
        if (code.size() != PRODUCT_CODE_WIDTH || !all_ascii_digits(code) || code.front() == '0') return;
        mark(std::stoi(std::string(code)));
    }
    void mark(int n) {
        // Numbers outside the range are ignored, and a duplicate must not raise count_ again, or
        // full() would report a full range while codes are still free.
        if (!in_range(n) || taken_[slot(n)]) return;
        taken_[slot(n)] = true;
        ++count_;
    }
    // Does no range check of its own, so a number that comes from outside must pass in_range
    // first.
    bool taken(int n) const { return taken_[slot(n)]; }
    bool in_range(int n) const { return n >= lo_ && slot(n) < taken_.size(); }
    bool full() const { return count_ == taken_.size(); }
    int lo() const { return lo_; }
    int hi() const { return lo_ + static_cast<int>(taken_.size()) - 1; }

private:
    std::size_t slot(int n) const { return static_cast<std::size_t>(n - lo_); }
    int lo_;
    std::vector<bool> taken_;
    std::size_t count_ = 0;
};

// The lowest free code from `from` upward, or nothing.
std::optional<int> lowest_free(const TakenRange& range, int from) {
    // A start beyond the upper end skips the loop and gives nothing, which callers treat as an
    // exhausted range.
    for (int n = from; n <= range.hi(); ++n)
        if (!range.taken(n)) return n;
    return std::nullopt;
}

core::Result<std::string> probe_from_base(std::string_view product_name, const TakenRange& range) {
    // This test is what lets the loop below end: with one free code left, stepping and wrapping
    // reaches it. With 999998 and 999999 taken, a base of 999998 goes to 100000 and continues from
    // there.
    if (range.full()) return product_codes_exhausted();
    int code = product_code_base(product_name);
    while (range.taken(code)) code = code == LAST_PRODUCT_CODE ? FIRST_PRODUCT_CODE : code + 1;
    return std::to_string(code);
}

// The code an item is known by where the older field stands in for it.
std::string code_or_legacy(const Json& item) {
    // Trimming comes before the empty test, so a code of blanks counts as none and the older field
    // is used.
    std::string code = core::trim_ascii(code_field(item, fields::SIFRA_PROIZVODA));
    if (code.empty()) code = core::trim_ascii(code_field(item, fields::SIFRA));
    return code;
}

Json field_or(const Json& item, std::string_view key, Json fallback) {
    if (has(item, key)) return item.at(std::string(key));
    return fallback;
}

// "{name} ({code})" split where the text ends in a parenthesised digit group.
std::optional<std::pair<std::string, std::string>> trailing_code(std::string_view text) {
    if (text.empty() || text.back() != ')') return std::nullopt;
    // The search runs from the end, so "Traka (12) (345)" gives the name "Traka (12)" and the code
    // "345".
    const auto open = text.rfind('(');
    if (open == std::string_view::npos) return std::nullopt;
    // The 2 stands for the two parentheses: "A (12)" has size 6 and open 2, which leaves 2 digits.
    // The closing one comes after `open`, so the subtraction cannot go below zero.
    const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
    if (!all_ascii_digits(digits)) return std::nullopt;
    return std::pair{core::trim_ascii(text.substr(0, open)), std::string(digits)};
}

}  // namespace

core::Failure product_codes_exhausted() {
    return core::Failure{"all_product_codes_used", Json::object(), std::string(kAllCodesUsed)};
}

std::string pad_code(std::string_view code) {
    const std::size_t length = code_points(code);
    if (length >= PRODUCT_CODE_WIDTH) return std::string(code);
    std::string out;
    // The length was taken with the sign included, so moving the sign to the front keeps the total
    // at six: "-12" has length 3 and gets 3 zeros after the sign.
    if (!code.empty() && (code.front() == '+' || code.front() == '-')) {
        out.push_back(code.front());
        code.remove_prefix(1);
    }
    out.append(PRODUCT_CODE_WIDTH - length, '0');
    out.append(code);
    return out;
}

bool codes_match_exact(std::string_view a, std::string_view b) { return a == b; }

bool codes_match_loose(std::string_view a, std::string_view b) {
    return a == b || without_leading_zeros(a) == without_leading_zeros(b);
}

std::string code_text(const Json& value) {
    // Without this case a null would become the JSON text "null" and pass for a code.
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return core::to_stored_text(value);
}

std::string code_field(const Json& record, std::string_view key) {
    return has(record, key) ? code_text(record.at(std::string(key))) : std::string();
}

// The upper bound of bounded() is exclusive, so hi + 1 makes hi itself possible.
int draw_uniform(int lo, int hi) { return static_cast<int>(QRandomGenerator::global()->bounded(lo, hi + 1)); }

core::Result<std::string> generate_product_code(const std::vector<std::string>& taken, const RandomDraw& draw) {
    TakenRange range(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE);
    range.mark_all(taken);
    // Must come before the loop, which has no other way out when every code is taken.
    if (range.full()) return product_codes_exhausted();
    for (;;) {
        const int n = draw(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE);
        // A draw that is taken or out of range is thrown away and repeated, which keeps the free
        // codes equally likely. A `draw` passed in by a caller must therefore give a free number
        // at some point.
        if (range.in_range(n) && !range.taken(n)) return std::to_string(n);
    }
}


core::Result<std::string> generate_unique_product_code(const std::vector<std::string>& taken) {
    // The range stops one short of the last code, so 999999 is not handed out, and a taken 999999
    // falls outside it and does not count towards full().
    TakenRange range(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE - 1);
    range.mark_all(taken);
    const auto code = lowest_free(range, range.lo());
    if (!code) return product_codes_exhausted();
    return std::to_string(*code);
}


int product_code_base(std::string_view product_name) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(product_name.data(), static_cast<qsizetype>(product_name.size())), QCryptographicHash::Md5);
    // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise turn negative and spoil the number.
    const auto byte = [&](int i) { return static_cast<int>(static_cast<unsigned char>(digest[i])); };
    // The first byte is the highest. For "abc" the bytes 90 01 50 (hex) give 9437520, the
    // remainder by 899999 is 437530, and the base is 537530.
    const int h = (byte(0) << 16) | (byte(1) << 8) | byte(2);
    // 899999, not 900000: the base never reaches 999999.
    return FIRST_PRODUCT_CODE + h % 899999;
}

core::Result<std::string> get_or_create_product_code(std::string_view product_name,
                                                     const std::vector<std::string>& existing_codes) {
    // Includes 999999 although no base starts there, because probing upward can still arrive at
    // it.
    TakenRange range(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE);
    range.mark_all(existing_codes);
    return probe_from_base(product_name, range);
}

core::Result<std::string> get_or_create_product_code(std::string_view product_name,
                                                     const std::set<std::string>& existing_codes) {
    TakenRange range(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE);
    range.mark_all(existing_codes);
    return probe_from_base(product_name, range);
}

std::string _generate_unique_code_local(const Json& cenovnik, const Json& gotovi_proizvodi) {
    std::set<std::string, std::less<>> taken;
    for (const Json* list : {&cenovnik, &gotovi_proizvodi}) {
        if (!list->is_array()) continue;
        for (const auto& item : *list) {
            const std::string code = code_or_legacy(item);
            if (!code.empty()) taken.insert(pad_code(code));
        }
    }
    // The set is finite, so the search ends without an upper limit: with 100001 and 100002 taken
    // it gives 100003, and it would go on to seven digits after 999999.
    for (long long n = FIRST_PRODUCT_CODE + 1;; ++n)
        if (!taken.count(std::to_string(n))) return std::to_string(n);
}


core::Result<CodeUpdate> update_product_codes_in_cenovnik(const Json& cenovnik) {
    // All changes are made to this copy. If the codes run out halfway, the partial result is
    // dropped and the caller's list is as it was.
    CodeUpdate update{cenovnik, 0};
    if (!update.cenovnik.is_array()) return update;
    TakenRange range(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE - 1);
    // Existing codes of the whole list are marked before the first one is assigned, so an early
    // item cannot get the code of an item further down.
    range.mark_all(get_all_product_codes(update.cenovnik));
    int next = range.lo();
    for (auto& item : update.cenovnik) {
        // Absent, null and empty codes are filled in. A code of blanks counts as present because
        // nothing is trimmed here, and the older sifra field is not consulted.
        if (!item.is_object() || !code_field(item, fields::SIFRA_PROIZVODA).empty()) continue;
        const auto code = lowest_free(range, next);
        if (!code) return product_codes_exhausted();
        item[std::string(fields::SIFRA_PROIZVODA)] = std::to_string(*code);
        range.mark(*code);
        // Everything below `next` is already taken, so the search resumes here instead of at the
        // start. With 100000 and 100002 in use, two items without a code get 100001 and 100003.
        next = *code + 1;
        ++update.assigned;
    }
    return update;
}

std::vector<std::string> get_all_product_codes(const Json& cenovnik) {
    std::vector<std::string> codes;
    if (!cenovnik.is_array()) return codes;
    for (const auto& item : cenovnik) {
        std::string code = code_field(item, fields::SIFRA_PROIZVODA);
        if (!code.empty()) codes.push_back(std::move(code));
    }
    return codes;
}


std::optional<Json> get_product_by_code(std::string_view sifra, const Json& cenovnik) {
    if (!cenovnik.is_array()) return std::nullopt;
    for (const auto& item : cenovnik)
        if (has(item, fields::SIFRA_PROIZVODA) && code_field(item, fields::SIFRA_PROIZVODA) == sifra) return item;
    return std::nullopt;
}


std::optional<Json> resolve_product(std::string_view reference, const Json& cenovnik) {
    const std::string wanted = core::trim_ascii(reference);
    if (wanted.empty() || !cenovnik.is_array()) return std::nullopt;
    const auto resolved = [](const Json& item) {
        // The code keeps its stored JSON type, so a number stays a number; callers that need text
        // read it through code_field.
        Json code = field_or(item, fields::SIFRA_PROIZVODA, field_or(item, fields::SIFRA, ""));
        return Json{{fields::SIFRA_PROIZVODA, std::move(code)},
                    {fields::NAZIV, field_or(item, fields::NAZIV, "")},
                    {fields::CENA, field_or(item, fields::CENA, 0)},
                    {fields::JEDINICA, field_or(item, fields::JEDINICA, "kom")},
                    {fields::TIP_PROIZVODA, field_or(item, fields::TIP_PROIZVODA, fields::TIP_MATERIJAL)}};
    };
    // Codes first over the whole list, so a name equal to another item's
    // code finds the item with that code.
    for (const auto& item : cenovnik) {
        if (!item.is_object()) continue;
        // The field is chosen by presence, not by content: an item with an empty sifra_proizvoda
        // is not found by its sifra, unlike in code_or_legacy.
        const auto key = has(item, fields::SIFRA_PROIZVODA) ? fields::SIFRA_PROIZVODA : fields::SIFRA;
        if (core::trim_ascii(code_field(item, key)) == wanted) return resolved(item);
    }
    const std::string wanted_name = lower_unicode(wanted);
    for (const auto& item : cenovnik) {
        if (item.is_object() && lower_unicode(core::trim_ascii(core::text_of(item, fields::NAZIV))) == wanted_name)
            return resolved(item);
    }
    return std::nullopt;
}


std::optional<std::string> get_canonical_product_code(std::string_view reference, const Json& cenovnik) {
    const auto product = resolve_product(reference, cenovnik);
    if (!product) return std::nullopt;
    // A product found without a code gives an empty text, not nothing, so callers must test for
    // both.
    return code_field(*product, fields::SIFRA_PROIZVODA);
}


std::string get_product_display_name(std::string_view reference, const Json& cenovnik) {
    const auto product = resolve_product(reference, cenovnik);
    if (!product) return std::string(reference);
    return core::text_of(*product, fields::NAZIV) + " (" + code_field(*product, fields::SIFRA_PROIZVODA) + ")";
}


FieldMapping default_field_mapping() { return {{std::string(fields::SIFRA), std::string(fields::SIFRA_PROIZVODA)}}; }

std::size_t standardize_product_references(Json& data_list, const FieldMapping& field_mapping, const Json& cenovnik) {
    if (!data_list.is_array()) return 0;
    std::size_t changed = 0;
    for (auto& record : data_list) {
        if (!record.is_object()) continue;
        bool touched = false;
        // The pairs run in order on the same record, so a field written by one pair is visible to
        // the next.
        for (const auto& [old_field, new_field] : field_mapping) {
            if (!record.contains(old_field)) continue;
            if (record.contains(new_field)) {
                record.erase(old_field);
            } else {
                // The old field stays beside its copy. A record that had only sifra therefore
                // counts as changed now, and a second run finds both fields, drops sifra and
                // counts it again.
                record[new_field] = record[old_field];
            }
            touched = true;
        }
        // Runs after the renames so that a code just copied from the older field is made canonical
        // as well.
        if (has(record, fields::SIFRA_PROIZVODA)) {
            const std::string current = code_field(record, fields::SIFRA_PROIZVODA);
            const auto canonical = get_canonical_product_code(current, cenovnik);
            // The lookup also matches names and trimmed text, so a product name stored as the code
            // is replaced by the real code. An empty canonical code is refused because it would
            // wipe the reference.
            if (canonical && !canonical->empty() && *canonical != current) {
                record[std::string(fields::SIFRA_PROIZVODA)] = *canonical;
                touched = true;
            }
        }
        if (touched) ++changed;
    }
    return changed;
}


std::pair<std::string, std::string> split_display(std::string_view s) {
    const std::string text = core::trim_ascii(s);
    if (auto split = trailing_code(text)) return *split;
    return {text, {}};
}

std::string normalize_name(std::string_view n) {
    const std::string text = core::trim_ascii(n);
    if (auto split = trailing_code(text)) return split->first;
    return text;
}

namespace {

// What a record gives the product choices: its normalised name and its code.
std::pair<std::string, std::string> choice_parts(const Json& record) {
    return {normalize_name(core::text_of(record, fields::NAZIV)),
            core::trim_ascii(code_field(record, fields::SIFRA_PROIZVODA))};
}

}  // namespace

std::string finished_goods_choice_key(const Json& element) {
    if (!element.is_object()) return {};
    auto [name, code] = choice_parts(element);
    // The line break keeps the two parts apart: without it, name "A1" with code "2" and name "A"
    // with code "12" would give the same key. It also makes the key of a record differ from the
    // empty key of a non-record.
    return std::move(name) + '\n' + code;
}

std::vector<std::string> finished_goods_choice_keys(const Json& gotovi_list) {
    std::vector<std::string> keys;
    if (!gotovi_list.is_array()) return keys;
    keys.reserve(gotovi_list.size());
    for (const auto& element : gotovi_list) keys.push_back(finished_goods_choice_key(element));
    return keys;
}

std::vector<std::string> build_product_values(const Json& cenovnik_list, const Json& gotovi_list) {
    const std::size_t records = (cenovnik_list.is_array() ? cenovnik_list.size() : 0) +
                                (gotovi_list.is_array() ? gotovi_list.size() : 0);
    std::unordered_set<std::string> seen;  // codes listed so far
    seen.reserve(records);
    std::vector<std::string> values;
    values.reserve(records);
    const auto add = [&](const Json& record) {
        const auto [name, code] = choice_parts(record);
        // The empty tests come before the insert, so a record without a name does not claim its
        // code and a later record with that code can still be listed.
        if (name.empty() || code.empty() || !seen.insert(code).second) return;
        values.push_back(name + " (" + code + ")");
    };
    if (gotovi_list.is_array())
        for (const auto& record : gotovi_list)
            if (record.is_object()) add(record);
    // A list holds a handful of distinct types: each is judged once.
    std::map<std::string, bool, std::less<>> finished_type;
    if (cenovnik_list.is_array())
        for (const auto& item : cenovnik_list) {
            if (!item.is_object()) continue;
            std::string tip = core::text_of(item, fields::TIP_PROIZVODA);
            auto judged = finished_type.find(tip);
            if (judged == finished_type.end()) {
                // Judged before the emplace below, which moves the text of `tip` away.
                const bool finished = lists_as_finished_product(tip);
                judged = finished_type.emplace(std::move(tip), finished).first;
            }
            if (judged->second) add(item);
        }
    // Byte order of UTF-8 is code-point order.
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace vlx::masterdata
