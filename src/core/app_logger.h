// The one application logger "vlx": INFO and above to standard error as
// "YYYY-MM-DD HH:MM:SS,mmm [LEVEL] vlx: message".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(vlx_log)

namespace vlx::core {

// Installs the process-wide handler once; every call logs the greeting.
void setup_logging();

// The line form, exposed for tests: the local time stamp, the level in
// capitals in brackets, the logger name, ": " and the message.
QString format_log_line(QtMsgType type, const char* category, const QString& message);

}  // namespace vlx::core
