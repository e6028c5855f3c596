// Fixtures shared by the backup tests: a timer the test fires by hand, a
// clock that stands still, a small SQLite file with rows, and ZIP helpers.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <zip.h>
#include <gtest/gtest.h>

#include "system/auto_backup.h"
#include "support/fixed_context.h"
#include "system/backup_env.h"

namespace vlx::test {

class FakeTimer : public vlx::system::OneShotTimer {
public:
    void arm(int ms, std::function<void()> callback) override {
        armed_ms = ms;
        callback_ = std::move(callback);
        pending_ = true;
        ++arms;
    }
    void cancel() override {
        pending_ = false;
        ++cancels;
    }
    bool pending() const override { return pending_; }
    // Fires the pending shot, as the GUI loop would.
    void fire() {
        ASSERT_TRUE(pending_) << "no timer pending";
        pending_ = false;
        auto callback = callback_;
        callback();
    }

    int armed_ms = 0;
    int arms = 0;
    int cancels = 0;

private:
    std::function<void()> callback_;
    bool pending_ = false;
};

inline QDateTime fixed_time() { return QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)); }

// A database file with one table `cenovnik`-like table of (naziv) rows.
inline void make_database(const std::string& path, const std::vector<std::string>& names,
                          const std::string& table = "cenovnik") {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE IF NOT EXISTS \"" + table + "\" (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL)");
    for (const auto& n : names) {
        SQLite::Statement insert(db, "INSERT INTO \"" + table + "\" (json) VALUES (?)");
        insert.bind(1, n);
        insert.exec();
    }
}

inline std::vector<std::string> read_rows(const std::string& path, const std::string& table = "cenovnik") {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT json FROM \"" + table + "\" ORDER BY id");
    std::vector<std::string> out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
}

struct ZipMember {
    std::string name;
    std::string data;
    bool symlink = false;
};

// Writes a ZIP with exactly these member names, so tests can build the
// archives a backup never makes ("../x", "/abs", a link).
inline void write_raw_zip(const std::string& path, const std::vector<ZipMember>& members) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& m : members) {
        // libzip keeps the buffer until zip_close, so hand it a copy it frees;
        // an empty member has no buffer, which libzip would never free.
        char* copy = m.data.empty() ? nullptr : static_cast<char*>(malloc(m.data.size()));
        if (copy) memcpy(copy, m.data.data(), m.data.size());
        zip_source_t* src = zip_source_buffer(za, copy, m.data.size(), copy ? 1 : 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t idx = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(idx, 0) << zip_strerror(za);
        if (m.symlink) {
            const zip_uint32_t mode = 0120777;  // S_IFLNK | 0777
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX, mode << 16);
        }
    }
    ASSERT_EQ(zip_close(za), 0);
}

inline std::string read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

}  // namespace vlx::test
