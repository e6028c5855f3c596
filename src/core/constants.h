// Fixed reference values shared by pages of several areas, and the rule that
// tells a material from a finished product whatever form the type was stored in.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vlx::core {

inline constexpr std::string_view DEFAULT_CURRENCY = "RSD";
inline constexpr std::array<std::string_view, 13> SUPPORTED_CURRENCIES = {
    "RSD", "EUR", "USD", "GBP", "CHF", "RUB", "JPY", "CNY", "CAD", "AUD", "SEK", "NOK", "DKK"};
inline constexpr std::string_view DEFAULT_UNIT = "kom";
// Whether an account may go below zero when its record does not say.
inline constexpr bool ALLOW_NEGATIVE_BALANCE = true;

inline constexpr std::string_view PRODUCT_TYPE_MATERIAL = "material";
inline constexpr std::string_view PRODUCT_TYPE_FINISHED = "finished_product";

// "material", "finished_product", or empty text when the value (trimmed and
// lower-cased over all of Unicode) is none of the accepted forms.
std::string normalize_product_type(std::string_view value);
bool is_finished_product(std::string_view value);
bool is_material(std::string_view value);

}  // namespace vlx::core
