#pragma once

#include <optional>
#include <string>

// Small file-system questions the utility asks of the operating system.

// Whether a regular file (or a link to one) exists at `path`.
bool fileExists(const std::string& path);

// The bytes of the file, or nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// The bytes of the file; when it cannot be read, nullopt and the system's
// reason in `reason` (as strerror words it).
std::optional<std::string> readWholeFile(const std::string& path, std::string& reason);

// Whether users other than the owner and group may read or write the file.
bool othersMayAccess(const std::string& path);

// The full path of the running executable, resolved through the system.
std::string executablePath();
