#pragma once

#include <string>

// The registrar driver library, loaded for as long as this object lives and
// unloaded when it goes.
//
// The library is looked up in the executable's directory first, then through
// the system's library search; never in the current directory, which on a
// workstation may be any directory the technician happened to start from.
class DriverLibrary
{
public:
    DriverLibrary(const std::string& exeDir, const std::string& fileName);
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    bool isLoaded() const { return handle != nullptr; }

    // The entry point of that name, or null when the library has none.
    template <typename Function> Function* entryPoint(const char* name) const
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    void* handle = nullptr;
};
