#pragma once

#include "app/Workstation.h"

#include <string>

// The workstation of the executable at `exePath`: its directory and the
// settings of vendral.ini beside it. A settings file that is not used is
// reported once in the error box.
Workstation LoadWorkstation(const std::string& exePath);
