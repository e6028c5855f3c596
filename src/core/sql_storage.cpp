// SqlStorage: loads, saves and appends over a kept connection, and the commit
// of several sets in one transaction, with a check of its outcome when unknown.
#include "core/storage_internal.h"

#include <exception>
#include <iostream>

#include <simdjson.h>

#include "core/app_logger.h"

namespace vlx::core {

using namespace store_internal;

// ---- Storage and SqlStorage -----------------------------------------------

LoadResult Storage::load_checked(std::string_view) { throw std::logic_error("Storage.load is not implemented"); }

bool Storage::save(std::string_view, Json&) { throw std::logic_error("Storage.save is not implemented"); }

SqlStorage::SqlStorage(std::string db_path, bool rollback_journal, int busy_timeout_ms, bool create_missing)
    : path_(std::move(db_path)),
      rollback_journal_(rollback_journal),
      busy_timeout_ms_(busy_timeout_ms),
      create_missing_(create_missing),
      memory_(std::make_shared<RowMemory>()) {
    ensure_tables();
}

void SqlStorage::ensure_tables() {
    auto lease = connection();
    SQLite::Database& db = *lease;
    rows::create_tables(db);
}

LoadResult SqlStorage::load_checked(std::string_view name) {
    try {
        const auto table = table_for(name);
        if (!table) throw StorageError("no such table: " + std::string(name));
        auto lease = connection();
        SQLite::Database& db = *lease;
        return {shape_documents(*table, rows::read_documents(db, *table)), true, {}};
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.load(" << name << "): " << e.what() << std::endl;
        return {empty_shape(name), false, e.what()};
    }
}

bool SqlStorage::save(std::string_view name, Json& data) { return save(name, data, nullptr); }

bool SqlStorage::save(std::string_view name, Json& data, std::string* error, SetMark* mark_after) {
    try {
        const auto table = table_for(name);
        if (!table) throw StorageError("no such table: " + std::string(name));
        auto lease = connection();
        SQLite::Database& db = *lease;
        rows::replace_rows(db, *table, data, mark_after);
        return true;
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.save(" << name << "): " << e.what() << std::endl;
        if (error) *error = e.what();
        return false;
    }
}

std::vector<SqlStorage::MarkedRead> SqlStorage::read_changed(const std::vector<DataSetId>& ids,
                                                             const std::vector<std::optional<SetMark>>& known) {
    std::vector<MarkedRead> out(ids.size());
    // Sets whose read never came: each fails with `why`.
    auto fail_from = [&](std::size_t first, const std::string& why) {
        for (std::size_t i = first; i < ids.size(); ++i) {
            std::cout << "[ERROR] SqlStorage.load(" << table_name(ids[i]) << ".json): " << why << std::endl;
            out[i] = MarkedRead{true, {empty_value(ids[i]), false, why}, SetMark{}};
        }
    };
    std::size_t next = 0;
    try {
        const std::uint64_t epoch = set_marks_epoch();
        auto lease = connection();
        // Found to be another file than the marks were read from: every
        // set is read again.
        const bool replaced = set_marks_epoch() != epoch;
        SQLite::Database& db = *lease;
        std::optional<SQLite::Transaction> tx;
        for (; next < ids.size(); ++next) {
            const std::string_view table = table_name(ids[next]);
            auto& slot = out[next];
            try {
                // A failed read may have ended the transaction (SQLite rolls
                // back after a full disk or an I/O error): the sets after it
                // are read in one of their own, each mark with its rows.
                if (!tx || sqlite3_get_autocommit(db.getHandle())) tx.emplace(db, SQLite::TransactionBehavior::DEFERRED);
                slot.mark = rows::read_mark(db, table);
                if (!replaced && next < known.size() && known[next] && *known[next] == slot.mark) continue;
                slot.read = true;
                std::vector<std::int64_t> row_ids;
                slot.result = {shape_documents(table, rows::read_documents(db, table, &row_ids)), true, {}};
                memory_->read(ids[next], slot.mark, std::move(row_ids));
            } catch (const std::exception& e) {
                std::cout << "[ERROR] SqlStorage.load(" << table << ".json): " << e.what() << std::endl;
                slot = MarkedRead{true, {empty_value(ids[next]), false, e.what()}, SetMark{}};
            }
        }
        // What was read stands whatever the end of a read transaction says.
        try {
            if (tx && !sqlite3_get_autocommit(db.getHandle())) tx->commit();
        } catch (const std::exception& e) {
            std::cout << "[WARNING] SqlStorage.load: the read transaction did not end cleanly: " << e.what()
                      << std::endl;
        }
    } catch (const std::exception& e) {
        // No connection to the file: none of the sets not yet read is.
        fail_from(next, e.what());
    }
    return out;
}

bool SqlStorage::append_record(std::string_view name, const std::function<Json(std::size_t)>& make_record,
                               std::size_t keep_last, std::string* error) {
    try {
        const std::string_view table = list_table(name);
        if (keep_last == 0) throw StorageError("nothing would be kept");
        auto lease = connection();
        SQLite::Database& db = *lease;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        ConnectionMemory* memory = memory_of(db.getHandle());
        if (memory) memory->begin_write();
        const std::size_t rows = append_rows(db, table, 1, make_record, keep_last);
        // Only the log moved: the marks this connection kept of the other
        // sets still hold, and the next check reads none of them again.
        if (memory) memory->wrote({table});
        const SetMark mark = mark_after(db, table, static_cast<std::int64_t>(rows));
        tx.commit();
        if (memory) memory->keep_mark(table, mark);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

namespace {

// The connection's synchronous setting lowered to NORMAL for one write in
// write-ahead mode, and put back after it.
class UnsyncedWrite {
public:
    UnsyncedWrite(SQLite::Database& db, bool wanted) : db_(db) {
        if (!wanted) return;
        {
            RawStatement mode(db, "PRAGMA journal_mode");
            if (!mode.step() || mode.text(0) != "wal") return;
        }
        RawStatement level(db, "PRAGMA synchronous");
        before_ = level.step() ? level.int64(0) : -1;
        if (before_ <= 1) return;  // NORMAL or OFF already
        db.exec("PRAGMA synchronous=NORMAL");
    }
    ~UnsyncedWrite() {
        if (before_ <= 1) return;
        try {
            db_.exec("PRAGMA synchronous=" + std::to_string(before_));
        } catch (const std::exception&) {
            // The connection closes after the failed call, and opens as before.
        }
    }
    UnsyncedWrite(const UnsyncedWrite&) = delete;
    UnsyncedWrite& operator=(const UnsyncedWrite&) = delete;

private:
    SQLite::Database& db_;
    std::int64_t before_ = -1;
};

}  // namespace

namespace {

// The numbers of the latest commits, kept among the counters in the
// commit's own transaction: "#commit:<number>" holds the place the commit
// took in the count of "#commits". No table has a name that begins with '#'.
constexpr std::string_view COMMITS_ROW = "#commits";
constexpr std::string_view COMMIT_ROW_PREFIX = "#commit:";
// A commit's number is asked for right after its COMMIT failed: so many
// commits of other workstations in between are far beyond what comes.
constexpr std::int64_t KEPT_COMMITS = 128;

std::string commit_row(std::int64_t number) { return std::string(COMMIT_ROW_PREFIX) + std::to_string(number); }

// What a commit leaves to tell afterwards whether it stands: its number, and
// the count of commits kept before it.
struct CommitWitness {
    std::int64_t number = 0;
    std::int64_t place_before = 0;
};

// The commit's number put among the kept ones, and the oldest beyond
// KEPT_COMMITS taken out; inside its write transaction.
void keep_commit_number(SQLite::Database& db, const CommitWitness& witness) {
    rows::create_write_counters(db);
    const std::int64_t place = witness.place_before + 1;
    {
        RawStatement count(db, "INSERT INTO " + ident(SET_WRITES_TABLE) +
                                       " (name, writes) VALUES (?1, ?2) ON CONFLICT(name) DO UPDATE SET writes = ?2");
        count.bind_text(1, COMMITS_ROW);
        count.bind_int64(2, place);
        count.run();
    }
    const std::string row = commit_row(witness.number);
    {
        RawStatement put(db, "INSERT INTO " + ident(SET_WRITES_TABLE) +
                                     " (name, writes) VALUES (?1, ?2) ON CONFLICT(name) DO UPDATE SET writes = ?2");
        put.bind_text(1, row);
        put.bind_int64(2, place);
        put.run();
    }
    // The names of the kept numbers are the ones from the prefix up to the
    // character after its ':'.
    std::string past = std::string(COMMIT_ROW_PREFIX);
    past.back() = static_cast<char>(past.back() + 1);
    RawStatement prune(db, "DELETE FROM " + ident(SET_WRITES_TABLE) + " WHERE name > ?1 AND name < ?2 AND writes <= ?3");
    prune.bind_text(1, COMMIT_ROW_PREFIX);
    prune.bind_text(2, past);
    prune.bind_int64(3, place - KEPT_COMMITS);
    prune.run();
}

enum class CommitOutcome { stored, not_stored, unknown };

// Whether the commit of `witness` is in the file, read over a connection
// of its own (the one that failed is closed by then): its number among the
// kept ones means it stands; missing while it could not have been taken out
// yet, it does not. Commits of other workstations since change neither.
// Unknown when the file cannot be read, or so many commits came since that
// its number would have been taken out.
CommitOutcome stored_outcome(const std::string& path, int busy_timeout_ms, bool rollback_journal,
                             const CommitWitness& witness) {
    try {
        const auto db = kept::open(path, SQLite::OPEN_READWRITE, busy_timeout_ms, rollback_journal);
        SQLite::Transaction tx(*db, SQLite::TransactionBehavior::DEFERRED);
        if (rows::read_counter(*db, commit_row(witness.number)).writes > 0) return CommitOutcome::stored;
        const std::int64_t places = rows::read_counter(*db, COMMITS_ROW).writes;
        tx.commit();
        return places - witness.place_before <= KEPT_COMMITS ? CommitOutcome::not_stored : CommitOutcome::unknown;
    } catch (const std::exception& e) {
        qCCritical(lcCore).noquote().nospace() << "SqlStorage.commit: the outcome could not be read: " << e.what();
        return CommitOutcome::unknown;
    }
}

}  // namespace

namespace {

// Takes the rows of those ids out of the table (ids it does not hold pass)
// inside the caller's write transaction; how many went.
std::int64_t remove_rows_by_id(SQLite::Database& db, std::string_view table, const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return 0;
    RawStatement remove(db, "DELETE FROM " + ident(table) + " WHERE id = ?");
    std::int64_t removed = 0;
    for (const std::int64_t id : ids) {
        remove.bind_int64(1, id);
        remove.run();
        removed += sqlite3_changes(db.getHandle());
    }
    if (auto& hook = commit_step_hook()) hook(table);
    return removed;
}

// Stored rows given new documents by their row ids, inside the caller's
// write transaction; how many were still there. A row gone meanwhile is
// not written again.
// The documents are left in their stored form (numbers as a save of the
// set stores them), as a read of the rows gives them.
std::int64_t rewrite_rows_by_id(SQLite::Database& db, DataSetId set, std::vector<std::pair<std::int64_t, Json>>& rows) {
    if (rows.empty()) return 0;
    const std::string_view table = table_name(set);
    RawStatement update(db, "UPDATE " + ident(table) + " SET json = ?, updated_at = CURRENT_TIMESTAMP WHERE id = ?");
    std::int64_t rewritten = 0;
    for (auto& [id, document] : rows) {
        convert_numeric_fields_of(info(set), document);
        const std::string text = checked_text(document);  // bound without a copy
        update.bind_text(1, text);
        update.bind_int64(2, id);
        update.run();
        rewritten += sqlite3_changes(db.getHandle());
    }
    if (auto& hook = commit_step_hook()) hook(table);
    return rewritten;
}

}  // namespace

namespace {

// One commit's work, step by step: plan each set's rows before the write
// lock, check the marks under it, write, then record the marks and what the
// store now knows of each set's rows.
struct CommitSteps {
    std::vector<SetWrite>& writes;
    SqlStorage::RowMemory& memory;
    std::vector<const LogEntry*> entries;
    std::vector<RowPlan> plans;
    // What the store knew of each set's rows when the plans were made.
    std::vector<std::shared_ptr<const SqlStorage::RowMemory::Rows>> known_rows;
    // Rows left in each set whose rows were taken out by id.
    std::vector<std::int64_t> rows_left;
    std::vector<std::string_view> written;
    std::optional<SetMark> log_mark;

    CommitSteps(std::vector<SetWrite>& w, const std::vector<LogEntry>& logs, SqlStorage::RowMemory& m)
        : writes(w), memory(m) {
        for (const auto& entry : logs)
            if (!entry.tip_operacije.empty()) entries.push_back(&entry);
    }

    // What to write is decided, and the texts made, before the write lock
    // is taken: rows the store knows at the expected mark are written one by
    // one, the rest whole.
    void plan() {
        plans.reserve(writes.size());
        known_rows.resize(writes.size());
        for (std::size_t i = 0; i < writes.size(); ++i) {
            auto& write = writes[i];
            if (!write.writes_rows()) {  // read only: its mark is checked, nothing written
                if (!write.expected) throw StorageError("no value for " + std::string(table_name(write.id)));
                plans.emplace_back();
                plans.back().whole = false;
                continue;
            }
            if (write.expected && write.held) known_rows[i] = memory.at(write.id, *write.expected);
            plans.push_back(plan_rows(write, known_rows[i].get(), memory));
        }
    }

    // The sets whose stored mark is not the one the change was computed from.
    std::vector<DataSetId> moved(SQLite::Database& db) const {
        std::vector<DataSetId> ids;
        for (const auto& write : writes)
            if (write.expected && rows::read_mark(db, table_name(write.id)) != *write.expected) ids.push_back(write.id);
        return ids;
    }
    // Every set with a mark to check, once the file under the path was found
    // to be another one: no mark read before vouches for what it holds.
    std::vector<DataSetId> all_checked() const {
        std::vector<DataSetId> ids;
        for (const auto& write : writes)
            if (write.expected) ids.push_back(write.id);
        return ids;
    }

    // Every planned row and log entry, inside the caller's write transaction.
    void write(SQLite::Database& db) {
        ConnectionMemory* connection_memory = memory_of(db.getHandle());
        if (connection_memory) connection_memory->begin_write();
        rows_left.assign(writes.size(), 0);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const std::string_view table = table_name(writes[i].id);
            if (writes[i].by_row_id()) {
                const std::int64_t removed = remove_rows_by_id(db, table, writes[i].removed_rows);
                const std::int64_t rewritten = rewrite_rows_by_id(db, writes[i].id, writes[i].rewritten_rows);
                rows_left[i] = writes[i].expected->rows - removed;
                if (removed > 0 || rewritten > 0) {
                    rows::raise_writes(db, table);
                    plans[i].wrote = true;
                    written.push_back(table);
                }
                continue;
            }
            if (!writes[i].writes_rows()) continue;
            write_planned_rows(db, table, plans[i]);
            if (plans[i].wrote) written.push_back(table);
        }
        if (!entries.empty()) {
            // The sets written so far are all that moved: the log's count
            // below comes from the mark kept at the check, and the marks of
            // the sets not written stay for the next check.
            if (connection_memory) connection_memory->wrote(written);
            std::size_t next = 0;
            const std::string_view log_table = table_name(DataSetId::logovi);
            const std::size_t log_rows = append_rows(
                    db, log_table, entries.size(),
                    [&](std::size_t stored) { return log_record(*entries[next++], stored); }, MAX_LOG_ENTRIES);
            written.push_back(log_table);
            log_mark = mark_after(db, log_table, static_cast<std::int64_t>(log_rows));
        }
    }

    // Each set's mark right after the write, in the order of the writes.
    std::vector<SetMark> marks(SQLite::Database& db) const {
        std::vector<SetMark> after;
        after.reserve(writes.size());
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const std::string_view table = table_name(writes[i].id);
            const RowPlan& plan = plans[i];
            if (writes[i].id == DataSetId::logovi && log_mark)
                after.push_back(*log_mark);
            else if (!plan.wrote)
                after.push_back(*writes[i].expected);
            else if (writes[i].by_row_id())
                after.push_back(mark_after(db, table, rows_left[i]));
            else
                after.push_back(mark_after(db, table, static_cast<std::int64_t>(plan.rows_after())));
        }
        return after;
    }

    // Once the commit stands: what the store knows of each set's rows at its
    // new mark, and what was written left as a load returns it.
    void remember(const std::vector<SetMark>& marks) {
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (writes[i].by_row_id()) {
                // The rows the store knew of the set are not its rows any more.
                if (plans[i].wrote) memory.keep(writes[i].id, nullptr);
                continue;
            }
            if (!writes[i].writes_rows()) continue;
            RowPlan& plan = plans[i];
            auto rows = std::make_shared<SqlStorage::RowMemory::Rows>();
            rows->mark = marks[i];
            rows->epoch = set_marks_epoch();
            rows->ids = plan.ids_after();
            rows->one_row = std::move(plan.one_row);
            rows->stored_form = plan.stored_form;
            // A plain list's rows hold their entries as the held set does
            // (a document's lines are repaired on load, a map's rows carry
            // their keys), so their texts serve the next change of them.
            if (info(writes[i].id).layout == RowLayout::list && !plan.whole && !plan.updates.empty() &&
                plan.updates.size() <= SqlStorage::RowMemory::KEPT_ROW_TEXTS)
            {
                std::vector<SqlStorage::RowMemory::Rows::KeptRow> kept;
                kept.reserve(plan.updates.size());
                for (std::size_t k = 0; k < plan.updates.size(); ++k) {
                    auto& [id, text] = plan.updates[k];
                    kept.push_back({id, std::move(text),
                                    k < plan.update_spans.size() ? std::move(plan.update_spans[k]) : MemberSpans{}});
                }
                rows->updated = std::make_shared<const std::vector<SqlStorage::RowMemory::Rows::KeptRow>>(
                        std::move(kept));
            }
            if (writes[i].id == DataSetId::logovi && !entries.empty())
                memory.keep(writes[i].id, nullptr);
            else
                memory.keep(writes[i].id, std::move(rows));
            // The row written before lends its room to the next, once nothing
            // else holds it.
            if (auto& before = known_rows[i]; before && before->one_row) {
                std::shared_ptr<OneRowText> room = before->one_row;
                before.reset();
                if (room.use_count() == 1) memory.keep_spare_row(writes[i].id, std::move(room));
            }
            leave_stored_form(writes[i], plan);
        }
    }
};

}  // namespace

