#include "WindowNumber.h"

#include "CodePage.h"
#include "Files.h"
#include "ProfileString.h"

bool ReadWindowNumber(const std::string& exeDir, std::string& windowId)
{
    const std::string path = exeDir + "koravel.ini";
    if (!fileExists(path))
        return false;
    windowId = cp1251ToUtf8(readProfileString(path, "Setup", "WindowId", ""));
    return !windowId.empty();
}
