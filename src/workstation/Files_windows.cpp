#include "Files.h"

#include "AccessList_windows.h"
#include "Handles_windows.h"

#include "WideText_windows.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <limits>
#include <memory>
#include <optional>

namespace {

using FileHandle = UniqueHandle;

// The system's text for an error code, without its closing full stop and line
// break, in the language of the workstation.
std::string systemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || !text)
        return "system error " + std::to_string(error);
    std::wstring message(text, length);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    return toUtf8(message);
}

// The file opened for reading, sharing every access, as open() does on Linux:
// a file the host program holds open is still read. A device or a pipe opens
// without waiting.
std::optional<FileHandle> openShared(const std::string& path, std::string& reason)
{
    const std::wstring wide = toWide(path);
    if (wide.empty()) {
        reason = systemMessage(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    const HANDLE opened = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        reason = systemMessage(::GetLastError());
        return std::nullopt;
    }
    return FileHandle(opened);
}

// What is left of an open file, refused once it holds more than `limit`
// bytes (a file that grew while it was read).
std::optional<std::string> readRest(HANDLE file, std::size_t limit, std::string& reason)
{
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            reason = systemMessage(::GetLastError());
            return std::nullopt;
        }
        if (read == 0)
            return content;
        if (content.size() + read > limit) {
            reason = fileTooLargeReason(limit);
            return std::nullopt;
        }
        content.append(buffer, read);
    }
}

} // namespace

// A directory is no file; everything else the system can give attributes of
// is (the attributes of a symbolic link's target are asked for).
bool fileExists(const std::string& path)
{
    const std::wstring wide = toWide(path);
    if (wide.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A drive path (C:\...) or a network path (\\server\...).
bool isAbsolutePath(const std::string& path)
{
    const auto separator = [](char c) {
        return c == '\\' || c == '/';
    };
    if (path.size() >= 3 && path[1] == ':' && separator(path[2]))
        return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

std::optional<std::string> readWholeFile(const std::string& path, std::string& reason)
{
    const std::optional<FileHandle> file = openShared(path, reason);
    if (!file)
        return std::nullopt;
    return readRest(file->get(), std::numeric_limits<std::size_t>::max(), reason);
}

// Only a file on a disk is read.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           std::string& reason)
{
    const std::optional<FileHandle> file = openShared(path, reason);
    if (!file)
        return std::nullopt;
    if (::GetFileType(file->get()) != FILE_TYPE_DISK) {
        reason = kNotARegularFile;
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file->get(), &size)) {
        reason = systemMessage(::GetLastError());
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > limit) {
        reason = fileTooLargeReason(limit);
        return std::nullopt;
    }
    return readRest(file->get(), limit, reason);
}

namespace {

struct LocalFreer
{
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The groups that stand for users at large: Everyone, Users, Authenticated
// Users.
bool isUsersAtLarge(PSID sid)
{
    for (const WELL_KNOWN_SID_TYPE group :
         {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid}) {
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof buffer;
        if (::CreateWellKnownSid(group, nullptr, buffer, &size) && ::EqualSid(sid, buffer))
            return true;
    }
    return false;
}

} // namespace

// The access list is walked in its order, as the system checks it: a right
// denied to those groups before it is allowed does not count as allowed.
// Generic rights are mapped to the file rights they stand for.
bool accessListOpensFile(const ACL* dacl)
{
    if (!dacl)
        return true;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    const ACCESS_MASK readOrWrite = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA;
    ACCESS_MASK denied = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!::GetAce(const_cast<ACL*>(dacl), i, reinterpret_cast<void**>(&header)) ||
            (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
            ACCESS_MASK mask = ace->Mask;
            ::MapGenericMask(&mask, &mapping);
            if (isUsersAtLarge(&ace->SidStart) && (mask & readOrWrite & ~denied))
                return true;
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            auto* ace = reinterpret_cast<ACCESS_DENIED_ACE*>(header);
            ACCESS_MASK mask = ace->Mask;
            ::MapGenericMask(&mask, &mapping);
            if (isUsersAtLarge(&ace->SidStart))
                denied |= mask;
        }
    }
    return false;
}

bool othersMayAccess(const std::string& path)
{
    const std::wstring wide = toWide(path);
    if (wide.empty())
        return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreer> owned(descriptor);
    return accessListOpensFile(dacl);
}

namespace {

// The account this program runs as, as icacls takes it: "DOMAIN\name" in
// quotes, or "*S-1-5-21-…" when the system cannot name it.
std::string runningAccount()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const UniqueHandle heldToken(token);
    if (!::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
        return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    wchar_t name[256] = {}, domain[256] = {};
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use) && name[0]) {
        const std::wstring account = domain[0] ? std::wstring(domain) + L"\\" + name : name;
        return "\"" + toUtf8(account) + "\"";
    }
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return {};
    const std::string account = "*" + toUtf8(text);
    ::LocalFree(text);
    return account;
}

} // namespace

// Inherited entries dropped; full control for the file's owner (OWNER RIGHTS)
// and the Administrators, by their well-known identifiers, which every
// language of the system knows; read access for the account running Vendral
// by name (under UAC a normal start does not count as an Administrator, and a
// file written elevated is owned by the Administrators); the groups at large
// removed.
std::string accessFixCommand(const std::string& path)
{
    const std::string account = runningAccount();
    return "icacls \"" + path + "\" /inheritance:r /grant:r *S-1-3-4:F *S-1-5-32-544:F" +
           (account.empty() ? "" : " " + account + ":R") +
           " /remove *S-1-1-0 *S-1-5-32-545 *S-1-5-11";
}

std::string readAccessCommand(const std::string& path)
{
    const std::string account = runningAccount();
    return account.empty() ? std::string() : "icacls \"" + path + "\" /grant " + account + ":R";
}

std::string defaultAliasStore()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"ProgramData", buffer, MAX_PATH + 1);
    const std::string base =
        length > 0 && length <= MAX_PATH ? toUtf8(std::wstring(buffer, length)) : "C:\\ProgramData";
    return base + "\\Koravel\\aliases.ini";
}

std::string executablePath()
{
    // A path longer than MAX_PATH comes back cut (and the size equal to the
    // buffer's): the buffer grows up to the longest path the system has.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return toUtf8(path);
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}
