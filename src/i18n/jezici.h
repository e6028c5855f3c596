// The translation system: texts of the user interface by key in the company
// language, with English behind any missing text, and the money display.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/json.h"

namespace vlx::i18n {

// The text of a key: current language, else English, else the key.
std::string get_prevod(std::string_view key);
// As above, but the fallback replaces a result equal to the key (an empty
// fallback counts).
std::string get_prevod(std::string_view key, std::string_view fallback);
// The same as QString, for widgets.
QString prevod(std::string_view key);
QString prevod(std::string_view key, std::string_view fallback);

// Fills "{name}" / "{name:,.2f}" fields from a JSON object of parameters;
// the key itself when the key is unknown or filling fails.
std::string get_prevod_sa_parametrima(std::string_view key, const Json& params);
std::string format_prevod(std::string_view key, const Json& params);

// Rebuilds the translation singleton from the stored company record.
void osvezi_jezik();

// The company currency code (upper case, default "RSD"), read at each call
// (inside a CurrencyScope: once for the scope).
std::string get_trenutna_valuta();

// While one lives, the company currency is the one read when the outermost
// scope began: for work that formats many amounts at once (a refresh, a
// report, a list) and saves no company record on the way, so the record is
// not read again for every amount. Scopes nest; each thread has its own.
class CurrencyScope {
public:
    CurrencyScope();
    // The currency `company_record` names (a record read just before).
    explicit CurrencyScope(const Json& company_record);
    ~CurrencyScope();
    CurrencyScope(const CurrencyScope&) = delete;
    CurrencyScope& operator=(const CurrencyScope&) = delete;

private:
    bool outermost_;
};
// Symbol of the company currency followed by the amount with two decimals
// and comma groups ("$-1,234.50", "RSD 10.00"); for a code without a symbol
// the amount, a blank and the code.
std::string format_valuta(double iznos);

// ---------------------------------------------------------------------------
// Below: the pieces behind the lookups, for start-up and for tests.

// The five language codes, in the order the tables are set up.
inline constexpr std::string_view kEnglish = "english";
inline constexpr std::string_view kLanguageCodes[] = {"english", "zh_cn", "de_de", "es_es", "srpski"};

using Table = std::map<std::string, std::string, std::less<>>;
using TableSet = std::map<std::string, Table, std::less<>>;

// The tables as the data files define them, each language's fragments merged.
// A language folder that is missing gives no table (Serbian may be absent).
// `problems` names every fragment that could not be read or held a non-text
// value, and every key that two fragments of one language both define (the
// fragment read first, in name order, keeps it).
struct DefinedTables {
    TableSet tables;
    std::vector<std::string> problems;
};
// Where the compiled-in tables live: ":/i18n/tables", one folder per code.
QString compiled_table_root();
DefinedTables load_defined_tables(const QString& root = compiled_table_root());

// The translation singleton's class: the company record it was built from,
// the language it took from that record and the five completed tables.
class JezikSistem {
public:
    // Reads the company record from the record source and the compiled-in
    // tables. Throws when the record is no key-value record or its language
    // field is not text.
    JezikSistem();
    // The same over a given record and given tables, as the data files
    // define them (before completion).
    JezikSistem(const Json& podaci_firme, TableSet defined);

    // The key's text in the current language, else in English, else the key.
    std::string get_text(std::string_view key) const;
    // The text with its fields filled, or the key when the key is in neither
    // table or filling fails.
    std::string get_text_with_params(std::string_view key, const Json& params) const;

    const Json& podaci_firme() const { return podaci_firme_; }
    const std::string& trenutni_jezik() const { return trenutni_jezik_; }
    const TableSet& prevodi() const { return *prevodi_; }

private:
    JezikSistem(const Json& podaci_firme, std::shared_ptr<const TableSet> completed);
    const Table* current_table() const;
    Json podaci_firme_;
    std::string trenutni_jezik_;
    // Completed tables; those compiled in are built once and shared by every
    // rebuild of the singleton, which only reads the language again.
    std::shared_ptr<const TableSet> prevodi_;
};

// The singleton; built (and installed as core's text lookup) when the slot
// is empty. Throws when it cannot be built; the slot then stays empty.
JezikSistem& get_jezik_sistem();

// Where the singleton and the currency read the company record: the main
// window hands in the record it holds, tests their own. Until then (the
// start before the window, tools without one) the stored record is read. An
// empty function puts that default back. Called on the thread that owns the
// source.
using CompanyRecordSource = std::function<Json()>;
void set_company_record_source(CompanyRecordSource source);
Json read_company_record();

// The money text without a symbol: two decimals of the exact binary value
// (ties to even), comma groups, a leading minus also when it rounds to zero.
std::string format_amount_text(double iznos);
// The symbol placed before amounts of a currency code (upper case); nothing
// for a code the table does not know.
std::optional<std::string> currency_symbol(std::string_view code);

// Families tried, in order, for a default font that shows Chinese.
const std::vector<QString>& cjk_font_candidates();
// Gives the application's default font the first candidate family the font
// database has installed; size and weight stay. The family set, or nothing.
// Needs a QGuiApplication.
std::optional<QString> ensure_cjk_font();

}  // namespace vlx::i18n
