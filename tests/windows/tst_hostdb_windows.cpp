// The Windows twin of the database client loader, run under Wine. No database
// client for Windows is at hand here: the database layer is only built, and
// what is tested is the loader and the error the window shows when the client
// is missing.

#include "WindowsTest.h"

#include "app/BackgroundStep.h"
#include "hostdb/ClientLibrary.h"
#include "hostdb/Firebird.h"
#include "hostdb/HostDatabase.h"
#include "workstation/LibraryLoad_windows.h"

#include <windows.h>

#include <stdexcept>
#include <string>

using namespace windows_test;

namespace {

const std::string kMissing = "InterBase library gds32.dll not found in the path. Please install "
                             "InterBase to use this functionality";

// The text of the error creating the client raises; empty when none.
std::string clientError(const std::string& libraryFile)
{
    try {
        const hostdb::Client client(libraryFile);
        return {};
    } catch (const std::runtime_error&) {
        return errorMessage(std::current_exception()); // as the error box words it
    }
}

void testLoader()
{
    const ClientLibrary system("kernel32.dll");
    CHECK(system.loaded());
    CHECK(system.entryPoint("GetTickCount") != nullptr);
    CHECK(system.entryPoint("fb_get_master_interface") == nullptr);
    CHECK(!ClientLibrary("no-such-client.dll").loaded());
    CHECK(!ClientLibrary("").loaded());
}

// A library is loaded by its full path; a bare file name is looked for as
// the host program's loading looks for it: the application's folder, the
// system folders, then the absolute folders of PATH, never the current folder
// (nor through a relative element of PATH). The database client and the
// driver are found this way.
void testLibrarySearch(const fs::path& temp)
{
    const fs::path simulator = ownExecutable().parent_path() / L"simulator" / L"azimuth.dll";
    const fs::path onPath = temp / L"на пути";
    const fs::path copy = onPath / L"pathlib.dll";
    fs::create_directories(onPath);
    CHECK(::CopyFileW(simulator.c_str(), copy.c_str(), FALSE));
    HMODULE byPath = loadLibraryAt(copy.wstring());
    CHECK(byPath != nullptr);
    if (byPath)
        ::FreeLibrary(byPath);
    HMODULE system = loadLibraryByName(L"version.dll");
    CHECK(system != nullptr);
    if (system)
        ::FreeLibrary(system);
    CHECK(loadLibraryAt(L"") == nullptr);
    CHECK(loadLibraryByName(L"") == nullptr);

    CHECK(findLibrary(L"pathlib.dll").empty());
    {
        const CurrentDirectory current(onPath);
        const PathWith relative(L".");
        CHECK(findLibrary(L"pathlib.dll").empty());
        CHECK(!SharedLibrary("pathlib.dll").loaded());
    }
    {
        const PathWith absolute(L"\"" + onPath.wstring() + L"\"");
        CHECK(fs::path(findLibrary(L"pathlib.dll")) == copy);
        const SharedLibrary library("pathlib.dll");
        CHECK(library.loaded());
        CHECK(library.entryPoint("OpenDLL") != nullptr);
    }
    CHECK(!SharedLibrary("pathlib.dll").loaded());
}

void testClientMissing(const fs::path& temp)
{
    CHECK(clientError(kClientLibraryName) == kMissing);
    try {
        HostDatabase database({"SYSDBA", ""});
        CHECK(!"the database was created without its client library");
    } catch (const std::runtime_error&) {
        CHECK(errorMessage(std::current_exception()) == kMissing);
    }

    // A library of that name in the current directory is not the client; a
    // library without the client's entry points is none either.
    const fs::path current = temp / L"текущая";
    fs::create_directories(current);
    const fs::path stranger = ownExecutable().parent_path() / L"simulator" / L"azimuth.dll";
    CHECK(::CopyFileW(stranger.c_str(), (current / L"gds32.dll").c_str(), FALSE));
    {
        const CurrentDirectory inCurrent(current);
        CHECK(!ClientLibrary("gds32.dll").loaded());
        CHECK(clientError("gds32.dll") == kMissing);
        // Nor the system's plain search: the current folder is out of it for
        // the whole process.
        const HMODULE plain = ::LoadLibraryW(L"gds32.dll");
        CHECK(plain == nullptr);
        if (plain)
            ::FreeLibrary(plain);
    }
    CHECK(ClientLibrary(utf8(current / L"gds32.dll")).loaded());
    CHECK(clientError(utf8(current / L"gds32.dll")) == kMissing);
}

// Where gds32.dll is absent, fbclient.dll is the client: beside the program,
// never in the current directory. The error still names gds32.dll.
void testCurrentClientName(const fs::path& temp)
{
    const fs::path stranger = ownExecutable().parent_path() / L"simulator" / L"azimuth.dll";
    const fs::path beside = ownExecutable().parent_path() / L"fbclient.dll";
    const fs::path current = temp / L"fbclient-current";
    fs::create_directories(current);
    CHECK(::CopyFileW(stranger.c_str(), (current / L"fbclient.dll").c_str(), FALSE));
    {
        const CurrentDirectory inCurrent(current);
        CHECK(!ClientLibrary(kClientLibraryName).loaded());
    }

    CHECK(::CopyFileW(stranger.c_str(), beside.c_str(), FALSE));
    {
        const ClientLibrary client(kClientLibraryName);
        CHECK(client.loaded());
        CHECK(client.entryPoint("OpenDLL") != nullptr);
        CHECK(clientError(kClientLibraryName) == kMissing);
    }
}

} // namespace

// The client's second name is tried in a process of its own: one that has
// loaded a library named gds32.dll from anywhere is given that one again.
int runCurrentClientName()
{
    std::wstring commandLine = L"\"" + ownExecutable().wstring() + L"\" --current-client-name";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, patience(60000));
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wstring(argv[1]) == L"--current-client-name") {
        const TempDirectory temp(L"vendral-hostdb-fbclient");
        testCurrentClientName(temp.path);
        return finish();
    }
    // Left by an earlier run's second process.
    ::DeleteFileW((ownExecutable().parent_path() / L"fbclient.dll").c_str());
    const TempDirectory temp(L"vendral-hostdb");
    testLoader();
    testLibrarySearch(temp.path);
    testClientMissing(temp.path);
    CHECK(runCurrentClientName() == 0);
    return finish();
}
