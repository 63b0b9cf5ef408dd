/*
 * Splits ini text into trimmed lines and takes the section name out of bracketed ones without
 * copying, so the caller's text must outlive the result.
 */
#include "IniText.h"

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
            // For "[name]" `close` is 5 and four characters are taken; with no closing bracket,
            // the rest of the line is.
            line.section = trimBlanks(
                line.text.substr(1, close == std::string_view::npos ? close : close - 1));
        }
        lines.push_back(line);
    }
    return lines;
}
