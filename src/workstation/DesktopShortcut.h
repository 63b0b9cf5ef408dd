#pragma once

#include <string>

// The user's desktop folder: XDG_DESKTOP_DIR of the user-dirs.dirs file in
// $XDG_CONFIG_HOME (default ~/.config), else ~/Desktop; empty when the home
// folder cannot be told.
std::string desktopFolder();

bool directoryExists(const std::string& path);

// The launcher's path in the desktop folder.
std::string launcherPath(const std::string& desktop);

// Writes a launcher that starts `exePath` in `workDir`, showing `icon` (an
// icon theme name or an absolute file path; none when empty), and marks it
// trusted where the desktop keeps such a mark. An existing file at
// `launcher` is never replaced. False on any failure; nothing is left behind
// then.
bool writeLauncher(const std::string& launcher, const std::string& exePath,
                   const std::string& workDir, const std::string& icon);
