// The fields of the material stock as its page shows and takes them,
// described once: each field's key, the key of its label, what it holds,
// its width, its place on the movement form, in the correction dialog and
// in the stock table, and the form members and table cell it is read from.
// The page builds its form and reads it from this table, the correction
// dialog its fields, the table model its columns and cells, and the
// movements name their log details by these keys.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "stock/stock_fields.h"
#include "stock/stock_movements.h"
#include "stock/stock_page.h"

namespace vlx::stock {

// A code and a date are texts of their own widths; a number is right-aligned
// in the table and shown there with two decimals.
enum class FieldKind { text, code, date, number };

struct StockField {
    std::string_view key;    // its name in a movement's history entry and log details
    std::string_view label;  // translation key of its form label and column heading
    FieldKind kind = FieldKind::text;
    // The width of its typed field in characters, on the movement form and
    // in the correction dialog.
    int chars = 0;
    // The movement form: the row it stands on (0: not on the form) and the
    // member it is read into.
    int form_row = 0;
    std::string MovementForm::*form = nullptr;
    // The correction dialog: the member it is read into (nullptr: not in
    // the dialog), in this table's order.
    std::string CorrectionForm::*correction = nullptr;
    // The stock table: its column (-1: none), the column's width in pixels
    // and the row's cell it shows (a text or a number, as `kind` says).
    int column = -1;
    int column_width = 0;
    std::string StockRow::*text_cell = nullptr;
    double StockRow::*number_cell = nullptr;
};

inline constexpr std::array<StockField, 9> STOCK_FIELDS = {{
        {.key = fields::MATERIJAL, .label = "material", .chars = 45, .form_row = 1, .form = &MovementForm::materijal,
         .correction = &CorrectionForm::materijal, .column = 1, .column_width = 200, .text_cell = &StockRow::naziv},
        {.key = fields::SIFRA_PROIZVODA, .label = "sifra_proizvoda", .kind = FieldKind::code, .chars = 15,
         .form_row = 1, .form = &MovementForm::sifra_proizvoda, .correction = &CorrectionForm::sifra_proizvoda,
         .column = 0, .column_width = 120, .text_cell = &StockRow::sifra},
        {.key = fields::KOLICINA, .label = "kolicina", .kind = FieldKind::number, .chars = 15, .form_row = 2,
         .form = &MovementForm::kolicina, .correction = &CorrectionForm::kolicina, .column = 2, .column_width = 100,
         .number_cell = &StockRow::kolicina},
        {.key = fields::DATUM, .label = "datum", .kind = FieldKind::date, .chars = 15, .form_row = 2,
         .form = &MovementForm::datum},
        {.key = fields::NAPOMENA, .label = "napomena", .chars = 20, .form_row = 2, .form = &MovementForm::napomena},
        {.key = fields::JEDINICA, .label = "jedinica", .chars = 10, .correction = &CorrectionForm::jedinica,
         .column = 3, .column_width = 80, .text_cell = &StockRow::jedinica},
        {.key = fields::CENA, .label = "cena", .kind = FieldKind::number, .chars = 15,
         .correction = &CorrectionForm::cena, .column = 4, .column_width = 100, .number_cell = &StockRow::cena},
        {.key = fields::VREDNOST, .label = "vrednost", .kind = FieldKind::number, .column = 5, .column_width = 120,
         .number_cell = &StockRow::vrednost},
        {.key = fields::POSLEDNJI_ULAZ, .label = "poslednji_ulaz", .kind = FieldKind::date, .column = 6,
         .column_width = 120, .text_cell = &StockRow::poslednji_ulaz},
}};

// The number of the table's columns.
inline constexpr int stock_column_count() {
    int n = 0;
    for (const StockField& field : STOCK_FIELDS) n += field.column >= 0 ? 1 : 0;
    return n;
}

// The field shown in table column `column`; nullptr for none.
inline constexpr const StockField* stock_column(int column) {
    for (const StockField& field : STOCK_FIELDS)
        if (field.column == column) return &field;
    return nullptr;
}

// The field of `key`; nullptr for none.
inline constexpr const StockField* stock_field(std::string_view key) {
    for (const StockField& field : STOCK_FIELDS)
        if (field.key == key) return &field;
    return nullptr;
}

}  // namespace vlx::stock
