/*
 * Checks how operations on the stored sets behave when two users overlap or a process ends halfway
 * through a save. Overlap within one process is played by two owners that both load before either
 * acts; OtherDesk puts the second user in a forked child that answers requests over two pipes. The
 * all-or-nothing check counts an operation's table writes, then repeats it in children that end
 * after each one in turn. Between repeats the database file is put back from a copy, so each
 * starts from the same state.
 */
#include "support/workstations.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/utils_storage.h"

namespace vlx::test {
namespace {

struct Snapshot {
    std::map<core::DataSetId, Json> sets;
    Json log;
    bool operator==(const Snapshot&) const = default;
};

// The log is always included, so a half-stored operation that left only a log record also shows as
// a difference.
Snapshot take(const std::vector<core::DataSetId>& watched) {
    Snapshot s;
    for (const auto id : watched) s.sets[id] = stored_set(id);
    s.log = stored_set(core::DataSetId::logovi);
    return s;
}

// The whole file as it is now, and back to it.
void keep_copy(const std::string& db, const std::string& copy) {
    // VACUUM INTO fails when its target already holds data, so a copy from an earlier run has to
    // go first.
    std::filesystem::remove(copy);
    SQLite::Database from(db, SQLite::OPEN_READWRITE);
    from.exec("VACUUM INTO '" + copy + "'");
}

void put_back(const std::string& db, const std::string& copy) {
    // Storage is reset before its files are replaced. The side files go too, because a journal
    // left from the old database does not belong to the copy.
    core::reset_storage();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(db + suffix);
    std::filesystem::copy_file(copy, db);
}

}  // namespace

Json stored_set(core::DataSetId id) {
    const core::LoadResult loaded = core::load_set(id);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    return loaded.data;
}

std::vector<std::string> locks_held_on(const std::string& path) {
    struct stat info {};
    // A file that does not exist gives the same empty list as one without locks.
    if (::stat(path.c_str(), &info) != 0) return {};
    // The kernel names a file "major:minor:inode", the first two in hex.
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    const std::string pid = std::to_string(::getpid());
    std::vector<std::string> held;
    std::ifstream list("/proc/locks");
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string f; fields >> f;) field.push_back(f);
        // "1: POSIX ADVISORY READ <pid> <file> <start> <end>"; a waiter has "->" second.
        if (field.size() < 6 || field[1] == "->") continue;
        if (field[4] != pid || field[5] != file) continue;
        // Without the list's own numbering, which moves as other locks come and go.
        std::string lock;
        // Starting at 1 drops the running number: "7: POSIX ADVISORY READ 42 08:01:99 0 EOF"
        // becomes "POSIX ADVISORY READ 42 08:01:99 0 EOF".
        for (std::size_t i = 1; i < field.size(); ++i) lock += (i > 1 ? " " : "") + field[i];
        held.push_back(lock);
    }
    // A range can show twice while another thread's lock on it comes or goes
    // as the list is read; what is held is the ranges, once each.
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    return held;
}

