#include "core/Sorvane.h"

#include <QApplication>
#include <QMainWindow>

int SorvaneMain(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane 2"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Sorvane v2.991"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
