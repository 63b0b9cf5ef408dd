#pragma once

#include "hostdb/HostDbError.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The store of database aliases: a UTF-8 ini file whose sections are aliases.
// An alias's name matches in any letter case; its non-blank lines that are
// not comments (';' or '#') are its parameters, in stored order.

// Raised when the store cannot be opened: the alias service failing to start.
class AliasStoreError : public HostDbError
{
public:
    using HostDbError::HostDbError;
};

inline constexpr std::size_t kAliasStoreLimit = std::size_t{1} << 20; // 1 MiB

// The alias's parameter lines as NAME=VALUE (blanks around the name and the
// value removed) in stored order; nullopt when the store has no such alias.
// Throws AliasStoreError when the store cannot be read: also when it is not a
// regular file (a pipe, a device) or is larger than kAliasStoreLimit, which no
// alias store of the host software comes near.
std::optional<std::vector<std::string>> aliasParameters(const std::string& storePath,
                                                        std::string_view alias);

// The same over the store's text, for a store already read.
std::optional<std::vector<std::string>> aliasParametersInText(std::string_view storeText,
                                                              std::string_view alias);

// The database location: the first parameter line without its first 12
// characters (the length of "SERVER NAME="); empty when the line has 12
// characters or fewer, and when the rest holds a NUL character (an unusable
// location: the database's client would take only the part before it).
std::string databasePathFromAlias(const std::vector<std::string>& parameters);
