// A record kind's fields described once: each field's stored key, the label
// its form, edit dialog and table column show, how wide its entry and its
// column are, and whether it holds a text or a number. A kind's record
// builder, form, edit dialog, table model and log details all read its one
// description, and its form holds what was typed by field key.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace vlx::masterdata {

enum class FieldKind { text, numeric };

struct RecordField {
    std::string_view key;
    // The label's key in the language tables and its English text; a
    // refusal of what was typed names the field by it too.
    const char* label_key = "";
    const char* label_fallback = "";
    // The entry's width in characters on the page's form; 0: not typed.
    int chars = 0;
    // The table column's width in pixels; 0: no column.
    int column_width = 0;
    FieldKind kind = FieldKind::text;
    // The English text of the refusal when it is left blank; none: it may
    // be blank.
    const char* blank_refusal = nullptr;
    // Its name among an activity-log entry's details, when not `key`.
    std::string_view log_key = {};

    bool typed() const { return chars > 0; }
    bool column() const { return column_width > 0; }
    bool required() const { return blank_refusal != nullptr; }
    std::string_view log_name() const { return log_key.empty() ? key : log_key; }
};

using RecordFields = std::span<const RecordField>;

// The field of `key`; nothing when the description has none.
const RecordField* field_of(RecordFields fields, std::string_view key);

// The fields shown as table columns, in column order, and the column of the
// field of `key` among them (nothing when it is no column).
std::vector<const RecordField*> columns_of(RecordFields fields);
std::optional<int> column_of(RecordFields fields, std::string_view key);

// What a record's form or edit dialog holds, as typed: a text by field key;
// a field nobody typed into is empty. Each record kind's form is one of its
// own, so one kind's form is never handed to another's operation.
class TypedFields {
public:
    TypedFields() = default;
    TypedFields(std::initializer_list<std::pair<std::string_view, std::string>> texts);

    const std::string& operator[](std::string_view key) const;
    void set(std::string_view key, std::string text);
    void reserve(std::size_t fields) { texts_.reserve(fields); }
    // Equal when every field holds the same text.
    bool operator==(const TypedFields& other) const;

private:
    // A record has a handful of fields: a short list looked through beats a
    // tree, and a table row of them is one allocation.
    std::vector<std::pair<std::string, std::string>> texts_;
};

// Each typed text field of `typed` made what is stored of it
// (core::one_line_text: a pasted tab or line break becomes a space), refused
// naming the field by its label (`kontrolni_znak`); the first refusal, the
// fields after it as they were. Numbers are left to their own reading.
std::optional<core::Failure> clean_typed(RecordFields fields, TypedFields& typed);

}  // namespace vlx::masterdata
