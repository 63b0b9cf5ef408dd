// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show a window of Vendral's size.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(275, 276);
    window.show();
    return QApplication::exec();
}
