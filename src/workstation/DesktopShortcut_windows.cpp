#include "DesktopShortcut.h"

#include "Com_windows.h"
#include "Registry_windows.h"
#include "WideText_windows.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <string>

namespace {

// Saves a shell link to `target`, started in `workDir`, at `linkPath`.
bool saveShellLink(const std::wstring& linkPath, const std::wstring& target,
                   const std::wstring& workDir)
{
    ComPointer<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  link.out())))
        return false;
    if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetWorkingDirectory(workDir.c_str())))
        return false;
    ComPointer<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out())))
        return false;
    return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

} // namespace

std::string desktopFolder()
{
    return toUtf8(
        registryText(HKEY_CURRENT_USER,
                     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                     L"Desktop")
            .value_or(std::wstring()));
}

bool directoryExists(const std::string& path)
{
    const std::wstring wide = toWide(path);
    if (wide.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string launcherPath(const std::string& desktop)
{
    if (!desktop.empty() && (desktop.back() == '\\' || desktop.back() == '/'))
        return desktop + "Vendral.lnk";
    return desktop + "\\Vendral.lnk";
}

// The link is saved under a temporary name and moved to its place only when
// complete, never over an existing file. A shell link shows its target's own
// icon, so `icon` is not used here.
bool writeLauncher(const std::string& launcher, const std::string& exePath,
                   const std::string& workDir, const std::string& /*icon*/)
{
    const std::wstring linkPath = toWide(launcher), target = toWide(exePath),
                       directory = toWide(workDir);
    if (linkPath.empty() || target.empty() || directory.empty())
        return false;

    const ComLibrary com;
    if (!com.ready)
        return false;
    const std::wstring pending = linkPath + L".part";
    const bool saved = saveShellLink(pending, target, directory) &&
                       ::MoveFileExW(pending.c_str(), linkPath.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!saved)
        ::DeleteFileW(pending.c_str());
    return saved;
}
