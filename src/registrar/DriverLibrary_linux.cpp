#include "DriverLibrary.h"

#include "workstation/Files.h"
#include "workstation/LibrarySearch.h"

#include <dlfcn.h>

namespace {

// The driver's entry points: the C calling convention.
extern "C" {
using OpenDllFunction = int(const char* reserved, const char* password, const char* port, int mode);
using GetSerialNumFunction = int();
using GetFldStrFunction = char*(int field, char* buffer);
}

constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;

void* loadFile(const std::string& path)
{
    return ::dlopen(path.c_str(), kLoadFlags);
}

bool isAbsolute(const std::string& directory)
{
    return !directory.empty() && directory.front() == '/';
}

} // namespace

const char* const kDriverLibraryName = "libazimuth.so";

// Port names are passed as the system spells them: Linux device names are
// case-sensitive.
std::string driverPortName(const std::string& listedName)
{
    return listedName;
}

DriverLibrary::DriverLibrary(const std::string& exeDir, const std::string& fileName)
{
    const std::string besideExecutable = exeDir + fileName;
    if (isAbsolute(exeDir) && fileExists(besideExecutable))
        handle = loadFile(besideExecutable);
    else
        handle = loadThroughSystemSearch(fileName, kLoadFlags);
}

DriverLibrary::~DriverLibrary()
{
    if (handle)
        ::dlclose(handle);
}

void* DriverLibrary::symbol(const char* name) const
{
    return handle ? ::dlsym(handle, name) : nullptr;
}

OpenDllCall DriverLibrary::openDll() const
{
    auto* const function = reinterpret_cast<OpenDllFunction*>(symbol("OpenDLL"));
    return function ? OpenDllCall(function) : OpenDllCall();
}

GetSerialNumCall DriverLibrary::getSerialNum() const
{
    auto* const function = reinterpret_cast<GetSerialNumFunction*>(symbol("GetSerialNum"));
    return function ? GetSerialNumCall(function) : GetSerialNumCall();
}

GetFldStrCall DriverLibrary::getFldStr() const
{
    auto* const function = reinterpret_cast<GetFldStrFunction*>(symbol("GetFldStr"));
    return function ? GetFldStrCall(function) : GetFldStrCall();
}
