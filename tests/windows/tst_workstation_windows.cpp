// The Windows twins of the workstation code against the real system calls,
// run under Wine: the process snapshot with real child processes, the desktop
// folder from the registry, a shell link written and read back, the file
// questions, the journal's file, and the counter number read through them by
// the project's ini reader, which is held against the system's own.

#include "WindowsTest.h"

#include "app/Texts.h"

#include "workstation/AccessList_windows.h"
#include "workstation/CodePage.h"
#include "workstation/DesktopShortcut.h"
#include "workstation/Files.h"
#include "workstation/HostProgramGuard.h"
#include "workstation/JournalFile.h"
#include "workstation/ProfileString.h"
#include "workstation/Version.h"
#include "workstation/WindowNumber.h"

#include <windows.h>

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlguid.h>
#include <shobjidl.h>
#include <winioctl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace windows_test;

namespace {

// A copy of this program under another name, running until the end of the test.
class NamedProcess
{
public:
    NamedProcess(const fs::path& dir, const std::wstring& fileName)
    {
        const fs::path program = dir / fileName;
        if (!::CopyFileW(ownExecutable().c_str(), program.c_str(), FALSE))
            return;
        std::wstring commandLine = L"\"" + program.wstring() + L"\" --sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &startup, &process))
            process = {};
    }
    ~NamedProcess()
    {
        if (process.hProcess) {
            ::TerminateProcess(process.hProcess, 0);
            ::WaitForSingleObject(process.hProcess, patience(10000));
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
    }
    bool running() const { return process.hProcess != nullptr; }

private:
    PROCESS_INFORMATION process{};
};

void testProcessSnapshot(const fs::path& temp)
{
    std::wstring ownName = ownExecutable().filename().wstring();
    for (auto& c : ownName)
        c = static_cast<wchar_t>(::towupper(c));
    CHECK(findProcess(utf8(ownName)) == ProcessSearch::Found);
    CHECK(findProcess("NO-SUCH-PROGRAM.EXE") == ProcessSearch::NotFound);

    struct Row
    {
        const wchar_t* fileName;
        const char* search;
        bool found;
    };
    const Row rows[] = {
        {L"koravel.exe", "KORAVEL.EXE", true},  {L"KorAvel.EXE", "KORAVEL.EXE", true},
        {L"xkoravel.exe", "KORAVEL.EXE", true}, {L"koravel.ex", "KORAVEL.EXE", false},
        {L"касса.exe", "КАССА.EXE", true},
    };
    int n = 0;
    for (const Row& row : rows) {
        const fs::path dir = temp / ("process" + std::to_string(n++));
        fs::create_directories(dir);
        CHECK(findProcess(row.search) == ProcessSearch::NotFound);
        NamedProcess process(dir, row.fileName);
        CHECK(process.running());
        CHECK((findProcess(row.search) == ProcessSearch::Found) == row.found);
    }
}

constexpr const wchar_t* kShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

void setDesktopValue(const std::wstring* value)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return;
    if (value)
        ::RegSetValueExW(key, L"Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                         static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
    else
        ::RegDeleteValueW(key, L"Desktop");
    ::RegCloseKey(key);
}

void testDesktopFolder(const fs::path& temp)
{
    const std::string before = desktopFolder();
    const fs::path desktop = temp / L"Рабочий стол $x 100%";
    fs::create_directories(desktop);
    const std::wstring value = desktop.wstring();
    setDesktopValue(&value);
    CHECK(desktopFolder() == utf8(value));
    CHECK(directoryExists(desktopFolder()));
    setDesktopValue(nullptr);
    CHECK(desktopFolder().empty());
    if (!before.empty()) {
        const std::wstring restored = fs::u8path(before).wstring();
        setDesktopValue(&restored);
    }
}

struct Link
{
    std::wstring target, workDir;
};

Link readLink(const fs::path& path)
{
    Link read;
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return read;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
            wchar_t buffer[MAX_PATH * 2] = {};
            if (SUCCEEDED(link->GetPath(buffer, MAX_PATH * 2, nullptr, 0)))
                read.target = buffer;
            if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH * 2)))
                read.workDir = buffer;
        }
        file->Release();
    }
    link->Release();
    return read;
}

