/*
 * Turns Qt log messages into single text lines on standard error. setup_logging puts handler in
 * place for the whole process; messages that pass the category filters then reach handler, which
 * has format_log_line build the line and writes it out. The category objects defined here are the
 * ones the header declares.
 */
#include "core/app_logger.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <QDateTime>

Q_LOGGING_CATEGORY(vlx_log, "vlx", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCore, "vlx.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcI18n, "vlx.i18n", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMasterdata, "vlx.masterdata", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStock, "vlx.stock", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProduction, "vlx.production", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDocuments, "vlx.documents", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFinance, "vlx.finance", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAccounting, "vlx.accounting", QtInfoMsg)

namespace vlx::core {
namespace {

std::atomic<bool> configured{false};

const char* level_name(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return "DEBUG";
        case QtInfoMsg: return "INFO";
        case QtWarningMsg: return "WARNING";
        case QtCriticalMsg: return "ERROR";
        case QtFatalMsg: return "CRITICAL";
    }
    return "INFO";
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg) return;  // lowest level is INFO
    // Qt gives plain qWarning and similar calls the category "default"; those, and messages
    // without a category, appear as root.
    const char* category = context.category && std::strcmp(context.category, "default") != 0 ? context.category : "root";
    const QByteArray line = format_log_line(type, category, message).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

QString format_log_line(QtMsgType type, const char* category, const QString& message) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss,zzz");
    // One arg call fills all four places together, so a "%1" inside the message stays as text.
    return QStringLiteral("%1 [%2] %3: %4").arg(stamp, QLatin1String(level_name(type)), QLatin1String(category), message);
}

void setup_logging() {
    // exchange sets the flag and returns its old value in one step, so concurrent first calls
    // install the handler once.
    if (!configured.exchange(true)) {
        qInstallMessageHandler(handler);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    }
    qCInfo(vlx_log).noquote() << "Logging initialized for Velmora Kestrin";
}

}  // namespace vlx::core
