#include "ClientLibrary.h"

const char* const kClientLibraryName = "gds32.dll";
const ConnectionText kConnectionText = ConnectionText::Windows1251;
const ClientMaker kClientMaker = ClientMaker::InterBase;

// The client is gds32.dll; a current Firebird client installs only
// fbclient.dll, the same interface under its own name, which is taken where
// gds32.dll is absent. The error text keeps naming gds32.dll.
ClientLibrary::ClientLibrary(const std::string& fileName) : SharedLibrary(fileName, Unload::Never)
{
    if (!loaded() && fileName == kClientLibraryName)
        SharedLibrary::operator=(SharedLibrary("fbclient.dll", Unload::Never));
}
