#include "DriverLibrary.h"

#include "workstation/Files.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/auxv.h>
#include <vector>

// Where the system's library search could reach the current directory.
//
// dlopen() with a bare file name never looks in the current directory by
// itself, but it does through a relative element of the search path: an empty
// element of LD_LIBRARY_PATH (a leading, doubled or trailing separator, as a
// careless "export LD_LIBRARY_PATH=$LD_LIBRARY_PATH:/opt/lib" leaves), ".",
// or any other relative directory, which is taken from the current
// directory. The executable's own RPATH/RUNPATH could do the same; the
// project never links with a relative one, so only LD_LIBRARY_PATH is
// looked at.
//
// When LD_LIBRARY_PATH has no relative element, the system's search is used
// as it is. When it has one, its absolute elements are searched here, in
// their order; then, if the library is in none of them, the system's search
// is used for the rest (the loader's cache and the system directories) only
// when none of the relative elements holds a file of that name: otherwise
// the library is taken as not found, rather than loaded from a place the
// current directory decides.

namespace {

// The driver's entry points: the C calling convention.
extern "C" {
using OpenDllFunction = int(const char* reserved, const char* password, const char* port, int mode);
using GetSerialNumFunction = int();
using GetFldStrFunction = char*(int field, char* buffer);
}

constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;

void* loadFile(const std::string& path)
{
    return ::dlopen(path.c_str(), kLoadFlags);
}

// The elements of LD_LIBRARY_PATH as the dynamic loader splits them (at ':'
// and ';'); none when the loader ignores the variable (a set-user-ID run).
std::vector<std::string> libraryPathElements()
{
    std::vector<std::string> elements;
    const char* value = std::getenv("LD_LIBRARY_PATH");
    if (!value || ::getauxval(AT_SECURE) != 0)
        return elements;
    std::string element;
    for (const char* c = value;; ++c) {
        if (*c == ':' || *c == ';' || *c == '\0') {
            elements.push_back(element);
            element.clear();
            if (*c == '\0')
                break;
        } else {
            element += *c;
        }
    }
    return elements;
}

bool isAbsolute(const std::string& directory)
{
    return !directory.empty() && directory.front() == '/';
}

void* loadThroughSystemSearch(const std::string& fileName)
{
    const std::vector<std::string> elements = libraryPathElements();
    bool anyRelative = false;
    for (const std::string& element : elements)
        anyRelative = anyRelative || !isAbsolute(element);
    if (!anyRelative)
        return ::dlopen(fileName.c_str(), kLoadFlags);

    for (const std::string& element : elements) {
        if (isAbsolute(element) && fileExists(element + "/" + fileName))
            return loadFile(element + "/" + fileName);
    }
    for (const std::string& element : elements) {
        if (!isAbsolute(element) && fileExists((element.empty() ? "." : element) + "/" + fileName))
            return nullptr;
    }
    return ::dlopen(fileName.c_str(), kLoadFlags);
}

} // namespace

const char* const kDriverLibraryName = "libazimuth.so";

// Port names are passed as the system spells them: Linux device names are
// case-sensitive.
std::string driverPortName(const std::string& listedName)
{
    return listedName;
}

DriverLibrary::DriverLibrary(const std::string& exeDir, const std::string& fileName)
{
    const std::string besideExecutable = exeDir + fileName;
    if (isAbsolute(exeDir) && fileExists(besideExecutable))
        handle = loadFile(besideExecutable);
    else
        handle = loadThroughSystemSearch(fileName);
}

DriverLibrary::~DriverLibrary()
{
    if (handle)
        ::dlclose(handle);
}

void* DriverLibrary::symbol(const char* name) const
{
    return handle ? ::dlsym(handle, name) : nullptr;
}

OpenDllCall DriverLibrary::openDll() const
{
    auto* const function = reinterpret_cast<OpenDllFunction*>(symbol("OpenDLL"));
    return function ? OpenDllCall(function) : OpenDllCall();
}

GetSerialNumCall DriverLibrary::getSerialNum() const
{
    auto* const function = reinterpret_cast<GetSerialNumFunction*>(symbol("GetSerialNum"));
    return function ? GetSerialNumCall(function) : GetSerialNumCall();
}

GetFldStrCall DriverLibrary::getFldStr() const
{
    auto* const function = reinterpret_cast<GetFldStrFunction*>(symbol("GetFldStr"));
    return function ? GetFldStrCall(function) : GetFldStrCall();
}
