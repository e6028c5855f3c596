/*
 * Looks fields up in a record description and holds what was typed into a form as pairs of key and
 * text. columns_of and column_of count columns by the same rule, so a number from one is an index
 * into the list from the other. TypedFields never holds an empty text, and its reading and
 * comparing rely on that.
 */
#include "masterdata/record_fields.h"

#include <algorithm>

#include "core/form_text.h"

namespace vlx::masterdata {

// The pointer leads into the array behind `fields`, so it is good only as long as that array
// lives.
const RecordField* field_of(RecordFields fields, std::string_view key) {
    const auto it = std::find_if(fields.begin(), fields.end(), [key](const RecordField& f) { return f.key == key; });
    return it == fields.end() ? nullptr : &*it;
}

std::vector<const RecordField*> columns_of(RecordFields fields) {
    std::vector<const RecordField*> columns;
    for (const RecordField& f : fields)
        if (f.column()) columns.push_back(&f);
    return columns;
}

std::optional<int> column_of(RecordFields fields, std::string_view key) {
    int column = 0;
    for (const RecordField& f : fields) {
        if (!f.column()) continue;
        if (f.key == key) return column;
        // Only fields shown as columns are counted: with widths 80, 0 and 120, the third field is
        // column 1.
        ++column;
    }
    return std::nullopt;
}

// Going through set drops empty texts and lets a later pair replace an earlier one of the same
// key.
TypedFields::TypedFields(std::initializer_list<std::pair<std::string_view, std::string>> texts) {
    texts_.reserve(texts.size());
    for (const auto& [key, text] : texts) set(key, text);
}

const std::string& TypedFields::operator[](std::string_view key) const {
    // A reference is returned, so the empty answer must outlive the call. A reference to a held
    // text, in turn, lasts only until the next set.
    static const std::string none;
    for (const auto& [name, text] : texts_)
        if (name == key) return text;
    return none;
}

void TypedFields::set(std::string_view key, std::string text) {
    // Only texts are kept, so an emptied field and one never typed into are
    // the same.
    const auto it = std::find_if(texts_.begin(), texts_.end(), [key](const auto& held) { return held.first == key; });
    if (text.empty()) {
        if (it != texts_.end()) texts_.erase(it);
    } else if (it != texts_.end()) {
        it->second = std::move(text);
    } else {
        texts_.emplace_back(std::string(key), std::move(text));
    }
}

bool TypedFields::operator==(const TypedFields& other) const {
    // Keys are unique, so with equal sizes it is enough that each text here is found in the other,
    // in whatever order. A key the other lacks reads as empty, which no held text equals.
    return texts_.size() == other.texts_.size() &&
           std::all_of(texts_.begin(), texts_.end(), [&](const auto& held) { return other[held.first] == held.second; });
}

std::optional<core::Failure> clean_typed(RecordFields fields, TypedFields& typed) {
    for (const RecordField& f : fields) {
        if (!f.typed() || f.kind != FieldKind::text) continue;
        auto cleaned = core::one_line_text(typed[f.key], core::FieldLabel{f.label_key, f.label_fallback});
        if (!cleaned) return cleaned.error();
        // Written back field by field: on a refusal, the fields before the refused one are already
        // cleaned.
        typed.set(f.key, std::move(*cleaned));
    }
    return std::nullopt;
}

}  // namespace vlx::masterdata
