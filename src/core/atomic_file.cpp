/*
 * Writes through QSaveFile, whose temporary file takes the target's place only in commit, so every
 * earlier return leaves the old file alone.
 */
#include "core/atomic_file.h"

#include <QSaveFile>

namespace vlx::core {

std::optional<std::string> write_file_atomically(const QString& path, std::string_view bytes,
                                                 std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
    if (permissions && !file.setPermissions(*permissions)) {
        file.cancelWriting();
        return "cannot set the permissions of " + path.toStdString();
    }
    const auto size = static_cast<qint64>(bytes.size());
    // A short write counts as failure too; the error text is copied before cancelWriting so that
    // it describes the write.
    if (file.write(bytes.data(), size) != size) {
        const std::string error = file.errorString().toStdString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString().toStdString();
    return std::nullopt;
}

}  // namespace vlx::core
