// The one application log: INFO and above to standard error as
// "YYYY-MM-DD HH:MM:SS,mmm [LEVEL] <logger>: message". Start-up, the page
// frame, the event bus and the activity log write as "vlx"; each area writes
// its own diagnostics under "vlx.<area>" (qCWarning(lcStock) << ...). The
// lines the program prints as part of what it does (the start-up banner, the
// store's error lines, the pages' [REFRESH] and [OK] lines) are no log
// records: they stay plain lines on standard output.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(vlx_log)
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcI18n)
Q_DECLARE_LOGGING_CATEGORY(lcMasterdata)
Q_DECLARE_LOGGING_CATEGORY(lcStock)
Q_DECLARE_LOGGING_CATEGORY(lcProduction)
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)
Q_DECLARE_LOGGING_CATEGORY(lcFinance)
Q_DECLARE_LOGGING_CATEGORY(lcAccounting)

namespace vlx::core {

// Installs the process-wide handler once; every call logs the greeting.
void setup_logging();

// The line form, exposed for tests: the local time stamp, the level in
// capitals in brackets, the logger name, ": " and the message.
QString format_log_line(QtMsgType type, const char* category, const QString& message);

}  // namespace vlx::core
