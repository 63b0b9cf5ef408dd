#pragma once

// Loading a library as the host program's own loading finds it, but never
// from the current folder.
//
// The host program loads the driver, the engine and the database client with
// the system's plain search: the application's folder, the system folders,
// the current folder, then every folder of PATH; each library's own DLLs are
// found the same way. Here the current folder is taken out of that search for
// the whole process, before any library is loaded: SetDllDirectory puts the
// folder it is given in the current folder's place, and it is given the
// system folder, which the search holds anyway. (SetDllDirectory("") has the
// same effect on Windows, but Wine reads an empty folder as none and keeps
// the current folder.) A
// library named by its bare file name is looked for in the same folders in
// the same order (a relative element of PATH, taken from the current folder,
// left out) and loaded by the full path found; the DLLs it needs are then
// looked for in its own folder first, then the system folders, then PATH
// (LOAD_WITH_ALTERED_SEARCH_PATH), as on every Windows from 7 SP1 on. The
// LOAD_LIBRARY_SEARCH_* flags are not used: they leave PATH out, where the
// host finds a driver's companion DLL.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

// The system folder, without a final separator; empty when the system names
// none.
inline std::wstring systemFolder()
{
    wchar_t system[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? std::wstring(system, length) : std::wstring();
}

// Takes the current folder out of the process's library search; the first
// call does it, later ones cost nothing. Called by the program's entry before
// anything else, and by every load below.
inline void keepCurrentFolderOutOfLibrarySearch()
{
    static const bool done = [] {
        return ::SetDllDirectoryW(systemFolder().c_str()) != 0;
    }();
    (void)done;
}

namespace library_load_detail {

inline std::wstring withSeparator(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

// A drive path (C:\...) or a network path (\\server\...): not taken from the
// current folder or the current drive.
inline bool isAbsoluteFolder(const std::wstring& folder)
{
    if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
        return true;
    return folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') &&
           (folder[1] == L'\\' || folder[1] == L'/');
}

inline bool isFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The absolute folders of PATH, in order, quotes around an element dropped.
inline std::vector<std::wstring> pathFolders()
{
    std::vector<std::wstring> folders;
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0)
        return folders;
    std::wstring path(size, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (isAbsoluteFolder(folder))
            folders.push_back(withSeparator(folder));
        start = end + 1;
    }
    return folders;
}

} // namespace library_load_detail

// The folders the host's loading searches for a bare file name, the current
// folder left out: the application's folder, the system folder, the 16-bit
// system folder, the Windows folder, then the absolute folders of PATH.
inline std::vector<std::wstring> librarySearchFolders()
{
    using namespace library_load_detail;
    std::vector<std::wstring> folders;
    std::wstring module(32768, L'\0');
    module.resize(::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
    if (const auto slash = module.find_last_of(L"\\/"); slash != std::wstring::npos)
        folders.push_back(module.substr(0, slash + 1));
    const std::wstring system = systemFolder();
    std::wstring windows(MAX_PATH, L'\0');
    windows.resize(::GetWindowsDirectoryW(windows.data(), MAX_PATH));
    if (!system.empty())
        folders.push_back(withSeparator(system));
    if (!windows.empty()) {
        folders.push_back(withSeparator(windows) + L"System\\");
        folders.push_back(withSeparator(windows));
    }
    for (std::wstring& folder : pathFolders())
        folders.push_back(std::move(folder));
    return folders;
}

// The full path of the library of that file name in the first of those
// folders that has it; empty when none has.
inline std::wstring findLibrary(const std::wstring& name)
{
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos)
        return {};
    for (const std::wstring& folder : librarySearchFolders())
        if (const std::wstring path = folder + name; library_load_detail::isFile(path))
            return path;
    return {};
}

// The library at its full path, the DLLs it needs looked for in its own
// folder, the system folders, then PATH.
inline HMODULE loadLibraryAt(const std::wstring& path)
{
    keepCurrentFolderOutOfLibrarySearch();
    if (path.empty())
        return nullptr;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The library of that file name, found as findLibrary finds it and loaded by
// that full path; null when it is not found, or found but not loadable (the
// first found is the one the host would load: no other is tried).
inline HMODULE loadLibraryByName(const std::wstring& name)
{
    keepCurrentFolderOutOfLibrarySearch();
    const std::wstring path = findLibrary(name);
    return path.empty() ? nullptr : loadLibraryAt(path);
}
