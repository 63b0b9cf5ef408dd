#include "ClientLibrary.h"

#include "workstation/LibrarySearch.h"

#include <dlfcn.h>

const char* const kClientLibraryName = "libfbclient.so.2";
const char* const kClientLibraryMissing =
    "Firebird client library libfbclient.so.2 not found in the path. Please install the "
    "Firebird client to use this functionality";

// The database client starts threads and registers exit handlers of its own
// that run from its code until the process ends: it stays mapped after the
// last handle is closed (RTLD_NODELETE), so closing the handle never pulls
// the code from under them.
//
// A bare file name is looked up as the driver is, never in the current
// directory (workstation/LibrarySearch.h); a path is taken as it stands.
ClientLibrary::ClientLibrary(const std::string& fileName)
{
    constexpr int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    handle = fileName.find('/') == std::string::npos ? loadThroughSystemSearch(fileName, flags)
                                                     : ::dlopen(fileName.c_str(), flags);
}

ClientLibrary::~ClientLibrary()
{
    if (handle)
        ::dlclose(handle);
}

void* ClientLibrary::entryPoint(const char* name) const
{
    return handle ? ::dlsym(handle, name) : nullptr;
}
