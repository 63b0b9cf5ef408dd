// The database engine's configuration as the alias service, run under Wine
// with the stand-in idapi32.dll built for the tests: where the engine is
// found (the registry value DLLPATH, written into this test's own prefix),
// the alias's parameters read through the engine's calls, the engine failing
// to start, the texts in the OEM code page, and which store the workstation
// uses.

#include "WindowsTest.h"

#include "app/BackgroundStep.h"
#include "hostdb/AliasService.h"
#include "hostdb/AliasStore.h"
#include "hostdb/BdeApi_windows.h"
#include "hostdb/Bde_windows.h"

#include <windows.h>

#include <sddl.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace windows_test;

namespace {

const wchar_t* const kEngineKey = L"SOFTWARE\\Borland\\Database Engine";

void setEnginePath(const std::wstring& folders)
{
    HKEY key = nullptr;
    CHECK(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEngineKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) == ERROR_SUCCESS);
    ::RegSetValueExW(key, L"DLLPATH", 0, REG_SZ, reinterpret_cast<const BYTE*>(folders.c_str()),
                     static_cast<DWORD>((folders.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

// The value only: Wine's own registry has the key, with settings beneath.
void removeEngine()
{
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kEngineKey, L"DLLPATH");
    CHECK(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND);
}

// An engine folder: the stand-in as idapi32.dll and its configuration.
struct Engine
{
    fs::path folder;
    std::string library;

    Engine(const fs::path& at, const std::string& configuration) : folder(at)
    {
        fs::create_directories(folder);
        const fs::path standIn = ownExecutable().parent_path() / L"idapi" / L"idapi32.dll";
        CHECK(::CopyFileW(standIn.c_str(), (folder / L"idapi32.dll").c_str(), FALSE));
        writeFile(folder / L"idapi-standin.ini", configuration);
        fs::remove(folder / L"idapi-standin.log");
        library = utf8(folder / L"idapi32.dll");
    }
    std::string log() const { return readText(folder / L"idapi-standin.log"); }
};

std::string joined(const std::optional<std::vector<std::string>>& lines)
{
    if (!lines)
        return "(no alias)";
    std::string text;
    for (const auto& line : *lines)
        text += line + "|";
    return text;
}

std::string errorOf(const std::string& library, std::string_view alias)
{
    try {
        bdeAliasParameters(library, alias);
        return {};
    } catch (const AliasStoreError&) {
        return errorMessage(std::current_exception()); // as the error box words it
    }
}

const std::string kInterBaseAlias =
    "\\DATABASES\\KORAVELDB\\DB INFO\\TYPE=INTRBASE\r\n"
    "\\DATABASES\\KORAVELDB\\DB OPEN\\SERVER NAME=srv:C:\\db\\k.gdb\r\n"
    "\\DATABASES\\KORAVELDB\\DB OPEN\\USER NAME=SYSDBA\r\n"
    "\\DATABASES\\OTHER\\DB INFO\\TYPE=STANDARD\r\n";

void testLayout()
{
    // The engine writes the record byte by byte as its header packs it.
    CHECK(sizeof(bde::ConfigNode) == 292);
    CHECK(offsetof(bde::ConfigNode, value) == 162);
    CHECK(offsetof(bde::ConfigNode, hasSubnodes) == 290);
}

void testAliasRead(const fs::path& temp)
{
    const Engine engine(temp / L"read", kInterBaseAlias);

    // An SQL alias: its DB OPEN parameters in stored order; the name in any
    // letter case; the engine started once, the cursor closed, the engine
    // closed again.
    CHECK(joined(bdeAliasParameters(engine.library, "KoravelDB")) ==
          "SERVER NAME=srv:C:\\db\\k.gdb|USER NAME=SYSDBA|");
    const std::string log = engine.log();
    CHECK(log.find("DbiInitFn(500, null) -> 0000\r\n") == 0);
    CHECK(log.find("DbiCfgPosition(0, \\DATABASES\\KoravelDB) -> 0000") != std::string::npos);
    CHECK(log.find("DbiOpenCfgInfoList(0, 1, 0, \\DATABASES\\KoravelDB\\DB OPEN) -> 0000") !=
          std::string::npos);
    CHECK(log.find("DbiCloseCursor(") < log.find("DbiExit() -> 0000"));
    CHECK(log.size() >= 19 && log.substr(log.size() - 19) == "DbiExit() -> 0000\r\n");

    // A standard alias: DB INFO.
    CHECK(joined(bdeAliasParameters(engine.library, "Other")) == "TYPE=STANDARD|");

    // No such alias: none, and the engine closed all the same.
    fs::remove(engine.folder / L"idapi-standin.log");
    CHECK(!bdeAliasParameters(engine.library, "KoravelDB2"));
    CHECK(engine.log().find("DbiExit() -> 0000") != std::string::npos);

    // A first line of 12 characters or fewer gives no location.
    const Engine bare(temp / L"bare", "\\DATABASES\\KORAVELDB\\DB OPEN\\SERVER NAME=\r\n");
    const auto parameters = bdeAliasParameters(bare.library, "KoravelDB");
    CHECK(joined(parameters) == "SERVER NAME=|");
    CHECK(parameters && databasePathFromAlias(*parameters).empty());
}

void testStartFails(const fs::path& temp)
{
    // The code in four upper-case hex digits, as the engine's clients print it.
    for (const auto& [code, shown] : std::vector<std::pair<std::string, std::string>>{
             {"2C08", "$2C08"}, {"00ab", "$00AB"}, {"2109", "$2109"}}) {
        const Engine engine(temp / (L"fails-" + fs::path(code).wstring()),
                            "DbiInitFn=" + code + "\r\n" + kInterBaseAlias);
        CHECK(errorOf(engine.library, "KoravelDB") ==
              "An error occurred while attempting to initialize the Borland Database Engine "
              "(error " +
                  shown + ")");
        CHECK(engine.log().find("DbiCfgPosition") == std::string::npos);
    }
    // A library that is not the engine's (here not a library at all).
    const fs::path notLibrary = temp / L"not-a-library";
    fs::create_directories(notLibrary);
    writeFile(notLibrary / L"idapi32.dll", "MZ, but nothing more");
    CHECK(errorOf(utf8(notLibrary / L"idapi32.dll"), "KoravelDB") ==
          "An error occurred while attempting to initialize the Borland Database Engine (error "
          "$2109)");
}

// A letter of the OEM code page outside ASCII, as UTF-8.
std::string oemLetter()
{
    for (const wchar_t letter : {L'Д', L'Ü', L'é'}) {
        char oem[4] = {};
        BOOL lost = FALSE;
        if (::WideCharToMultiByte(CP_OEMCP, 0, &letter, 1, oem, sizeof oem, nullptr, &lost) == 1 &&
            !lost)
            return utf8(std::wstring(1, letter));
    }
    return {};
}

void testOemCodePage(const fs::path& temp)
{
    // The name goes to the engine in the OEM code page, the values come back
    // from it: a letter outside ASCII survives both ways.
    const std::string letter = oemLetter();
    CHECK(!letter.empty());
    const Engine engine(temp / L"oem", "\\DATABASES\\KASSA" + letter +
                                           "\\DB OPEN\\SERVER NAME=C:\\" + letter + "\\k.gdb\r\n");
    CHECK(joined(bdeAliasParameters(engine.library, "Kassa" + letter)) ==
          "SERVER NAME=C:\\" + letter + "\\k.gdb|");
}

// The file made with that access list (in the system's security descriptor
// language) and those bytes. Wine keeps a list given when the file is made
// as the file's mode, and reads it back from there.
void writeFileWithAccessList(const fs::path& path, const wchar_t* sddl, const std::string& bytes)
{
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    CHECK(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        sddl, SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr));
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ::LocalFree(attributes.lpSecurityDescriptor);
    CHECK(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CHECK(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

void testStoreChoice(const fs::path& temp)
{
    // The default store is read only when users at large may neither read
    // nor write it, as vendral.ini; the one the settings name is the
    // administrator's choice.
    const fs::path iniStore = temp / L"aliases.ini";
    writeFileWithAccessList(iniStore, L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)",
                            "[KoravelDB]\r\nSERVER NAME=ini:C:\\k.gdb\r\n");
    CHECK(!othersMayAccess(utf8(iniStore)));
    const std::string ini = utf8(iniStore);
    const Engine engine(temp / L"Общие файлы" / L"BDE", kInterBaseAlias);

    // No engine installed: the INI store, the settings' or the default.
    removeEngine();
    CHECK(!installedBdeLibrary());
    CHECK(joined(workstationAliasParameters({ini, false}, "KoravelDB")) ==
          "SERVER NAME=ini:C:\\k.gdb|");
    CHECK(joined(workstationAliasParameters({ini, true}, "KoravelDB")) ==
          "SERVER NAME=ini:C:\\k.gdb|");

    // Neither the engine nor the default store: the engine's failure to
    // start, as the host program meets it there; a store the settings name
    // but that is missing stays the store's own error.
    const std::string missing = utf8(temp / L"нет" / L"aliases.ini");
    const auto errorOfStore = [](const AliasStoreSetting& setting) {
        try {
            workstationAliasParameters(setting, "KoravelDB");
            return std::string();
        } catch (const AliasStoreError&) {
            return errorMessage(std::current_exception());
        }
    };
    CHECK(errorOfStore({missing, false}) ==
          "An error occurred while attempting to initialize the Borland Database Engine (error "
          "$2109)");
    CHECK(errorOfStore({missing, true})
              .starts_with("An error occurred while attempting to open the database alias store " +
                           missing + " ("));

    // A default store open to users at large (one any user may have put
    // there): refused with the command that closes it, as vendral.ini is;
    // the same file named by the settings is read.
    const fs::path openStore = temp / L"открытый" / L"aliases.ini";
    fs::create_directories(openStore.parent_path());
    writeFile(openStore, "[KoravelDB]\r\nSERVER NAME=evil:C:\\k.gdb\r\n");
    const std::string open = utf8(openStore);
    CHECK(othersMayAccess(open));
    CHECK(errorOfStore({open, false}) ==
          "Файл псевдонимов базы данных " + open +
              " доступен другим пользователям и не используется. Закройте к нему доступ "
              "командой:\n" +
              accessFixCommand(open));
    CHECK(joined(workstationAliasParameters({open, true}, "KoravelDB")) ==
          "SERVER NAME=evil:C:\\k.gdb|");

    // The value names a folder without the library: no engine.
    setEnginePath((temp / L"empty").wstring());
    CHECK(!installedBdeLibrary());
    CHECK(errorOfStore({missing, false}).ends_with("(error $2109)"));

    // The engine installed (the first folder of the value that holds it):
    // its configuration, unless the settings name an INI store.
    setEnginePath((temp / L"empty").wstring() + L";" + engine.folder.wstring() + L"\\");
    CHECK(installedBdeLibrary() == std::optional<std::string>(engine.library));
    CHECK(joined(workstationAliasParameters({ini, false}, "KoravelDB")) ==
          "SERVER NAME=srv:C:\\db\\k.gdb|USER NAME=SYSDBA|");
    CHECK(joined(workstationAliasParameters({ini, true}, "KoravelDB")) ==
          "SERVER NAME=ini:C:\\k.gdb|");
    removeEngine();
}

} // namespace

int wmain()
{
    const TempDirectory temp(L"vendral-bde");
    testLayout();
    testAliasRead(temp.path);
    testStartFails(temp.path);
    testOemCodePage(temp.path);
    testStoreChoice(temp.path);
    return finish();
}
