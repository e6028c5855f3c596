// What one operation changes, put together entry by entry before the owner
// stores it (core/loaded_sets.h).
#include "core/change.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace vlx::core {

const Json* entry_at_place(const Json& value, std::size_t place) {
    if (value.is_array() && place < value.size()) return &value[place];
    if (value.is_object() && place < value.size()) return &member_at(value, place).second;
    return nullptr;
}
// The const taken off here was only added by as_const, so writing through the result is allowed.
Json* entry_at_place(Json& value, std::size_t place) { return const_cast<Json*>(entry_at_place(std::as_const(value), place)); }

// A null value takes the entries as they are. Two lists join element by element: [1, 2] onto [0]
// gives [0, 1, 2], not a list within a list.
void add_entries(Json& value, Json entries) {
    if (value.is_null()) {
        value = std::move(entries);
    } else if (value.is_object() && entries.is_object()) {
        for (auto& [key, entry] : entries.get_ref<Json::object_t&>()) value[key] = std::move(entry);
    } else if (value.is_array() && entries.is_array()) {
        for (auto& entry : entries) value.push_back(std::move(entry));
    } else {
        throw std::invalid_argument(std::string("entries of another shape than the set (") + entries.type_name() +
                                    " onto " + value.type_name() + ")");
    }
}

// A set with a new value takes the entries into it at once and gets no slot in `appends`;
// otherwise the calls for one set gather in one slot.
Change& Change::append(DataSetId id, Json entries) {
    for (auto& [held, v] : sets)
        if (held == id) {
            add_entries(v, std::move(entries));
            return *this;
        }
    for (auto& [held, v] : appends)
        if (held == id) {
            add_entries(v, std::move(entries));
            return *this;
        }
    appends.emplace_back(id, std::move(entries));
    return *this;
}

Change& Change::replace(DataSetId id, std::size_t place, Json entry) {
    for (auto& [held, v] : sets)
        if (held == id)
            if (Json* at = entry_at_place(v, place)) {
                *at = std::move(entry);
                return *this;
            }
    // The new value stands for the entry whole: amends of it before go.
    for (auto& [held, amended] : amends)
        if (held == id) std::erase_if(amended, [place](const EntryAmend& a) { return a.place == place; });
    std::erase_if(amends, [](const auto& a) { return a.second.empty(); });
    for (auto& [held, entries] : replaces)
        if (held == id) {
            // A place given twice is kept twice; applied_to writes them in order, so the later one
            // stands.
            entries.emplace_back(place, std::move(entry));
            return *this;
        }
    replaces.emplace_back(id, std::vector<std::pair<std::size_t, Json>>{});
    replaces.back().second.emplace_back(place, std::move(entry));
    return *this;
}

// Members go in before the list is looked up, so the items also land on a list that `members`
// itself gave. For example {a: 1} with members {a: 2}, list b and items [7] becomes {a: 2, b:
// [7]}, whether b was absent or held something other than a list.
bool EntryAmend::apply_to(Json& entry) const {
    if (!entry.is_object()) return false;
    for (const auto& [key, value] : members.items()) entry[key] = value;
    Json& into = entry[list];
    if (!into.is_array()) into = Json::array();
    for (const auto& item : items) into.push_back(item);
    return true;
}

// Uses up the amend: after true its members and items are moved from, so it must not be applied
// again. False comes before anything is moved.
bool EntryAmend::move_into(Json& entry) {
    if (!entry.is_object()) return false;
    for (auto& [key, value] : members.get_ref<Json::object_t&>()) entry[key] = std::move(value);
    Json& into = entry[list];
    if (!into.is_array()) into = Json::array();
    for (auto& item : items) into.push_back(std::move(item));
    return true;
}

