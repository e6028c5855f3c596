// The floor for start-up timing: a Qt program that shows one empty window.
#include <cstdio>

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 500);
    window.setWindowTitle("bare");
    std::puts("[READY] window built");
    std::fflush(stdout);
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