void testShellLink(const fs::path& temp)
{
    const fs::path desktop = temp / L"desktop";
    // Wine's shell link gives the target back through the ANSI code page, so
    // the awkward path here keeps to characters every code page has.
    const fs::path program = temp / L"Kassa 1 $x 100% (a;b)" / L"vendral.exe";
    fs::create_directories(desktop);
    fs::create_directories(program.parent_path());
    CHECK(::CopyFileW(ownExecutable().c_str(), program.c_str(), FALSE));
    const std::string workDir = utf8(program.parent_path().wstring() + L"\\");

    const std::string link = launcherPath(utf8(desktop.wstring()));
    CHECK(fs::u8path(link) == desktop / L"Vendral.lnk");
    CHECK(writeLauncher(link, utf8(program.wstring()), workDir, "vendral"));
    ::CoInitialize(nullptr);
    const Link read = readLink(fs::u8path(link));
    ::CoUninitialize();
    CHECK(utf8(read.target) == utf8(program.wstring()));
    CHECK(utf8(read.workDir) == workDir);

    // An existing link stays as it is; a missing folder gets nothing.
    const auto size = fs::file_size(fs::u8path(link));
    CHECK(!writeLauncher(link, "C:\\elsewhere\\other.exe", "C:\\elsewhere\\", ""));
    CHECK(fs::file_size(fs::u8path(link)) == size);
    CHECK(!writeLauncher(utf8((temp / L"gone" / L"Vendral.lnk").wstring()), utf8(program.wstring()),
                         workDir, ""));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(desktop))
        ++files;
    CHECK(files == 1);
}

