#pragma once

#include "workstation/SharedLibrary.h"

#include <string>

// The database client library's file name on this system, and the text of the
// error raised when it cannot be loaded.
extern const char* const kClientLibraryName;
extern const char* const kClientLibraryMissing;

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
