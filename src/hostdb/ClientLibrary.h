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

// The character set the program's connections speak: UTF8 on Linux, where
// the program's own text is UTF-8 and the server converts each column's set
// to it; WIN1251 on Windows, the host's own code page, which every server
// the host uses knows, converted to and from the program's UTF-8 at the edge.
enum class ConnectionText
{
    Utf8,
    Windows1251,
};
extern const ConnectionText kConnectionText;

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