void testFileQuestions(const fs::path& temp)
{
    const fs::path dir = temp / L"Касса №1 (окно)";
    fs::create_directories(dir);
    const fs::path file = dir / L"данные.ini";
    // Both kinds of line break, a NUL, every byte value, and more than one
    // read's worth.
    std::string bytes = "[Setup]\r\nWindowId=12\n";
    bytes += '\0';
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += std::string(200000, 'x');
    writeFile(file, bytes);

    CHECK(fileExists(utf8(file)));
    CHECK(!fileExists(utf8(dir)));
    CHECK(!fileExists(utf8(dir / L"нет.ini")));
    CHECK(readWholeFile(utf8(file)) == bytes);
    std::string reason;
    CHECK(readWholeFile(utf8(file), reason) == bytes);
    CHECK(reason.empty());

    // A file another program holds open for writing, letting others read, is
    // still read.
    const HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(held != INVALID_HANDLE_VALUE);
    CHECK(readWholeFile(utf8(file)) == bytes);
    CHECK(readWholeFile(utf8(file), reason) == bytes);
    ::CloseHandle(held);

    // A missing file, a directory and a name that is no UTF-8 give nothing,
    // with the system's reason.
    for (const std::string& path :
         {utf8(dir / L"нет.ini"), utf8(dir), std::string("bad \xFF name.ini")}) {
        std::string why;
        CHECK(!readWholeFile(path));
        CHECK(!readWholeFile(path, why));
        CHECK(!why.empty() && why.back() != '.' && why.back() != '\n');
        CHECK(!readRegularFile(path, 1 << 20, why));
        CHECK(!why.empty() && why.back() != '.' && why.back() != '\n');
    }

    // A file up to the limit is read whole; a device, or a file past the
    // limit (a sparse 3 GiB one), is refused with its reason, unread.
    CHECK(readRegularFile(utf8(file), bytes.size(), reason) == bytes);
    CHECK(!readRegularFile(utf8(file), bytes.size() - 1, reason));
    CHECK(reason == "larger than " + std::to_string(bytes.size() - 1) + " bytes");
    CHECK(!readRegularFile("NUL", 1 << 20, reason));
    CHECK(reason == "not a regular file");
    const fs::path huge = dir / L"huge.ini";
    {
        const HANDLE file = ::CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        CHECK(file != INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER size{};
        size.QuadPart = 3LL << 30;
        CHECK(::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
        ::CloseHandle(file);
    }
    CHECK(!readRegularFile(utf8(huge), 1 << 20, reason));
    CHECK(reason == "larger than 1 MiB");
    fs::remove(huge);
}

// The access list of a settings file: one that lets users at large read or
// write it is not used. Each row is an access list in the system's security
// descriptor language (A allow, D deny; WD Everyone, BU Users, AU
// Authenticated Users, BA Administrators, OW the owner).
void testAccessList(const fs::path& dir)
{
    struct Row
    {
        const char* name;
        const wchar_t* dacl;
        bool open;
    };
    const Row rows[] = {
        {"owner and administrators", L"D:P(A;;FA;;;OW)(A;;FA;;;BA)", false},
        {"system and administrators", L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", false},
        {"Everyone reads", L"D:P(A;;FA;;;BA)(A;;FR;;;WD)", true},
        {"Users read", L"D:P(A;;FA;;;OW)(A;;0x1;;;BU)", true},
        {"Authenticated Users write", L"D:P(A;;FA;;;OW)(A;;FW;;;AU)", true},
        {"Everyone generic all", L"D:P(A;;GA;;;WD)", true},
        {"Everyone may only read attributes", L"D:P(A;;FA;;;OW)(A;;0x80;;;WD)", false},
        {"Everyone denied first", L"D:P(D;;FA;;;WD)(A;;FR;;;WD)(A;;FA;;;OW)", false},
        {"inherit only", L"D:P(A;;FA;;;OW)(A;IO;FR;;;WD)", false},
    };
    for (const Row& row : rows) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(row.dacl, SDDL_REVISION_1,
                                                                    &descriptor, nullptr) ||
            !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) {
            std::printf("FAIL: %s: the access list does not parse\n", row.name);
            ++failures;
            continue;
        }
        if (accessListOpensFile(present ? dacl : nullptr) != row.open) {
            std::printf("FAIL: %s: taken as %s\n", row.name, row.open ? "closed" : "open");
            ++failures;
        }
        ::LocalFree(descriptor);
    }
    CHECK(accessListOpensFile(nullptr)); // a file without a list is open to all

    CHECK(!othersMayAccess(utf8(dir / L"нет.ini")));
    // The fix gives the account running Vendral read access by its name.
    wchar_t user[256] = {};
    DWORD userSize = 256;
    CHECK(::GetUserNameW(user, &userSize));
    const std::string fix = accessFixCommand("C:\\Koravel\\vendral.ini");
    const std::string start = "icacls \"C:\\Koravel\\vendral.ini\" /inheritance:r /grant:r "
                              "*S-1-3-4:F *S-1-5-32-544:F \"";
    const std::string end =
        "\\" + utf8(std::wstring(user)) + "\":R /remove *S-1-1-0 *S-1-5-32-545 *S-1-5-11";
    CHECK(fix.compare(0, start.size(), start) == 0);
    CHECK(fix.size() > end.size() && fix.compare(fix.size() - end.size(), end.size(), end) == 0);
}

// The access list the installer gives vendral.ini (its text taken from the
// installer's script): the program accepts it, and the account that
// installed, and so starts, Vendral may read the file without being an
// Administrator.
void testInstallerAccessList()
{
    const std::string script = VENDRAL_SOURCE_DIR "/packaging/windows/Settings.nsh";
    std::string windowsPath = "Z:" + script;
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    const auto text = readWholeFile(windowsPath);
    CHECK(text);
    if (!text)
        return;
    const auto begin = text->find("\"D:P(");
    const auto finish = text->find('"', begin + 1);
    CHECK(begin != std::string::npos && finish != std::string::npos);
    if (begin == std::string::npos || finish == std::string::npos)
        return;
    std::string sddl = text->substr(begin + 1, finish - begin - 1);

    HANDLE token = nullptr;
    CHECK(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token));
    alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    CHECK(::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    wchar_t* sid = nullptr;
    CHECK(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid));
    const auto placeholder = sddl.find("$6");
    CHECK(placeholder != std::string::npos);
    if (placeholder == std::string::npos)
        return;
    sddl.replace(placeholder, 2, utf8(std::wstring(sid)));
    ::LocalFree(sid);

    // Owned by the Administrators, as a file written elevated is.
    sddl = "O:BAG:BA" + sddl;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    CHECK(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        fs::path(std::u8string(sddl.begin(), sddl.end())).c_str(), SDDL_REVISION_1, &descriptor,
        nullptr));
    CHECK(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present);
    CHECK(!accessListOpensFile(dacl));

    // The reader is a normal start under UAC: the Administrators group counts
    // only to deny.
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof administrators;
    ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize);
    SID_AND_ATTRIBUTES disabled = {administrators, 0};
    HANDLE filtered = nullptr, impersonation = nullptr;
    CHECK(::CreateRestrictedToken(token, 0, 1, &disabled, 0, nullptr, 0, nullptr, &filtered));
    CHECK(::DuplicateToken(filtered, SecurityImpersonation, &impersonation));
    const auto mayRead = [&](PSECURITY_DESCRIPTOR sd) {
        GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                   FILE_ALL_ACCESS};
        PRIVILEGE_SET privileges;
        DWORD privilegesSize = sizeof privileges;
        DWORD granted = 0;
        BOOL allowed = FALSE;
        return ::AccessCheck(sd, impersonation, FILE_GENERIC_READ, &mapping, &privileges,
                             &privilegesSize, &granted, &allowed) &&
               allowed;
    };
    CHECK(mayRead(descriptor));
    // Without the account's own entry that start could not read it.
    PSECURITY_DESCRIPTOR adminsOnly = nullptr;
    CHECK(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAG:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1, &adminsOnly, nullptr));
    CHECK(!mayRead(adminsOnly));
    ::LocalFree(adminsOnly);
    ::CloseHandle(filtered);
    ::CloseHandle(impersonation);
    ::CloseHandle(token);
    ::LocalFree(descriptor);
}

