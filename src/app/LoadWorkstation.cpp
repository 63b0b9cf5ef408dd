#include "LoadWorkstation.h"

#include "ui/MessageBoxes.h"

#include <QString>

#include <stdexcept>

Workstation LoadWorkstation(const std::string& exePath)
{
    // Every file of the workstation is found beside the executable, never in
    // the current directory.
    if (exePath.find('/') == std::string::npos)
        throw std::runtime_error("Не удалось определить каталог программы");
    Workstation workstation;
    workstation.exePath = exePath;
    workstation.exeDir = exePath.substr(0, exePath.rfind('/') + 1);
    SettingsLoad settings = LoadSettings(workstation.exeDir + "vendral.ini");
    if (!settings.problem.empty())
        MessageBoxes::ShowError(QString::fromStdString(settings.problem));
    workstation.settings = std::move(settings.settings);
    return workstation;
}
