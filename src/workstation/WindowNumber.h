#pragma once

#include <string>

// Reads the counter number, [Setup] WindowId of koravel.ini in `exeDir` (with
// its trailing separator), decoded from Windows-1251. Returns false when the
// file is missing (windowId untouched) or the value is empty.
bool ReadWindowNumber(const std::string& exeDir, std::string& windowId);
