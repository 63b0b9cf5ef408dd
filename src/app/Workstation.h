#pragma once

#include "app/Settings.h"

#include <string>

// What the main window knows of the workstation it runs on: where its files
// are and the administrator's settings.
struct Workstation
{
    std::string exeDir;  // the executable's directory, with its trailing separator
    std::string exePath; // the executable's full path
    Settings settings;
    // Set when vendral.ini exists but was not used: the error box's text.
    std::string settingsProblem;
    // Where the journal is written (app/Journal.h); nowhere when empty.
    std::string journalFolder;
};
