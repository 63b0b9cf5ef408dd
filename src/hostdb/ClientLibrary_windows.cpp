#include "ClientLibrary.h"

#include "workstation/LibraryLoad_windows.h"
#include "workstation/WideText_windows.h"

#include <windows.h>

const char* const kClientLibraryName = "gds32.dll";
const char* const kClientLibraryMissing =
    "InterBase library gds32.dll not found in the path. Please install InterBase to use this "
    "functionality";

namespace {

// A bare file name is looked for in the application's directory and in
// System32, where the database client's installation puts it; never in the
// current directory, which LoadLibrary's plain search would try before PATH,
// nor in PATH. A path is loaded as it stands, and the libraries it needs are
// looked for beside it first.
HMODULE loadLibrary(const std::wstring& fileName)
{
    const bool isPath = fileName.find_first_of(L"\\/") != std::wstring::npos;
    return isPath ? loadLibraryAt(fileName) : loadLibraryFromApplicationOrSystem(fileName);
}

} // namespace

// The client is gds32.dll; a current Firebird client installs only
// fbclient.dll, the same interface under its own name, which is taken where
// gds32.dll is absent. The error text keeps naming gds32.dll.
//
// The database client starts threads of its own that run from its code until
// the process ends: once loaded it is pinned, so that it stays mapped after
// the last FreeLibrary and its code is never pulled from under them.
ClientLibrary::ClientLibrary(const std::string& fileName)
{
    const std::wstring wide = toWide(fileName);
    if (wide.empty())
        return;
    HMODULE module = loadLibrary(wide);
    if (!module && fileName == kClientLibraryName)
        module = loadLibrary(L"fbclient.dll");
    if (!module)
        return;
    HMODULE pinned = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(module), &pinned);
    handle = module;
}

ClientLibrary::~ClientLibrary()
{
    if (handle)
        ::FreeLibrary(static_cast<HMODULE>(handle));
}

void* ClientLibrary::entryPoint(const char* name) const
{
    return handle ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name))
                  : nullptr;
}
