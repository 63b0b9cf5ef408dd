#pragma once

#include "workstation/SharedLibrary.h"

#include <functional>
#include <string>

// The driver library's file name on this system, as the messages name it too.
extern const char* const kDriverLibraryName;

// A serial port's name as the driver is given it, from the name the system
// lists it by.
std::string driverPortName(const std::string& listedName);

// The driver's calls. Texts are zero-terminated Windows-1251.
//   OpenDLL(reserved, password, port, mode): 0 when the registrar answered.
//   GetSerialNum(): 0 on success, else an error code.
//   GetFldStr(field, buffer): a pointer to the field's text, the caller's
//   buffer filled or a text of the library's own; null on failure.
using OpenDllCall =
    std::function<int(const char* reserved, const char* password, const char* port, int mode)>;
using GetSerialNumCall = std::function<int()>;
using GetFldStrCall = std::function<char*(int field, char* buffer)>;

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

    bool isLoaded() const { return library.loaded(); }

    // The driver's entry points, called with the driver's calling convention;
    // each is empty when the library lacks it, and may be called only while
    // this object lives.
    OpenDllCall openDll() const;
    GetSerialNumCall getSerialNum() const;
    GetFldStrCall getFldStr() const;

private:
    SharedLibrary library;
};
