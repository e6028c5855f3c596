// The accounting settings record and its class list and sub-classes: the
// settings form's save, class add and remove, sub-class add and soft
// removal, the lists the settings form offers, and the KAPITAL fix.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace vlx::accounting {

namespace podesavanja {
inline constexpr std::string_view NAZIV_FIRME = "naziv_firme";
inline constexpr std::string_view PERIOD_POSLOVANJA = "period_poslovanja";
inline constexpr std::string_view DEFAULT_VALUTA = "default_valuta";
inline constexpr std::string_view DEFAULT_KURS = "default_kurs";
inline constexpr std::string_view DEFAULT_KONTNI_OKVIR = "default_kontni_okvir";
inline constexpr std::string_view DEFAULT_KLASA = "default_klasa";
inline constexpr std::string_view DEFAULT_PODKLASA = "default_podklasa";
inline constexpr std::string_view LISTA_KLASA = "lista_klasa";
inline constexpr std::string_view CURRENT_PERIOD = "current_period";
inline constexpr std::string_view AUTO_PERIOD_DETECTION = "auto_period_detection";
}  // namespace podesavanja

inline constexpr std::string_view DEFAULT_BUSINESS_PERIOD = "2024";
inline constexpr std::array<std::string_view, 4> CHART_STANDARDS = {"RS", "IFRS", "IFRS RS", "Custom"};
// Sub-classes that cannot be removed.
inline constexpr std::array<std::string_view, 7> PROTECTED_SUBCLASS_KEYS = {
        "OSNOVNA_SREDSTVA", "ZALIHE", "BANKA_KUPCI", "OBAVEZE", "CAPITAL", "PRIHODI", "RASHODI"};

// The currency the books are kept in (`default_valuta`, "RSD" when absent).
std::string settings_currency(const Json& settings);

// What the settings form holds; the lists hold their selection (empty when
// none), the rate its text.
struct SettingsForm {
    std::string naziv_firme{}, period_poslovanja{}, default_valuta{}, kurs{}, default_kontni_okvir{},
            default_klasa{}, default_podklasa{};
};

// The form's values as the settings would show them, the three lists
// preselected with what is stored.
SettingsForm settings_form_of(const Json& settings);
// The settings with the form saved into them; a rate that is no decimal
// number with a point is refused and nothing changes.
core::Result<Json> save_settings(const Json& settings, const SettingsForm& form);

// The class list used where the settings hold none: given by the caller as
// the texts of aktiva and pasiva, "CAPITAL", the texts of prihodi and rashodi.
using FallbackClasses = std::vector<std::string>;

core::Result<Json> add_class(const Json& settings, std::string_view name, const FallbackClasses& fallback);
// Removes the first entry whose upper-case form is the selected line.
core::Result<Json> remove_class(const Json& settings, std::string_view selected, const FallbackClasses& fallback);

// The default-class choices: the class list as stored, or the five balance
// and income classes when it is empty.
std::vector<std::string> settings_class_choices(const Json& settings);
// The default-sub-class choices for a class: the active sub-classes of it
// (compared standardised), distinct, in character-code order.
std::vector<std::string> settings_subclass_choices(std::string_view klasa, const Json& subclasses);

// The key of a sub-class a user adds: upper case, blanks and "/" as "_".
std::string subclass_key(std::string_view name);
core::Result<Json> add_subclass(const Json& subclasses, std::string_view name, std::string_view klasa,
                                const std::string& now);
// The key of the sub-class a removal acts on (refused for protected ones).
core::Result<std::string> subclass_to_remove(const Json& subclasses, std::string_view name);
// The sub-classes with that one marked inactive.
Json deactivate_subclass(const Json& subclasses, const std::string& key);

// The sub-class table: name, class, description, creation time of the
// active records with a name, in stored order.
using SubclassRow = std::array<std::string, 4>;
std::vector<SubclassRow> subclass_rows(const Json& subclasses);

}  // namespace vlx::accounting
