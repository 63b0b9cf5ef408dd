#pragma once

// Loading a library without the current directory or PATH in the search, on
// every Windows from 7 SP1 on. The LOAD_LIBRARY_SEARCH_* flags name exactly
// the folders searched, but Windows 7 understands them only with its update
// KB2533623 (which adds AddDllDirectory to kernel32); without it they fail,
// and the library is taken by its full path instead, the libraries it needs
// looked for beside it first (LOAD_WITH_ALTERED_SEARCH_PATH).

#include <windows.h>

#include <string>

// Whether the system understands the LOAD_LIBRARY_SEARCH_* flags.
inline bool systemHasSearchFlags()
{
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel && ::GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

// The library at its full path.
inline HMODULE loadLibraryAt(const std::wstring& path, bool searchFlags = systemHasSearchFlags())
{
    if (path.empty())
        return nullptr;
    return ::LoadLibraryExW(path.c_str(), nullptr,
                            searchFlags ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                              LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                                        : LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The library of that file name from the application's folder, else from
// System32.
inline HMODULE loadLibraryFromApplicationOrSystem(const std::wstring& name,
                                                  bool searchFlags = systemHasSearchFlags())
{
    if (name.empty())
        return nullptr;
    if (searchFlags)
        return ::LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    const auto fileIn = [&](std::wstring folder) -> std::wstring {
        if (folder.empty())
            return {};
        if (folder.back() != L'\\')
            folder += L'\\';
        const std::wstring path = folder + name;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? path
                   : std::wstring();
    };
    std::wstring module(32768, L'\0');
    module.resize(::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
    const std::wstring application = module.substr(0, module.find_last_of(L"\\/") + 1);
    std::wstring system(MAX_PATH, L'\0');
    system.resize(::GetSystemDirectoryW(system.data(), MAX_PATH));
    for (const std::wstring& folder : {application, system})
        if (const std::wstring path = fileIn(folder); !path.empty())
            if (const HMODULE module = loadLibraryAt(path, false))
                return module;
    return nullptr;
}
