#include "LoadWorkstation.h"

#include "app/Texts.h"
#include "workstation/JournalFile.h"

#include <filesystem>
#include <stdexcept>

Workstation LoadWorkstation(const std::string& exePath)
{
    // Every file of the workstation is found beside the executable, never in
    // the current directory.
    // The path is UTF-8 on every system.
    const std::filesystem::path exe(std::u8string(exePath.begin(), exePath.end()));
    if (!exe.has_parent_path() || !exe.has_filename())
        throw std::runtime_error(std::string(Texts::kNoProgramFolder));
    Workstation workstation;
    workstation.exePath = exePath;
    workstation.exeDir = exePath.substr(0, exePath.size() - exe.filename().u8string().size());
    SettingsLoad settings = LoadSettings(workstation.exeDir + "vendral.ini");
    workstation.settings = std::move(settings.settings);
    workstation.settingsProblem = std::move(settings.problem);
    workstation.journalFolder = journalFolder();
    return workstation;
}
