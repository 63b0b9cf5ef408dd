#pragma once

#include <optional>
#include <string>

// The file version of the executable at `exePath`, as the caption shows it
// after a blank: "1.0.0.1". nullopt when the executable carries no version
// at all, so that the caption stays as it is; empty when it carries one that
// cannot be read.
std::optional<std::string> ReadFileVersion(const std::string& exePath);
