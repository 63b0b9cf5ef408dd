#include "IniText.h"

#include <algorithm>

std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<IniLine> iniLines(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    std::vector<IniLine> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        IniLine line{trimBlanks(text.substr(0, end)), std::nullopt};
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.text.starts_with('[')) {
            const auto close = line.text.find(']');
            line.section = trimBlanks(
                line.text.substr(1, close == std::string_view::npos ? close : close - 1));
        }
        lines.push_back(line);
    }
    return lines;
}
