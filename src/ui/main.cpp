#include "app/LoadWorkstation.h"
#include "app/Program.h"
#include "hostdb/HostDatabase.h"
#include "ui/MessageBoxes.h"
#include "ui/QuitSignals.h"
#include "ui/Translations.h"
#include "ui/Unit1.h"
#include "workstation/Files.h"

#include <QApplication>
#include <QSocketNotifier>

#include <optional>

int main(int argc, char* argv[])
{
    // Before the application object and the head start: they start threads
    // of their own.
    const int quitSignals = blockQuitSignals();
    // The start-up's reads and the lookup's first half go on while Qt and the
    // window are built.
    protectProcessMemory();
    HeadStart headStart([] { return LoadWorkstation(executablePath()); },
                        [](const Settings& settings) {
                            return std::make_shared<HostDatabase>(
                                HostDatabase::Credentials{settings.dbUser, settings.dbPassword});
                        });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendral"));
    installTranslations(app);

    // A stop signal is read by the event loop, a box's included.
    std::optional<QSocketNotifier> quitNotifier;
    if (quitSignals >= 0) {
        quitNotifier.emplace(quitSignals, QSocketNotifier::Read);
        QObject::connect(&*quitNotifier, &QSocketNotifier::activated, &app, [quitSignals] {
            readQuitSignal(quitSignals);
            stopRequested();
        });
    }

    Toolkit qt;
    qt.makeWindow = [] {
        return std::make_unique<TForm1>();
    };
    qt.runEventLoop = [] {
        return QApplication::exec();
    };
    qt.showError = [](const std::string& message) {
        MessageBoxes::ShowError(QString::fromStdString(message));
    };
    return runProgram(qt, headStart);
}
