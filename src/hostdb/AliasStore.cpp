#include "AliasStore.h"

std::optional<std::vector<std::string>> aliasParameters(const std::string&, std::string_view)
{
    return std::nullopt; // TODO: the alias store
}

std::string databasePathFromAlias(const std::vector<std::string>& parameters)
{
    if (parameters.empty() || parameters.front().size() <= 12)
        return {};
    return parameters.front().substr(12);
}
