// The Windows twins of the registrar code against the real system, run under
// Wine: the serial-port map written into the registry, and the detection
// through the real loader with the registrar simulator built as azimuth.dll.

#include "WindowsTest.h"

#include "app/Texts.h"
#include "registrar/Detection.h"
#include "registrar/SerialPorts.h"
#include "workstation/Files.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

using namespace windows_test;

namespace {

const std::string kPassword = "Зн1ж";
const std::string kNotFound = "Библиотека azimuth.dll не найдена!";
const std::string kNoAnswer = "Не удалось подключится к ККМ!";

std::string openCall(const std::string& port, int result)
{
    return "OpenDLL(\"\", \"" + kPassword + "\", \"" + port + "\", 0) = " + std::to_string(result);
}

fs::path builtSimulator()
{
    return ownExecutable().parent_path() / L"simulator" / L"azimuth.dll";
}

// ---- Serial ports -----------------------------------------------------------

constexpr const wchar_t* kSerialComm = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

struct PortValue
{
    const wchar_t* name;
    std::optional<std::wstring> port; // none: a number, not a string
};

// Replaces the serial-port map with these values, created in this order; no
// map at all when `values` is empty.
void writeSerialComm(const std::vector<PortValue>& values)
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSerialComm);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSerialComm);
    if (values.empty())
        return;
    HKEY key = nullptr;
    // The device map lives only until the system stops, and so do its keys.
    CHECK(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS);
    for (const PortValue& value : values) {
        if (value.port) {
            CHECK(::RegSetValueExW(key, value.name, 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(value.port->c_str()),
                                   static_cast<DWORD>((value.port->size() + 1) *
                                                      sizeof(wchar_t))) == ERROR_SUCCESS);
        } else {
            const DWORD number = 5;
            CHECK(::RegSetValueExW(key, value.name, 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&number),
                                   sizeof number) == ERROR_SUCCESS);
        }
    }
    ::RegCloseKey(key);
}

void testSerialPorts()
{
    // The value names sort as they were created; the port names do not, and
    // keep the order and letter case they are listed in.
    writeSerialComm({{L"\\Device\\Serial0", L"COM3"},
                     {L"\\Device\\Serial1", L"com1"},
                     {L"\\Device\\Serial2", std::nullopt},
                     {L"\\Device\\Serial3", L"COM10"},
                     {L"\\Device\\VCP0", L"COM2"}});
    CHECK((listSerialPorts() == std::vector<std::string>{"COM3", "com1", "COM10", "COM2"}));

    writeSerialComm({{L"\\Device\\Serial0", std::nullopt}});
    CHECK(listSerialPorts().empty());
    writeSerialComm({});
    CHECK(listSerialPorts().empty());
}

// ---- Detection --------------------------------------------------------------

// A directory with the driver library in it when asked for, and the
// simulator's settings and call log.
class DriverDirectory
{
public:
    explicit DriverDirectory(fs::path dir) : dir(std::move(dir))
    {
        fs::create_directories(this->dir);
    }
    ~DriverDirectory()
    {
        std::error_code ignored;
        for (const wchar_t* name : {L"azimuth.dll", L"azimuth-sim.ini", L"calls.log"})
            fs::remove(dir / name, ignored);
    }
    DriverDirectory(const DriverDirectory&) = delete;
    DriverDirectory& operator=(const DriverDirectory&) = delete;

    std::string exeDir() const { return utf8(dir) + "\\"; }
    fs::path library() const { return dir / L"azimuth.dll"; }

    void installDriver() const
    {
        CHECK(::CopyFileW(builtSimulator().c_str(), library().c_str(), FALSE));
    }
    void configureSimulator(const std::string& settings) const
    {
        writeFile(dir / L"azimuth-sim.ini", "[Registrar]\r\n" + settings + "\r\nLog=calls.log\r\n");
        std::error_code ignored;
        fs::remove(dir / L"calls.log", ignored);
    }
    // The log's lines, written in text mode (CR LF).
    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        const auto log = readWholeFile(utf8(dir / L"calls.log"));
        std::string line;
        for (char c : log.value_or("")) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        return lines;
    }
    bool libraryLoaded() const { return ::GetModuleHandleW(library().c_str()) != nullptr; }

    fs::path dir;
};

