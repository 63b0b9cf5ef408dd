#pragma once

#include <optional>
#include <string>
#include <string_view>

// A reader of ini files by the Windows profile-string rules:
// - section and key names match in any letter case (ASCII);
// - blanks around names and values are removed, and one pair of enclosing
//   quotes ('...' or "...") is dropped from a value;
// - the first matching key of the first matching section wins;
// - a value is cut to kProfileValueMax characters, as by a 2048-character
//   read buffer that keeps its terminator.
// Bytes are returned as they stand in the file: the caller decodes them.

inline constexpr std::size_t kProfileValueMax = 2047;

// Looks the key up in ini text; nullopt when the section or key is absent.
std::optional<std::string> findProfileString(std::string_view text, std::string_view section,
                                             std::string_view key);

// Reads the key from the file at `path`; `fallback` when the file, the
// section or the key is absent. A file in UTF-16LE with its byte-order mark is
// read too, its values given in Windows-1251.
std::string readProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback);