// The box for a vendral.ini the account running Vendral cannot read ends
// with the administrator's command that lets it, on a line of its own, the
// account by name. (Wine keeps no access lists: the file's reading itself
// is tested on Linux, the same code.)
void testUnreadableSettingsText()
{
    wchar_t user[256] = {}, domain[256] = {};
    DWORD userSize = 256;
    CHECK(::GetUserNameW(user, &userSize));
    ::GetEnvironmentVariableW(L"USERDOMAIN", domain, 256);
    const std::string path = "C:\\Касса 1\\vendral.ini";
    const std::string command = "icacls \"" + path + "\" /grant \"" + utf8(std::wstring(domain)) +
                                "\\" + utf8(std::wstring(user)) + "\":R";
    CHECK(readAccessCommand(path) == command);
    const std::string box =
        Texts::settingsUnreadable(path, "Отказано в доступе", readAccessCommand(path));
    CHECK(box.starts_with("Файл настроек " + path + " не удалось прочитать (Отказано в доступе)"));
    CHECK(box.ends_with(":\n" + command));
}

void testDefaultAliasStore()
{
    wchar_t saved[MAX_PATH + 1] = {};
    ::GetEnvironmentVariableW(L"ProgramData", saved, MAX_PATH + 1);
    ::SetEnvironmentVariableW(L"ProgramData", L"D:\\Данные");
    CHECK(defaultAliasStore() == "D:\\Данные\\Koravel\\aliases.ini");
    ::SetEnvironmentVariableW(L"ProgramData", saved);
}

