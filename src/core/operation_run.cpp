// One operation through the owner (core::commit): computed over the held
// sets, its entries gathered by set, committed with the marks it was
// computed from, and computed again on the current sets when another
// workstation wrote one of them meanwhile.
#include "core/loaded_sets.h"

#include "core/text_lookup.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include <sqlite3.h>

namespace vlx::core {

Json set_not_read_reason(DataSetId id) {
    return keyed_field(NAMED_SET_NOT_READ_KEY, "the stored data could not be read ({skup})",
                       Json{{"skup", shown_name_field(id)}});
}

Failure set_not_read(DataSetId id) {
    return Failure{std::string(NOT_SAVED_KEY), Json{{"e", set_not_read_reason(id)}}, "Not saved: {e}"};
}

namespace {

// Whether `entries` can go after what `held` holds without a copy: the same
// shape, and no member's key held already (`holds_key`; the change is then
// made on a copy, as a new value).
bool appends_in_place(const Json& held, const Json& entries, const std::function<bool(std::string_view)>& holds_key) {
    if (held.is_array() && entries.is_array()) return true;
    if (!held.is_object() || !entries.is_object()) return false;
    for (const auto& [key, entry] : entries.get_ref<const Json::object_t&>())
        if (holds_key(key)) return false;
    return true;
}

// New values put at their places of `value`.
void replace_entries(Json& value, std::vector<std::pair<std::size_t, Json>>& entries) {
    for (auto& [place, entry] : entries) {
        Json* at = entry_at_place(value, place);
        if (!at)
            throw std::invalid_argument("no entry " + std::to_string(place) + " in the set (" + value.type_name() +
                                        " of " + std::to_string(value.size()) + ")");
        *at = std::move(entry);
    }
}

// A change the store did not take, with the reason (a text of the system,
// or a keyed field).
Failure not_saved(Json why) { return Failure{std::string(NOT_SAVED_KEY), Json{{"e", std::move(why)}}, "Not saved: {e}"}; }

// Why the store failed, shown in the window's language: the database's own
// words ("database or disk is full") are English only, and are given as
// they are only for a failure of no kind named here.
Json store_reason(const CommitResult& done) {
    switch (done.code & 0xff) {
        case SQLITE_FULL: return keyed_field("baza_disk_pun", "the disk is full");
        case SQLITE_IOERR: return keyed_field("baza_greska_diska", "the disk could not be read or written");
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return keyed_field("baza_zauzeta", "the database is in use on another workstation");
        case SQLITE_READONLY:
        case SQLITE_PERM: return keyed_field("baza_samo_za_citanje", "the database cannot be written");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return keyed_field("baza_ostecena", "the database file is damaged");
        case SQLITE_CANTOPEN: return keyed_field("baza_nije_otvorena", "the database file could not be opened");
        default: return done.error;
    }
}

// The refusal a commit that stored nothing ends in, or nothing when the
// sets that moved are to be read again and the operation computed anew.
// Nothing broke when the outcome is unknown or others kept writing: the
// user looks, or tries again, so those two are warnings.
std::optional<Failure> refusal_after(const CommitResult& done, int attempt, int tries) {
    if (done.unconfirmed)
        return Failure{std::string(OUTCOME_UNKNOWN_KEY), Json{{"e", store_reason(done)}},
                       "Whether this was saved could not be confirmed ({e}). Look at the stored data before "
                       "entering it again.",
                       MessageKind::warning};
    if (done.moved.empty()) return not_saved(store_reason(done));
    if (attempt >= tries)
        return Failure{std::string(KEPT_MOVING_KEY), Json::object(),
                       "Another workstation kept changing the same data; nothing was saved. Please try again.",
                       MessageKind::warning};
    return std::nullopt;
}

}  // namespace

// One pass of run() over a change the operation computed: its entries
// gathered by the set they belong to, the writes planned and, after a
// commit that holds, the held sets given what it stored. Nothing held is
// changed before that, so a refused or failed commit leaves the held sets
// as they were. Neither copied nor moved: the writes point into it.
struct LoadedSets::Attempt {
    Attempt(LoadedSets& owner, Change computed) : sets(owner), change(std::move(computed)) {}
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    // Refused when a set the change appends to or gives new entries did not
    // read; the new entries of a set the change sets whole go into that value.
    std::optional<Failure> fold_entries();
    // The entries appended to each held set and its entries given new
    // values, as one EntryChanges where they fit the held set; else the held
    // set copied with them joins change.sets. A set given no entry at all is
    // only read. Refused when an entry does not fit its set.
    std::optional<Failure> gather_entries();
    // The writes of the commit, each set with the mark it was read at, and
    // the sets only read. Refused when a set to write did not read.
    std::optional<Failure> plan_writes();
    // After a commit that holds: the written sets held as a load returns
    // them, with their new marks.
    void take_outcome(const CommitResult& done);

