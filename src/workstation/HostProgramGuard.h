#pragma once

#include <string>

enum class ProcessSearch
{
    Found,
    NotFound,
    SnapshotFailed, // the process list could not be read
};

// Whether a running process's image name, upper-cased, contains `upperName`.
ProcessSearch findProcess(const std::string& upperName);
