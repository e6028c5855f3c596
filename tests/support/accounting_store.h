// Doubles for the accounting logic: a store held in memory that shapes what
// it keeps exactly as the data store does (keys written into entries, the
// keyed maps rebuilt on load), can refuse a read or a save, and counts
// saves; a fixed clock; an activity log that keeps its entries.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>

#include "accounting/accounting_data.h"
#include "core/data_sets.h"
#include "core/utils_storage.h"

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
    core::Status save(core::DataSetId id, Json& value) override {
        ++saves[id];
        if (refuse_saves.count(id)) return core::plain_failure("database is locked");
        put(id, value);
        return {};
    }

    std::set<core::DataSetId> unreadable;
    std::set<core::DataSetId> refuse_saves;
    std::map<core::DataSetId, int> saves;

private:
    std::map<core::DataSetId, Json> stored_;
};

class FixedClock : public system::Clock {
public:
    explicit FixedClock(QDateTime at = QDateTime(QDate(2024, 6, 15), QTime(10, 30, 0))) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};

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

}  // namespace vlx::test
