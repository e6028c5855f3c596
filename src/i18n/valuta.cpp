// The money display: amounts are plain numbers in the company currency, shown
// with its symbol and two decimals. The currency is read from the company
// record at every call (once for a CurrencyScope), so a newly saved currency
// shows at once.
#include <optional>
#include <string>

#include <QString>

#include "core/json.h"
#include "core/numbers.h"
#include "i18n/jezici.h"

namespace vlx::i18n {
namespace {

constexpr std::string_view kDefaultCurrency = "RSD";

// CNY and JPY share the yen sign; CHF and RSD are written as the code and a
// blank.
const std::pair<std::string_view, std::string_view> kSymbols[] = {
    {"USD", "$"},  {"EUR", "€"},  {"CNY", "¥"},  {"GBP", "£"},   {"JPY", "¥"},    {"CHF", "CHF "},
    {"CAD", "C$"}, {"AUD", "A$"}, {"MXN", "MX$"}, {"BRL", "R$"}, {"RSD", "RSD "},
};

// The currency of the open CurrencyScope, if one is open.
std::optional<std::string>& scoped_currency() {
    thread_local std::optional<std::string> code;
    return code;
}

// The currency a company record names.
std::string currency_of(const Json& record) {
    try {
        if (!record.is_object()) return std::string(kDefaultCurrency);
        const auto valuta = record.find("valuta");
        if (valuta == record.end() || valuta->is_null()) return std::string(kDefaultCurrency);
        if (!valuta->is_string()) return std::string(kDefaultCurrency);
        const auto& code = valuta->get_ref<const std::string&>();
        if (code.empty()) return std::string(kDefaultCurrency);
        // Upper-cased as stored, nothing more: "eur" is the euro, " eur" is a
        // code of its own.
        return QString::fromStdString(code).toUpper().toStdString();
    } catch (...) {
        return std::string(kDefaultCurrency);
    }
}

std::string read_currency() {
    try {
        return currency_of(read_company_record());
    } catch (...) {
        return std::string(kDefaultCurrency);
    }
}

}  // namespace

CurrencyScope::CurrencyScope() : outermost_(!scoped_currency().has_value()) {
    if (outermost_) scoped_currency() = read_currency();
}

CurrencyScope::CurrencyScope(const Json& company_record) : outermost_(!scoped_currency().has_value()) {
    if (outermost_) scoped_currency() = currency_of(company_record);
}

CurrencyScope::~CurrencyScope() {
    if (outermost_) scoped_currency().reset();
}

std::optional<std::string> currency_symbol(std::string_view code) {
    for (const auto& [known, symbol] : kSymbols) {
        if (known == code) return std::string(symbol);
    }
    return std::nullopt;
}

std::string get_trenutna_valuta() {
    if (const auto& scoped = scoped_currency()) return *scoped;
    return read_currency();
}

std::string format_amount_text(double iznos) {
    // The two decimals of the money display (0.125 gives 0.12, and 2.675,
    // stored just below, 2.67; an amount that rounds to zero has no sign),
    // grouped by thousands.
    std::string text = core::format_two_decimals(iznos);
    std::string sign;
    if (!text.empty() && text.front() == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return sign + text;  // inf, nan
    const std::string whole = text.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    return sign + grouped + text.substr(point);
}

std::string format_valuta(double iznos) {
    const std::string code = get_trenutna_valuta();
    const std::string number = format_amount_text(iznos);
    if (const auto symbol = currency_symbol(code)) return *symbol + number;
    return number + " " + code;
}

}  // namespace vlx::i18n