    LoadedSets& sets;
    Change change;
    // Per set changed entry by entry, its changes (reserved: writes point in).
    std::vector<std::pair<DataSetId, EntryChanges>> entries;
    std::vector<SetWrite> writes;
};

std::optional<Failure> LoadedSets::Attempt::fold_entries() {
    for (const auto& [id, added] : change.appends)
        if (!sets.slot(id).ok) return set_not_read(id);
    for (const auto& [id, changed] : change.replaces)
        if (!sets.slot(id).ok) return set_not_read(id);
    for (const auto& [id, amended] : change.amends)
        if (!sets.slot(id).ok) return set_not_read(id);
    // New values of entries of a set the change sets whole go into that value.
    for (auto& [id, changed] : change.replaces)
        for (auto& [set_id, value] : change.sets)
            if (set_id == id) {
                try {
                    replace_entries(value, changed);
                } catch (const std::invalid_argument& e) {
                    return not_saved(e.what());
                }
                changed.clear();
            }
    std::erase_if(change.replaces, [](const auto& r) { return r.second.empty(); });
    return std::nullopt;
}

namespace {

// The amends of the held list `held` where they can stay amends: each of
// its own place, an object the set holds there, in a plain list; nothing
// otherwise.
std::optional<std::vector<EntryAmend>> amends_in_place(const DataSetInfo& set, const Json& held,
                                                        std::vector<EntryAmend>& amended,
                                                        const std::vector<std::pair<std::size_t, Json>>& replaced) {
    if (set.layout != RowLayout::list || !held.is_array()) return std::nullopt;
    std::vector<EntryAmend> kept = std::move(amended);
    amended.clear();
    // Stable: two amends of one place are made in the order given.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.place < b.place; });
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::size_t place = kept[i].place;
        const bool replaced_too =
                std::any_of(replaced.begin(), replaced.end(), [&](const auto& r) { return r.first == place; });
        const bool fits = place < held.size() && held[place].is_object() && (i == 0 || kept[i - 1].place != place) &&
                          !replaced_too;
        if (!fits) {
            amended = std::move(kept);
            return std::nullopt;
        }
    }
    return kept;
}

// New values by place, ascending, the last one given for a place kept.
std::vector<std::pair<std::size_t, Json>> by_place(std::vector<std::pair<std::size_t, Json>> changed) {
    std::stable_sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::size_t, Json>> kept;
    kept.reserve(changed.size());
    for (auto& entry : changed) {
        if (!kept.empty() && kept.back().first == entry.first)
            kept.back().second = std::move(entry.second);
        else
            kept.push_back(std::move(entry));
    }
    return kept;
}

}  // namespace

