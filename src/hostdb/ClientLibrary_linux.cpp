/*
 * Sets the Linux build's client constants and load policy.
 */
#include "ClientLibrary.h"

// The versioned name loads without the development package's plain .so link.
const char* const kClientLibraryName = "libfbclient.so.2";
const ConnectionText kConnectionText = ConnectionText::Utf8;
const ClientMaker kClientMaker = ClientMaker::Firebird;

ClientLibrary::ClientLibrary(const std::string& fileName) : SharedLibrary(fileName, Unload::Never)
{}
