#include "HostProgramGuard.h"

#include "CodePage.h"
#include "Handles_windows.h"
#include "WideText_windows.h"

#include <windows.h>

#include <tlhelp32.h>

#include <memory>

namespace {

using Snapshot = UniqueHandle;

} // namespace

// The tool-help snapshot of the system's processes gives each one's image file
// name without its directory.
ProcessSearch findProcess(const std::string& upperName, const std::string& /*processRoot*/)
{
    const HANDLE taken = ::CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (taken == INVALID_HANDLE_VALUE)
        return ProcessSearch::SnapshotFailed;
    const Snapshot snapshot(taken);

    PROCESSENTRY32W process{};
    process.dwSize = sizeof(process);
    for (BOOL more = ::Process32FirstW(taken, &process); more;
         more = ::Process32NextW(taken, &process)) {
        if (upperCp1251Letters(toUtf8(process.szExeFile)).find(upperName) != std::string::npos)
            return ProcessSearch::Found;
    }
    return ProcessSearch::NotFound;
}
