#include "DesktopShortcut.h"

#include "CodePage.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string configFolder(const std::string& home)
{
    const std::string configured = environmentValue("XDG_CONFIG_HOME");
    // A relative value is invalid and ignored.
    if (!configured.empty() && configured.front() == '/')
        return configured;
    return home + "/.config";
}

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// One line of user-dirs.dirs, as the shell-style file is written by its own
// tools: XDG_DESKTOP_DIR="$HOME/path" or XDG_DESKTOP_DIR="/absolute/path",
// a backslash taking the next character literally. Anything else is not a
// desktop line.
std::optional<std::string> desktopLine(std::string_view line, const std::string& home)
{
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
    line = skipBlanks(line);
    if (!line.starts_with(kKey))
        return std::nullopt;
    line = skipBlanks(line.substr(kKey.size()));
    if (!line.starts_with('='))
        return std::nullopt;
    line = skipBlanks(line.substr(1));
    if (!line.starts_with('"'))
        return std::nullopt;
    line.remove_prefix(1);

    std::string path;
    constexpr std::string_view kHome = "$HOME";
    if (line.starts_with(kHome) &&
        (line.size() == kHome.size() || line[kHome.size()] == '/' || line[kHome.size()] == '"')) {
        path = home;
        line.remove_prefix(kHome.size());
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }

    while (!line.empty() && line.front() != '"') {
        if (line.front() == '\\' && line.size() > 1)
            line.remove_prefix(1);
        path += line.front();
        line.remove_prefix(1);
    }
    if (line.empty()) // no closing quote
        return std::nullopt;
    return path;
}

// A value of the string type of a desktop entry: backslash, line breaks and
// tabs escaped, and a leading blank kept as \s.
std::string stringValue(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (const char c = text[i]) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of an Exec line: in double quotes with ", `, $ and \ escaped by
// a backslash, and % doubled so that it is not read as a field code.
std::string execArgument(std::string_view argument)
{
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// The Exec line that starts the program. GLib-based desktops look for the
// program under its Exec text before they undo the %%, so they refuse a
// program whose path holds a percent sign; such a program is started through
// env, whose own path holds none.
std::string execLine(const std::string& exePath)
{
    if (exePath.find('%') != std::string::npos)
        return "/usr/bin/env " + execArgument(exePath);
    return execArgument(exePath);
}

bool hasControlCharacter(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r')
            return true;
    return false;
}

bool fitsLauncher(std::string_view text)
{
    return isValidUtf8(text) && !hasControlCharacter(text);
}

std::string launcherText(const std::string& exePath, const std::string& workDir,
                         const std::string& icon)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n"
                       "Name=Vendral\n";
    text += "Exec=" + stringValue(execLine(exePath)) + "\n";
    text += "Path=" + stringValue(workDir) + "\n";
    if (!icon.empty())
        text += "Icon=" + stringValue(icon) + "\n";
    text += "Terminal=false\n";
    return text;
}

// A file written under a temporary name in the launcher's folder and moved to
// its place only when complete; removed unless it got there.
class PendingFile
{
public:
    explicit PendingFile(const std::string& target)
    {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string pattern = folder + "." + name + ".XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            path = pattern;
    }
    ~PendingFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool write(std::string_view content, mode_t mode)
    {
        if (fd < 0)
            return false;
        while (!content.empty()) {
            const ssize_t n = ::write(fd, content.data(), content.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            content.remove_prefix(static_cast<std::size_t>(n));
        }
        const bool ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        fd = -1;
        return ok && closed;
    }

    // Moves the file to `target` unless something is there already.
    bool commit(const std::string& target)
    {
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace move.
            struct stat existing
            {};
            if (::lstat(target.c_str(), &existing) == 0)
                return false;
            moved = ::rename(path.c_str(), target.c_str());
        }
        if (moved != 0)
            return false;
        path.clear();
        return true;
    }

private:
    int fd = -1;
    std::string path;
};

// The GNOME desktop starts a launcher on the desktop only when it is marked
// trusted. Best effort: the mark is set through the desktop's own tool where
// it is installed, and whatever happens is ignored. The tool runs without a
// shell and is given a few seconds.
void markTrusted(const std::string& launcher)
{
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return;
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::string program = "gio", command = "set", key = "metadata::trusted", value = "true";
    std::string file = launcher;
    char* argv[] = {program.data(), command.data(), file.data(), key.data(), value.data(), nullptr};
    // The tool starts with no signal blocked, whatever this program blocks.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, "gio", &actions, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

std::string desktopFolder()
{
    const std::string home = homeFolder();
    if (home.empty())
        return {};

    std::string desktop = home + "/Desktop";
    std::ifstream userDirs(configFolder(home) + "/user-dirs.dirs");
    std::string line;
    while (std::getline(userDirs, line)) {
        // The last line that names the desktop holds.
        if (std::optional<std::string> path = desktopLine(line, home))
            desktop = std::move(*path);
    }
    return desktop;
}

bool directoryExists(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string launcherPath(const std::string& desktop)
{
    if (!desktop.empty() && desktop.back() == '/')
        return desktop + "Vendral.desktop";
    return desktop + "/Vendral.desktop";
}

bool writeLauncher(const std::string& launcher, const std::string& exePath,
                   const std::string& workDir, const std::string& icon)
{
    if (!fitsLauncher(exePath) || !fitsLauncher(workDir) || !fitsLauncher(icon))
        return false;
    PendingFile file(launcher);
    if (!file.write(launcherText(exePath, workDir, icon), 0755) || !file.commit(launcher))
        return false;
    markTrusted(launcher);
    return true;
}
