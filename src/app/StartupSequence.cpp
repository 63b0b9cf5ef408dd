// The start-up sequence of the main window.

#include "ui/Unit1.h"

#include "ui/MessageBoxes.h"
#include "ui_Unit1.h"

#include <exception>

bool TForm1::FormCreate()
{
    try {
        centreOnScreen();
        ShowVersionInCaption();
        OfferDesktopShortcut();
        if (IsProcessRunning("KORAVEL.EXE")) {
            MessageBoxes::ShowMessage(
                QStringLiteral("Для замены ККМ необходимо закрыть программу Koravel"));
            return false;
        }

        data = std::make_unique<alldata>();
        if (!ReadWindowNumber()) {
            disableReplace();
            setStatus(ui->StaticText3, Red, QStringLiteral("Не удалось получить № окна."));
        }
        ui->Edit1->setText(QString::fromStdString(data->windowId));

        kkmConnected = ConnectRegistrar();
        ui->Edit2->setText(kkmConnected ? QString::fromStdString(data->kkmSerial) : QString());

        showDatabaseStatus();
    } catch (const std::exception& e) {
        // The remaining steps are skipped; the window opens with what was reached.
        MessageBoxes::ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        MessageBoxes::ShowError(QString()); // an error without a message
    }
    return true;
}
