#include "ProfileString.h"

#include "CodePage.h"
#include "Files.h"
#include "IniText.h"

namespace {

// UTF-16LE text (after its byte-order mark) as UTF-8; an unpaired surrogate
// becomes U+FFFD.
std::string utf16leToUtf8(std::string_view bytes)
{
    std::string out;
    const auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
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
