#pragma once

#include "workstation/Text.h"

#include <optional>
#include <string_view>
#include <vector>

// Ini text as the host ini reader, the settings and the alias store read it:
// lines with the blanks around them removed, section headers told apart.

struct IniLine
{
    std::string_view text;                   // the whole line, trimmed
    std::optional<std::string_view> section; // the trimmed name of a "[name]" line
};

// The lines of ini text, a UTF-8 byte-order mark skipped; views into `text`.
std::vector<IniLine> iniLines(std::string_view text);
