#include "DriverLibrary.h"

#include "workstation/Files.h"

namespace {

// The driver beside the executable, by its full path, when it is there;
// else its bare file name, for the system's search.
std::string driverLocation(const std::string& exeDir, const std::string& fileName)
{
    const std::string besideExecutable = exeDir + fileName;
    return isAbsolutePath(exeDir) && fileExists(besideExecutable) ? besideExecutable : fileName;
}

} // namespace

DriverLibrary::DriverLibrary(const std::string& exeDir, const std::string& fileName)
    : library(driverLocation(exeDir, fileName))
{}
