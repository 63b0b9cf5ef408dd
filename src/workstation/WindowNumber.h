#pragma once

#include <string>
#include <string_view>

// Whether `text` is a counter number: a whole decimal number of digits only
// (no sign, blank, point or exponent) within the range of the window table's
// 32-bit ID column. Leading zeros are allowed: "007" is counter 7, as the
// server reads it.
bool isCounterNumber(std::string_view text);

// Reads the counter number, [Setup] WindowId of koravel.ini in `exeDir` (with
// its trailing separator), decoded from Windows-1251. Returns false when the
// file is missing (windowId untouched), or when the value is not a counter
// number (windowId set to the value as read, so that it can be shown).
bool ReadWindowNumber(const std::string& exeDir, std::string& windowId);
