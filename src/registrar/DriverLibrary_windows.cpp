#include "DriverLibrary.h"

#include "DriverApi_windows.h"

#include "workstation/CodePage.h"

#include <windows.h>

// Where the driver is looked for: beside the executable, by its full path,
// when it is there; otherwise where the host program's loading finds it (the
// application's folder, the system folders, then PATH), never in the current
// folder. The DLLs the driver itself needs are looked for in its own folder,
// the system folders, then PATH, as the host's loading finds them
// (DriverLibrary.cpp, workstation/LibraryLoad_windows.h).

namespace {

using driver::GetFldStrFunction;
using driver::GetSerialNumFunction;
using driver::OpenDllFunction;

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
