// The yardstick of bench/start_probe: the least a Qt Widgets program does to put a window on the screen,
// one 800 × 1000 widget, so the app's start is read against what Qt itself costs on this machine.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(800, 1000);
    window.show();
    return application.exec();
}