std::optional<Failure> LoadedSets::Attempt::gather_entries() {
    std::vector<DataSetId> changed_ids;
    for (const auto& [id, changed] : change.replaces) changed_ids.push_back(id);
    for (const auto& [id, added] : change.appends)
        if (std::find(changed_ids.begin(), changed_ids.end(), id) == changed_ids.end()) changed_ids.push_back(id);
    for (const auto& [id, amended] : change.amends)
        if (std::find(changed_ids.begin(), changed_ids.end(), id) == changed_ids.end()) changed_ids.push_back(id);
    entries.reserve(changed_ids.size());
    for (const DataSetId id : changed_ids) {
        const Json& held = sets.slots_[static_cast<std::size_t>(id)].value;
        const auto of = [id](const auto& e) { return e.first == id; };
        const auto r = std::find_if(change.replaces.begin(), change.replaces.end(), of);
        const auto a = std::find_if(change.appends.begin(), change.appends.end(), of);
        const auto m = std::find_if(change.amends.begin(), change.amends.end(), of);
        auto* new_values = r != change.replaces.end() ? &r->second : nullptr;
        Json* added = a != change.appends.end() ? &a->second : nullptr;
        std::vector<EntryAmend> no_amends;
        std::vector<EntryAmend>& amended = m != change.amends.end() ? m->second : no_amends;
        static const std::vector<std::pair<std::size_t, Json>> none;
        std::optional<std::vector<EntryAmend>> in_place =
                amends_in_place(info(id), held, amended, new_values ? *new_values : none);
        if (!in_place && !amended.empty()) {
            // Amends that cannot stay amends become the new values of their
            // entries, each made from the held one.
            if (!new_values) {
                change.replaces.emplace_back(id, std::vector<std::pair<std::size_t, Json>>{});
                new_values = &change.replaces.back().second;
            }
            for (EntryAmend& amend : amended) {
                auto same = std::find_if(new_values->rbegin(), new_values->rend(),
                                         [&](const auto& v) { return v.first == amend.place; });
                if (same == new_values->rend()) {
                    const Json* entry = entry_at_place(held, amend.place);
                    if (!entry) return not_saved("no entry " + std::to_string(amend.place) + " in the set");
                    new_values->emplace_back(amend.place, *entry);
                    same = new_values->rbegin();
                }
                if (!amend.move_into(same->second)) return not_saved("an amended entry that is no object");
            }
            amended.clear();
        }
        const bool fits =
            (!new_values || std::all_of(new_values->begin(), new_values->end(),
                                        [&](const auto& e) { return entry_at_place(held, e.first) != nullptr; })) &&
            (!added || appends_in_place(held, *added, [&](std::string_view key) { return has_key(sets, id, key); }));
        if (fits) {
            EntryChanges changes;
            if (new_values) changes.replaced = by_place(std::move(*new_values));
            if (in_place) changes.amended = std::move(*in_place);
            if (added && !added->empty()) changes.appended = std::move(*added);
            // Nothing to write: its mark is checked as a set read, and no
            // other workstation is made to read it again.
            if (changes.replaced.empty() && changes.amended.empty() && changes.appended.is_null())
                change.read(id);
            else
                entries.emplace_back(id, std::move(changes));
            continue;
        }
        Json copy = held;
        try {
            if (new_values) replace_entries(copy, *new_values);
            if (in_place)
                for (EntryAmend& amend : *in_place) amend.move_into(*entry_at_place(copy, amend.place));
            if (added) add_entries(copy, std::move(*added));
        } catch (const std::invalid_argument& e) {
            return not_saved(e.what());
        }
        change.sets.emplace_back(id, std::move(copy));
    }
    change.appends.clear();
    change.replaces.clear();
    change.amends.clear();
    return std::nullopt;
}

