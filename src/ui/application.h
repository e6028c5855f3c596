// The program's QApplication: no exception may leave a Qt event handler, so
// one that escapes a slot, timer or event handler is logged with its context
// and the event is dropped; the window stays usable. The C library's numbers
// are put back to the C locale once Qt has set the system locale, so no
// library writes a decimal comma into a file.
#pragma once

#include <QApplication>

#include "core/numeric_locale.h"

namespace vlx::ui {

class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) { core::use_c_numbers(); }
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vlx::ui
