// The fields of a finance record, described once: the record builder writes
// them from the entry form in this order, the edit window opens with them
// and lays them out, the entry forms take their labels and widths, the list
// shows its columns and the addition's log names its details, each from
// this one table. A new text field is one line here and its label in the
// language tables.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "finance/finance_fields.h"
#include "finance/finance_records.h"

namespace vlx::finance {

// Text as typed (trimmed), or an amount stored as a number and listed with
// two decimals.
enum class FieldKind { text, amount };
// The records that carry the field.
enum class FieldOf { both, income, expense };

struct RecordField {
    std::string_view key;  // its name in the stored record
    std::string_view label;  // its label's key in the language tables
    std::string_view fallback;  // the label when no table has it
    std::string FinanceForm::*typed = nullptr;  // the form's field it is typed into; none: set by the program
    FieldKind kind = FieldKind::text;
    FieldOf of = FieldOf::both;
    int width = 0;  // characters its entry takes
    int column = -1;  // its column in the list; -1: not listed
    int column_width = 0;  // pixels; 0: as wide as its texts
    std::string_view logged = {};  // the name of its detail in the addition's log; empty: not logged
    // The heading of a column the income's and the expense's fields share,
    // before their two labels.
    std::string_view column_label = {};
};

inline constexpr std::array<RecordField, 15> RECORD_FIELDS = {{
    {.key = polja::id, .label = "id", .fallback = "ID", .column = 0, .column_width = 150, .logged = "transaction_id"},
    {.key = polja::tip, .label = "tip", .fallback = "Type", .column = 2, .logged = "tip"},
    {.key = polja::opis, .label = "opis", .fallback = "Description", .typed = &FinanceForm::opis, .width = 30,
     .column = 3, .logged = "opis"},
    {.key = polja::sifra_proizvoda, .label = "sifra_proizvoda", .fallback = "Product Code",
     .typed = &FinanceForm::sifra_proizvoda, .width = 15, .column = 1, .column_width = 120,
     .logged = "sifra_proizvoda"},
    {.key = polja::kupac, .label = "kupac", .fallback = "Customer", .typed = &FinanceForm::subjekt,
     .of = FieldOf::income, .width = 25, .column = 4, .column_width = 150, .logged = "kupac",
     .column_label = "subjekt"},
    {.key = polja::dobavljac, .label = "dobavljac", .fallback = "Supplier", .typed = &FinanceForm::subjekt,
     .of = FieldOf::expense, .width = 25, .column = 4, .column_width = 150, .logged = "dobavljac",
     .column_label = "subjekt"},
    {.key = polja::datum, .label = "datum", .fallback = "Date", .typed = &FinanceForm::datum, .width = 15,
     .column = 5, .column_width = 120, .logged = "datum"},
    {.key = polja::osnovica, .label = "osnovica", .fallback = "Base amount", .typed = &FinanceForm::osnovica,
     .kind = FieldKind::amount, .width = 15, .column = 6, .column_width = 120, .logged = "osnovica"},
    {.key = polja::pdv_procenat, .label = "pdv_procenat", .fallback = "VAT %", .typed = &FinanceForm::pdv_procenat,
     .kind = FieldKind::amount, .width = 10},
    {.key = polja::pdv_iznos, .label = "pdv", .fallback = "VAT", .typed = &FinanceForm::pdv_iznos,
     .kind = FieldKind::amount, .width = 15, .column = 7, .column_width = 120},
    {.key = polja::ukupan_iznos, .label = "ukupan_iznos", .fallback = "Total amount",
     .typed = &FinanceForm::ukupan_iznos, .kind = FieldKind::amount, .width = 15, .column = 8, .column_width = 120,
     .logged = "ukupan_iznos"},
    {.key = polja::bankovni_racun, .label = "bankovni_racun", .fallback = "Bank account",
     .typed = &FinanceForm::bankovni_racun, .width = 25},
    {.key = polja::kategorija, .label = "kategorija", .fallback = "Category", .typed = &FinanceForm::kategorija,
     .of = FieldOf::expense, .width = 15, .logged = "kategorija"},
    {.key = polja::valuta, .label = "valuta_placanja", .fallback = "Currency", .typed = &FinanceForm::valuta,
     .width = 10},
    {.key = polja::status, .label = "status", .fallback = "Status", .typed = &FinanceForm::status, .column = 9,
     .column_width = 120, .logged = "status"},
}};

// Whether records of this kind carry the field.
constexpr bool carries(const RecordField& field, Vrsta vrsta) {
    return field.of == FieldOf::both || (field.of == FieldOf::income) == (vrsta == Vrsta::prihod);
}

// The field of the key; the first field when there is none (a key of the
// table is asked for).
constexpr const RecordField& record_field(std::string_view key) {
    for (const RecordField& field : RECORD_FIELDS)
        if (field.key == key) return field;
    return RECORD_FIELDS.front();
}

// The label of the field in the current language.
std::string field_label(const RecordField& field);

// One column of the list: its heading in the current language and its width
// in pixels (0: as wide as its texts).
struct ListColumn {
    std::string heading;
    int width = 0;
};
// The list's columns in their order, one per column the fields name.
std::vector<ListColumn> list_columns();

}  // namespace vlx::finance