std::optional<Failure> LoadedSets::Attempt::plan_writes() {
    // Reserved whole: the writes by row id are found again by pointer.
    writes.reserve(change.sets.size() + entries.size() + change.removed_rows.size() + change.rewritten_rows.size() +
                   change.reads.size());
    const std::uint64_t epoch = set_marks_epoch();
    // A set never read, or read before our own restore or reset, cannot be
    // vouched for: it counts as moved.
    const auto vouched = [epoch](const Slot& s) { return s.held && s.ok && s.mark && s.epoch == epoch; };
    for (auto& [id, value] : change.sets) {
        const Slot& s = sets.slot(id);
        if (!s.ok) return set_not_read(id);
        // What is held lets the store write only the rows that differ from it.
        SetWrite write{id, &value, SetMark{}, nullptr};
        if (vouched(s)) {
            write.expected = s.mark;
            write.held = &s.value;
        }
        writes.push_back(std::move(write));
    }
    for (auto& [id, changes] : entries) {
        const Slot& s = sets.slot(id);
        SetWrite write{id, nullptr, vouched(s) ? s.mark : SetMark{}, &s.value};
        write.entries = &changes;
        writes.push_back(std::move(write));
    }
    // Rows taken out or rewritten by id are checked against the mark they
    // were read at; one write per set.
    const auto by_row_id = [&](DataSetId id) -> std::variant<SetWrite*, Failure> {
        for (auto& write : writes)
            if (write.id == id && write.by_row_id()) return &write;
        const RowSlot& r = sets.row_slot(id);
        if (!r.read || !r.held.ok) return set_not_read(id);
        writes.push_back(SetWrite{id, nullptr, r.current && r.epoch == epoch ? r.held.mark : SetMark{}, nullptr});
        return &writes.back();
    };
    for (auto& [id, row_ids] : change.removed_rows) {
        auto write = by_row_id(id);
        if (auto* refused = std::get_if<Failure>(&write)) return *refused;
        auto& removed = std::get<SetWrite*>(write)->removed_rows;
        removed.insert(removed.end(), row_ids.begin(), row_ids.end());
    }
    for (auto& [id, rows] : change.rewritten_rows) {
        auto write = by_row_id(id);
        if (auto* refused = std::get_if<Failure>(&write)) return *refused;
        auto& rewritten = std::get<SetWrite*>(write)->rewritten_rows;
        for (auto& row : rows) rewritten.push_back(std::move(row));
    }
    for (const DataSetId id : change.reads) {
        if (change.changes(id)) continue;
        const Slot& s = sets.slot(id);
        writes.push_back(SetWrite{id, nullptr, vouched(s) ? s.mark : SetMark{}, nullptr});
    }
    return std::nullopt;
}

void LoadedSets::Attempt::take_outcome(const CommitResult& done) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SetWrite& write = writes[i];
        if (write.by_row_id()) {
            // The rows taken out go and the rewritten ones take their new
            // documents; what the commit appended to the set beside them is
            // read at the next load_changed_rows.
            RowSlot& r = sets.row_slot(write.id);
            const auto& gone = write.removed_rows;
            std::erase_if(r.held.rows, [&](const StoredRow& row) {
                return std::find(gone.begin(), gone.end(), row.row_id) != gone.end();
            });
            for (auto& [row_id, document] : write.rewritten_rows) {
                const auto at = std::lower_bound(r.held.rows.begin(), r.held.rows.end(), row_id,
                                                 [](const StoredRow& row, std::int64_t id) { return row.row_id < id; });
                if (at != r.held.rows.end() && at->row_id == row_id) at->document = std::move(document);
            }
            r.current = false;
            continue;
        }
        if (write.value) {
            sets.hold(write.id, std::move(*write.value), true, done.marks[i]);
        } else if (write.entries) {
            if (write.entries->whole)
                sets.hold(write.id, std::move(*write.entries->whole), true, done.marks[i]);
            else
                sets.take_entries(write.id, std::move(*write.entries), done.marks[i]);
        }
    }
}

Result<Change> LoadedSets::compute(const Operation& operation, SetsUsed& read_now) {
    struct Watch {
        const LoadedSets& sets;
        ~Watch() { sets.read_by_operation_ = nullptr; }
    } watch{*this};
    read_by_operation_ = &read_now;
    return operation(*this);
}

std::optional<Failure> LoadedSets::unread_set_used(const SetsUsed& read_now) const {
    for (const DataSetId id : read_now.looked_at)
        if (!slot(id).ok && std::find(read_now.checked.begin(), read_now.checked.end(), id) == read_now.checked.end())
            return set_not_read(id);
    return std::nullopt;
}

