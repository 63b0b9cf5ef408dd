#include "Settings.h"

#include "app/Texts.h"

#include "workstation/CodePage.h"
#include "workstation/Files.h"
#include "workstation/IniText.h"
#include "workstation/ProfileString.h"

namespace {

std::vector<std::string> splitPortList(std::string_view value)
{
    std::vector<std::string> ports;
    while (!value.empty()) {
        const auto comma = value.find(',');
        if (const auto item = trimBlanks(value.substr(0, comma)); !item.empty())
            ports.emplace_back(item);
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return ports;
}

} // namespace

SettingsLoad LoadSettings(const std::string& path)
{
    SettingsLoad result;
    if (!fileExists(path))
        return result;
    // The file holds passwords: one that others may read or write is not
    // trusted, and none of its values is taken.
    if (othersMayAccess(path)) {
        result.problem = Texts::settingsOpenToOthers(path, accessFixCommand(path));
        return result;
    }
    std::string reason;
    auto content = readWholeFile(path, reason);
    if (!content) {
        result.problem = Texts::settingsUnreadable(path, reason, readAccessCommand(path));
        return result;
    }

    // The file is UTF-8. One saved as Notepad's "Unicode" (UTF-16LE with its
    // byte-order mark) is read as the host ini file is; one that is neither
    // (Notepad's ANSI on a Russian Windows) is read as Windows-1251.
    if (content->starts_with("\xFF\xFE"))
        content = utf16leToUtf8(std::string_view(*content).substr(2));
    else if (!isValidUtf8(*content))
        content = cp1251ToUtf8(*content);

    Settings& s = result.settings;
    auto read = [&](std::string_view key, std::string& into) {
        if (auto value = findProfileString(*content, "Settings", key))
            into = std::move(*value);
    };
    read("DbUser", s.dbUser);
    read("DbPassword", s.dbPassword);
    read("KkmPassword", s.kkmPassword);
    if (auto aliasFile = findProfileString(*content, "Settings", "AliasFile")) {
        s.aliasFile = std::move(*aliasFile);
        s.aliasFileNamed = true;
    }
    if (auto ports = findProfileString(*content, "Settings", "SerialPorts"))
        s.serialPorts = splitPortList(*ports);
    return result;
}