namespace {

// What the test process asks the other desk.
enum class Ask : char { run = 'r', read = 's', end = 'q' };

// A pipe may take only part of the data, so the loop goes on from where the last write stopped.
// Any error ends it with false.
bool write_all(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, std::size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        // A result of 0 means the other side closed its end, which counts as failure because the
        // message is incomplete.
        const ssize_t n = ::read(fd, at, size);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A request is one byte for the kind and four for an index or set id; the answer is a four-byte
// length and then the text. The child leaves by _exit, so it never runs the test process's exit
// handlers or goes on with its tests.
[[noreturn]] void serve(const std::vector<Act>& acts, int in, int out) {
    for (;;) {
        Ask ask{};
        std::uint32_t which = 0;
        // The end request is recognised before the number is read, since the destructor sends only
        // that one byte.
        if (!read_all(in, &ask, 1) || ask == Ask::end || !read_all(in, &which, sizeof which)) _exit(0);
        std::string answer;
        try {
            if (ask == Ask::run) {
                // A new owner loads for each request, so the act sees what the test process has
                // stored in the meantime.
                core::SetsOwner sets;
                sets.load();
                answer = which < acts.size() && acts[which](sets).ok() ? "1" : "0";
            } else {
                const core::LoadResult loaded = core::load_set(static_cast<core::DataSetId>(which));
                answer = loaded.ok ? loaded.data.dump() : "null";
            }
        } catch (const std::exception&) {
            answer = ask == Ask::run ? "0" : "null";
        }
        // Connections are closed before the answer goes out, so the test process does not continue
        // while this desk still has them open.
        core::close_store_connections();
        const auto size = static_cast<std::uint32_t>(answer.size());
        if (!write_all(out, &size, sizeof size) || !write_all(out, answer.data(), answer.size())) _exit(1);
    }
}

// An empty text means the exchange broke down; serve itself always answers with at least one
// character.
std::string ask_desk(int to, int from, Ask ask, std::uint32_t which) {
    std::uint32_t size = 0;
    if (!write_all(to, &ask, 1) || !write_all(to, &which, sizeof which) || !read_all(from, &size, sizeof size)) return {};
    std::string answer(size, '\0');
    if (!read_all(from, answer.data(), size)) return {};
    return answer;
}

}  // namespace

OtherDesk::OtherDesk(std::vector<Act> acts) {
    // A desk that ended early makes a write to it fail instead of ending this process.
    std::signal(SIGPIPE, SIG_IGN);
    // Requests go down and answers come up. Each process closes the two ends it does not use,
    // otherwise a reader would never see the end of the pipe when the other side is gone.
    int down[2], up[2];
    if (::pipe(down) != 0) throw std::runtime_error("no pipe");
    if (::pipe(up) != 0) throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("no fork");
    if (child == 0) {
        ::close(down[1]);
        ::close(up[0]);
        serve(acts, down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    pid_ = child;
    to_child_ = down[1];
    from_child_ = up[0];
}

OtherDesk::~OtherDesk() {
    const Ask end = Ask::end;
    (void)write_all(to_child_, &end, 1);
    ::close(to_child_);
    ::close(from_child_);
    // Waiting collects the child, so no ended process is left behind after the test.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

// False covers a refused act, an exception, an index out of range and a desk that is gone.
bool OtherDesk::run(std::size_t i) {
    return ask_desk(to_child_, from_child_, Ask::run, static_cast<std::uint32_t>(i)) == "1";
}

Json OtherDesk::stored(core::DataSetId id) {
    const std::string answer = ask_desk(to_child_, from_child_, Ask::read, static_cast<std::uint32_t>(id));
    if (answer.empty()) return nullptr;
    // Text that does not parse gives a discarded value instead of an exception.
    return Json::parse(answer, nullptr, false);
}

void expect_both_stored(const Act& first, const Act& second) {
    // Both owners load before the first acts, so the second works from data that is out of date by
    // the time it saves.
    core::SetsOwner a, b;
    a.load();
    b.load();
    const auto done_first = first(a);
    ASSERT_TRUE(done_first.ok()) << done_first.error().text();
    const auto done_second = second(b);
    ASSERT_TRUE(done_second.ok()) << done_second.error().text();
}

void expect_second_refused(const Act& first, const Act& second, const std::string& key,
                           const std::vector<core::DataSetId>& watched, const AfterRefusal& then) {
    core::SetsOwner a, b;
    a.load();
    b.load();
    ASSERT_TRUE(first(a).ok());
    // Taken between the two acts: the refused one must leave the sets as the first stored them,
    // not as they were at the start.
    std::map<core::DataSetId, Json> after_first;
    for (const auto id : watched) after_first[id] = stored_set(id);
    const auto refused = second(b);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, key) << refused.error().text();
    for (const auto id : watched) EXPECT_EQ(stored_set(id), after_first[id]) << core::table_name(id);
    if (then) then(b, after_first);
}

void expect_each_both_stored(const std::vector<BothStoredRow>& rows, const std::function<void()>& seed) {
    for (const BothStoredRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fatal assertion returns only from the function it is in, so the wrapper is needed to
        // stop the loop here as well.
        ASSERT_NO_FATAL_FAILURE(seed());
        ASSERT_NO_FATAL_FAILURE(expect_both_stored(row.first, row.second));
        row.check();
        // Counts the whole log, including whatever the seed left in it.
        EXPECT_EQ(stored_set(core::DataSetId::logovi).size(), row.logs);
    }
}

void expect_each_second_refused(const std::vector<RefusedRow>& rows, const std::function<void()>& seed,
                                const std::vector<core::DataSetId>& watched, const AfterRefusal& then) {
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(seed());
        expect_second_refused(row.first, row.second, row.key, watched, then);
    }
}

void expect_all_or_nothing(const Act& act, const std::vector<core::DataSetId>& watched) {
    const std::string db = core::storage().path();
    const std::string copy = db + ".before";
    keep_copy(db, copy);
    const Snapshot before = take(watched);

    int steps = 0;
    // The first run goes through to the end and only counts the table writes, which gives the
    // number of places to stop at.
    core::set_commit_step_hook([&](std::string_view) { ++steps; });
    {
        core::SetsOwner sets;
        sets.load();
        const core::Status done = act(sets);
        ASSERT_TRUE(done) << done.error().text();
    }
    core::set_commit_step_hook(nullptr);
    const Snapshot after = take(watched);
    // If nothing changed, before and after would be equal and the check below could not tell a
    // stored operation from a missing one.
    ASSERT_NE(before, after) << "the operation changed nothing";
    ASSERT_GT(steps, 0);

    // With three table writes the operation runs three more times, ending after the first, second
    // and third.
    for (int stop = 1; stop <= steps; ++stop) {
        SCOPED_TRACE("ended after table write " + std::to_string(stop) + " of " + std::to_string(steps));
        put_back(db, copy);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int seen = 0;
            core::set_commit_step_hook([&](std::string_view) {
                // Ending inside the hook skips destructors and any rollback, as a killed process
                // would. Only what has reached the file counts.
                if (++seen == stop) _exit(0);
            });
            core::SetsOwner sets;
            sets.load();
            (void)act(sets);
            // A status other than 0 tells the parent that the child got past its stopping point.
            _exit(3);  // never reached: the last write ends the child
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        core::reset_storage();
        const Snapshot now = take(watched);
        // Either whole state is accepted, since the stop may fall before or after the commit takes
        // effect; a mixture matches neither.
        EXPECT_TRUE(now == before || now == after) << "a part of the operation was stored";
    }
    put_back(db, copy);
    std::filesystem::remove(copy);
}

}  // namespace vlx::test