// The version calls come from the system folder's version.dll, which the
// program loads by its full path rather than importing it: a system
// library's version block is read; a file without one has none.
void testFileVersion(const fs::path& temp)
{
    wchar_t system[MAX_PATH + 1] = {};
    CHECK(::GetSystemDirectoryW(system, MAX_PATH + 1) > 0);
    const auto version = ReadFileVersion(utf8(fs::path(system) / L"kernel32.dll"));
    CHECK(version && version->find('.') != std::string::npos);
    const fs::path plain = temp / L"без версии.txt";
    writeFile(plain, "text");
    CHECK(!ReadFileVersion(utf8(plain)));
}

void testExecutablePath(const fs::path& temp)
{
    const std::string path = executablePath();
    const std::string dir = executableDirectory();
    CHECK(fs::u8path(path) == ownExecutable());
    CHECK(!dir.empty() && dir.back() == '\\');
    CHECK(path.starts_with(dir) && path.find('\\', dir.size()) == std::string::npos);
    {
        const CurrentDirectory elsewhere(temp);
        CHECK(executableDirectory() == dir);
    }

    // A copy of this program elsewhere, under a non-ASCII name, writes its
    // executable directory to a file.
    const fs::path deep = temp / L"Касса №3 (копия)" / L"программа";
    fs::create_directories(deep);
    const fs::path copy = deep / L"vendral.exe";
    CHECK(::CopyFileW(ownExecutable().c_str(), copy.c_str(), FALSE));
    const fs::path answer = temp / L"executable-directory.txt";
    std::wstring commandLine =
        L"\"" + copy.wstring() + L"\" --write-executable-directory \"" + answer.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    CHECK(::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process));
    if (process.hProcess) {
        ::WaitForSingleObject(process.hProcess, patience(30000));
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    CHECK(readWholeFile(utf8(answer)) == utf8(deep) + "\\");
}

void testWindowNumber(const fs::path& temp)
{
    const fs::path exeDir = temp / L"Кассир 2";
    const fs::path elsewhere = temp / L"elsewhere";
    fs::create_directories(exeDir);
    fs::create_directories(elsewhere);
    const std::string exeDirText = utf8(exeDir) + "\\";

    // Only in the current directory: not found, the number untouched.
    writeFile(elsewhere / L"koravel.ini", "[Setup]\r\nWindowId=5\r\n");
    std::string windowId = "before";
    {
        const CurrentDirectory current(elsewhere);
        CHECK(!ReadWindowNumber(exeDirText, windowId));
        CHECK(windowId == "before");
    }

    // Beside the executable, in Windows-1251 with the usual line breaks.
    writeFile(exeDir / L"koravel.ini", "[Main]\r\nWindowId=1\r\n[SETUP]\r\n  windowid =  " +
                                           utf8ToCp1251("Окно 12") + "  \r\n");
    // Read as written, for the window to show; not a counter number.
    CHECK(!ReadWindowNumber(exeDirText, windowId));
    CHECK(windowId == "Окно 12");

    writeFile(exeDir / L"koravel.ini", "[Setup]\r\nWindowId=\r\n");
    CHECK(!ReadWindowNumber(exeDirText, windowId));
    CHECK(windowId.empty());
}

