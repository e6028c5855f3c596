// Files written whole or not at all: the text goes to a temporary file
// beside the target, which replaces the target only once it is complete, so
// a crash or a full disk never leaves half a settings or data file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QFileDevice>
#include <QString>

namespace vlx::core {

// Writes `bytes` to `path` atomically. With `permissions`, the new file gets
// exactly those (set on the temporary file before it takes the target's
// place, so the file is never readable by others on the way). Returns the
// reason when it could not be written; the old file then stays as it was.
std::optional<std::string> write_file_atomically(const QString& path, std::string_view bytes,
                                                 std::optional<QFileDevice::Permissions> permissions = std::nullopt);

}  // namespace vlx::core
