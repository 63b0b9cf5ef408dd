/*
 * Splits LD_LIBRARY_PATH into its elements, then either hands dlopen() the bare name or a full
 * path built from one of them. The variable is read afresh on each call and no state is kept
 * between calls.
 */
#include "LibrarySearch.h"

#include "workstation/Files.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/auxv.h>
#include <vector>

namespace {

// The elements of LD_LIBRARY_PATH as the dynamic loader splits them (at ':'
// and ';'); none when the loader ignores the variable (a set-user-ID run).
std::vector<std::string> libraryPathElements()
{
    std::vector<std::string> elements;
    const char* value = std::getenv("LD_LIBRARY_PATH");
    if (!value || ::getauxval(AT_SECURE) != 0)
        return elements;
    std::string element;
    // The terminating null closes an element too: "/a::/b" gives "/a", "" and "/b", and a set but
    // empty variable gives one empty element.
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

} // namespace

void* loadThroughSystemSearch(const std::string& fileName, int flags)
{
    const std::vector<std::string> elements = libraryPathElements();
    bool anyRelative = false;
    for (const std::string& element : elements)
        anyRelative = anyRelative || !isAbsolutePath(element);
    if (!anyRelative)
        return ::dlopen(fileName.c_str(), flags);

    // The first absolute element holding the file decides: if dlopen() fails on it, null is
    // returned and later elements are not tried.
    for (const std::string& element : elements) {
        if (isAbsolutePath(element) && fileExists(element + "/" + fileName))
            return ::dlopen((element + "/" + fileName).c_str(), flags);
    }
    for (const std::string& element : elements) {
        if (!isAbsolutePath(element) &&
            fileExists((element.empty() ? "." : element) + "/" + fileName))
            return nullptr;
    }
    return ::dlopen(fileName.c_str(), flags);
}
