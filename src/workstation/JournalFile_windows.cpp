/*
 * Answers for Windows what the journal asks of the system: folder, names, local time, the turn and
 * the append. The wide-character calls are used and their results turned into UTF-8. The turn is a
 * lock on one byte of a separate file, which stays in the folder afterwards; it does not bar
 * writes to the journal itself, so it binds only programs that take it too.
 */
#include "JournalFile.h"

#include "WideText_windows.h"

#include <windows.h>

#include <cstdio>
#include <string>

std::string journalFolder()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH + 1);
    // For a value too long for the buffer the call returns the size needed, which is above
    // MAX_PATH, and the buffer is not used.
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
    // GetUserNameW counts the closing zero in the size and GetComputerNameW does not, so one is
    // taken off only here.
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
    // The constant is the distance from 1601 to 1970 in 100 ns ticks.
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
    // SYSTEMTIME keeps whole milliseconds, so the local time can fall up to 9999 ticks short and
    // the difference is not exact. At +03:00 it may be 107999995000 ticks, which plain division
    // makes 179 minutes; half a minute added first gives 180. A negative difference is turned
    // positive, rounded the same way and negated again.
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

namespace journal_file {

Turn::Turn(const std::string& folder)
    : handle(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))
{
    // A lock file beside the journal: programs that write it take turns on
    // its first byte.
    const HANDLE file =
        ::CreateFileW(toWide(folder + "\\journal.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Kept before the wait, so that the destructor closes the file even when the lock was not got.
    handle = reinterpret_cast<std::intptr_t>(file);
    if (file == INVALID_HANDLE_VALUE)
        return;
    for (int attempt = 0; attempt < 200; ++attempt) {
        // All zero, so the locked byte is the one at offset 0; the destructor names the same range
        // to unlock it.
        OVERLAPPED at{};
        if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            taken = true;
            return;
        }
        // Only a byte that another holder has locked is waited for; 200 tries 10 ms apart make
        // about two seconds.
        if (::GetLastError() != ERROR_LOCK_VIOLATION)
            return;
        ::Sleep(10);
    }
}

Turn::~Turn()
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (taken) {
        OVERLAPPED at{};
        ::UnlockFileEx(file, 0, 1, 0, &at);
    }
    ::CloseHandle(file);
}

// With FILE_APPEND_DATA and no FILE_WRITE_DATA the system puts each write at the current end of
// the file, even if another program has written since the open.
bool appendToFile(const std::string& file, const std::string& text, std::string& reason)
{
    // The link itself is opened, not what it points to, and then refused;
    // moving the journal aside stays possible while it is open.
    const HANDLE out =
        ::CreateFileW(toWide(file).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        reason = file + ": the journal cannot be opened (error " +
                 std::to_string(::GetLastError()) + ")";
        return false;
    }
    BY_HANDLE_FILE_INFORMATION about{};
    // Asked of the open handle, so the answer is about the very file written below.
    bool written =
        ::GetFileInformationByHandle(out, &about) &&
        !(about.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        ::GetFileType(out) == FILE_TYPE_DISK;
    if (!written) {
        reason = file + ": not a plain file";
    } else {
        DWORD done = 0;
        // A short count is a failure too; the rest is not written in a second call.
        written = ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                  done == text.size();
        if (!written)
            reason = file + ": the journal cannot be written (error " +
                     std::to_string(::GetLastError()) + ")";
    }
    ::CloseHandle(out);
    return written;
}

} // namespace journal_file
