#include "app/LoadWorkstation.h"
#include "app/WindowLogic.h"
#include "hostdb/HostDatabase.h"
#include "ui/MessageBoxes.h"
#include "ui/QuitSignals.h"
#include "ui/Translations.h"
#include "ui/Unit1.h"
#include "workstation/Files.h"

#include <QApplication>
#include <QSocketNotifier>

#include <exception>
#include <optional>

int main(int argc, char* argv[])
{
    // Before the application object: it starts threads of its own.
    const int quitSignals = blockQuitSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendral"));
    installTranslations(app);

    std::optional<QSocketNotifier> quitNotifier;
    if (quitSignals >= 0) {
        quitNotifier.emplace(quitSignals, QSocketNotifier::Read);
        QObject::connect(&*quitNotifier, &QSocketNotifier::activated, &app, [quitSignals] {
            readQuitSignal(quitSignals);
            QApplication::quit();
        });
    }

    try {
        TForm1 Form1;
        WindowLogic logic(Form1, LoadWorkstation(executablePath()), [](const Settings& settings) {
            return std::make_unique<HostDatabase>(
                HostDatabase::Credentials{settings.dbUser, settings.dbPassword});
        });
        Form1.bind(logic);
        if (!logic.FormCreate())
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