CommitResult SqlStorage::commit(std::vector<SetWrite>& writes, const std::vector<LogEntry>& logs, bool synced) {
    CommitResult result;
    CommitSteps steps(writes, logs, *memory_);
    // Set once the first write begins: from then on a failure may come
    // after the commit stood, and the file is asked.
    std::optional<CommitWitness> witness;
    const std::uint64_t epoch = set_marks_epoch();
    try {
        steps.plan();
        auto lease = connection();
        if (set_marks_epoch() != epoch) {
            result.moved = steps.all_checked();
            if (!result.moved.empty()) return result;
        }
        SQLite::Database& db = *lease;
        const UnsyncedWrite unsynced(db, !synced && writes.empty());
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        result.moved = steps.moved(db);
        if (!result.moved.empty()) return result;  // rolled back: nothing written
        witness = CommitWitness{new_write_stamp(), rows::read_counter(db, COMMITS_ROW).writes};
        steps.write(db);
        result.marks = steps.marks(db);
        if (!steps.written.empty()) keep_commit_number(db, *witness);
        // Told after the commit's own number is kept, which belongs to no
        // set: the marks of the sets this commit did not write still hold,
        // and the next check reads none of them again.
        ConnectionMemory* connection_memory = memory_of(db.getHandle());
        if (connection_memory) connection_memory->wrote(steps.written);
        tx.commit();
        // Only a commit that held leaves its marks for the next reads.
        if (connection_memory) {
            for (std::size_t i = 0; i < writes.size(); ++i)
                if (steps.plans[i].wrote) connection_memory->keep_mark(table_name(writes[i].id), result.marks[i]);
            if (steps.log_mark) connection_memory->keep_mark(table_name(DataSetId::logovi), *steps.log_mark);
        }
    } catch (const std::exception& e) {
        qCCritical(lcCore).noquote().nospace() << "SqlStorage.commit: " << e.what();
        // The failed connection is closed by now (its lease ended with the
        // failure), so a rollback it could still make is made.
        const CommitOutcome outcome = witness ? stored_outcome(path_, busy_timeout_ms_, rollback_journal_, *witness)
                                              : CommitOutcome::not_stored;
        if (outcome != CommitOutcome::stored) {
            result = CommitResult{};
            result.error = e.what();
            if (const auto* database = dynamic_cast<const SQLite::Exception*>(&e)) result.code = database->getErrorCode();
            result.unconfirmed = outcome == CommitOutcome::unknown;
            return result;
        }
        qCInfo(lcCore) << "SqlStorage.commit: the file holds the commit all the same";
    }
    steps.remember(result.marks);
    result.ok = true;
    return result;
}

RowsResult SqlStorage::load_rows(std::string_view name) {
    RowsResult result;
    try {
        const std::string_view table = list_table(name);
        auto lease = connection();
        SQLite::Database& db = *lease;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::DEFERRED);
        result.mark = rows::read_mark(db, table);
        {
            RawStatement select(db, "SELECT id, json FROM " + ident(table) + " ORDER BY id");
            auto& parser = thread_parser();
            while (select.step()) {
                std::optional<Json> parsed;
                if (!select.is_null(1)) parsed = parse_with(parser, select.text(1));
                if (!parsed) {
                    ++result.unreadable;
                    continue;
                }
                result.rows.push_back({select.int64(0), std::move(*parsed)});
            }
        }
        tx.commit();
        result.ok = true;
    } catch (const std::exception& e) {
        result = RowsResult{};
        result.error = e.what();
    }
    return result;
}

}  // namespace vlx::core
