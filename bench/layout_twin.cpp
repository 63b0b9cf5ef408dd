// A yardstick of the start-up benchmark: Vendral's window (the same form,
// fonts, pictures and translations) shown as the form is built, with no
// window logic behind it: no settings, registrar or database.

#include "ui/Translations.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendral"));
    installTranslations(app);
    TForm1 form;
    form.setWindowTitle(QStringLiteral("Layout twin"));
    form.centreOnScreen();
    form.show();
    return QApplication::exec();
}
