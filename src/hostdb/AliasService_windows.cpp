#include "AliasService.h"

#include "AliasStore.h"
#include "Bde_windows.h"

#include "workstation/Files.h"

// The INI store the settings name comes first (a workstation set up by hand);
// then the engine's configuration, where the host software registered its
// alias; a workstation without the engine keeps to the default INI store.
// Where there is neither the engine nor that store, the error is the one the
// host program meets there, the engine failing to start, not the default
// store's path, which nothing on such a workstation ever mentions. The
// default store lies where any user may create files, and it says where the
// database user and password go: it is trusted as vendral.ini is, only when
// users at large may neither read nor write it.
std::optional<std::vector<std::string>> workstationAliasParameters(const AliasStoreSetting& setting,
                                                                   std::string_view alias)
{
    if (setting.named)
        return aliasParameters(setting.iniStore, alias);
    if (const auto library = installedBdeLibrary())
        return bdeAliasParameters(*library, alias);
    if (!fileExists(setting.iniStore))
        engineNotInstalled();
    if (othersMayAccess(setting.iniStore))
        throw AliasStoreError(HostDbError::Kind::AliasStoreOpenToOthers, setting.iniStore,
                              accessFixCommand(setting.iniStore));
    return aliasParameters(setting.iniStore, alias);
}

std::string workstationAliasService(const AliasStoreSetting& setting)
{
    if (setting.named)
        return setting.iniStore;
    if (const auto library = installedBdeLibrary())
        return "Borland Database Engine " + *library;
    return setting.iniStore;
}
