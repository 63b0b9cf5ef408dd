#include "ProfileString.h"

#include "Files.h"

#include <algorithm>

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view dropEnclosingQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

std::optional<std::string> findProfileString(std::string_view text, std::string_view section,
                                             std::string_view key)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    bool inSection = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.starts_with('[')) {
            const auto close = line.find(']');
            const auto name =
                line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            inSection = equalsIgnoringCase(trim(name), section);
            continue;
        }
        if (!inSection)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !equalsIgnoringCase(trim(line.substr(0, eq)), key))
            continue;
        const auto value = dropEnclosingQuotes(trim(line.substr(eq + 1)));
        return std::string(value.substr(0, kProfileValueMax));
    }
    return std::nullopt;
}

std::string readProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback)
{
    const auto content = readWholeFile(path);
    if (!content)
        return std::string(fallback);
    return findProfileString(*content, section, key).value_or(std::string(fallback));
}
