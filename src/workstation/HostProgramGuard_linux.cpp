#include "HostProgramGuard.h"

#include "CodePage.h"
#include "Handles_linux.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

namespace {

using Directory = UniqueDirectory;

bool isProcessId(std::string_view entry)
{
    return !entry.empty() &&
           std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text of a process entry up to `delimiter`, or nullopt when it cannot be
// read (the process may have ended meanwhile, or belong to someone else).
std::optional<std::string> readEntry(const std::string& path, char delimiter)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    std::getline(in, text, delimiter);
    if (in.bad())
        return std::nullopt;
    return text;
}

// The file name of the first command-line argument, without its directory in
// either the Linux or the Windows way of writing it.
std::string commandImageName(const std::string& firstArgument)
{
    const std::size_t separator = firstArgument.find_last_of("/\\");
    return separator == std::string::npos ? firstArgument : firstArgument.substr(separator + 1);
}

bool nameMatches(const std::optional<std::string>& imageName, const std::string& upperName)
{
    return imageName && upperCp1251Letters(*imageName).find(upperName) != std::string::npos;
}

} // namespace

ProcessSearch findProcess(const std::string& upperName, const std::string& processRoot)
{
    const Directory processes(::opendir(processRoot.c_str()));
    if (!processes)
        return ProcessSearch::SnapshotFailed;

    while (const dirent* entry = ::readdir(processes.get())) {
        if (!isProcessId(entry->d_name))
            continue;
        const std::string processDir = processRoot + "/" + entry->d_name + "/";

        std::optional<std::string> commandName = readEntry(processDir + "cmdline", '\0');
        if (commandName)
            commandName = commandImageName(*commandName);
        const std::optional<std::string> kernelName = readEntry(processDir + "comm", '\n');

        if (nameMatches(commandName, upperName) || nameMatches(kernelName, upperName))
            return ProcessSearch::Found;
    }
    return ProcessSearch::NotFound;
}
