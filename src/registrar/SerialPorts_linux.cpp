#include "SerialPorts.h"

#include "workstation/Handles_linux.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

bool hasDeviceLink(const std::string& entry)
{
    struct stat st
    {};
    return ::lstat((entry + "/device").c_str(), &st) == 0;
}

// The UART type the serial driver reports; 0 means no UART was found at that
// port's address. A type that cannot be read is taken as present.
bool isPlaceholderUart(const std::string& entry)
{
    std::ifstream in(entry + "/type");
    long type = -1;
    return (in >> type) && type == 0;
}

} // namespace

std::vector<std::string> listSerialPorts(const std::string& ttyClassDir)
{
    std::vector<std::string> ports;
    const UniqueDirectory dir(::opendir(ttyClassDir.c_str()));
    if (!dir)
        return ports;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string entry = ttyClassDir + "/" + name;
        if (!hasDeviceLink(entry))
            continue;
        if (name.starts_with("ttyS") && isPlaceholderUart(entry))
            continue;
        ports.push_back(name);
    }
    std::sort(ports.begin(), ports.end(), naturalLess);
    return ports;
}
