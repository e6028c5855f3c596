// The real file operations behind the backup page's logic.
#include "system/backup_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/atomic_file.h"
#include "core/text.h"
#include "core/text_lookup.h"

using namespace vlx::core;

namespace vlx::system {

// The copy is built in full as `to` + ".part", given the source's time and permissions, and only
// then takes the place of `to`. Each early return removes the partial file, and a failed copy
// leaves the old `to` untouched.
bool FileOps::copy_file(const QString& from, const QString& to, QString& error) {
    // Through a temporary name, so a failed copy never leaves half a file
    // where the old copy was.
    const QString partial = to + ".part";
    // QFile::copy refuses to overwrite, so a ".part" file left by an interrupted run would make
    // each later copy to this target fail.
    QFile::remove(partial);
    QFile source(from);
    if (!source.copy(partial)) {
        error = source.errorString();
        QFile::remove(partial);
        return false;
    }
    QFile target(partial);
    const QDateTime modified = QFileInfo(from).lastModified();
    // Setting the time needs an open file. ReadWrite opens it without truncating, which WriteOnly
    // alone would do. If opening fails, the time stays as it is and the copying still goes on.
    if (target.open(QIODevice::ReadWrite)) {
        target.setFileTime(modified, QFileDevice::FileModificationTime);
        target.close();
    }
    target.setPermissions(source.permissions());
    // QFile::rename does not overwrite either, so the old file has to go before the new one can
    // take its name.
    if (QFile::exists(to) && !QFile::remove(to)) {
        error = QStringLiteral("cannot replace %1").arg(to);
        QFile::remove(partial);
        return false;
    }
    if (!QFile::rename(partial, to)) {
        error = QStringLiteral("cannot write %1").arg(to);
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool FileOps::remove_file(const QString& path, QString& error) {
    QFile file(path);
    if (file.remove()) return true;
    error = file.errorString();
    return false;
}

namespace {

// A symbolic link, or a junction on Windows: it stands for a folder
// elsewhere, so only the link itself may go.
bool is_link(const QFileInfo& info) { return info.isSymbolicLink() || info.isJunction(); }

// A link to a folder is a directory entry on Windows, a file on others.
bool remove_link(const QString& path) { return QFile::remove(path) || QDir().rmdir(path); }

// Tries the plain removal first, and changes permissions only when that fails.
bool remove_plain_file(const QString& path) {
    if (QFile::remove(path)) return true;
    // A read-only file on Windows, as QDir::removeRecursively handles it.
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::WriteUser);
    return file.remove();
}

// Works depth first and calls itself for each entry of a folder. The link test must stay ahead of
// isDir(), which follows links: a link to a folder would otherwise count as a folder and its
// target would be emptied.
bool remove_entry(const QFileInfo& info, QString& error) {
    const QString path = info.filePath();
    if (is_link(info)) {
        if (remove_link(path)) return true;
        error = QStringLiteral("cannot remove link %1").arg(path);
        return false;
    }
    if (!info.isDir()) {
        if (remove_plain_file(path)) return true;
        error = QStringLiteral("cannot remove file %1").arg(path);
        return false;
    }
    // System: broken links too; Hidden: dot files.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Stops at the first entry that cannot go, with `error` naming that entry. With a, b and c
    // inside and b stuck, a is already gone while b, c and the folder remain.
    for (const QFileInfo& entry : entries)
        if (!remove_entry(entry, error)) return false;
    // rmdir takes only an empty folder, so this works only after the loop has removed what was
    // inside.
    if (QDir().rmdir(path)) return true;
    error = QStringLiteral("cannot remove folder %1").arg(path);
    return false;
}

}  // namespace

bool FileOps::remove_tree(const QString& path, QString& error) {
    const QFileInfo info(path);
    // A path that is not there counts as removed. exists() looks through a link and is false for a
    // broken one, hence the second test, without which a broken link would be left behind.
    if (!info.exists() && !is_link(info)) return true;
    return remove_entry(info, error);
}

bool FileOps::write_file(const QString& path, const QByteArray& bytes, QString& error) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    // The result is set only on failure and then holds the reason. The length is passed along with
    // the pointer, so zero bytes inside the data do not cut the file short.
    if (const auto failed =
            write_file_atomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        error = QString::fromStdString(*failed);
        return false;
    }
    return true;
}

// One shared object, made at the first call and kept until the program ends; callers may keep its
// address but must not delete it.
FileOps& real_file_ops() {
    static FileOps ops;
    return ops;
}


Failure system_error(std::string_view what) {
    return Failure{"backup_system_error", Json{{"e", std::string(what)}}, "{e}"};
}

// The name in braces has to match the field name in the Json, here "folder"; the same holds for
// the failures below.
Failure folder_not_created(const QString& folder) {
    return Failure{"backup_folder_not_created", Json{{"folder", to_std_string(folder)}},
                   "The folder {folder} could not be created"};
}

Failure folder_not_removed(const QString& folder, const QString& why) {
    return Failure{"backup_folder_not_removed", Json{{"folder", to_std_string(folder)}, {"e", to_std_string(why)}},
                   "The folder {folder} could not be removed ({e})"};
}

Failure file_not_replaced(const QString& file) {
    return Failure{"backup_file_not_replaced", Json{{"file", to_std_string(file)}},
                   "The file {file} could not be replaced"};
}

Failure file_not_removed(const QString& file, const QString& why) {
    return Failure{"backup_file_not_removed", Json{{"file", to_std_string(file)}, {"e", to_std_string(why)}},
                   "The file {file} could not be removed ({e})"};
}

Failure file_not_written(const QString& file, const QString& why) {
    return Failure{"backup_file_not_written", Json{{"file", to_std_string(file)}, {"e", to_std_string(why)}},
                   "The file {file} could not be written ({e})"};
}

// 5 March 2024, 14:07:09 gives "20240305_140709". Fixed widths with the largest unit first make
// names sort by time.
std::string file_time_stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
}

std::string readable_time(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace vlx::system
