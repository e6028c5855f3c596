// Texts production's logic reads and writes: a quantity typed into a form,
// a name with every occurrence of a word taken out, a quantity as notes and
// log texts write it, the time of day a record stores.
#pragma once

#include <optional>
#include <string>
#include <string_view>


#include "core/context.h"
#include "core/json.h"
#include "core/numbers.h"
#include "core/result.h"
#include "core/text_lookup.h"

namespace vlx::production {

// A quantity or price above 0 (beyond the quantity tolerance) as typed into
// the field labelled `field`, by the decimal rule ("2,5" reads as 2.5). Refused:
// a text that reads two ways and a number too large to store, naming the
// field; anything else that is no number above 0 with `otherwise`.
inline core::Result<double> positive_quantity(std::string_view text, core::FieldLabel field,
                                              const core::Failure& otherwise) {
    const auto in = core::read_typed_number(text, field);
    if (!in) return in.error();
    if (!in->is_number() || !core::vece_od(in->value, 0.0, core::QUANTITY_TOLERANCE)) return otherwise;
    return in->value;
}

// `s` with every occurrence of `what` replaced by `with`.
inline std::string replace_all(std::string s, std::string_view what, std::string_view with = {}) {
    if (what.empty()) return s;
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
    return s;
}

// A quantity as notes and log texts write it: 5.0, 2.5, 2.8 for 1.4 + 1.4.
inline std::string quantity_text(double x) { return core::quantity_text(x); }

// The time of day of the context's clock as records and history entries
// store it: "HH:mm:ss".
inline std::string time_of_day(const core::Context& ctx) {
    return ctx.now().time().toString("HH:mm:ss").toStdString();
}
// The day of the context's clock as records store it: "yyyy-MM-dd".
inline std::string day_of(const core::Context& ctx) { return ctx.now().date().toString("yyyy-MM-dd").toStdString(); }

}  // namespace vlx::production
