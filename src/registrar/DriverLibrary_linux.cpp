#include "DriverLibrary.h"

namespace {

// The driver's entry points: the C calling convention.
extern "C" {
using OpenDllFunction = int(const char* reserved, const char* password, const char* port, int mode);
using GetSerialNumFunction = int();
using GetFldStrFunction = char*(int field, char* buffer);
}

} // namespace

const char* const kDriverLibraryName = "libazimuth.so";

// Port names are passed as the system spells them: Linux device names are
// case-sensitive.
std::string driverPortName(const std::string& listedName)
{
    return listedName;
}

OpenDllCall DriverLibrary::openDll() const
{
    auto* const function = reinterpret_cast<OpenDllFunction*>(library.entryPoint("OpenDLL"));
    return function ? OpenDllCall(function) : OpenDllCall();
}

GetSerialNumCall DriverLibrary::getSerialNum() const
{
    auto* const function =
        reinterpret_cast<GetSerialNumFunction*>(library.entryPoint("GetSerialNum"));
    return function ? GetSerialNumCall(function) : GetSerialNumCall();
}

GetFldStrCall DriverLibrary::getFldStr() const
{
    auto* const function = reinterpret_cast<GetFldStrFunction*>(library.entryPoint("GetFldStr"));
    return function ? GetFldStrCall(function) : GetFldStrCall();
}
