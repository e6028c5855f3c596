#include "core/utils.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <iostream>

#include "core/text.h"
#include "core/utils_database.h"

namespace vlx::core {

std::string generate_transaction_id(std::string_view tip) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss");
    const QString hex = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
    std::string id(tip);
    id += '_';
    id += stamp.toStdString();
    id += '_';
    id += hex.toStdString();
    return id;
}

std::string resource_path(std::string_view relative_path) {
    const QString rel = to_qstring(relative_path);
    return QDir::current().absoluteFilePath(rel).toStdString();
}

}  // namespace vlx::core
