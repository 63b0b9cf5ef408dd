// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show a window of Vendral's size.

#include "ui/Layout.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(Layout::window().place.width, Layout::window().place.height);
    window.show();
    return QApplication::exec();
}
