#pragma once

#include "workstation/Files.h"

#include <optional>
#include <string>
#include <vector>

// The utility's own settings, section [Settings] of vendral.ini beside the
// executable. The file holds passwords: nothing here is ever shown or logged.
struct Settings
{
    std::string dbUser = "SYSDBA";
    std::string dbPassword;
    std::string kkmPassword;
    // The INI alias store: the one the file names, or the default. Where the
    // file names none, Windows asks the database engine first when it is
    // installed.
    std::string aliasFile = defaultAliasStore();
    bool aliasFileNamed = false;
    // Present only when the file has the key: replaces the system's port list.
    std::optional<std::vector<std::string>> serialPorts;
};

struct SettingsLoad
{
    Settings settings;
    // Set when the file exists but was not used; the text for the error box.
    std::string problem;
};

// Reads the settings file at `path`. A missing file gives the defaults. A file
// that others may read or write is not used: the defaults come back with a
// problem text that names the file and the fix. So does a file that cannot
// be read, with a problem text that names the file and the reason.
SettingsLoad LoadSettings(const std::string& path);
