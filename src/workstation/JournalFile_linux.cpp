/*
 * Finds the journal's folder, account, host name and local time through POSIX calls, and supplies
 * the lock and the append that appendJournalLine() uses. A turn is a `flock` on the folder itself,
 * so it needs no lock file; the append does not check for a turn and works without one.
 */
#include "JournalFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string homeFolder()
{
    // HOME counts only as an absolute path; otherwise the password entry of the effective user
    // decides, and an empty result leaves journalFolder() empty too.
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

} // namespace

std::string journalFolder()
{
    // The XDG rule: a relative $XDG_STATE_HOME is ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/vendral";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/state/vendral";
}

std::string journalAccount()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    return "uid " + std::to_string(::geteuid());
}

std::string journalComputer()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so a name that is cut still ends in a zero.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string journalTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return {};
    char text[64];
    // In minutes, with the sign printed apart from the magnitude: -12600 seconds give -210, then
    // 210, shown as -03:30. Dividing the signed value would lose the sign of -30 minutes, as -30 /
    // 60 is 0.
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}

namespace journal_file {

Turn::Turn(const std::string& folder)
    : handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // The folder's own lock: programs that write the journal take turns.
    if (handle < 0)
        return;
    const int fd = static_cast<int>(handle);
    // 200 tries 10 ms apart make the two seconds; an error other than a held lock or a signal ends
    // the wait at once.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            taken = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        ::usleep(10 * 1000);
    }
}

Turn::~Turn()
{
    if (handle >= 0)
        ::close(static_cast<int>(handle)); // lets the lock go
}

bool appendToFile(const std::string& file, const std::string& text, std::string& reason)
{
    // Not through a link, and never blocking on a pipe put in its place.
    const int fd = ::open(
        file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = file + ": " + std::strerror(errno);
        return false;
    }
    struct stat about
    {};
    // The open descriptor is examined, not the path, so the file checked is the file written.
    bool written = ::fstat(fd, &about) == 0 && S_ISREG(about.st_mode);
    if (!written) {
        reason = file + ": not a plain file";
    } else {
        // One write a line: an appending write lands whole at the end.
        for (std::size_t done = 0; written && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // After a short write the loop goes on from `done`; a write of no bytes ends it as a
            // failure, so it cannot spin.
            written = n > 0;
            if (written)
                done += static_cast<std::size_t>(n);
            else
                reason = file + ": " + std::strerror(errno);
        }
    }
    ::close(fd);
    return written;
}

} // namespace journal_file
