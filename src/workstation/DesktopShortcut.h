#pragma once

#include <string>

// The user's desktop folder; empty when it cannot be told.
std::string desktopFolder();

bool directoryExists(const std::string& path);

// The launcher's path in the desktop folder.
std::string launcherPath(const std::string& desktop);

// Writes a launcher that starts `exePath` in `workDir`; false on any failure.
bool writeLauncher(const std::string& launcher, const std::string& exePath,
                   const std::string& workDir, const std::string& icon);
