// Doubles for the accounting tests: a store held in memory for what only
// reads the sets (the calculator, the posting helpers); a probe of the
// process's data store for what writes them (the page commits through the
// owner of the sets); an activity log that keeps its entries.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>
#include <SQLiteCpp/SQLiteCpp.h>

#include "accounting/accounting_data.h"
#include "core/data_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/fixed_context.h"

namespace vlx::test {

class MemoryAccountingStore : public accounting::AccountingStore {
public:
    // Puts a set into the store as a save would leave it.
    void put(core::DataSetId id, Json value) { stored_[id] = core::stored_form(id, std::move(value)); }
    // The set as a load returns it.
    Json stored(core::DataSetId id) const {
        const auto it = stored_.find(id);
        return it == stored_.end() ? core::empty_value(id) : it->second;
    }

    core::LoadResult load(core::DataSetId id) override {
        if (unreadable.count(id)) return {core::empty_value(id), false, "disk I/O error"};
        return {stored(id), true, {}};
    }

    std::set<core::DataSetId> unreadable;

private:
    std::map<core::DataSetId, Json> stored_;
};

// The process's data store (a test's own working folder, so a WorkdirTest)
// as the accounting tests see it: a set put in as a save leaves it, read
// back, how many writes each set has seen, and the writes of chosen sets
// refused (their transaction fails and rolls back whole, as a locked
// database would make it).
class StoredBooks {
public:
    StoredBooks() {
        core::set_commit_step_hook([this](std::string_view table) {
            for (const auto id : refuse_saves)
                if (core::table_name(id) == table) throw std::runtime_error("database is locked");
        });
    }
    ~StoredBooks() { core::set_commit_step_hook(nullptr); }
    StoredBooks(const StoredBooks&) = delete;
    StoredBooks& operator=(const StoredBooks&) = delete;

    void put(core::DataSetId id, Json value) const {
        if (!core::save_set(id, value)) throw std::runtime_error("the set could not be put");
    }
    Json stored(core::DataSetId id) const { return core::load_set(id).data; }
    // The set's write counter: one more for every save or commit of it.
    std::int64_t writes(core::DataSetId id) const {
        const auto mark = core::read_set_mark(id);
        return mark ? mark->writes : -1;
    }
    // A row that is no JSON, so every read of the set fails.
    void make_unreadable(core::DataSetId id) const {
        SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO " + std::string(core::table_name(id)) + " (json) VALUES ('not json')");
    }

    std::set<core::DataSetId> refuse_saves;
};

// `sets` with its owner's clock fixed at `clock`, for a fixture whose page
// data is made in a member initialiser.
inline core::SetsOwner& clocked(core::SetsOwner& sets, const core::Clock& clock) {
    sets.set_context(core::Context(clock));
    return sets;
}

struct LogEntry {
    std::string tip;
    std::string opis;
    bool operator==(const LogEntry&) const = default;
};

class RecordingLog {
public:
    accounting::ActivityLog sink() {
        return [this](std::string_view tip, std::string_view opis) {
            entries.push_back({std::string(tip), std::string(opis)});
        };
    }
    std::vector<LogEntry> entries;
};

// The activity log as stored: type and description of every entry, oldest
// first.
inline std::vector<LogEntry> stored_log() {
    std::vector<LogEntry> out;
    const Json log = core::load_set(core::DataSetId::logovi).data;
    for (const auto& e : log)
        out.push_back({e.value("tip_operacije", ""), e.value("opis", "")});
    return out;
}

}  // namespace vlx::test
