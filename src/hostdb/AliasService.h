#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The workstation's alias service, as the host software's installation left
// it: on Windows the Borland Database Engine configuration when the engine is
// installed, otherwise (and on Linux) the INI alias store. The settings may
// name an INI store of their own, which is then used on every system.
struct AliasStoreSetting
{
    std::string iniStore; // the INI store's path: the settings' or the default
    bool named = false;   // whether the settings named it
};

// The alias's parameter lines as NAME=VALUE in stored order; nullopt when the
// service knows no such alias. Throws AliasStoreError when the service cannot
// be started or read.
std::optional<std::vector<std::string>> workstationAliasParameters(const AliasStoreSetting& setting,
                                                                   std::string_view alias);

// Which service workstationAliasParameters asks, for the journal: the INI
// store's path, or the engine and its library's path.
std::string workstationAliasService(const AliasStoreSetting& setting);
