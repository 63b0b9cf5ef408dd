// A DLL of the registrar maker's that its driver needs, as some makers'
// drivers need one: the test's driver with a companion imports this call.

extern "C" __declspec(dllexport) int CompanionReady()
{
    return 1;
}
