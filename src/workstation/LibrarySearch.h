#pragma once

#include <string>

// The system's library search without the current directory (Linux; the
// Windows loaders keep their own rules).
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
//
// Loads `fileName` (a bare file name) with dlopen() and `flags` by that
// search; null when it is not found or cannot be loaded.
void* loadThroughSystemSearch(const std::string& fileName, int flags);
