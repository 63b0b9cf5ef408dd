// Linked into the registrar simulator to make a driver that needs its
// maker's companion DLL (Companion.cpp): the system loads that DLL with the
// driver, or does not load the driver.

extern "C" __declspec(dllimport) int CompanionReady();

namespace {

const int companionReady = CompanionReady();

} // namespace
