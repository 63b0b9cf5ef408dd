#include "AliasStore.h"

#include "workstation/Files.h"
#include "workstation/IniText.h"

namespace {

// The parameter as the caller sees it: NAME=VALUE, blanks around both removed.
std::string parameterLine(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::string(line);
    std::string result(trimBlanks(line.substr(0, equals)));
    result += '=';
    result += trimBlanks(line.substr(equals + 1));
    return result;
}

} // namespace

std::optional<std::vector<std::string>> aliasParametersInText(std::string_view text,
                                                              std::string_view alias)
{
    std::optional<std::vector<std::string>> parameters; // set once the alias's section began
    for (const IniLine& line : iniLines(text)) {
        if (line.text.empty() || line.text.front() == ';' || line.text.front() == '#')
            continue;
        if (line.section) {
            if (parameters) // the first section of that name is the alias
                break;
            if (equalsIgnoringAsciiCase(*line.section, alias))
                parameters.emplace();
            continue;
        }
        if (parameters)
            parameters->push_back(parameterLine(line.text));
    }
    return parameters;
}

std::optional<std::vector<std::string>> aliasParameters(const std::string& storePath,
                                                        std::string_view alias)
{
    std::string reason;
    const std::optional<std::string> text = readRegularFile(storePath, kAliasStoreLimit, reason);
    if (!text)
        throw AliasStoreError(HostDbError::Kind::AliasStoreUnreadable, storePath, reason);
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
        if (characters == 12) {
            std::string location = line.substr(i);
            // The database's client takes the location up to its first NUL:
            // it would open another database than the one the window shows.
            if (location.find('\0') != std::string::npos)
                return {};
            return location;
        }
        ++characters;
    }
    return {};
}
