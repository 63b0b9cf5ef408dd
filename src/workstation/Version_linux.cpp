#include "Version.h"

#include "BuildVersion.h"

// A Linux executable carries the version the build compiled into it.
std::optional<std::string> ReadFileVersion(const std::string&)
{
    return VENDRAL_VERSION;
}
