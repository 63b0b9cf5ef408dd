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
    std::string aliasFile = defaultAliasStore();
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
