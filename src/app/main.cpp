/*
 * Builds the main window and runs its start-up sequence before showing it; an exception escaping
 * either ends in an error box and exit code 1.
 */
#include "app/LoadWorkstation.h"
#include "ui/MessageBoxes.h"
#include "ui/Translations.h"
#include "ui/Unit1.h"
#include "workstation/Files.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendral"));
    installTranslations(app);

    try {
        TForm1 Form1(LoadWorkstation(executablePath()));
        if (!Form1.FormCreate())
            return 0; // the host program runs: nothing was touched
        Form1.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        // Unwinding has already destroyed Form1 here; app, declared outside the try, still exists
        // for the box.
        MessageBoxes::ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        MessageBoxes::ShowError(QString());
    }
    return 1;
}
