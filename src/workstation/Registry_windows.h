#pragma once

// Reading the registry.

#include "workstation/Handles_windows.h"

#include <windows.h>

#include <optional>
#include <string>

// A string value of the key (REG_SZ, or REG_EXPAND_SZ with its environment
// variables expanded); nullopt when the key or the value is missing or the
// value is no string.
inline std::optional<std::wstring> registryText(HKEY root, const wchar_t* keyName,
                                                const wchar_t* name)
{
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, keyName, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    const UniqueRegistryKey held(opened);
    const HKEY key = opened;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::wstring> text;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        DWORD read = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                               &read) == ERROR_SUCCESS) {
            value.resize(::wcsnlen(value.c_str(), read / sizeof(wchar_t)));
            if (type == REG_EXPAND_SZ) {
                std::wstring expanded(32768, L'\0');
                const DWORD length = ::ExpandEnvironmentStringsW(
                    value.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
                if (length > 0 && length <= expanded.size())
                    value.assign(expanded.c_str());
            }
            text = value;
        }
    }
    return text;
}
