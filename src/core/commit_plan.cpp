// What a commit writes of each set, decided before the write lock: only the
// rows that changed where that is safe, else the whole set; and the write itself.
#include "core/storage_internal.h"

#include <algorithm>

namespace vlx::core {

using namespace store_internal;

namespace {

// The parts of a set's value a row-level write pairs: list elements, or the
// entries of a keyed map.
struct Pairing {
    std::size_t prefix = 0, suffix = 0;  // equal at the start and at the end
};

template <typename Equal>
Pairing pair_up(std::size_t n, std::size_t m, Equal equal) {
    Pairing p;
    while (p.prefix < n && p.prefix < m && equal(p.prefix, p.prefix)) ++p.prefix;
    while (p.suffix < n - p.prefix && p.suffix < m - p.prefix && equal(n - 1 - p.suffix, m - 1 - p.suffix)) ++p.suffix;
    return p;
}

// A write that touches more than half of the rows is a whole replacement.
bool touches_most(std::size_t writes, std::size_t n, std::size_t m) { return writes * 2 > std::max(n, m); }

// Rows of a list set or of a keyed map: the elements in the middle are
// paired in order (changed ones updated in place), the held ones left over
// deleted, the new ones left over appended. New rows before rows that stay
// would need a place in between: that, and a change of most rows, is a whole
// replacement.
template <typename Equal, typename RowOf>
RowPlan plan_pairs(std::size_t n, std::size_t m, const RowIds& ids, Equal equal, RowOf row_of) {
    RowPlan plan;
    const Pairing p = pair_up(n, m, equal);
    const std::size_t held_middle = n - p.prefix - p.suffix, new_middle = m - p.prefix - p.suffix;
    if (p.suffix > 0 && new_middle > held_middle) return plan;
    const std::size_t common = std::min(held_middle, new_middle);
    std::vector<std::size_t> changed;
    for (std::size_t k = p.prefix; k < p.prefix + common; ++k)
        if (!equal(k, k)) changed.push_back(k);
    const std::size_t removed = held_middle - common, added = new_middle - common;
    if (touches_most(changed.size() + removed + added, n, m)) return plan;
    plan.whole = false;
    for (std::size_t k : changed) {
        auto text = row_of(k);
        if (!text) return RowPlan{};
        plan.updates.emplace_back(ids[k], std::move(*text));
    }
    for (std::size_t k = p.prefix + common; k < p.prefix + held_middle; ++k) plan.deletes.push_back(ids[k]);
    for (std::size_t k = p.prefix + common; k < p.prefix + new_middle; ++k) {
        auto text = row_of(k);
        if (!text) return RowPlan{};
        plan.inserts.add_text(std::move(*text));
    }
    plan.kept_ids.reserve(ids.size() - (held_middle - common));
    for (std::size_t k = 0; k < p.prefix + common; ++k) plan.kept_ids.push_back(ids[k]);
    for (std::size_t k = p.prefix + held_middle; k < ids.size(); ++k) plan.kept_ids.push_back(ids[k]);
    return plan;
}

RowPlan plan_list(const DataSetInfo& set, Json& value, const Json& held, const RowIds& ids) {
    const auto& now = value.get_ref<const Json::array_t&>();
    const auto& before = held.get_ref<const Json::array_t&>();
    std::vector<std::size_t> written;
    RowPlan plan = plan_pairs(
        before.size(), now.size(), ids, [&](std::size_t i, std::size_t j) { return same_text(before[i], now[j]); },
        [&](std::size_t j) -> std::optional<std::string> {
            written.push_back(j);
            return checked_text(now[j]);
        });
    if (!plan.whole && set.layout == RowLayout::documents) plan.repaired = std::move(written);
    plan.stored_form = !plan.whole;  // the new value was converted whole, and kept rows are like it
    return plan;
}

// Whether a held row of a keyed map loads as a whole save of it stores it.
bool held_row_keyed_by_itself(const DataSetInfo& set, const std::string& key, const Json& record) {
    return record.is_object() && record.contains(set.key_fields.front()) && keyed_by_itself(set, record, key);
}

RowPlan plan_keyed(const DataSetInfo& set, Json& value, const Json& held, const RowIds& ids) {
    const auto& now = value.get_ref<const Json::object_t&>();
    const auto& before = held.get_ref<const Json::object_t&>();
    // One row may hold the whole map (an older save's form): only a map of
    // rows that a load keys by themselves is written row by row.
    if (before.size() == 1) return {};
    for (const auto& [key, record] : before)
        if (!held_row_keyed_by_itself(set, key, record)) return {};
    std::vector<std::pair<std::size_t, Json>> rows;
    RowPlan plan = plan_pairs(
        before.size(), now.size(), ids,
        [&](std::size_t i, std::size_t j) {
            const auto& a = *(before.begin() + static_cast<std::ptrdiff_t>(i));
            const auto& b = *(now.begin() + static_cast<std::ptrdiff_t>(j));
            return a.first == b.first && same_text(a.second, b.second);
        },
        [&](std::size_t j) -> std::optional<std::string> {
            const auto& entry = *(now.begin() + static_cast<std::ptrdiff_t>(j));
            // Written row by row only when a load keys the row by the entry's own key.
            Json record = keyed_document(set, entry.first, entry.second);
            if (!keyed_by_itself(set, record, entry.first)) return std::nullopt;
            std::string text = checked_text(record);
            rows.emplace_back(j, std::move(record));
            return text;
        });
    if (!plan.whole) plan.shaped = std::move(rows);
    plan.stored_form = !plan.whole;  // held rows checked above, written ones keyed by themselves
    return plan;
}

// One entry of a one-row map as its row holds it.
std::string entry_text(const std::string& key, const Json& entry) {
    std::string text = checked_text(Json(key));
    text += ": ";
    text += checked_text(entry);
    return text;
}

// The plan's one row, put together in `row`, written as an update of the
// one stored row, or whole when the store knows no single row of the map.
void plan_the_row(RowPlan& plan, std::shared_ptr<OneRowText> row, const SqlStorage::RowMemory::Rows* known,
                  bool changed) {
    if (known && known->ids.size() == 1) {
        plan.whole = false;
        plan.kept_known = known->ids;
        if (changed) plan.updates.emplace_back(known->ids.front(), std::string());
    } else {
        plan.texts.add_text(row->row());
    }
    plan.one_row = std::move(row);
}

// A one-row map: the row is made of each entry's text, and an entry that is
// as held keeps the text it had. Without texts at hand every entry is
// written once.
RowPlan plan_one_row(const Json& value, const Json* held, const SqlStorage::RowMemory::Rows* known,
                     std::shared_ptr<OneRowText> row) {
    RowPlan plan;
    const auto& now = value.get_ref<const Json::object_t&>();
    const Json::object_t* before = held && held->is_object() ? &held->get_ref<const Json::object_t&>() : nullptr;
    const OneRowText* texts =
            before && known && known->one_row && known->one_row->entries() == before->size() ? known->one_row.get()
                                                                                             : nullptr;
    std::unordered_map<std::string_view, std::size_t> places;
    if (texts) {
        places.reserve(before->size());
        for (std::size_t i = 0; i < before->size(); ++i)
            places.emplace((before->begin() + static_cast<std::ptrdiff_t>(i))->first, i);
    }
    bool same = before && before->size() == now.size();
    // Each entry's text: the held one's place, or a text made anew.
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::size_t> kept(now.size(), NONE);
    std::vector<std::string> made;
    std::size_t length = 2;
    for (std::size_t j = 0; j < now.size(); ++j) {
        const auto& [key, entry] = *(now.begin() + static_cast<std::ptrdiff_t>(j));
        if (texts) {
            auto at = places.find(key);
            if (at != places.end() && same_text((before->begin() + static_cast<std::ptrdiff_t>(at->second))->second, entry)) {
                kept[j] = at->second;
                if (at->second != j) same = false;
                length += texts->entry(at->second).size() + 2;
                continue;
            }
        }
        if (same && !texts) {
            const auto& held_entry = *(before->begin() + static_cast<std::ptrdiff_t>(j));
            same = held_entry.first == key && same_text(held_entry.second, entry);
        } else {
            same = false;
        }
        made.push_back(entry_text(key, entry));
        length += made.back().size() + 2;
    }
    row->start(length);
    for (std::size_t j = 0, m = 0; j < now.size(); ++j) row->add(kept[j] != NONE ? texts->entry(kept[j]) : made[m++]);
    row->finish();
    plan_the_row(plan, std::move(row), before ? known : nullptr, !same);
    return plan;
}

// The key and value of the entry at `place` of a set changed entry by
// entry: a held entry (its new value when it has one) or, past the held
// ones, an appended one.
struct EntryAt {
    const std::string& key;
    const Json& entry;
};

// The new value of the held entry at `place`, when the changes give one.
Json* new_value_at(EntryChanges& changes, std::size_t place) {
    const auto at = std::lower_bound(changes.replaced.begin(), changes.replaced.end(), place,
                                     [](const auto& change, std::size_t p) { return change.first < p; });
    return at != changes.replaced.end() && at->first == place ? &at->second : nullptr;
}

// The changed entry at `place` of the set after the change: a held entry
// given a new value, or one appended after the `held_size` held entries.
Json& changed_entry(EntryChanges& changes, std::size_t held_size, std::size_t place) {
    if (place >= held_size) {
        Json& added = changes.appended;
        return added.is_object() ? member_at(added, place - held_size).second : added[place - held_size];
    }
    Json* value = new_value_at(changes, place);
    if (!value) throw StorageError("no change at " + std::to_string(place));
    return *value;
}

// The held set with the changes made, for a write of the whole set.
Json with_changes(const Json& held, EntryChanges& changes) {
    Json value = held;
    for (auto& [place, entry] : changes.replaced) {
        if (place >= value.size()) throw StorageError("no entry " + std::to_string(place) + " in the set");
        (value.is_object() ? member_at(value, place).second : value[place]) = std::move(entry);
    }
    changes.replaced.clear();
    for (EntryAmend& amend : changes.amended) {
        Json* entry = entry_at_place(value, amend.place);
        if (!entry || !amend.move_into(*entry))
            throw StorageError("no entry " + std::to_string(amend.place) + " to amend");
    }
    changes.amended.clear();
    if (!changes.appended.is_null()) {
        if (value.is_object() && changes.appended.is_object()) {
            for (auto& [key, entry] : changes.appended.get_ref<Json::object_t&>()) value[key] = std::move(entry);
        } else if (value.is_array() && changes.appended.is_array()) {
            for (auto& entry : changes.appended) value.push_back(std::move(entry));
        } else {
            throw StorageError("entries of another shape than the set");
        }
        changes.appended = Json();
    }
    return value;
}

// A one-row map changed entry by entry, whose row written before is not
// known: the row made of every entry's text, the held map read where it is
// (a load gives the map back as it is, so the changes are held as they are).
RowPlan plan_one_row_anew(const Json& held, const EntryChanges& changes, std::shared_ptr<OneRowText> row) {
    std::vector<std::string> made;
    made.reserve(held.size() + changes.appended_count());
    std::size_t length = 2;
    for (std::size_t j = 0, r = 0; j < held.size(); ++j) {
        const auto& [key, entry] = member_at(held, j);
        const bool replaced = r < changes.replaced.size() && changes.replaced[r].first == j;
        made.push_back(entry_text(key, replaced ? changes.replaced[r++].second : entry));
        length += made.back().size() + 2;
    }
    if (!changes.appended.is_null())
        for (const auto& [key, entry] : changes.appended.get_ref<const Json::object_t&>()) {
            made.push_back(entry_text(key, entry));
            length += made.back().size() + 2;
        }
    row->start(length);
    for (const std::string& text : made) row->add(text);
    row->finish();
    RowPlan plan;
    plan_the_row(plan, std::move(row), nullptr, true);
    return plan;
}

// A one-row map changed entry by entry: the entries given new values and
// those appended are written again, the others keep the texts they had,
// copied run by run from the row written before (made anew when that row
// is not known). Nothing when the held value is not a map the changes fit.
std::optional<RowPlan> plan_one_row_in_place(const Json& held, const EntryChanges& changes,
                                             const SqlStorage::RowMemory::Rows* known,
                                             std::shared_ptr<OneRowText>& row) {
    const std::size_t n = held.size();
    if (!held.is_object() || (!changes.replaced.empty() && changes.replaced.back().first >= n) ||
        (!changes.appended.is_null() && !changes.appended.is_object()))
        return std::nullopt;
    if (!known || !known->one_row || known->one_row->entries() != n)
        return plan_one_row_anew(held, changes, std::move(row));
    const OneRowText& before = *known->one_row;
    std::vector<std::string> made;
    made.reserve(changes.replaced.size() + changes.appended_count());
    std::size_t length = before.row().size() + 2;
    for (const auto& [j, entry] : changes.replaced) {
        made.push_back(entry_text(member_at(held, j).first, entry));
        length = length + made.back().size() - before.entry(j).size();
    }
    if (!changes.appended.is_null())
        for (const auto& [key, entry] : changes.appended.get_ref<const Json::object_t&>()) {
            made.push_back(entry_text(key, entry));
            length += made.back().size() + 2;
        }
    row->start(length);
    std::size_t from = 0, m = 0;
    for (const auto& [j, entry] : changes.replaced) {
        row->add_run(before, from, j);
        row->add(made[m++]);
        from = j + 1;
    }
    row->add_run(before, from, n);
    while (m < made.size()) row->add(made[m++]);
    row->finish();
    RowPlan plan;
    plan_the_row(plan, std::move(row), known, true);
    return plan;
}

// The text of a list's row of `id` given `entry` for `held`: made from the
// text the last commit wrote for it where the store kept that, else whole;
// `spans` where its members stand, when known.
std::string row_text(const DataSetInfo& set, const SqlStorage::RowMemory::Rows& known, std::int64_t id,
                     const Json& held, const Json& entry, MemberSpans& spans) {
    if (set.layout == RowLayout::list)
        if (const auto* before = known.updated_row(id))
            if (auto text = amended_text(before->text, before->spans, held, entry, spans)) return std::move(*text);
    spans.clear();
    return checked_text(entry);
}

// The text of a plain list's row of `id` holding `held` amended: made from
// the text the last commit wrote for it where the store kept that, else
// from a copy of the entry amended.
std::string amended_row_text(const SqlStorage::RowMemory::Rows& known, std::int64_t id, const Json& held,
                             const EntryAmend& amend, MemberSpans& spans) {
    if (const auto* before = known.updated_row(id))
        if (auto text = amend_text(before->text, before->spans, held, amend, spans)) return std::move(*text);
    spans.clear();
    Json entry = held;
    amend.apply_to(entry);
    return checked_text(entry);
}

// Entries of the held rows given new values, and entries appended: only
// their rows are updated or inserted, when a load of the other held rows
// gives back exactly what a whole save of them would store (every row keyed
// by itself, every amount in its stored form), so they need no rewrite.
// Nothing when a whole write is needed.
std::optional<RowPlan> plan_in_place(const DataSetInfo& set, const Json& held, EntryChanges& changes,
                                     const SqlStorage::RowMemory::Rows& known) {
    const RowIds& ids = known.ids;
    const std::size_t n = ids.size();
    if (held.size() != n) return std::nullopt;
    if (!changes.replaced.empty() && changes.replaced.back().first >= n) return std::nullopt;
    if (!changes.amended.empty() && changes.amended.back().place >= n) return std::nullopt;
    const std::size_t added = changes.appended_count();
    // Whether every held row that stays passes `check`, unless an earlier
    // commit looked at them already.
    const auto kept_rows_pass = [&](auto check) {
        if (known.stored_form) return true;
        for (std::size_t i = 0, r = 0; i < n; ++i) {
            if (r < changes.replaced.size() && changes.replaced[r].first == i) {
                ++r;
                continue;
            }
            if (!check(i)) return false;
        }
        return true;
    };
    RowPlan plan;
    plan.whole = false;
    plan.stored_form = true;
    plan.kept_known = ids;
    plan.inserts.reserve(added);
    if (set.layout == RowLayout::keyed_map && held.is_object() &&
        (changes.appended.is_null() || changes.appended.is_object())) {
        // One row may hold the whole map (an older save's form).
        if (n < 2) return std::nullopt;
        if (!kept_rows_pass([&](std::size_t i) {
                const auto& [key, record] = member_at(held, i);
                return held_row_keyed_by_itself(set, key, record);
            }))
            return std::nullopt;
        const auto row_of = [&](const std::string& key, const Json& entry) -> std::optional<Json> {
            Json record = keyed_document(set, key, entry);
            if (!keyed_by_itself(set, record, key)) return std::nullopt;
            return record;
        };
        for (const auto& [j, entry] : changes.replaced) {
            auto record = row_of(member_at(held, j).first, entry);
            if (!record) return std::nullopt;
            plan.updates.emplace_back(ids[j], checked_text(*record));
            plan.shaped.emplace_back(j, std::move(*record));
        }
        for (std::size_t k = 0; k < added; ++k) {
            const auto& [key, entry] = member_at(changes.appended, k);
            auto record = row_of(key, entry);
            if (!record) return std::nullopt;
            plan.inserts.add(*record);
            plan.shaped.emplace_back(n + k, std::move(*record));
        }
        return plan;
    }
    if (set.layout != RowLayout::keyed_map && held.is_array() &&
        (changes.appended.is_null() || changes.appended.is_array())) {
        const auto& list = held.get_ref<const Json::array_t&>();
        if (!kept_rows_pass([&](std::size_t i) { return !needs_numeric_conversion(set, list[i]); })) return std::nullopt;
        const bool documents = set.layout == RowLayout::documents;
        for (auto& [j, entry] : changes.replaced) {
            convert_numeric_fields_of(set, entry);
            MemberSpans spans;
            plan.updates.emplace_back(ids[j], row_text(set, known, ids[j], list[j], entry, spans));
            plan.update_spans.push_back(std::move(spans));
            if (documents) plan.repaired.push_back(j);
        }
        // An amended row's other members stay as the row holds them, which
        // kept_rows_pass looked at as it looks at the rows that stay.
        for (EntryAmend& amend : changes.amended) {
            convert_numeric_fields_of(set, amend.members);
            MemberSpans spans;
            plan.updates.emplace_back(ids[amend.place], amended_row_text(known, ids[amend.place], list[amend.place],
                                                                         amend, spans));
            plan.update_spans.push_back(std::move(spans));
        }
        for (std::size_t k = 0; k < added; ++k) {
            Json& entry = changes.appended[k];
            convert_numeric_fields_of(set, entry);
            plan.inserts.add(entry);
            if (documents) plan.repaired.push_back(n + k);
        }
        return plan;
    }
    return std::nullopt;
}

// Every row of a list set, its numeric fields in their stored form, the
// value itself left as it is.
RowTexts rows_converted(const DataSetInfo& set, Json& value) {
    if (!value.is_array()) return build_rows(set.table, value);
    RowTexts rows;
    rows.reserve(value.size());
    for (const auto& element : value) {
        if (!needs_numeric_conversion(set, element)) {
            rows.add(element);
            continue;
        }
        Json converted = element;
        convert_numeric_fields_of(set, converted);
        rows.add(converted);
    }
    return rows;
}

// A set changed entry by entry: only the changed and new rows where the
// store knows the held rows (a one-row map's row made of the held entries
// and the changes), else the held set with the changes written whole (kept
// in `changes.whole`).
RowPlan plan_entries(const DataSetInfo& set, const SetWrite& write, const SqlStorage::RowMemory::Rows* known,
                     SqlStorage::RowMemory& memory) {
    EntryChanges& changes = *write.entries;
    const Json& held = *write.held;
    if (set.layout == RowLayout::one_row) {
        auto row = memory.take_spare_row(write.id);
        if (auto plan = plan_one_row_in_place(held, changes, known, row)) return std::move(*plan);
        changes.whole = with_changes(held, changes);
        if (changes.whole->is_object()) return plan_one_row(*changes.whole, nullptr, nullptr, std::move(row));
        RowPlan plan;
        plan.texts = build_rows(set.table, *changes.whole);
        return plan;
    }
    if (known)
        if (auto plan = plan_in_place(set, held, changes, *known)) return std::move(*plan);
    changes.whole = with_changes(held, changes);
    RowPlan plan;
    plan.texts = rows_converted(set, *changes.whole);
    return plan;
}

}  // namespace

namespace store_internal {

// What the commit writes of one set, decided before the write lock.
RowPlan plan_rows(const SetWrite& write, const SqlStorage::RowMemory::Rows* known, SqlStorage::RowMemory& memory) {
    const DataSetInfo& set = info(write.id);
    const bool row_level = known && write.held && known->ids.size() == static_cast<std::size_t>(known->mark.rows);
    if (write.entries) return plan_entries(set, write, row_level ? known : nullptr, memory);
    Json& value = *write.value;
    const bool keyed = set.layout == RowLayout::keyed_map, one_row = set.layout == RowLayout::one_row;
    if (one_row && value.is_object())
        return plan_one_row(value, write.held, row_level ? known : nullptr, memory.take_spare_row(write.id));
    if (row_level && keyed && value.is_object() && write.held->is_object() && write.held->size() == known->ids.size()) {
        RowPlan plan = plan_keyed(set, value, *write.held, known->ids);
        if (!plan.whole) return plan;
    } else if (row_level && !keyed && value.is_array() && write.held->is_array() &&
               write.held->size() == known->ids.size()) {
        convert_numeric_fields(write.id, value);
        RowPlan plan = plan_list(set, value, *write.held, known->ids);
        if (!plan.whole) return plan;
    }
    RowPlan plan;
    plan.texts = build_rows(set.table, value);
    return plan;
}

// The plan's rows written inside the caller's write transaction, the write
// counter raised when anything was written.
void write_planned_rows(SQLite::Database& db, std::string_view table, RowPlan& plan) {
    if (plan.whole) {
        plan.kept_known.reset();
        write_all_rows(db, table, plan.texts, &plan.ids);
        plan.wrote = true;
        return;
    }
    plan.ids = std::move(plan.kept_ids);
    if (plan.writes_nothing()) return;
    const std::string t = ident(table);
    auto gone = [&](std::int64_t id) {
        return StorageError("row " + std::to_string(id) + " of " + std::string(table) + " is gone");
    };
    if (!plan.updates.empty()) {
        RawStatement update(db, "UPDATE " + t + " SET json = ?, updated_at = CURRENT_TIMESTAMP WHERE id = ?");
        for (const auto& [id, text] : plan.updates) {
            // A one-row map's update writes the row put together, not a copy.
            update.bind_text(1, plan.one_row ? std::string_view(plan.one_row->row()) : std::string_view(text));
            update.bind_int64(2, id);
            update.run();
            if (sqlite3_changes(db.getHandle()) != 1) throw gone(id);
        }
    }
    if (!plan.deletes.empty()) {
        RawStatement remove(db, "DELETE FROM " + t + " WHERE id = ?");
        for (const std::int64_t id : plan.deletes) {
            remove.bind_int64(1, id);
            remove.run();
            if (sqlite3_changes(db.getHandle()) != 1) throw gone(id);
        }
    }
    if (plan.inserts.size() > 0) {
        RawStatement insert(db, "INSERT INTO " + t + " (json) VALUES (?)");
        for (std::size_t i = 0; i < plan.inserts.size(); ++i) {
            insert.bind_text(1, plan.inserts.at(i));
            insert.run();
            plan.ids.push_back(sqlite3_last_insert_rowid(db.getHandle()));
        }
    }
    rows::raise_writes(db, table);
    plan.wrote = true;
    if (auto& hook = commit_step_hook()) hook(table);
}

// What the write left as a load returns it: the whole value shaped again,
// or only the places that were written.
void leave_stored_form(const SetWrite& write, RowPlan& plan) {
    const std::string_view table = table_name(write.id);
    if (!write.entries) {
        Json& value = *write.value;
        if (plan.whole) {
            value = stored_form(write.id, std::move(value));
            return;
        }
        for (auto& [place, record] : plan.shaped) member_at(value, place).second = std::move(record);
        for (const std::size_t place : plan.repaired) repair_stavke_of(table, value[place]);
        return;
    }
    EntryChanges& changes = *write.entries;
    if (changes.whole) {
        *changes.whole = stored_form(write.id, std::move(*changes.whole));
        return;
    }
    const std::size_t held_size = write.held->size();
    for (auto& [place, record] : plan.shaped) changed_entry(changes, held_size, place) = std::move(record);
    for (const std::size_t place : plan.repaired) repair_stavke_of(table, changed_entry(changes, held_size, place));
}

// The mark of a table right after the commit wrote it, with its row count
// known: a count of a large table costs as much as a read of its ids.
SetMark mark_after(SQLite::Database& db, std::string_view table, std::int64_t rows) {
    SetMark mark;
    {
        RawStatement seq(db, "SELECT seq FROM sqlite_sequence WHERE name = ?");
        seq.bind_text(1, table);
        mark.sequence = seq.step() ? seq.int64(0) : 0;
    }
    mark.rows = rows;
    {
        RawStatement schema(db, "PRAGMA schema_version");
        mark.schema = schema.step() ? schema.int64(0) : 0;
    }
    const rows::WriteCounter counter = rows::read_counter(db, table);
    mark.writes = counter.writes;
    mark.stamp = counter.stamp;
    return mark;
}

}  // namespace store_internal

}  // namespace vlx::core