void testDetection(const fs::path& temp)
{
    const DriverDirectory counter(temp / L"Касса №1");
    counter.installDriver();
    const std::vector<std::string> ports = {"com1", "Com2", "com3"};

    struct Row
    {
        const char* name;
        std::string settings;
        std::vector<std::string> ports;
        bool connected;
        std::string status, serial;
        int portIndex;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> allTried = {openCall("COM1", 1), openCall("COM2", 1),
                                               openCall("COM3", 0)};
    const Row rows[] = {
        {"third port answers, names in upper case",
         "Port=COM3\r\nSerial=ЗН-0001",
         ports,
         true,
         "Подключено",
         "ЗН-0001",
         2,
         {allTried[0], allTried[1], allTried[2], "GetSerialNum() = 0",
          "GetFldStr(5, buffer) = buffer"}},
        {"GetSerialNum fails with 7",
         "Port=COM3\r\nSerial=1\r\nGetSerialNumResult=7",
         ports,
         false,
         "Не удалось получить № ККМ! (GetSerialNum)7",
         "",
         2,
         {allTried[0], allTried[1], allTried[2], "GetSerialNum() = 7"}},
        {"GetSerialNum fails with -3",
         "Port=COM1\r\nSerial=1\r\nGetSerialNumResult=-3",
         {"COM1"},
         false,
         "Не удалось получить № ККМ! (GetSerialNum)-3",
         "",
         0,
         {openCall("COM1", 0), "GetSerialNum() = -3"}},
        {"no port answers",
         "Port=COM4",
         ports,
         false,
         kNoAnswer,
         "",
         -1,
         {openCall("COM1", 1), openCall("COM2", 1), openCall("COM3", 1)}},
        {"no ports", "Port=COM1", {}, false, kNoAnswer, "", -1, {}},
    };
    for (const Row& row : rows) {
        std::printf("detection: %s\n", row.name);
        counter.configureSimulator(row.settings);
        const Detection found = DetectRegistrar(row.ports, counter.exeDir(), kPassword);
        CHECK(found.connected() == row.connected);
        CHECK(Texts::registrarStatus(found.outcome, found.code) == row.status);
        CHECK(found.serial == row.serial);
        CHECK(found.portIndex == row.portIndex);
        CHECK(counter.calls() == row.calls);
        CHECK(!counter.libraryLoaded());
    }
}

// The driver is taken from the given executable directory, else from the
// system's search (which has the executable's own directory), never from the
// current directory.
void testLibrarySearch(const fs::path& temp)
{
    const DriverDirectory empty(temp / L"без драйвера");
    const DriverDirectory current(temp / L"текущая");
    current.installDriver();
    current.configureSimulator("Port=COM1");

    {
        const CurrentDirectory inCurrent(current.dir);
        for (const std::string& exeDir : {empty.exeDir(), std::string(".\\"), std::string()}) {
            const Detection found = DetectRegistrar({"COM1"}, exeDir, kPassword);
            CHECK(found.outcome == DetectionOutcome::LibraryNotFound);
            CHECK(Texts::registrarStatus(found.outcome) == kNotFound);
        }
        CHECK(current.calls().empty());
        // Nor the system's plain search: the current folder is out of it for
        // the whole process once the first library was loaded.
        const HMODULE plain = ::LoadLibraryW(L"azimuth.dll");
        CHECK(plain == nullptr);
        if (plain)
            ::FreeLibrary(plain);
    }

    // Beside the executable itself: found through its directory, and through
    // the system's search for another directory.
    const DriverDirectory beside(ownExecutable().parent_path());
    beside.installDriver();
    beside.configureSimulator("Port=COM2\r\nSerial=42");
    CHECK(beside.exeDir() == executableDirectory());
    for (const std::string& exeDir : {executableDirectory(), empty.exeDir()}) {
        const Detection found = DetectRegistrar({"com1", "com2"}, exeDir, kPassword);
        CHECK(found.connected());
        CHECK(found.serial == "42");
        CHECK(found.portIndex == 1);
        CHECK(!beside.libraryLoaded());
    }
    CHECK(current.calls().empty());
}

// A driver that needs a DLL of its maker's is loaded as the host program
// loads it: with that DLL beside it or on PATH (after the system folders),
// never from the current folder; without it the driver is "not found".
void testDriverWithCompanion(const fs::path& temp)
{
    const fs::path built = ownExecutable().parent_path();
    const fs::path companion = built / L"companion";
    const DriverDirectory counter(temp / L"Касса с компаньоном");
    CHECK(::CopyFileW((built / L"simulator-companion" / L"azimuth.dll").c_str(),
                      counter.library().c_str(), FALSE));
    counter.configureSimulator("Port=COM2\r\nSerial=00107777");
    const auto detect = [&] {
        return DetectRegistrar({"COM1", "COM2"}, counter.exeDir(), kPassword);
    };

    CHECK(detect().outcome == DetectionOutcome::LibraryNotFound);
    {
        const CurrentDirectory inCompanionFolder(companion);
        const Detection found = detect();
        CHECK(found.outcome == DetectionOutcome::LibraryNotFound);
        CHECK(Texts::registrarStatus(found.outcome) == kNotFound);
    }
    CHECK(counter.calls().empty());
    {
        const PathWith onPath(companion.wstring());
        const Detection found = detect();
        CHECK(found.connected());
        CHECK(found.serial == "00107777");
        CHECK(found.portIndex == 1);
        CHECK(!counter.libraryLoaded());
    }
    // Beside the driver.
    const fs::path beside = counter.dir / L"azcompanion.dll";
    CHECK(::CopyFileW((companion / L"azcompanion.dll").c_str(), beside.c_str(), FALSE));
    CHECK(detect().connected());
    std::error_code ignored;
    fs::remove(beside, ignored);
}

} // namespace

int wmain()
{
    const TempDirectory temp(L"vendral-registrar");
    testSerialPorts();
    testDetection(temp.path);
    testLibrarySearch(temp.path);
    testDriverWithCompanion(temp.path);
    return finish();
}
