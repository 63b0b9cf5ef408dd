#include "JournalFile.h"

#include "WideText_windows.h"

#include <windows.h>

#include <cstdio>
#include <string>

std::string journalFolder()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return {};
    return toUtf8(std::wstring_view(folder, length)) + "\\Vendral";
}

std::string journalAccount()
{
    wchar_t name[257];
    DWORD size = 257;
    if (!::GetUserNameW(name, &size) || size == 0)
        return {};
    return toUtf8(std::wstring_view(name, size - 1));
}

std::string journalComputer()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size))
        return {};
    return toUtf8(std::wstring_view(name, size));
}

std::string journalTime(std::chrono::system_clock::time_point when)
{
    // The time as a file time (100 ns since 1601), then local by the
    // system's time zone rules of that date; the offset is the difference.
    const long long unixTicks =
        std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(
            when.time_since_epoch())
            .count();
    const unsigned long long ticks =
        static_cast<unsigned long long>(unixTicks) + 116444736000000000ULL;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utcTime, localTime;
    if (!::FileTimeToSystemTime(&utc, &utcTime) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &localTime))
        return {};
    FILETIME local;
    if (!::SystemTimeToFileTime(&localTime, &local))
        return {};
    const long long localTicks = static_cast<long long>(
        (static_cast<unsigned long long>(local.dwHighDateTime) << 32) | local.dwLowDateTime);
    // Whole minutes, rounded.
    const long long difference = localTicks - static_cast<long long>(ticks);
    const long long minute = 600000000LL;
    const long long offset = difference >= 0 ? (difference + minute / 2) / minute
                                             : -((minute / 2 - difference) / minute);
    const long long magnitude = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u %c%02lld:%02lld",
                  localTime.wYear, localTime.wMonth, localTime.wDay, localTime.wHour,
                  localTime.wMinute, localTime.wSecond, offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}
