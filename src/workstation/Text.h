#pragma once

#include <algorithm>
#include <string_view>

// The small text helpers every layer uses; texts are UTF-8 or a single-byte
// code page, and only ASCII is looked at.

// `text` without blanks and control characters (every byte up to the space:
// spaces, tabs, line ends, the padding of a fixed-width column) at either end.
inline std::string_view trimBlanks(std::string_view text)
{
    const auto isBlank = [](char c) {
        return static_cast<unsigned char>(c) <= ' ';
    };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether two names are equal when ASCII letter case is ignored.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}
