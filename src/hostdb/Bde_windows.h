#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Borland Database Engine as the workstation's alias service.

// The engine's library, idapi32.dll in the folder the registry value DLLPATH
// under HKEY_LOCAL_MACHINE\SOFTWARE\Borland\Database Engine names (a 32-bit
// program on 64-bit Windows reads the WOW6432Node copy); nullopt when no
// engine is installed: no such value, or no library there.
std::optional<std::string> installedBdeLibrary();

// The alias's parameters from the engine's configuration through the library
// at `library`, as NAME=VALUE lines in stored order: an SQL alias's connection
// parameters (DB OPEN), a standard alias's (DB INFO). The engine is started
// for the lookup and closed after it; texts cross in the OEM code page.
// nullopt when the configuration has no such alias. Throws AliasStoreError
// when the engine cannot be started (the code in four upper-case hex digits)
// or its configuration cannot be read.
std::optional<std::vector<std::string>> bdeAliasParameters(const std::string& library,
                                                           std::string_view alias);

// Throws the AliasStoreError the host program meets where no engine is
// installed: the engine failing to start, with its code for a library it
// cannot load ($2109).
[[noreturn]] void engineNotInstalled();
