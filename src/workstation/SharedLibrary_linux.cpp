#include "SharedLibrary.h"

#include "workstation/LibrarySearch.h"

#include <dlfcn.h>

// A library kept until the process ends stays mapped after its last handle is
// closed (RTLD_NODELETE), so closing the handle never pulls its code from
// under its threads and exit handlers.
SharedLibrary::SharedLibrary(const std::string& fileNameOrPath, Unload unload)
{
    const int flags = RTLD_NOW | RTLD_LOCAL | (unload == Unload::Never ? RTLD_NODELETE : 0);
    handle = fileNameOrPath.find('/') == std::string::npos
                 ? loadThroughSystemSearch(fileNameOrPath, flags)
                 : ::dlopen(fileNameOrPath.c_str(), flags);
}

void SharedLibrary::release()
{
    if (handle)
        ::dlclose(handle);
    handle = nullptr;
}

void* SharedLibrary::entryPoint(const char* name) const
{
    return handle ? ::dlsym(handle, name) : nullptr;
}
