#include "app/Program.h"
#include "hostdb/HostDatabase.h"
#include "ui/MessageBoxes.h"
#include "ui/QuitSignals.h"
#include "ui/Translations.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QSocketNotifier>

#include <optional>

int main(int argc, char* argv[])
{
    // Before the application object: it starts threads of its own.
    const int quitSignals = blockQuitSignals();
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
    return runProgram(qt, [](const Settings& settings) {
        return std::make_unique<HostDatabase>(
            HostDatabase::Credentials{settings.dbUser, settings.dbPassword});
    });
}
