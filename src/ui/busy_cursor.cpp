/*
 * Pushes cursors onto Qt's stack of override cursors and pops them when the scope ends. `set_`
 * remembers whether this object pushed one, so a destructor never removes another scope's cursor.
 */
#include "ui/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vlx::ui {

// The cast also fails for a plain QCoreApplication, which has no cursors.
BusyCursor::BusyCursor() : set_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (set_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
    if (set_) QGuiApplication::restoreOverrideCursor();
}

bool BusyCursor::shown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

NormalCursor::NormalCursor() : set_(QGuiApplication::overrideCursor() != nullptr) {
    if (set_) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

NormalCursor::~NormalCursor() {
    if (set_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace vlx::ui
