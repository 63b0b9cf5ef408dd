#pragma once

#include <string>

// The database client library's file name on this system, and the text of the
// error raised when it cannot be loaded.
extern const char* const kClientLibraryName;
extern const char* const kClientLibraryMissing;

// A shared library loaded by file name for as long as the object lives, and
// its entry points found by name.
class ClientLibrary
{
public:
    // Loads the library through the system's library search (never from the
    // current directory); a library that cannot be loaded leaves the object
    // empty (see loaded()).
    explicit ClientLibrary(const std::string& fileName);
    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }

    // The entry point's address, or nullptr when the library lacks it.
    void* entryPoint(const char* name) const;

private:
    void* handle = nullptr;
};
