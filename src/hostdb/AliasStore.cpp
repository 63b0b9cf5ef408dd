#include "AliasStore.h"

#include "workstation/Files.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The parameter as the caller sees it: NAME=VALUE, blanks around both removed.
std::string parameterLine(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::string(line);
    std::string result(trimmed(line.substr(0, equals)));
    result += '=';
    result += trimmed(line.substr(equals + 1));
    return result;
}

} // namespace

std::optional<std::vector<std::string>> aliasParametersInText(std::string_view text,
                                                              std::string_view alias)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    bool inAlias = false;
    std::optional<std::vector<std::string>> parameters;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            const std::string_view name =
                trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            if (parameters) // the first section of that name is the alias
                break;
            inAlias = equalIgnoringCase(name, alias);
            if (inAlias)
                parameters.emplace();
            continue;
        }
        if (inAlias)
            parameters->push_back(parameterLine(line));
    }
    return parameters;
}

std::optional<std::vector<std::string>> aliasParameters(const std::string& storePath,
                                                        std::string_view alias)
{
    std::string reason;
    const std::optional<std::string> text = readWholeFile(storePath, reason);
    if (!text)
        throw AliasStoreError(
            "An error occurred while attempting to open the database alias store " + storePath +
            " (" + reason + ")");
    return aliasParametersInText(*text, alias);
}

std::string databasePathFromAlias(const std::vector<std::string>& parameters)
{
    if (parameters.empty())
        return {};
    // Characters, not bytes: the store is UTF-8.
    const std::string& line = parameters.front();
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if ((byte & 0xC0) == 0x80)
            continue; // continuation byte of the same character
        if (characters == 12)
            return line.substr(i);
        ++characters;
    }
    return {};
}
