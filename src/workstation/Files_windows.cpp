#include "Files.h"

#include "WideText_windows.h"

#include <windows.h>

#include <memory>

namespace {

struct HandleCloser
{
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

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

std::optional<std::string> readWholeFile(const std::string& path)
{
    if (!fileExists(path))
        return std::nullopt;
    std::string ignored;
    return readWholeFile(path, ignored);
}

// The file is opened sharing every access, as open() does on Linux: a file
// the host program holds open is still read.
std::optional<std::string> readWholeFile(const std::string& path, std::string& reason)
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
    const FileHandle file(opened);
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
            reason = systemMessage(::GetLastError());
            return std::nullopt;
        }
        if (read == 0)
            return content;
        content.append(buffer, read);
    }
}

// NTFS guards a file with an access control list, not with mode bits for
// "others": there is nothing here to compare with the Linux rule, and a
// settings file is never refused for it.
bool othersMayAccess(const std::string& /*path*/)
{
    return false;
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
