#include "Version.h"

#include "LibraryLoad_windows.h"
#include "SharedLibrary.h"
#include "WideText_windows.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// The version calls, from the system folder's version.dll loaded by its full
// path. The program imports none of them: version.dll is no KnownDLL, and an
// imported one would be taken from the program's own folder before anything
// of the program runs.
struct VersionCalls
{
    SharedLibrary library;
    decltype(&::GetFileVersionInfoSizeW) infoSize = nullptr;
    decltype(&::GetFileVersionInfoW) info = nullptr;
    decltype(&::VerQueryValueW) queryValue = nullptr;

    VersionCalls()
    {
        const std::wstring system = systemFolder();
        if (system.empty())
            return;
        library = SharedLibrary(toUtf8(system) + "\\version.dll");
        infoSize =
            reinterpret_cast<decltype(infoSize)>(library.entryPoint("GetFileVersionInfoSizeW"));
        info = reinterpret_cast<decltype(info)>(library.entryPoint("GetFileVersionInfoW"));
        queryValue = reinterpret_cast<decltype(queryValue)>(library.entryPoint("VerQueryValueW"));
    }

    bool complete() const { return infoSize && info && queryValue; }
};

} // namespace

// The version block's first translation (language, code page) names the
// string table whose FileVersion is the version.
std::optional<std::string> ReadFileVersion(const std::string& exePath)
{
    const VersionCalls calls;
    const std::wstring file = toWide(exePath);
    DWORD ignored = 0;
    const DWORD size =
        file.empty() || !calls.complete() ? 0 : calls.infoSize(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;

    std::vector<BYTE> block(size);
    if (!calls.info(file.c_str(), 0, size, block.data()))
        return std::string();

    struct Translation
    {
        WORD language;
        WORD codePage;
    };
    void* translations = nullptr;
    UINT length = 0;
    if (!calls.queryValue(block.data(), L"\\VarFileInfo\\Translation", &translations, &length) ||
        length < sizeof(Translation))
        return std::string();

    const auto* first = static_cast<const Translation*>(translations);
    wchar_t key[64];
    std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", first->language,
                  first->codePage);
    void* version = nullptr;
    if (!calls.queryValue(block.data(), key, &version, &length) || length == 0)
        return std::string();
    return toUtf8(static_cast<const wchar_t*>(version));
}
