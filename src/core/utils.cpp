/*
 * Delegates the making of ids to the system context and resolves resource names against the
 * working directory at the time of each call.
 */
#include "core/utils.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <iostream>

#include "core/context.h"
#include "core/text.h"
#include "core/utils_database.h"

namespace vlx::core {

std::string generate_transaction_id(std::string_view tip) { return system_context().new_id(tip); }

std::string resource_path(std::string_view relative_path) {
    const QString rel = to_qstring(relative_path);
    // An absolute argument comes back as it is.
    return QDir::current().absoluteFilePath(rel).toStdString();
}

}  // namespace vlx::core
