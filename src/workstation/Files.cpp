#include "Files.h"

// A device or a pipe is never waited on: only a regular file is read.
std::optional<std::string> readWholeFile(const std::string& path)
{
    if (!fileExists(path))
        return std::nullopt;
    std::string ignored;
    return readWholeFile(path, ignored);
}
