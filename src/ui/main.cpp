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

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

int main(int argc, char* argv[])
{
    // Before the application object: it starts threads of its own.
    const int quitSignals = blockQuitSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendral"));
    installTranslations(app);

    // The logic, once there, decides whether the program may end now: while
    // a replacement runs it ends once the outcome has been shown.
    WindowLogic* running = nullptr;
    std::optional<QSocketNotifier> quitNotifier;
    if (quitSignals >= 0) {
        quitNotifier.emplace(quitSignals, QSocketNotifier::Read);
        QObject::connect(&*quitNotifier, &QSocketNotifier::activated, &app,
                         [quitSignals, &running] {
                             readQuitSignal(quitSignals);
                             if (!running || running->requestClose())
                                 QApplication::quit();
                         });
    }

    try {
        TForm1 Form1;
        WindowLogic logic(Form1, LoadWorkstation(executablePath()), [](const Settings& settings) {
            return std::make_unique<HostDatabase>(
                HostDatabase::Credentials{settings.dbUser, settings.dbPassword});
        });
        Form1.bind(&logic);
        running = &logic;
        if (!logic.FormCreate())
            return 0; // the host program runs: nothing was touched
        Form1.show();
        const int status = QApplication::exec();
        running = nullptr;
        if (logic.busy()) {
            // The window closed while a detection or a lookup still waits on
            // the driver or the server. Its outcome is no longer wanted and
            // nothing is pending (a replacement is always waited for), but
            // that call cannot be interrupted: end without unloading the
            // libraries under it.
            std::fflush(nullptr);
            std::_Exit(status);
        }
        return status;
    } catch (const std::exception& e) {
        running = nullptr;
        MessageBoxes::ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        running = nullptr;
        MessageBoxes::ShowError(QString());
    }
    return 1;
}
