#include "SharedLibrary.h"

#include "workstation/LibraryLoad_windows.h"
#include "workstation/WideText_windows.h"

#include <windows.h>

// A bare file name is looked for as the host program's loading looks for it,
// without the current directory (workstation/LibraryLoad_windows.h). A library
// kept until the process ends is pinned, so that it stays mapped after the
// last FreeLibrary.
SharedLibrary::SharedLibrary(const std::string& fileNameOrPath, Unload unload)
{
    const std::wstring wide = toWide(fileNameOrPath);
    if (wide.empty())
        return;
    const bool isPath = wide.find_first_of(L"\\/") != std::wstring::npos;
    const HMODULE module = isPath ? loadLibraryAt(wide) : loadLibraryByName(wide);
    if (module && unload == Unload::Never) {
        HMODULE pinned = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(module), &pinned);
    }
    handle = module;
}

void SharedLibrary::release()
{
    if (handle)
        ::FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
}

void* SharedLibrary::entryPoint(const char* name) const
{
    return handle ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name))
                  : nullptr;
}
