/*
 * Wraps Qt's event delivery so that an exception from a handler ends here as a critical log entry
 * naming the receiver and event type. The event then counts as not handled and the event loop goes
 * on.
 */
#include "ui/application.h"

#include <exception>

#include "core/app_logger.h"

namespace vlx::ui {
namespace {

// Gives, say, "QPushButton 'save', event type 2"; a null receiver becomes "?" and a null event -1.
QString describe(QObject* receiver, QEvent* event) {
    QString who = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
    if (receiver && !receiver->objectName().isEmpty()) who += " '" + receiver->objectName() + "'";
    return QStringLiteral("%1, event type %2").arg(who).arg(event ? static_cast<int>(event->type()) : -1);
}

}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qCCritical(vlx_log).noquote() << "Qt callback exception (" + describe(receiver, event) + "): " +
                                             QString::fromUtf8(e.what());
    } catch (...) {
        qCCritical(vlx_log).noquote() << "Qt callback exception (" + describe(receiver, event) + "): unknown error";
    }
    return false;
}

}  // namespace vlx::ui
