// The program's QApplication: no exception may leave a Qt event handler, so
// one that escapes a slot, timer or event handler is logged with its context
// and the event is dropped; the window stays usable.
#pragma once

#include <QApplication>

namespace vlx::ui {

class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vlx::ui
