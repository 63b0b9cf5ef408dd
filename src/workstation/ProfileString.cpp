#include "ProfileString.h"

#include "CodePage.h"
#include "Files.h"
#include "IniText.h"

namespace {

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
    bool inSection = false;
    for (const IniLine& line : iniLines(text)) {
        if (line.section) {
            inSection = equalsIgnoringAsciiCase(*line.section, section);
            continue;
        }
        if (!inSection)
            continue;
        const auto eq = line.text.find('=');
        if (eq == std::string_view::npos ||
            !equalsIgnoringAsciiCase(trimBlanks(line.text.substr(0, eq)), key))
            continue;
        const auto value = dropEnclosingQuotes(trimBlanks(line.text.substr(eq + 1)));
        return std::string(value.substr(0, kProfileValueMax));
    }
    return std::nullopt;
}

std::string readProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback)
{
    auto content = readWholeFile(path);
    if (!content)
        return std::string(fallback);
    // A file saved as UTF-16 ("Unicode" in Notepad), with its byte-order
    // mark, is read as the system's profile reader reads it; its values come
    // back in the Windows-1251 code page like those of any other file.
    if (content->starts_with("\xFF\xFE"))
        content = utf8ToCp1251(utf16leToUtf8(std::string_view(*content).substr(2)));
    return findProfileString(*content, section, key).value_or(std::string(fallback));
}
