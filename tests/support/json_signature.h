// Type and value of every node, keys in order: equal signatures mean equal
// trees down to integer-versus-float and unsigned-versus-signed, which a
// plain == on two documents does not tell apart.
#pragma once

#include <string>

#include "core/json.h"

namespace vlx::test {

inline std::string signature(const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            std::string s = "{";
            for (auto it = v.begin(); it != v.end(); ++it) s += Json(it.key()).dump() + ":" + signature(it.value()) + ",";
            return s + "}";
        }
        case Json::value_t::array: {
            std::string s = "[";
            for (const auto& child : v) s += signature(child) + ",";
            return s + "]";
        }
        default: return std::string(v.type_name()) + (v.is_number_unsigned() ? "u" : v.is_number_integer() ? "i" : "") +
                        "=" + v.dump();
    }
}

}  // namespace vlx::test
