// The longest text a typed field of a described stock field is sized for.
#pragma once

#include <QString>

#include "stock/stock_record.h"
#include "ui/shown_windows.h"

namespace vlx::stock {

inline QString longest_of(const StockField& field) {
    switch (field.kind) {
        case FieldKind::code: return vlx::ui::longest::code();
        case FieldKind::number: return vlx::ui::longest::number();
        case FieldKind::date: return vlx::ui::longest::date();
        case FieldKind::text: break;
    }
    return vlx::ui::longest::text(field.chars);
}

}  // namespace vlx::stock
