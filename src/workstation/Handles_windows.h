#pragma once

// Holders of the system's handles, each closed when its holder goes.

#include <windows.h>

#include <memory>
#include <type_traits>

struct HandleCloser
{
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
// A kernel object's handle (a file, a process token, a snapshot); never
// INVALID_HANDLE_VALUE, which the caller turns into an empty holder.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct RegistryKeyCloser
{
    void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using UniqueRegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyCloser>;
