#include "app/Settings.h"
#include "app/Workstation.h"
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
        Workstation workstation;
        workstation.exePath = executablePath();
        workstation.exeDir = executableDirectory();
        SettingsLoad settings = LoadSettings(workstation.exeDir + "vendral.ini");
        if (!settings.problem.empty())
            MessageBoxes::ShowError(QString::fromStdString(settings.problem));
        workstation.settings = std::move(settings.settings);

        TForm1 Form1(std::move(workstation));
        if (!Form1.FormCreate())
            return 0; // the host program runs: nothing was touched
        Form1.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        MessageBoxes::ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        MessageBoxes::ShowError(QString());
    }
    return 1;
}
