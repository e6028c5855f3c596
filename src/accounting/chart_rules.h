// The chart of accounts: class names and the report type that follows from
// a class, the sub-classes offered for a class, the account form's add, edit
// and delete over the chart map, and the overview's search.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/accounting_data.h"
#include "accounting/accounting_fields.h"
#include "core/json.h"
#include "core/result.h"

namespace vlx::accounting {

// Account fields as stored.
namespace konto {
inline constexpr std::string_view BROJ = "broj";
inline constexpr std::string_view NAZIV = "naziv";
inline constexpr std::string_view KLASA = "klasa";
inline constexpr std::string_view TIP_IZVESTAJA = "tip_izvestaja";
inline constexpr std::string_view PODKLASA = "podklasa";
inline constexpr std::string_view MEDJUNARODNI_NAZIV = "medjunarodni_naziv";
inline constexpr std::string_view STANDARD = "standard";
inline constexpr std::string_view STATUS = "status";
inline constexpr std::string_view DATUM_KREIRANJA = "datum_kreiranja";
inline constexpr std::string_view DATUM_IZMENE = "datum_izmene";
}  // namespace konto

// Shown for an account without a standard or status.
inline constexpr std::string_view DEFAULT_STANDARD = "RS";
inline constexpr std::string_view DEFAULT_STATUS = "Aktivan";

inline constexpr std::array<std::string_view, 3> REPORT_TYPES = {BALANCE_SHEET, INCOME_STATEMENT, OFF_BALANCE};
inline constexpr std::array<std::string_view, 4> ACCOUNT_STANDARDS = {"RS", "IFRS", "US GAAP", "EU"};

// Upper case as standardize_class_name writes it, without the aliases.
std::string upper_trimmed(std::string_view text);

// The report type a chosen class sets in the form (standardised first);
// nothing for a user class, whose report type is the user's choice.
std::optional<std::string> form_report_type(std::string_view klasa);

// The account form's class choices: the class list upper-cased.
std::vector<std::string> form_class_choices(const Json& settings);

// Whether a sub-class record counts as active (one without `active` does).
bool subclass_active(const Json& record);
// The sub-classes offered for a class: the active sub-classes of that class
// (compared standardised); failing those, the sub-classes the chart's
// accounts of the class use; distinct, in character-code order.
std::vector<std::string> subclass_choices(std::string_view klasa, const Json& subclasses, const Json& chart);
// Every active sub-class name, distinct, in character-code order.
std::vector<std::string> all_subclass_names(const Json& subclasses);

// What the account form holds.
struct AccountForm {
    std::string broj{}, naziv{}, klasa{}, tip_izvestaja{}, podklasa{}, medjunarodni_naziv{}, standard{}, status{};
};

// The chart with the account of the form added under its trimmed number.
core::Result<Json> add_account(const Json& chart, const AccountForm& form, const std::string& now);
// The chart with the account of the form's number changed: name, class,
// report type, sub-class and status; its international name, standard and
// creation time stay.
core::Result<Json> edit_account(const Json& chart, const AccountForm& form, const std::string& now);
// The form filled from a stored account (the part a double click loads).
AccountForm form_from_account(const Json& account);

// How many journal lines post to the account number.
std::size_t journal_lines_on(const Json& journal, std::string_view broj);
// The journal without the lines that post to the account number.
Json without_journal_lines_on(const Json& journal, std::string_view broj);

// The overview's nine cells of an account.
using OverviewRow = std::array<std::string, 9>;
OverviewRow overview_row(const std::string& key, const Json& account);

// The keys of the accounts a search shows, in chart order. Tokens split at
// white space must all match; "field:value" looks in one field.
std::vector<std::string> search_chart(const Json& chart, std::string_view query);

}  // namespace vlx::accounting
