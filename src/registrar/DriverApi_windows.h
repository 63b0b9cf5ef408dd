#pragma once

// The registrar driver's entry points as azimuth.dll exports them: the
// standard Windows calling convention, the callee removing its arguments,
// under their plain names. Texts are zero-terminated Windows-1251.

#include <windows.h>

namespace driver {

using OpenDllFunction = int(WINAPI*)(const char* reserved, const char* password, const char* port,
                                     int mode);                    // "OpenDLL"
using GetSerialNumFunction = int(WINAPI*)();                       // "GetSerialNum"
using GetFldStrFunction = char*(WINAPI*)(int field, char* buffer); // "GetFldStr"

} // namespace driver