// The project's ini reader gives what the system's profile-string reading
// gives, case by case.
void testProfileStringAgainstSystem(const fs::path& temp)
{
    struct Row
    {
        const char* name;
        std::string text;
        const char* section;
        const char* key;
    };
    const Row rows[] = {
        {"plain", "[Setup]\r\nWindowId=12\r\n", "Setup", "WindowId"},
        {"line feeds only", "[Setup]\nWindowId=12\n", "Setup", "WindowId"},
        {"blanks around", "  [Setup]  \r\n  WindowId   =   12  \r\n", "Setup", "WindowId"},
        {"tabs around", "[Setup]\r\n\tWindowId\t=\t12\t\r\n", "Setup", "WindowId"},
        {"inner blanks kept", "[Setup]\r\nWindowId=1 2  3\r\n", "Setup", "WindowId"},
        {"any letter case", "[SETUP]\r\nwindowid=12\r\n", "setup", "WINDOWID"},
        {"first key wins", "[Setup]\r\nWindowId=1\r\nWindowId=2\r\n", "Setup", "WindowId"},
        {"other section first", "[Main]\r\nWindowId=1\r\n[Setup]\r\nWindowId=2\r\n", "Setup",
         "WindowId"},
        {"double quotes", "[Setup]\r\nWindowId=\"12\"\r\n", "Setup", "WindowId"},
        {"single quotes", "[Setup]\r\nWindowId=' 12 '\r\n", "Setup", "WindowId"},
        {"unmatched quote", "[Setup]\r\nWindowId=\"12\r\n", "Setup", "WindowId"},
        {"empty value", "[Setup]\r\nWindowId=\r\n", "Setup", "WindowId"},
        {"missing key", "[Setup]\r\nWindow=12\r\n", "Setup", "WindowId"},
        {"missing section", "[Main]\r\nWindowId=12\r\n", "Setup", "WindowId"},
        {"key outside sections", "WindowId=12\r\n[Setup]\r\n", "Setup", "WindowId"},
        {"no end of line", "[Setup]\r\nWindowId=12", "Setup", "WindowId"},
        {"long value", "[Setup]\r\nWindowId=" + std::string(3000, 'v') + "\r\n", "Setup",
         "WindowId"},
    };
    int n = 0;
    for (const Row& row : rows) {
        // A file a case: the system may keep a profile it has read in memory.
        const fs::path file = temp / ("profile" + std::to_string(n++) + ".ini");
        writeFile(file, row.text);
        const std::string ours = readProfileString(utf8(file), row.section, row.key, "<absent>");
        wchar_t buffer[2048] = {};
        ::GetPrivateProfileStringW(fs::u8path(row.section).c_str(), fs::u8path(row.key).c_str(),
                                   L"<absent>", buffer, 2048, file.c_str());
        const std::string system = utf8(std::wstring(buffer));
        if (ours != system)
            std::printf("profile row \"%s\": ours \"%.40s\" (%zu), system's \"%.40s\" (%zu)\n",
                        row.name, ours.c_str(), ours.size(), system.c_str(), system.size());
        CHECK(ours == system);
    }
}

