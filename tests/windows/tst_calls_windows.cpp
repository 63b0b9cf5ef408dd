// Every call the program makes into another maker's library, made through
// the program's own declarations of it: the registrar driver (azimuth.dll,
// the registrar simulator), the database engine (idapi32.dll) and the
// database client (gds32.dll as an InterBase-era client, fbclient.dll as a
// later one with fb_interpret and fb_cancel_operation), each the stand-in
// built for the tests, loaded as the program loads it.
//
// Run without arguments: each call's answer, the engine's records read
// through the program's declaration field by field where the engine writes
// them, and the engine's start given what the program gives it.
//
// Run with "stack": the same calls, and the stack pointer after each equal
// to the one before. A declaration whose calling convention is not the
// library's (the C one for the standard Windows one, or the reverse) moves
// it by the size of the arguments: it compiles and links, and on the 32-bit
// system corrupts the caller's stack after every call. The 64-bit system has
// one calling convention, so there the part is skipped (exit 77).

#include "WindowsTest.h"

#include "hostdb/BdeApi_windows.h"
#include "hostdb/Firebird.h"
#include "registrar/DriverApi_windows.h"
#include "registrar/DriverLibrary.h"
#include "workstation/LibraryLoad_windows.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace windows_test;

namespace {

#if defined(__i386__)
#define READ_STACK_POINTER(into) asm volatile("movl %%esp, %0" : "=r"(into))
constexpr bool kConventionsDiffer = true;
#else
#define READ_STACK_POINTER(into) asm volatile("movq %%rsp, %0" : "=r"(into))
constexpr bool kConventionsDiffer = false;
#endif

// How far the stack pointer moved across each call, by entry point.
struct Shift
{
    std::string entryPoint;
    std::ptrdiff_t bytes;
};
std::vector<Shift> shifts;

// Makes one call (a statement) in a frame of its own and notes how far the
// stack pointer moved across it, as a compiler's run-time stack check does.
// The frame keeps a frame pointer (the program is built without optimizing
// and with -fno-omit-frame-pointer): it reaches its locals through it, and
// its end restores the stack pointer from it, so a wrong declaration is seen
// and survived.
#define CALL(entryPoint, statement)                                                                \
    shifts.push_back({entryPoint, [&]() -> std::ptrdiff_t {                                        \
                          std::uintptr_t before = 0;                                               \
                          std::uintptr_t after = 0;                                                \
                          READ_STACK_POINTER(before);                                              \
                          statement;                                                               \
                          READ_STACK_POINTER(after);                                               \
                          return static_cast<std::ptrdiff_t>(after - before);                      \
                      }()})

// What the stack check says of one call: nothing when the stack pointer is
// where it was.
std::string stackReport(const Shift& shift)
{
    if (shift.bytes == 0)
        return {};
    return "the stack pointer moved by " + std::to_string(shift.bytes) + " bytes across " +
           shift.entryPoint + ": its declaration's calling convention is not the library's";
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A stand-in copied from where the build puts it into `folder`.
fs::path copyStandIn(const fs::path& folder, const wchar_t* builtIn, const wchar_t* name)
{
    const fs::path built = ownExecutable().parent_path() / builtIn / name;
    CHECK(::CopyFileW(built.c_str(), (folder / name).c_str(), FALSE));
    return folder / name;
}

// ---- The registrar driver -----------------------------------------------------

const char kSerial[] = "0017150009";

// The driver as the program loads it, the raw entry points taken out of its
// calls: they must hold the shared declarations themselves.
struct Driver
{
    explicit Driver(const fs::path& folder)
        : library(utf8(folder) + "\\", kDriverLibraryName), openCall(library.openDll()),
          serialCall(library.getSerialNum()), fieldCall(library.getFldStr())
    {
        CHECK(library.isLoaded());
        const auto* openTarget = openCall.target<driver::OpenDllFunction>();
        const auto* serialTarget = serialCall.target<driver::GetSerialNumFunction>();
        const auto* fieldTarget = fieldCall.target<driver::GetFldStrFunction>();
        CHECK(openTarget && serialTarget && fieldTarget);
        open = openTarget ? *openTarget : nullptr;
        serial = serialTarget ? *serialTarget : nullptr;
        field = fieldTarget ? *fieldTarget : nullptr;
    }

    DriverLibrary library;
    OpenDllCall openCall;
    GetSerialNumCall serialCall;
    GetFldStrCall fieldCall;
    driver::OpenDllFunction open = nullptr;
    driver::GetSerialNumFunction serial = nullptr;
    driver::GetFldStrFunction field = nullptr;
};

fs::path driverFolder(const fs::path& temp)
{
    const fs::path folder = temp / L"driver";
    fs::create_directories(folder);
    copyStandIn(folder, L"simulator", L"azimuth.dll");
    writeFile(folder / L"azimuth-sim.ini",
              std::string("Port=COM7\nSerial=") + kSerial + "\nLog=calls.log\n");
    return folder;
}

void callDriver(const fs::path& temp)
{
    const fs::path folder = driverFolder(temp);
    const Driver driver(folder);
    if (!driver.open || !driver.serial || !driver.field)
        return;

    int result = -2;
    CALL("OpenDLL", result = driver.open("", "pw", "COM7", 0));
    CHECK(result == 0);
    // No arguments: no convention can move the stack here; called as the
    // program calls it all the same.
    CALL("GetSerialNum", result = driver.serial());
    CHECK(result == 0);
    char buffer[111] = {};
    char* text = nullptr;
    CALL("GetFldStr", text = driver.field(5, buffer));
    CHECK(text == buffer);
    CHECK(std::string(buffer) == kSerial);
    CHECK(contains(readText(folder / L"calls.log"), "OpenDLL(\"\", \"pw\", \"COM7\", 0) = 0"));
}

// The check itself: OpenDLL called through a declaration of the C calling
// convention, whose caller expects the arguments left on the stack for it to
// remove, where the driver has removed them already. The check must name the
// call, and the test go on.
void provokeMismatch(const fs::path& temp)
{
    using OpenDllDeclaredCdecl = int(__cdecl*)(const char*, const char*, const char*, int);
    const fs::path folder = driverFolder(temp / L"mismatch");
    const Driver driver(folder);
    if (!driver.open || !driver.serial)
        return;
    const auto wrong = reinterpret_cast<OpenDllDeclaredCdecl>(driver.open);

    int result = -2;
    CALL("OpenDLL", result = wrong("", "pw", "COM7", 0));
    const Shift shift = shifts.back();
    shifts.pop_back(); // not one of the program's calls
    CHECK(result == 0);
    CHECK(shift.bytes == 4 * 4); // the four arguments removed twice
    const std::string report = stackReport(shift);
    std::printf("Provoked: %s\n", report.c_str());
    CHECK(contains(report, "across OpenDLL:"));

    // The test survived it: the driver answers through the right declaration.
    CHECK(driver.serial() == 0);
}

// ---- The database engine ------------------------------------------------------

// One record as the engine writes it, field by field.
struct Node
{
    std::string name;
    std::string description;
    std::uint16_t dataType;
    std::string value;
    std::uint16_t hasSubnodes;
};

std::string field(const char* text, std::size_t capacity)
{
    return std::string(text, ::strnlen(text, capacity));
}

template <typename Call> Call entryPoint(HMODULE module, const char* name)
{
    const auto call =
        reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    if (!call)
        std::printf("FAIL: idapi32.dll lacks %s\n", name);
    CHECK(call);
    return call;
}

void callEngine(const fs::path& temp)
{
    const fs::path folder = temp / L"engine";
    fs::create_directories(folder);
    copyStandIn(folder, L"idapi", L"idapi32.dll");
    // Texts that fill their fields to the last byte before the terminating
    // zero, and data types whose two bytes differ, so that a field read one
    // byte off shows.
    const std::string longName(31, 'N');
    const std::string longDescription(127, 'D');
    const std::string longValue = "srv:C:\\db\\" + std::string(127 - 10, 'v');
    const std::string node = "\\DATABASES\\KORAVELDB\\DB OPEN\\";
    writeFile(folder / L"idapi-standin.ini",
              node + "SERVER NAME=srv:C:\\db\\koravel.gdb\r\n" + //
                  "description " + node + "SERVER NAME=" + longDescription + "\r\n" + "type " +
                  node + "SERVER NAME=513\r\n" +               //
                  node + longName + "=" + longValue + "\r\n" + //
                  "type " + node + longName + "=65534\r\n" +   //
                  node + "ROLES\\ADMIN=1\r\n" +                //
                  "description " + node + "ROLES=The roles\r\n");
    const std::vector<Node> expected = {
        {"SERVER NAME", longDescription, 513, "srv:C:\\db\\koravel.gdb", 0},
        {longName, "", 65534, longValue, 0},
        {"ROLES", "The roles", 1, "", 1},
    };

    const HMODULE module = loadLibraryAt((folder / L"idapi32.dll").wstring());
    CHECK(module);
    if (!module)
        return;
    const auto init = entryPoint<bde::InitFn>(module, "DbiInitFn");
    const auto exit = entryPoint<bde::Exit>(module, "DbiExit");
    const auto position = entryPoint<bde::CfgPosition>(module, "DbiCfgPosition");
    const auto openList = entryPoint<bde::OpenCfgInfoList>(module, "DbiOpenCfgInfoList");
    const auto nextRecord = entryPoint<bde::GetNextRecord>(module, "DbiGetNextRecord");
    const auto closeCursor = entryPoint<bde::CloseCursor>(module, "DbiCloseCursor");
    if (!init || !exit || !position || !openList || !nextRecord || !closeCursor)
        return;

    bde::Result result = 0xFFFF;
    // As the program starts the engine: interface version 500, no environment.
    CALL("DbiInitFn", result = init(bde::kInterfaceVersion, nullptr));
    CHECK(result == bde::kOk);
    CALL("DbiCfgPosition", result = position(0, "\\DATABASES\\KORAVELDB"));
    CHECK(result == bde::kOk);
    bde::Handle cursor = 0;
    const std::string list = "\\DATABASES\\KORAVELDB\\DB OPEN";
    CALL("DbiOpenCfgInfoList",
         result = openList(0, bde::kReadOnly, bde::kPersistent, list.c_str(), &cursor));
    CHECK(result == bde::kOk);
    CHECK(cursor != 0);

    std::vector<Node> read;
    for (;;) {
        bde::ConfigNode record;
        std::memset(&record, 0xA5, sizeof record); // no stray zero ends a text early
        CALL("DbiGetNextRecord", result = nextRecord(cursor, bde::kNoLock, &record, nullptr));
        if (result != bde::kOk || read.size() > expected.size())
            break;
        read.push_back({field(record.name, sizeof record.name),
                        field(record.description, sizeof record.description), record.dataType,
                        field(record.value, sizeof record.value), record.hasSubnodes});
    }
    CHECK(result == bde::kEndOfList);
    CHECK(read.size() == expected.size());
    for (std::size_t i = 0; i < read.size() && i < expected.size(); ++i) {
        CHECK(read[i].name == expected[i].name);
        CHECK(read[i].description == expected[i].description);
        CHECK(read[i].dataType == expected[i].dataType);
        CHECK(read[i].value == expected[i].value);
        CHECK(read[i].hasSubnodes == expected[i].hasSubnodes);
    }

    CALL("DbiCloseCursor", result = closeCursor(&cursor));
    CHECK(result == bde::kOk);
    CHECK(cursor == 0);
    // No arguments, as GetSerialNum.
    CALL("DbiExit", result = exit());
    CHECK(result == bde::kOk);

    // The arguments arrived as sent: the version in its 16 bits, the null
    // environment, the modes and the path.
    const std::string log = readText(folder / L"idapi-standin.log");
    CHECK(log.find("DbiInitFn(500, null) -> 0000\r\n") == 0);
    CHECK(contains(log, "DbiCfgPosition(0, \\DATABASES\\KORAVELDB) -> 0000"));
    CHECK(contains(log, "DbiOpenCfgInfoList(0, 1, 0, \\DATABASES\\KORAVELDB\\DB OPEN) -> 0000"));
    CHECK(contains(log, "DbiCloseCursor(1) -> 0000"));
    CHECK(contains(log, "DbiExit() -> 0000"));
}

// ---- The database client ------------------------------------------------------

// Every call of the client's declarations is made below: one the program
// gains must be made here too.
static_assert(sizeof(hostdb::Client::Api) == 17 * sizeof(void*),
              "every call of the client's declarations is called by this test");

const char kUnreachable[] = "Unable to complete network request to host \"srv\"";

// Each call of the client, against a stand-in whose attach fails as one
// that cannot reach the server and whose other calls fail as on a handle
// never opened.
void callClient(const fs::path& library, bool laterClient)
{
    const hostdb::Client client(utf8(library));
    const hostdb::Client::Api& api = client.api();
    CHECK((api.interpret != nullptr) == laterClient);
    CHECK((api.cancelOperation != nullptr) == laterClient);
    CHECK(api.interpretOld != nullptr);

    ISC_STATUS result = 0;
    hostdb::StatusVector status;
    isc_db_handle database = 0;
    const char dpb[] = {isc_dpb_version1, isc_dpb_lc_ctype, 7, 'W', 'I', 'N', '1', '2', '5', '1'};
    CALL("isc_attach_database",
         result = api.attach(status.get(), 0, "srv:C:\\db\\k.gdb", &database, sizeof dpb, dpb));
    CHECK(result == isc_network_error);
    CHECK(status.vector[1] == isc_network_error);

    char line[1024] = {};
    ISC_LONG length = 0;
    if (laterClient) {
        const ISC_STATUS* cursor = status.vector;
        CALL("fb_interpret", length = api.interpret(line, sizeof line, &cursor));
    } else {
        ISC_STATUS* cursor = status.vector;
        CALL("isc_interprete", length = api.interpretOld(line, &cursor));
    }
    CHECK(length == static_cast<ISC_LONG>(std::strlen(kUnreachable)));
    CHECK(std::string(line) == kUnreachable);

    const auto refused = [&](const char* entryPoint) {
        if (result != isc_bad_db_handle || status.vector[1] != isc_bad_db_handle)
            std::printf("FAIL: %s answered %ld\n", entryPoint, static_cast<long>(result));
        CHECK(result == isc_bad_db_handle);
        status = {};
        result = 0;
    };
    isc_tr_handle transaction = 0;
    isc_stmt_handle statement = 0;
    char info[64] = {};
    const char items[] = {isc_info_ods_version, isc_info_end};
    std::uint64_t area[64] = {};
    auto* sqlda = reinterpret_cast<XSQLDA*>(area);
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = 1;
    // One database, no parameter block: what the stand-in reads of it.
    struct
    {
        isc_db_handle* database;
        long length;
        const char* block;
    } teb{&database, 0, nullptr};
    const char sql[] = "SELECT 1 FROM RDB$DATABASE";

    CALL("isc_detach_database", result = api.detach(status.get(), &database));
    refused("isc_detach_database");
    CALL("isc_database_info", result = api.databaseInfo(status.get(), &database, sizeof items,
                                                        items, sizeof info, info));
    refused("isc_database_info");
    CALL("isc_start_multiple", result = api.startMultiple(status.get(), &transaction, 1, &teb));
    refused("isc_start_multiple");
    CALL("isc_commit_transaction", result = api.commit(status.get(), &transaction));
    refused("isc_commit_transaction");
    CALL("isc_rollback_transaction", result = api.rollback(status.get(), &transaction));
    refused("isc_rollback_transaction");
    CALL("isc_dsql_allocate_statement",
         result = api.allocateStatement(status.get(), &database, &statement));
    refused("isc_dsql_allocate_statement");
    CALL("isc_dsql_prepare",
         result = api.prepare(status.get(), &transaction, &statement, 0, sql, 3, sqlda));
    refused("isc_dsql_prepare");
    CALL("isc_dsql_describe", result = api.describe(status.get(), &statement, 1, sqlda));
    refused("isc_dsql_describe");
    CALL("isc_dsql_describe_bind", result = api.describeBind(status.get(), &statement, 1, sqlda));
    refused("isc_dsql_describe_bind");
    CALL("isc_dsql_execute",
         result = api.execute(status.get(), &transaction, &statement, 1, nullptr));
    refused("isc_dsql_execute");
    CALL("isc_dsql_fetch", result = api.fetch(status.get(), &statement, 1, sqlda));
    refused("isc_dsql_fetch");
    CALL("isc_dsql_free_statement",
         result = api.freeStatement(status.get(), &statement, DSQL_drop));
    refused("isc_dsql_free_statement");
    CALL("isc_dsql_execute_immediate",
         result = api.executeImmediate(status.get(), &database, &transaction, 0, sql, 3, nullptr));
    refused("isc_dsql_execute_immediate");
    if (laterClient) {
        CALL("fb_cancel_operation",
             result = api.cancelOperation(status.get(), &database, fb_cancel_raise));
        refused("fb_cancel_operation");
    }

    // The arguments arrived as sent.
    const std::string log = readText(library.parent_path() / L"gds32-standin.log");
    CHECK(contains(log, "isc_attach_database srv:C:\\db\\k.gdb lc_ctype=WIN1251\n"));
    if (laterClient) {
        CHECK(contains(log, "fb_interpret 1024\n"));
        CHECK(contains(log, "fb_cancel_operation 3\n"));
    }
}

void callClients(const fs::path& temp)
{
    const fs::path interBase = temp / L"interbase";
    const fs::path later = temp / L"later";
    fs::create_directories(interBase);
    fs::create_directories(later);
    callClient(copyStandIn(interBase, L"gds", L"gds32.dll"), false);
    callClient(copyStandIn(later, L"fbclient", L"fbclient.dll"), true);
}

// ---- The calls as a whole -----------------------------------------------------

// The calls that must have been made, each at least once.
const char* const kEntryPoints[] = {
    "OpenDLL",
    "GetSerialNum",
    "GetFldStr",
    "DbiInitFn",
    "DbiExit",
    "DbiCfgPosition",
    "DbiOpenCfgInfoList",
    "DbiGetNextRecord",
    "DbiCloseCursor",
    "isc_attach_database",
    "isc_detach_database",
    "isc_database_info",
    "isc_start_multiple",
    "isc_commit_transaction",
    "isc_rollback_transaction",
    "isc_dsql_allocate_statement",
    "isc_dsql_prepare",
    "isc_dsql_describe",
    "isc_dsql_describe_bind",
    "isc_dsql_execute",
    "isc_dsql_fetch",
    "isc_dsql_free_statement",
    "isc_dsql_execute_immediate",
    "fb_interpret",
    "isc_interprete",
    "fb_cancel_operation",
};

void checkStack()
{
    for (const char* entryPoint : kEntryPoints) {
        bool made = false;
        for (const Shift& shift : shifts)
            made = made || shift.entryPoint == entryPoint;
        if (!made)
            std::printf("FAIL: %s was not called\n", entryPoint);
        CHECK(made);
    }
    for (const Shift& shift : shifts) {
        const std::string report = stackReport(shift);
        if (!report.empty()) {
            std::printf("FAIL: %s\n", report.c_str());
            ++failures;
        }
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool stack = argc > 1 && std::wstring(argv[1]) == L"stack";
    if (stack && !kConventionsDiffer) {
        std::printf("SKIP: one calling convention on this system, no declaration can mismatch\n");
        return 77;
    }
    const TempDirectory temp(L"vendral-calls");
    callDriver(temp.path);
    callEngine(temp.path);
    callClients(temp.path);
    if (stack) {
        checkStack();
        provokeMismatch(temp.path);
    }
    return finish();
}
