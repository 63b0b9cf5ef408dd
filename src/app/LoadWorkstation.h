#pragma once

#include "app/Workstation.h"

#include <string>

// The workstation of the executable at `exePath`: its directory and the
// settings of vendral.ini beside it, with the reason when that file exists
// but was not used. Throws std::runtime_error when `exePath` names no
// directory.
Workstation LoadWorkstation(const std::string& exePath);
