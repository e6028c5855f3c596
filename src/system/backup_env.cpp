// The real clock and file operations behind the backup page's logic.
#include "system/backup_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/text_lookup.h"

using namespace vlx::core;

namespace vlx::system {

const Clock& system_clock() {
    static const Clock clock;
    return clock;
}

bool FileOps::copy_file(const QString& from, const QString& to, QString& error) {
    // Through a temporary name, so a failed copy never leaves half a file
    // where the old copy was.
    const QString partial = to + ".part";
    QFile::remove(partial);
    QFile source(from);
    if (!source.copy(partial)) {
        error = source.errorString();
        QFile::remove(partial);
        return false;
    }
    QFile target(partial);
    const QDateTime modified = QFileInfo(from).lastModified();
    if (target.open(QIODevice::ReadWrite)) {
        target.setFileTime(modified, QFileDevice::FileModificationTime);
        target.close();
    }
    target.setPermissions(source.permissions());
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

bool FileOps::remove_tree(const QString& path, QString& error) {
    if (QDir(path).removeRecursively()) return true;
    error = QStringLiteral("cannot remove folder %1").arg(path);
    return false;
}

bool FileOps::write_file(const QString& path, const QByteArray& bytes, QString& error) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

FileOps& real_file_ops() {
    static FileOps ops;
    return ops;
}


std::string file_time_stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
}

std::string readable_time(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace vlx::system
