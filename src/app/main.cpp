// Start-up of the program.
#include <QApplication>
#include <QWidget>

#include "core/app_logger.h"
#include "core/config_manager.h"

int main(int argc, char** argv) {
    vlx::core::setup_logging();
    QApplication app(argc, argv);
    vlx::core::get_config();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora | Factory Management System (Kestrin) [FIXED]"));
    window.resize(1000, 500);
    window.show();
    return app.exec();
}