// The journal: its folder under %LOCALAPPDATA% (a folder with Cyrillic in
// its name), the account, the computer and the local time as the system
// gives them, lines appended, and the file moved aside at its limit.
void testJournal(const fs::path& temp)
{
    wchar_t saved[MAX_PATH + 1] = {};
    ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH + 1);
    const fs::path local = temp / L"Локальные";
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    const std::string folder = journalFolder();
    CHECK(folder == utf8(local) + "\\Vendral");
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", saved);

    wchar_t name[257];
    DWORD size = 257;
    CHECK(::GetUserNameW(name, &size) && journalAccount() == utf8(std::wstring(name, size - 1)));
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    size = MAX_COMPUTERNAME_LENGTH + 1;
    CHECK(::GetComputerNameW(computer, &size) &&
          journalComputer() == utf8(std::wstring(computer, size)));

    // The local time of now, as the system gives it, with its offset.
    const std::string now = journalTime(std::chrono::system_clock::now());
    SYSTEMTIME today{};
    ::GetLocalTime(&today);
    char date[16];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", today.wYear, today.wMonth, today.wDay);
    CHECK(now.size() == 26 && now.compare(0, 10, date) == 0);
    CHECK((now[20] == '+' || now[20] == '-') && now[23] == ':');
    TIME_ZONE_INFORMATION zone{};
    const DWORD zoneKind = ::GetTimeZoneInformation(&zone);
    const long bias = -(zone.Bias + (zoneKind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0));
    char offset[8];
    std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", bias < 0 ? '-' : '+',
                  (bias < 0 ? -bias : bias) / 60, (bias < 0 ? -bias : bias) % 60);
    CHECK(now.substr(20) == offset);

    std::string reason;
    CHECK(appendJournalLine(folder, "первая строка", reason));
    CHECK(appendJournalLine(folder, "вторая", reason));
    const fs::path journal = fs::u8path(folder) / L"journal.log";
    CHECK(readWholeFile(utf8(journal)) == std::string("первая строка\nвторая\n"));
    // Full: moved aside, and a new journal begun.
    writeFile(journal, std::string(kJournalLimit - 3, 'x'));
    CHECK(appendJournalLine(folder, "после", reason));
    CHECK(fs::file_size(fs::u8path(folder) / L"journal.log.1") == kJournalLimit - 3);
    CHECK(readWholeFile(utf8(journal)) == std::string("после\n"));
    // A folder that cannot be made: false, with a reason.
    writeFile(temp / L"file", "");
    CHECK(!appendJournalLine(utf8(temp / L"file" / L"Vendral"), "строка", reason));
    CHECK(!reason.empty());

    // Two writers at once across its limit, here a small one crossed about
    // ten times, take turns: neither fails, each one's kept lines follow one
    // another, the last written at the end, and the journal moved aside is
    // whole.
    const std::string shared = utf8(temp / L"shared");
    constexpr std::uintmax_t kLimit = 16 * 1024;
    constexpr int kLines = 800; // about 160 kB from the two together
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (const char* writer : {"A", "B"})
        writers.emplace_back([&, writer] {
            std::string why;
            for (int i = 0; i < kLines; ++i) {
                std::string line = std::string(writer) + " " + std::to_string(i) + " ";
                line.resize(99, 'x');
                if (!appendJournalLine(shared, line, kLimit, why))
                    ++failures;
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    CHECK(failures == 0);
    const std::string older = readWholeFile(shared + "\\journal.log.1").value_or("");
    CHECK(older.size() > kLimit - 100);
    std::map<std::string, int> next;
    std::istringstream kept(older + readWholeFile(shared + "\\journal.log").value_or(""));
    bool inTurn = true;
    std::string last;
    for (std::string line; std::getline(kept, line);) {
        last = line.substr(0, 1);
        const int number = std::atoi(line.c_str() + 2);
        if (next.count(last) && number != next[last])
            inTurn = false;
        next[last] = number + 1;
    }
    CHECK(inTurn && !last.empty() && next[last] == kLines);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wstring(argv[1]) == L"--sleep") {
        ::Sleep(patience(60000));
        return 0;
    }
    if (argc > 2 && std::wstring(argv[1]) == L"--write-executable-directory") {
        writeFile(argv[2], executableDirectory());
        return 0;
    }
    const TempDirectory temp(L"vendral-workstation");

    beginPart("process snapshot");
    testProcessSnapshot(temp.path);
    beginPart("desktop folder");
    testDesktopFolder(temp.path);
    beginPart("shell link");
    testShellLink(temp.path);
    beginPart("file questions");
    testFileQuestions(temp.path);
    beginPart("access list");
    testAccessList(temp.path);
    beginPart("installer's access list");
    testInstallerAccessList();
    beginPart("unreadable settings text");
    testUnreadableSettingsText();
    beginPart("default alias store");
    testDefaultAliasStore();
    beginPart("file version");
    testFileVersion(temp.path);
    beginPart("executable path");
    testExecutablePath(temp.path);
    beginPart("window number");
    testWindowNumber(temp.path);
    beginPart("profile strings against the system's");
    testProfileStringAgainstSystem(temp.path);
    beginPart("journal");
    testJournal(temp.path);

    return finish();
}
