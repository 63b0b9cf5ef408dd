#pragma once

#include <string>

// A shared library loaded for as long as the object lives, and its entry
// points found by name: the one loader of the registrar's driver and the
// database client.
//
// A bare file name is looked for without the current directory: on Linux
// through the system's search with its relative elements left out
// (workstation/LibrarySearch.h); on Windows in the application's folder,
// the system folders, then PATH (workstation/LibraryLoad_windows.h). A path
// is loaded as it stands, the libraries it needs looked for beside it first
// on Windows.
class SharedLibrary
{
public:
    // Whether the library stays mapped until the process ends, for one that
    // starts threads of its own running from its code.
    enum class Unload
    {
        WithObject,
        Never,
    };

    SharedLibrary() = default;
    // A library that cannot be loaded leaves the object empty (see loaded()).
    explicit SharedLibrary(const std::string& fileNameOrPath, Unload unload = Unload::WithObject);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }

    // The entry point's address, or nullptr when the library lacks it.
    void* entryPoint(const char* name) const;

private:
    void release();

    void* handle = nullptr;
};
