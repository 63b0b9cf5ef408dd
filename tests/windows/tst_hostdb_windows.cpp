// The Windows twin of the database client loader, run under Wine: the loader,
// the error the window shows when the client is missing, and the transaction
// block the database layer sends to each family of servers, with the
// client's stand-in answering as that server would.

#include "WindowsTest.h"

#include "app/BackgroundStep.h"
#include "hostdb/ClientLibrary.h"
#include "hostdb/Firebird.h"
#include "hostdb/HostDatabase.h"
#include "workstation/LibraryLoad_windows.h"

#include <windows.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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

// The transaction's parameter blocks, in hexadecimal: the server's defaults
// (version 3, concurrency, write, wait), and the same with the ten seconds'
// bound on the lock wait in Firebird's item and in InterBase 2017's.
const std::string kPlain = "03020906";
const std::string kFirebirdBound = kPlain + "15040a000000";
const std::string kInterBaseBound = kPlain + "17040a000000";

struct ServerCase
{
    const char* server;
    const char* version; // the server's version answer; "none": no answer
    const char* reads;   // how the server reads a transaction's block
    // The blocks sent for the connection's first transaction, in order; its
    // second is sent the last of them.
    std::vector<std::string> first;
};

const ServerCase kServers[] = {
    {"InterBase 6", "WI-V6.0.1.6", "interbase6", {kPlain}},
    // Item 21 is a flag here: the bound would be read as other items.
    {"InterBase 7.5", "WI-V7.5.1.80", "interbase7.5", {kPlain}},
    {"InterBase XE3", "WI-V11.0.5.644", "interbase7.5", {kPlain}},
    {"InterBase 2017", "WI-V13.0.0.129", "interbase2017", {kInterBaseBound}},
    {"Firebird 1.0, claiming InterBase 6.2", "WI-V6.2.972 Firebird 1.0", "firebird1.5", {kPlain}},
    {"Firebird 1.5", "LI-V1.5.6.5026 Firebird 1.5", "firebird1.5", {kPlain}},
    {"Firebird 2.5", "WI-V2.5.9.27139 Firebird 2.5", "firebird2", {kFirebirdBound}},
    {"Firebird 3, claiming InterBase 6.3",
     "LI-V6.3.11.33637 Firebird 3.0",
     "firebird2",
     {kFirebirdBound}},
    // A server that refuses the bound all the same, in either of the two
    // ways: the block is sent again without it, and so for every later
    // transaction of the connection.
    {"InterBase 7.5, claiming Firebird 2.5",
     "WI-V2.5.9.27139 Firebird 2.5",
     "interbase7.5",
     {kFirebirdBound, kPlain}},
    {"InterBase 6, claiming InterBase 2017",
     "WI-V13.0.0.129",
     "interbase6",
     {kInterBaseBound, kPlain}},
    {"no version answer", "none", "firebird2", {kPlain}},
    {"an unknown version answer", "Yaffil", "firebird2", {kPlain}},
};

// The lines of a log that begin with `prefix`, without it.
std::vector<std::string> logged(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

void testTransactionBlocks(const fs::path& temp)
{
    const fs::path folder = temp / L"server-families";
    fs::create_directories(folder);
    const fs::path library = folder / L"gds32.dll";
    const fs::path built = ownExecutable().parent_path() / L"gds" / L"gds32.dll";
    CHECK(::CopyFileW(built.c_str(), library.c_str(), FALSE));
    const fs::path log = folder / L"gds32-standin.log";

    for (const ServerCase& row : kServers) {
        ::SetEnvironmentVariableA("GDS_STANDIN_VERSION", row.version);
        ::SetEnvironmentVariableA("GDS_STANDIN_READS", row.reads);
        ::DeleteFileW(log.c_str());
        bool started[2] = {};
        try {
            const hostdb::Client client(utf8(library));
            hostdb::Transaction transaction(client);
            hostdb::Database database(client, transaction);
            database.databaseName = "srv:C:\\Koravel\\koravel.gdb";
            database.params = {"user_name=SYSDBA", "password=pw"};
            database.connect();
            for (bool& each : started) {
                transaction.startIfIdle(database);
                each = transaction.active();
                transaction.commit();
            }
            database.disconnect();
        } catch (const std::exception& error) {
            std::printf("FAIL: %s: %s\n", row.server, error.what());
            ++failures;
        }
        std::vector<std::string> expected = row.first;
        expected.push_back(row.first.back());
        const std::string text = readText(log);
        const std::vector<std::string> sent = logged(text, "isc_start_multiple ");
        if (!started[0] || !started[1] || sent != expected) {
            std::printf("FAIL: %s: the blocks sent:\n%s", row.server, text.c_str());
            ++failures;
        }
        // The server's version is asked once, at connecting.
        CHECK(logged(text, "isc_database_info").size() == 1);
    }
    ::SetEnvironmentVariableA("GDS_STANDIN_VERSION", nullptr);
    ::SetEnvironmentVariableA("GDS_STANDIN_READS", nullptr);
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
    testTransactionBlocks(temp.path);
    CHECK(runCurrentClientName() == 0);
    return finish();
}
