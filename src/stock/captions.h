// The captions of a stock report in the current language, filled from a
// table that names each member's translation key and English text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/text_lookup.h"

namespace vlx::stock {

template <class Captions>
struct Caption {
    std::string Captions::*member;
    std::string_view key;
    std::string_view english;  // shown where the tables have no text for the key
};

// A Captions with every member of `table` looked up; members the table does
// not name stay empty.
template <class Captions>
Captions looked_up(std::initializer_list<Caption<Captions>> table) {
    Captions c;
    for (const Caption<Captions>& caption : table) c.*caption.member = core::lookup_text(caption.key, caption.english);
    return c;
}

}  // namespace vlx::stock
