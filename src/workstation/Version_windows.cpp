#include "Version.h"

#include "WideText_windows.h"

#include <windows.h>

#include <cstdio>
#include <vector>

// The version block's first translation (language, code page) names the
// string table whose FileVersion is the version.
std::optional<std::string> ReadFileVersion(const std::string& exePath)
{
    const std::wstring file = toWide(exePath);
    DWORD ignored = 0;
    const DWORD size = file.empty() ? 0 : ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;

    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return std::string();

    struct Translation
    {
        WORD language;
        WORD codePage;
    };
    void* translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations, &length) ||
        length < sizeof(Translation))
        return std::string();

    const auto* first = static_cast<const Translation*>(translations);
    wchar_t key[64];
    std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", first->language,
                  first->codePage);
    void* version = nullptr;
    if (!::VerQueryValueW(block.data(), key, &version, &length) || length == 0)
        return std::string();
    return toUtf8(static_cast<const wchar_t*>(version));
}