bool LoadedSets::read_unread_sets_again(const SetsUsed& read_now, const Result<Change>& computed) {
    std::vector<DataSetId> whole;
    const auto note_if_unread = [&](DataSetId id) {
        if (!slot(id).ok) note_in(whole, id);
    };
    for (const DataSetId id : read_now.looked_at) note_if_unread(id);
    for (const DataSetId id : read_now.checked) note_if_unread(id);
    std::vector<DataSetId> by_rows;
    const auto note_rows_if_unread = [&](DataSetId id) {
        const RowSlot& r = row_slot(id);
        if (r.read && !r.held.ok) note_in(by_rows, id);
    };
    for (const DataSetId id : read_now.rows_looked_at) note_rows_if_unread(id);
    if (computed) {
        const Change& change = computed.value();
        for (const auto& [id, value] : change.sets) note_if_unread(id);
        for (const auto& [id, entries] : change.appends) note_if_unread(id);
        for (const auto& [id, entries] : change.replaces) note_if_unread(id);
        for (const auto& [id, amended] : change.amends) note_if_unread(id);
        for (const auto& [id, row_ids] : change.removed_rows) note_rows_if_unread(id);
        for (const auto& [id, rows] : change.rewritten_rows) note_rows_if_unread(id);
    }
    if (whole.empty() && by_rows.empty()) return false;
    read(whole, false);
    for (const DataSetId id : by_rows) load_changed_rows(id);
    return true;
}

Status LoadedSets::run(const Operation& operation, int tries) {
    // Nested inside a computation it would end the first one's record of
    // what it read, and commit before the first had decided anything.
    if (read_by_operation_)
        return Failure{std::string(BUSY_KEY), Json::object(),
                       "Another operation is still being computed; this one was not started. Please try again."};
    SetsUsed read_now;
    Result<Change> computed = compute(operation, read_now);
    // A set whose last read failed (a share that dropped, a disk fault
    // during a refresh) is read again once and the operation computed on
    // what it reads; only a set that still does not read refuses it.
    if (read_unread_sets_again(read_now, computed)) computed = compute(operation, read_now = SetsUsed{});
    for (int attempt = 1;; ++attempt) {
        if (auto refused = unread_set_used(read_now)) return *refused;
        if (!computed) return computed.error();
        if (computed.value().empty()) return {};
        Attempt pass(*this, std::move(computed.value()));
        // The entries carry the time of the context the operation was given.
        for (LogEntry& entry : pass.change.logs)
            if (entry.datum_vreme.empty())
                entry.datum_vreme = context_.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        if (auto refused = pass.fold_entries()) return *refused;
        if (auto refused = pass.gather_entries()) return *refused;
        if (auto refused = pass.plan_writes()) return *refused;
        CommitResult done = commit_sets(pass.writes, pass.change.logs);
        if (done.ok) {
            pass.take_outcome(done);
            return {};
        }
        if (auto refused = refusal_after(done, attempt, tries)) return *refused;
        // Of the sets that moved, those held row by row for this operation
        // are read row by row, the others whole.
        std::vector<DataSetId> stale;
        for (const DataSetId id : done.moved) {
            const bool by_rows = std::any_of(pass.writes.begin(), pass.writes.end(), [id](const SetWrite& w) {
                return w.id == id && w.by_row_id();
            });
            if (by_rows)
                load_changed_rows(id);
            else
                stale.push_back(id);
        }
        // The sets it looked at that were read before the marks were
        // dropped (the file was replaced, or restored) are read with them.
        for (const DataSetId id : read_now.looked_at) {
            const Slot& s = slots_[static_cast<std::size_t>(id)];
            if (s.held && s.mark && s.epoch != set_marks_epoch()) note_in(stale, id);
        }
        read(stale, false);
        computed = compute(operation, read_now = SetsUsed{});
    }
}

}  // namespace vlx::core
