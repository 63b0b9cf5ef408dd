#include "Files.h"

#include "workstation/Handles_linux.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

bool fileExists(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

namespace {

// What is left of an open file, refused once it holds more than `limit`
// bytes (a file that grew while it was read).
std::optional<std::string> readRest(int file, std::size_t limit, std::string& reason)
{
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(file, buffer, sizeof buffer);
        if (n == 0)
            return content;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            return std::nullopt;
        }
        if (content.size() + static_cast<std::size_t>(n) > limit) {
            reason = fileTooLargeReason(limit);
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::string& reason)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    return readRest(file.get(), std::numeric_limits<std::size_t>::max(), reason);
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           std::string& reason)
{
    // Asked of the path first, so that a pipe or a device is never opened
    // (opening a pipe waits for a writer; opening a port may move its lines),
    // then of the file opened, which may have been swapped in between: it is
    // opened without waiting, and read only when it is still a regular file.
    const auto refused = [&reason, limit](const struct stat& st) {
        if (S_ISDIR(st.st_mode))
            reason = std::strerror(EISDIR);
        else if (!S_ISREG(st.st_mode))
            reason = kNotARegularFile;
        else if (static_cast<std::uintmax_t>(st.st_size) > limit)
            reason = fileTooLargeReason(limit);
        else
            return false;
        return true;
    };
    struct stat st
    {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    if (refused(st))
        return std::nullopt;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    if (::fstat(file.get(), &st) != 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    if (refused(st))
        return std::nullopt;
    return readRest(file.get(), limit, reason);
}

bool othersMayAccess(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IROTH | S_IWOTH)) != 0;
}

// Empty here: the file's owner gives read access with chmod or chown.
std::string readAccessCommand(const std::string&)
{
    return {};
}

// The path as a shell takes it: as it stands when it holds only characters
// no shell treats specially, else in single quotes (a quote inside as '\'').
std::string accessFixCommand(const std::string& path)
{
    const bool plain =
        !path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "abcdefghijklmnopqrstuvwxyz"
                                                "0123456789/._-+,:@%=") == std::string::npos;
    if (plain)
        return "chmod o-rwx " + path;
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "chmod o-rwx " + quoted + "'";
}

std::string defaultAliasStore()
{
    return "/etc/koravel/aliases.ini";
}

std::string executablePath()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}
