#pragma once

#include <string>

// The host program's image name, as the guard looks for it.
inline constexpr char kHostProgramImage[] = "KORAVEL.EXE";

enum class ProcessSearch
{
    Found,
    NotFound,
    SnapshotFailed, // the process list could not be read
};

// Whether a running process's image name, upper-cased, contains `upperName`.
//
// On Linux a process has two image names: the last path element of its first
// command-line argument (split at '/' and '\', so that a Windows program run
// under Wine shows as its Windows file name) and its kernel name (`comm`, at
// most 15 characters); a match of either counts. `processRoot` is where the
// process file system is mounted; a process whose entries cannot be read is
// skipped, and a root that cannot be listed is SnapshotFailed.
ProcessSearch findProcess(const std::string& upperName, const std::string& processRoot = "/proc");
