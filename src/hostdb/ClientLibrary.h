#pragma once

#include "workstation/SharedLibrary.h"

#include <string>

// The database client library's file name on this system, and whose client
// it is, as the error names it when the library cannot be loaded
// (HostDbError::Kind::ClientLibraryMissing).
extern const char* const kClientLibraryName;
enum class ClientMaker
{
    Firebird,
    InterBase,
};
extern const ClientMaker kClientMaker;

// The database client library, loaded by file name or path
// (workstation/SharedLibrary.h). The client starts threads and registers
// exit handlers of its own that run from its code until the process ends: it
// stays mapped until then, so that unloading never pulls the code from under
// them.
class ClientLibrary : public SharedLibrary
{
public:
    explicit ClientLibrary(const std::string& fileName);
};
