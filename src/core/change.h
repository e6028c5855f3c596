// What one operation changes, as data: the sets it replaced, the entries it
// appended or gave new values, the rows it took out, the sets it only read
// and its log entries; the owner of the sets stores all of it in one
// transaction or none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/log_entry.h"

namespace vlx::core {

// An entry of a held list (an object) given new values of some of its
// members and elements appended to one of its list members, without a copy
// of the rest: a posting's new balance and transaction on its bank account.
struct EntryAmend {
    std::size_t place = 0;
    Json members = Json::object();  // member to its new value
    std::string list;               // the list member `items` go after
    Json items = Json::array();

    // `entry` amended: each member set, the items appended to the list (a
    // list made of it when it holds none). False, nothing done, when
    // `entry` is no object.
    bool apply_to(Json& entry) const;
    // The same, moving the values in.
    bool move_into(Json& entry);
};

// What one operation changes: the new value of every set it changed and the
// log entries to store with them, written together or not at all.
struct Change {
    std::vector<std::pair<DataSetId, Json>> sets;
    // New entries of held sets: members of a map (key to value) or elements
    // of a list, added after what the set holds.
    std::vector<std::pair<DataSetId, Json>> appends;
    // New values of entries held sets have, by place: elements of a list, or
    // the values of a keyed map's members (their keys stay).
    std::vector<std::pair<DataSetId, std::vector<std::pair<std::size_t, Json>>>> replaces;
    // Entries of held lists amended where they are, in the order given.
    std::vector<std::pair<DataSetId, std::vector<EntryAmend>>> amends;
    // Sets the result was computed from without changing them: the commit
    // checks they are still as read, as it checks the changed ones.
    std::vector<DataSetId> reads;
    // Stored rows of list sets taken out by their row ids (LoadedSets::rows
    // gives them), rows that do not read among them; the other rows stay as
    // stored.
    std::vector<std::pair<DataSetId, std::vector<std::int64_t>>> removed_rows;
    // Stored rows of list sets given new documents by their row ids; the
    // other rows stay as stored.
    std::vector<std::pair<DataSetId, std::vector<std::pair<std::int64_t, Json>>>> rewritten_rows;
    std::vector<LogEntry> logs;

    // The set's new value; a later value of the same set replaces it, and
    // the entries appended to it before.
    Change& set(DataSetId id, Json value);
    // `entries` added to the set: to its new value when the change sets one,
    // else after the held entries once the store took them, without a copy
    // of the set. A member whose key the map already holds replaces its
    // value there, as `map[key] = value` does.
    Change& append(DataSetId id, Json entries);
    // The set's entry at `place` (of those it holds before any append)
    // becomes `entry`: in its new value when the change sets one, else in
    // the held set once the store took it, without a copy of the set.
    Change& replace(DataSetId id, std::size_t place, Json entry);
    // The set's entry at `amend.place` amended (EntryAmend::apply_to): in its
    // new value or its new entry when the change gives one, else in the held
    // set once the store took it; only the amended parts of the entry's
    // stored text are made anew where the store knows its text.
    Change& amend(DataSetId id, EntryAmend amend);
    Change& read(DataSetId id);
    // The stored rows of those ids out of the set, as the rows were held
    // when the operation read them (LoadedSets::rows): the commit checks the
    // set is still stored as they were read.
    Change& remove_rows(DataSetId id, std::vector<std::int64_t> row_ids);
    // The stored rows of those ids given the documents, checked as
    // remove_rows checks them.
    Change& rewrite_rows(DataSetId id, std::vector<std::pair<std::int64_t, Json>> rows);
    // An entry with an empty type is nothing to log and is left out.
    Change& log(LogEntry entry);
    bool changes(DataSetId id) const;
    // The set as it stands after the change over `held`, its value before
    // (what a commit would leave): for tests and checks over literal sets.
    Json applied_to(DataSetId id, const Json& held) const;
    bool empty() const {
        return sets.empty() && appends.empty() && replaces.empty() && amends.empty() && removed_rows.empty() &&
               rewritten_rows.empty() && logs.empty();
    }
};

// `entries` added to `value` as Change::append adds them.
void add_entries(Json& value, Json entries);
// The entry at `place` of a list or a map (its value), as Change::replace
// counts places; null outside them.
const Json* entry_at_place(const Json& value, std::size_t place);
Json* entry_at_place(Json& value, std::size_t place);

// What an operation computed: the change to store, and what its page shows
// of it once stored (the code it used, the number it gave, its message key).
template <class Shown>
struct Outcome {
    Change change;
    Shown shown{};
};

}  // namespace vlx::core
