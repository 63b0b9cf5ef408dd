#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Small file-system questions the utility asks of the operating system.

// Whether a regular file (or a link to one) exists at `path`.
bool fileExists(const std::string& path);

// Whether the path is absolute: on Linux it starts with '/'; on Windows it is
// a drive path (C:\...) or a network path (\\server\...), anything else
// being taken from the current directory or the current drive.
bool isAbsolutePath(const std::string& path);

// The bytes of the file, or nullopt when it is not a regular file or cannot
// be read.
std::optional<std::string> readWholeFile(const std::string& path);

// The bytes of the file; when it cannot be read, nullopt and the system's
// reason in `reason` (as strerror words it).
std::optional<std::string> readWholeFile(const std::string& path, std::string& reason);

// The bytes of a regular file (or a link to one) of at most `limit` bytes.
// Otherwise nullopt and the reason in `reason`: the system's words, or "not a
// regular file" (a pipe, a device, a socket: never read, so never waited on;
// on Linux not even opened), or "larger than N MiB" (nothing beyond the limit
// is read).
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           std::string& reason);

// The reasons readRegularFile gives of its own.
inline constexpr const char* kNotARegularFile = "not a regular file";
std::string fileTooLargeReason(std::size_t limit);

// Whether users at large may read or write the file: on Linux, others beyond
// the owner and group (mode bits o+r, o+w); on Windows, Everyone, Users or
// Authenticated Users by the file's access list (a file without one is open
// to all).
bool othersMayAccess(const std::string& path);

// The command that leaves the file to its owner (and on Windows the
// Administrators), for a message.
std::string accessFixCommand(const std::string& path);

// The command that lets the account running Vendral read the file, for a
// message: on Windows an administrator's icacls grant to that account by
// name; empty on Linux, where the file's owner gives it with chmod or chown.
std::string readAccessCommand(const std::string& path);

// Where the host software's installation keeps the alias store when the
// settings do not say: /etc/koravel/aliases.ini on Linux,
// %ProgramData%\Koravel\aliases.ini on Windows.
std::string defaultAliasStore();

// The full path of the running executable, resolved through the system.
std::string executablePath();
