// Field names of the accounting records (journal lines, accounts, settings,
// sub-classes) and the class and report-type vocabulary, spelt once.
#pragma once

#include <array>
#include <string_view>

namespace vlx::accounting {

namespace line {
// The text in quotes is the key in the stored records, so changing a literal, unlike renaming its
// constant, leaves records already stored with a key that is no longer found.
inline constexpr std::string_view transaction_id = "transaction_id";
inline constexpr std::string_view id = "id";
inline constexpr std::string_view datum = "datum";
inline constexpr std::string_view broj_dokumenta = "broj_dokumenta";
inline constexpr std::string_view opis = "opis";
inline constexpr std::string_view cost_center = "cost_center";
inline constexpr std::string_view konto = "konto";
inline constexpr std::string_view subjekt = "subjekt";
inline constexpr std::string_view duguje = "duguje";
inline constexpr std::string_view potrazuje = "potrazuje";
inline constexpr std::string_view valuta = "valuta";
inline constexpr std::string_view kurs = "kurs";
inline constexpr std::string_view period = "period";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view datum_kreiranja = "datum_kreiranja";
// Spelt as in account, as are podklasa, tip_izvestaja, medjunarodni_naziv and standard; a spelling
// changed in one namespace alone makes the two record kinds differ.
inline constexpr std::string_view klasa = "klasa";
inline constexpr std::string_view podklasa = "podklasa";
inline constexpr std::string_view tip_izvestaja = "tip_izvestaja";
inline constexpr std::string_view medjunarodni_naziv = "medjunarodni_naziv";
inline constexpr std::string_view standard = "standard";
}  // namespace line

namespace account {
inline constexpr std::string_view broj = "broj";
inline constexpr std::string_view konto = "konto";
inline constexpr std::string_view naziv = "naziv";
inline constexpr std::string_view klasa = "klasa";
inline constexpr std::string_view tip_izvestaja = "tip_izvestaja";
inline constexpr std::string_view podklasa = "podklasa";
inline constexpr std::string_view medjunarodni_naziv = "medjunarodni_naziv";
inline constexpr std::string_view standard = "standard";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view tip = "tip";
// A key apart from klasa: a lookup under one does not find a value stored under the other.
inline constexpr std::string_view account_class = "account_class";
}  // namespace account

namespace settings {
// The value is a text or a list, so "ASSETS\nEQUITY" and ["ASSETS", "EQUITY"] name the same two
// classes and a reader has to take both.
inline constexpr std::string_view lista_klasa = "lista_klasa";
}  // namespace settings

namespace subclass {
inline constexpr std::string_view id = "id";
inline constexpr std::string_view name = "name";
// The underscore is only in the C++ name, as class is a keyword; the stored key has none.
inline constexpr std::string_view class_ = "class";
inline constexpr std::string_view description = "description";
inline constexpr std::string_view created_date = "created_date";
inline constexpr std::string_view active = "active";
}  // namespace subclass

// The classes the module itself knows, in their order.
inline constexpr std::string_view ASSETS = "ASSETS";
inline constexpr std::string_view LIABILITIES = "LIABILITIES";
inline constexpr std::string_view EQUITY = "EQUITY";
inline constexpr std::string_view REVENUE = "REVENUE";
inline constexpr std::string_view EXPENSES = "EXPENSES";
inline constexpr std::string_view FREEGROUP = "FREEGROUP";
// The size is written out: a seventh name without raising it does not compile, while raising it
// alone leaves an empty name at the end.
inline constexpr std::array<std::string_view, 6> CANONICAL_CLASSES = {ASSETS,  LIABILITIES, EQUITY,
                                                                      REVENUE, EXPENSES,    FREEGROUP};

// Report types as the chart stores them.
inline constexpr std::string_view BALANCE_SHEET = "Balance Sheet";
// Case matters when comparing: _normalize_chart_dict upper-cases tip_izvestaja, and "INCOME
// STATEMENT" is not equal to this text.
inline constexpr std::string_view INCOME_STATEMENT = "Income Statement";
inline constexpr std::string_view OFF_BALANCE = "Vanbilansna evidencija";

}  // namespace vlx::accounting
