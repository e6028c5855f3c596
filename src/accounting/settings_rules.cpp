/*
 * Turns the settings and sub-class records, held as JSON, into form values and choice lists, and a
 * user's edits into new JSON. The editing functions work on a copy and hand it back, or a
 * core::Failure with a message key, so the caller's own value never changes and keeping the new
 * one is up to the caller. The class list is stored as a single text with one class per line.
 * Removing a sub-class takes two calls in order: subclass_to_remove finds the key and refuses
 * protected ones, then deactivate_subclass clears the active flag without checking protection
 * again.
 */
#include "accounting/settings_rules.h"

#include <algorithm>

#include <QString>

#include "accounting/accounting_fields.h"
#include "accounting/chart_rules.h"
#include "core/constants.h"
#include "core/numbers.h"
#include "core/form_text.h"
#include "core/text.h"

namespace vlx::accounting {

namespace {

using core::text_of;
namespace p = podesavanja;

// The break goes before every line but the first, so {"A", "B"} gives "A\nB" with no trailing
// break, and an empty list gives an empty text.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// The presence of the key decides, not its content: a stored list that is empty still keeps the
// fallback out.
std::vector<std::string> classes_or(const Json& settings, const FallbackClasses& fallback) {
    if (settings.is_object() && settings.contains(p::LISTA_KLASA)) return class_list_of(settings);
    return fallback;
}

// Other settings are carried over as they are; a value that is no object is replaced by a new
// object holding the class list alone.
Json with_classes(const Json& settings, const std::vector<std::string>& classes) {
    Json out = settings.is_object() ? settings : Json::object();
    out[p::LISTA_KLASA] = join_lines(classes);
    return out;
}

}  // namespace

std::string settings_currency(const Json& settings) {
    // A currency of blanks counts as absent, because the test for empty comes after the trim.
    const std::string v = core::trim_unicode(text_of(settings, p::DEFAULT_VALUTA));
    return v.empty() ? std::string(core::DEFAULT_CURRENCY) : v;
}

SettingsForm settings_form_of(const Json& settings) {
    SettingsForm f;
    f.naziv_firme = text_of(settings, p::NAZIV_FIRME);
    f.period_poslovanja = text_of(settings, p::PERIOD_POSLOVANJA, DEFAULT_BUSINESS_PERIOD);
    f.default_valuta = settings_currency(settings);
    // "1.0" stands in only when the key is missing; a stored rate is shown as its own text.
    f.kurs = settings.is_object() && settings.contains(p::DEFAULT_KURS) ? text_of(settings, p::DEFAULT_KURS) : "1.0";
    f.default_kontni_okvir = text_of(settings, p::DEFAULT_KONTNI_OKVIR);
    f.default_klasa = text_of(settings, p::DEFAULT_KLASA);
    f.default_podklasa = text_of(settings, p::DEFAULT_PODKLASA);
    return f;
}

core::Result<Json> save_settings(const Json& settings, const SettingsForm& typed) {
    // The cleaning below takes a pointer to the field it works on, so it gets a copy and `typed`
    // stays as the caller passed it.
    SettingsForm form = typed;
    if (auto refused = core::clean_lines({{&form.naziv_firme, "company_name", "Company Name"}})) return *refused;
    // The parsed value is what gets stored, not the typed text. This check runs before `out` is
    // built, so a refused form yields no partly saved settings.
    const auto kurs = core::parse_point_decimal(form.kurs);
    if (!kurs)
        return core::Failure{"kurs_nije_broj", Json{{"kurs", form.kurs}}, "The exchange rate is not a number: {kurs}"};
    Json out = settings.is_object() ? settings : Json::object();
    out[p::NAZIV_FIRME] = core::trim_unicode(form.naziv_firme);
    out[p::PERIOD_POSLOVANJA] = core::trim_unicode(form.period_poslovanja);
    out[p::DEFAULT_VALUTA] = form.default_valuta;
    out[p::DEFAULT_KURS] = *kurs;
    out[p::DEFAULT_KONTNI_OKVIR] = form.default_kontni_okvir;
    // The class is standardised on saving; the currency, chart and sub-class selections are stored
    // as the form gives them.
    out[p::DEFAULT_KLASA] = standardize_class_name(form.default_klasa);
    out[p::DEFAULT_PODKLASA] = form.default_podklasa;
    return out;
}

core::Result<Json> add_class(const Json& settings, std::string_view name, const FallbackClasses& fallback) {
    const std::string n = core::trim_unicode(name);
    if (n.empty()) return core::Failure{"please_enter_class_name", Json::object(), "Please enter a class name"};
    // When no list is stored, the first addition writes the fallback classes along with the new
    // one, so a fallback of five becomes a stored list of six.
    std::vector<std::string> classes = classes_or(settings, fallback);
    // The comparison is exact apart from the trimmed ends of the new name: "Assets" can be added
    // beside "ASSETS".
    if (std::find(classes.begin(), classes.end(), n) != classes.end())
        return core::Failure{"class_already_exists", Json{{"klasa", n}}, "Class already exists"};
    classes.push_back(n);
    return with_classes(settings, classes);
}

core::Result<Json> remove_class(const Json& settings, std::string_view selected, const FallbackClasses& fallback) {
    std::vector<std::string> classes = classes_or(settings, fallback);
    // Only the stored entry is put into upper case, so `selected` must already be in that form:
    // "ASSETS" finds a stored "assets", while "assets" finds nothing.
    const auto it = std::find_if(classes.begin(), classes.end(),
                                 [&](const std::string& c) { return upper_trimmed(c) == selected; });
    if (it == classes.end())
        return core::Failure{"class_not_found", Json{{"klasa", std::string(selected)}}, "Class not found"};
    classes.erase(it);
    return with_classes(settings, classes);
}

std::vector<std::string> settings_class_choices(const Json& settings) {
    std::vector<std::string> out = class_list_of(settings);
    // These five are offered but not written into the settings.
    if (out.empty()) out = {"ASSETS", "LIABILITIES", "EQUITY", "REVENUE", "EXPENSES"};
    return out;
}

std::vector<std::string> settings_subclass_choices(std::string_view klasa, const Json& subclasses) {
    // The chart form's choices without its fallback to the chart's own subclasses.
    return subclass_choices(klasa, subclasses, Json());
}

std::string subclass_key(std::string_view name) {
    // The upper case is made through QString so that letters beyond ASCII change too. The
    // byte-wise replacing afterwards cannot split a UTF-8 character, and "Roba/nova vrsta" becomes
    // "ROBA_NOVA_VRSTA".
    std::string key = core::to_qstring(name).toUpper().toStdString();
    std::replace(key.begin(), key.end(), ' ', '_');
    std::replace(key.begin(), key.end(), '/', '_');
    return key;
}

core::Result<Json> add_subclass(const Json& subclasses, std::string_view name, std::string_view klasa,
                                const std::string& now) {
    const std::string n = core::trim_unicode(name);
    const std::string k = core::trim_unicode(klasa);
    if (n.empty()) return core::Failure{"please_enter_subclass_name", Json::object(), "Please enter a subclass name"};
    if (k.empty()) return core::Failure{"please_select_a", Json::object(), "Please select a"};
    Json out = subclasses.is_object() ? subclasses : Json::object();
    // Inactive records are compared as well, so the name of a deactivated sub-class stays taken.
    for (const auto& [key, record] : out.items())
        if (text_of(record, subclass::name) == n)
            return core::Failure{"subclass_already_exists", Json{{"podklasa", n}}, "Subclass already exists"};
    const std::string key = subclass_key(n);
    out[key] = Json{{subclass::name, n},
                    {subclass::class_, k},
                    {subclass::description, "Subclass: " + n},
                    {subclass::created_date, now},
                    {subclass::active, true},
                    {"id", key}};
    return out;
}

core::Result<std::string> subclass_to_remove(const Json& subclasses, std::string_view name) {
    const std::string n = core::trim_unicode(name);
    if (n.empty())
        return core::Failure{"please_select_subclass_to_remove", Json::object(), "Please select a subclass to remove"};
    const std::string low = core::lower_unicode(n);
    if (low == "n/a" || low == "na")
        return core::Failure{"default_subclasses_cannot_be_removed", Json::object(),
                             "Default subclasses cannot be removed"};
    if (subclasses.is_object()) {
        for (const auto& [key, record] : subclasses.items()) {
            // The text may be either the record's name or its key; the first record that matches
            // decides the outcome.
            if (text_of(record, subclass::name) != n && key != n) continue;
            // Protection goes by the key, so a protected record stays protected whatever its name
            // says.
            if (std::find(PROTECTED_SUBCLASS_KEYS.begin(), PROTECTED_SUBCLASS_KEYS.end(), key) !=
                PROTECTED_SUBCLASS_KEYS.end())
                return core::Failure{"default_subclasses_cannot_be_removed", Json::object(),
                                     "Default subclasses cannot be removed"};
            return key;
        }
    }
    return core::Failure{"subclass_not_found", Json{{"podklasa", n}}, "Subclass not found"};
}

Json deactivate_subclass(const Json& subclasses, const std::string& key) {
    Json out = subclasses;
    // An unknown key or a record that is no object leaves the copy unchanged, with no error
    // reported. The record itself stays in place with its other fields.
    if (out.is_object() && out.contains(key) && out[key].is_object()) out[key][subclass::active] = false;
    return out;
}

std::vector<SubclassRow> subclass_rows(const Json& subclasses) {
    std::vector<SubclassRow> rows;
    if (!subclasses.is_object()) return rows;
    for (const auto& [key, record] : subclasses.items()) {
        if (!record.is_object() || !subclass_active(record)) continue;
        // A record without a name is listed under its key; one named "N/A" is left out of the
        // table.
        const std::string name = text_of(record, subclass::name, key);
        if (name.empty() || name == "N/A") continue;
        rows.push_back({name, text_of(record, subclass::class_), text_of(record, subclass::description),
                        text_of(record, subclass::created_date)});
    }
    return rows;
}

}  // namespace vlx::accounting
