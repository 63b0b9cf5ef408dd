#include "WindowNumber.h"

#include "CodePage.h"
#include "Files.h"
#include "ProfileString.h"

#include <cstdint>
#include <limits>

bool isCounterNumber(std::string_view text)
{
    if (text.empty())
        return false;
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > largest)
            return false;
    }
    return true;
}

bool ReadWindowNumber(const std::string& exeDir, std::string& windowId)
{
    const std::string path = exeDir + "koravel.ini";
    if (!fileExists(path))
        return false;
    windowId = cp1251ToUtf8(readProfileString(path, "Setup", "WindowId", ""));
    // The server would round "11.6" or read "1E1" as 10 and so bind another
    // counter: only a whole number is a counter number.
    return isCounterNumber(windowId);
}
