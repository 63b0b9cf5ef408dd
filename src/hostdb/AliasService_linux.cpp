#include "AliasService.h"

#include "AliasStore.h"

// Linux has no database engine configuration: the INI store is the service.
std::optional<std::vector<std::string>> workstationAliasParameters(const AliasStoreSetting& setting,
                                                                   std::string_view alias)
{
    return aliasParameters(setting.iniStore, alias);
}

std::string workstationAliasService(const AliasStoreSetting& setting)
{
    return setting.iniStore;
}
