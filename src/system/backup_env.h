// What the backup page's logic needs from the outside world: the clock, the
// file operations that can fail, and the page's status log. Each sits behind
// a small seam so tests can fix the time or make one removal fail.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/context.h"
#include "core/json.h"
#include "core/result.h"

namespace vlx::system {

// One line for the page's status log, without its time stamp.
using StatusSink = std::function<void(const std::string& line)>;

using core::Clock;
using core::system_clock;

// File operations whose failure the user must hear about. Each returns
// whether it worked and puts the reason into `error` when it did not.
class FileOps {
public:
    virtual ~FileOps() = default;
    // Replaces `to`; keeps the modification time and permission bits.
    virtual bool copy_file(const QString& from, const QString& to, QString& error);
    virtual bool remove_file(const QString& path, QString& error);
    // Removes a folder with everything in it. A link (symbolic link or
    // junction) is removed as the link, whether it is `path` itself or
    // found inside: what it points at is never entered nor touched.
    virtual bool remove_tree(const QString& path, QString& error);
    // Writes the whole file, replacing it, creating missing parent folders.
    virtual bool write_file(const QString& path, const QByteArray& bytes, QString& error);
};
FileOps& real_file_ops();

using core::Failure;

// Refusals the backup page's steps share, each a key with its fields.
// The system's own words (what an exception or a file operation said),
// shown as they are.
Failure system_error(std::string_view what);
Failure folder_not_created(const QString& folder);
Failure folder_not_removed(const QString& folder, const QString& why);
Failure file_not_replaced(const QString& file);
Failure file_not_removed(const QString& file, const QString& why);
Failure file_not_written(const QString& file, const QString& why);

// Local time as "%Y%m%d_%H%M%S", the stamp in backup file names.
std::string file_time_stamp(const QDateTime& t);
// Local time as "%Y-%m-%d %H:%M:%S".
std::string readable_time(const QDateTime& t);

}  // namespace vlx::system
