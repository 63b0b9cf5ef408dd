#include "DesktopShortcut.h"

std::string desktopFolder()
{
    return {}; // TODO
}

bool directoryExists(const std::string&)
{
    return false;
}

std::string launcherPath(const std::string& desktop)
{
    return desktop + "/Vendral.desktop";
}

bool writeLauncher(const std::string&, const std::string&, const std::string&, const std::string&)
{
    return false;
}
