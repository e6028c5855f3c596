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

// A one-row map changed in place: the entries given new values and those
// appended are written again, the others keep the texts they had, copied
// run by run from the row written before.
RowPlan plan_one_row_in_place(const Json& value, const std::vector<std::size_t>& replaced, std::size_t appended,
                              const SqlStorage::RowMemory::Rows* known, std::shared_ptr<OneRowText> row) {
    const auto& now = value.get_ref<const Json::object_t&>();
    const std::size_t n = now.size() - std::min(appended, now.size());
    if (!known || !known->one_row || known->one_row->entries() != n || (!replaced.empty() && replaced.back() >= n))
        return plan_one_row(value, nullptr, nullptr, std::move(row));
    const OneRowText& before = *known->one_row;
    const auto text_at = [&](std::size_t j) {
        const auto& [key, entry] = *(now.begin() + static_cast<std::ptrdiff_t>(j));
        return entry_text(key, entry);
    };
    std::vector<std::string> made;
    made.reserve(replaced.size() + (now.size() - n));
    std::size_t length = before.row().size() + 2;
    for (const std::size_t j : replaced) {
        made.push_back(text_at(j));
        length = length + made.back().size() - before.entry(j).size();
    }
    for (std::size_t j = n; j < now.size(); ++j) {
        made.push_back(text_at(j));
        length += made.back().size() + 2;
    }
    row->start(length);
    std::size_t from = 0, m = 0;
    for (const std::size_t j : replaced) {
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

// Entries of the held rows given new values, and entries appended: only
// their rows are updated or inserted, when a load of the other held rows
// gives back exactly what a whole save of them would store (every row keyed
// by itself, every amount in its stored form), so they need no rewrite.
// Nothing when a whole write is needed.
std::optional<RowPlan> plan_in_place(const DataSetInfo& set, Json& value,
                                     const std::vector<std::size_t>& replaced, std::size_t appended,
                                     const SqlStorage::RowMemory::Rows& known) {
    const RowIds& ids = known.ids;
    if (appended > value.size() || value.size() - appended != ids.size()) return std::nullopt;
    const std::size_t n = ids.size();
    if (!replaced.empty() && replaced.back() >= n) return std::nullopt;
    // Whether every held row that stays passes `check`, unless an earlier
    // commit looked at them already.
    const auto kept_rows_pass = [&](auto check) {
        if (known.stored_form) return true;
        for (std::size_t i = 0, r = 0; i < n; ++i) {
            if (r < replaced.size() && replaced[r] == i) {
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
    plan.inserts.reserve(appended);
    if (set.layout == RowLayout::keyed_map && value.is_object()) {
        auto& map = value.get_ref<Json::object_t&>();
        // One row may hold the whole map (an older save's form).
        if (n < 2) return std::nullopt;
        if (!kept_rows_pass([&](std::size_t i) {
                const auto& [key, record] = *(map.begin() + static_cast<std::ptrdiff_t>(i));
                return held_row_keyed_by_itself(set, key, record);
            }))
            return std::nullopt;
        const auto row_at = [&](std::size_t j) -> std::optional<Json> {
            const auto& [key, entry] = *(map.begin() + static_cast<std::ptrdiff_t>(j));
            Json record = keyed_document(set, key, entry);
            if (!keyed_by_itself(set, record, key)) return std::nullopt;
            return record;
        };
        for (const std::size_t j : replaced) {
            auto record = row_at(j);
            if (!record) return std::nullopt;
            plan.updates.emplace_back(ids[j], checked_text(*record));
            plan.shaped.emplace_back(j, std::move(*record));
        }
        for (std::size_t j = n; j < map.size(); ++j) {
            auto record = row_at(j);
            if (!record) return std::nullopt;
            plan.inserts.add(*record);
            plan.shaped.emplace_back(j, std::move(*record));
        }
        return plan;
    }
    if (set.layout != RowLayout::keyed_map && value.is_array()) {
        auto& list = value.get_ref<Json::array_t&>();
        if (!kept_rows_pass([&](std::size_t i) { return !needs_numeric_conversion(set, list[i]); })) return std::nullopt;
        const bool documents = set.layout == RowLayout::documents;
        for (const std::size_t j : replaced) {
            convert_numeric_fields_of(set, list[j]);
            plan.updates.emplace_back(ids[j], checked_text(list[j]));
            if (documents) plan.repaired.push_back(j);
        }
        for (std::size_t j = n; j < list.size(); ++j) {
            convert_numeric_fields_of(set, list[j]);
            plan.inserts.add(list[j]);
            if (documents) plan.repaired.push_back(j);
        }
        return plan;
    }
    return std::nullopt;
}

// Every row of the set, the held value left as it is until the write holds
// (its appended entries come off again when it does not).
RowTexts rows_of_unchanged(const DataSetInfo& set, Json& value) {
    if (!value.is_array()) return build_rows(set.table, value);  // changes only lists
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

}  // namespace

namespace store_internal {

// What the commit writes of one set, decided before the write lock.
RowPlan plan_rows(const SetWrite& write, const SqlStorage::RowMemory::Rows* known, SqlStorage::RowMemory& memory) {
    const DataSetInfo& set = info(write.id);
    Json& value = *write.value;
    const bool keyed = set.layout == RowLayout::keyed_map, one_row = set.layout == RowLayout::one_row;
    const bool row_level = known && write.held && known->ids.size() == static_cast<std::size_t>(known->mark.rows);
    if (write.appended > 0 || !write.replaced.empty()) {
        if (one_row && value.is_object())
            return plan_one_row_in_place(value, write.replaced, write.appended, row_level ? known : nullptr,
                                         memory.take_spare_row(write.id));
        if (row_level && !one_row)
            if (auto plan = plan_in_place(set, value, write.replaced, write.appended, *known))
                return std::move(*plan);
        RowPlan plan;
        plan.texts = rows_of_unchanged(set, value);
        return plan;
    }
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

// The set's value left as a load returns it after the write: the whole
// value shaped again, or only the places that were written.
void leave_stored_form(DataSetId id, Json& value, RowPlan& plan) {
    if (plan.whole) {
        value = stored_form(id, std::move(value));
        return;
    }
    for (auto& [place, record] : plan.shaped)
        (value.get_ref<Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(place))->second = std::move(record);
    for (const std::size_t place : plan.repaired) repair_stavke_of(table_name(id), value[place]);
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
