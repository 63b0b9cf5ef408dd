#include "ClientLibrary.h"

const char* const kClientLibraryName = "libfbclient.so.2";
const char* const kClientLibraryMissing =
    "Firebird client library libfbclient.so.2 not found in the path. Please install the "
    "Firebird client to use this functionality";

ClientLibrary::ClientLibrary(const std::string& fileName) : SharedLibrary(fileName, Unload::Never)
{}
