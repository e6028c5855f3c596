// The translation system: texts of the user interface by key in the company
// language, with English behind any missing text, and the money display.
#pragma once

#include <string>
#include <string_view>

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

// The company currency code (upper case, default "RSD"), read at each call.
std::string get_trenutna_valuta();
// Symbol of the company currency, a blank, the amount with two decimals and
// grouping.
std::string format_valuta(double iznos);

}  // namespace vlx::i18n
