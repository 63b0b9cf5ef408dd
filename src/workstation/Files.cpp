#include "Files.h"

// A device or a pipe is never waited on: only a regular file is read.
std::optional<std::string> readWholeFile(const std::string& path)
{
    if (!fileExists(path))
        return std::nullopt;
    std::string ignored;
    return readWholeFile(path, ignored);
}

std::string fileTooLargeReason(std::size_t limit)
{
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    if (limit >= kMiB && limit % kMiB == 0)
        return "larger than " + std::to_string(limit / kMiB) + " MiB";
    return "larger than " + std::to_string(limit) + " bytes";
}
