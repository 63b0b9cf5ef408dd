#include "DriverLibrary.h"

#include "workstation/CodePage.h"

#include <windows.h>

// Where the driver is looked for.
//
// LoadLibrary with a bare file name searches the executable's directory and
// the system's directories, then the current directory, then every directory
// of PATH: a library of that name in whatever directory the technician
// started from, or in a relative or writable PATH element, would be loaded
// and run. With LOAD_LIBRARY_SEARCH_* flags the search is exactly the
// directories the flags name: LOAD_LIBRARY_SEARCH_DEFAULT_DIRS is the
// application's directory, System32 and the directories added with
// AddDllDirectory, never the current directory nor PATH. The libraries the
// driver itself needs are looked for the same way, and, with
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR, in the driver's own directory first.
//
// So the driver is taken from `exeDir` when it is there, by its full path;
// otherwise through that search (DriverLibrary.cpp, workstation/SharedLibrary).
// (Windows 7 understands these flags only with its security update
// KB2533623; without it the same folders are tried by full path.)

namespace {

// The driver's entry points: the standard Windows calling convention, the
// callee removing its arguments.
using OpenDllFunction = int(WINAPI*)(const char* reserved, const char* password, const char* port,
                                     int mode);
using GetSerialNumFunction = int(WINAPI*)();
using GetFldStrFunction = char*(WINAPI*)(int field, char* buffer);

template <typename Function> Function as(void* address)
{
    return reinterpret_cast<Function>(address);
}

} // namespace

const char* const kDriverLibraryName = "azimuth.dll";

// The driver is given port names in upper case (COM1), whatever letter case
// the registry holds them in.
std::string driverPortName(const std::string& listedName)
{
    return upperCp1251Letters(listedName);
}

OpenDllCall DriverLibrary::openDll() const
{
    const auto function = as<OpenDllFunction>(library.entryPoint("OpenDLL"));
    return function ? OpenDllCall(function) : OpenDllCall();
}

GetSerialNumCall DriverLibrary::getSerialNum() const
{
    const auto function = as<GetSerialNumFunction>(library.entryPoint("GetSerialNum"));
    return function ? GetSerialNumCall(function) : GetSerialNumCall();
}

GetFldStrCall DriverLibrary::getFldStr() const
{
    const auto function = as<GetFldStrFunction>(library.entryPoint("GetFldStr"));
    return function ? GetFldStrCall(function) : GetFldStrCall();
}