Change& Change::amend(DataSetId id, EntryAmend amend) {
    for (auto& [held, v] : sets)
        if (held == id) {
            if (Json* at = entry_at_place(v, amend.place)) amend.move_into(*at);
            return *this;
        }
    // The entry is already given whole, so the amend goes into that value and gets no slot of its
    // own. The search runs from the back because the last value for a place is the one that
    // stands.
    for (auto& [held, entries] : replaces)
        if (held == id)
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if (it->first == amend.place) {
                    amend.move_into(it->second);
                    return *this;
                }
    for (auto& [held, amended] : amends)
        if (held == id) {
            // Amends of one place stay apart and are made in turn: items [1] and then [2] for the
            // same list both end up on it, while a member set twice keeps the second value.
            amended.push_back(std::move(amend));
            return *this;
        }
    amends.emplace_back(id, std::vector<EntryAmend>{});
    amends.back().second.push_back(std::move(amend));
    return *this;
}

// The finer changes recorded before were meant for the old entries; left in, applied_to would make
// them on top of the new value.
Change& Change::set(DataSetId id, Json value) {
    std::erase_if(appends, [id](const auto& a) { return a.first == id; });
    std::erase_if(replaces, [id](const auto& r) { return r.first == id; });
    std::erase_if(amends, [id](const auto& a) { return a.first == id; });
    for (auto& [held, v] : sets)
        if (held == id) {
            v = std::move(value);
            return *this;
        }
    sets.emplace_back(id, std::move(value));
    return *this;
}

Change& Change::read(DataSetId id) {
    if (std::find(reads.begin(), reads.end(), id) == reads.end()) reads.push_back(id);
    return *this;
}

Change& Change::log(LogEntry entry) {
    if (!entry.tip_operacije.empty()) logs.push_back(std::move(entry));
    return *this;
}

Change& Change::remove_rows(DataSetId id, std::vector<std::int64_t> row_ids) {
    for (auto& [held, ids] : removed_rows)
        if (held == id) {
            ids.insert(ids.end(), row_ids.begin(), row_ids.end());
            return *this;
        }
    removed_rows.emplace_back(id, std::move(row_ids));
    return *this;
}

Change& Change::rewrite_rows(DataSetId id, std::vector<std::pair<std::int64_t, Json>> rows) {
    for (auto& [held, documents] : rewritten_rows)
        if (held == id) {
            for (auto& row : rows) documents.push_back(std::move(row));
            return *this;
        }
    rewritten_rows.emplace_back(id, std::move(rows));
    return *this;
}

// Sets that were only read do not count, nor do log entries.
bool Change::changes(DataSetId id) const {
    auto of = [id](const auto& s) { return s.first == id; };
    return std::any_of(sets.begin(), sets.end(), of) || std::any_of(appends.begin(), appends.end(), of) ||
           std::any_of(replaces.begin(), replaces.end(), of) || std::any_of(amends.begin(), amends.end(), of) ||
           std::any_of(removed_rows.begin(), removed_rows.end(), of) ||
           std::any_of(rewritten_rows.begin(), rewritten_rows.end(), of);
}

// The order matters: the new value first, then replaces and amends, whose places count the entries
// before any append, and the appends last. With [1, 2] held, 9 for place 1 and [3] appended, the
// result is [1, 9, 3]. Removed and rewritten rows go by row id, which a bare value does not carry,
// so they do not show here.
Json Change::applied_to(DataSetId id, const Json& held) const {
    Json value = held;
    for (const auto& [changed, v] : sets)
        if (changed == id) value = v;
    for (const auto& [changed, entries] : replaces)
        if (changed == id)
            for (const auto& [place, entry] : entries)
                if (Json* at = entry_at_place(value, place)) *at = entry;
    for (const auto& [changed, amended] : amends)
        if (changed == id)
            for (const EntryAmend& a : amended)
                if (Json* at = entry_at_place(value, a.place)) a.apply_to(*at);
    for (const auto& [changed, entries] : appends)
        if (changed == id) add_entries(value, entries);
    return value;
}

}  // namespace vlx::core
