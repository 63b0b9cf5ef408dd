#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The store of database aliases: an ini file whose sections are aliases.

// Raised when the store cannot be opened.
class AliasStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The alias's parameter lines (NAME=VALUE) in stored order; nullopt when the
// store has no such alias. Throws AliasStoreError when the store is unreadable.
std::optional<std::vector<std::string>> aliasParameters(const std::string& storePath,
                                                        std::string_view alias);

// The database location: the first parameter line without its first 12
// characters ("SERVER NAME="); empty when the line is shorter.
std::string databasePathFromAlias(const std::vector<std::string>& parameters);
