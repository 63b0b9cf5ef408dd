// The Windows twins of the workstation code against the real system calls,
// run under Wine: the process snapshot with real child processes, the desktop
// folder from the registry, and a shell link written and read back.

#include "workstation/DesktopShortcut.h"
#include "workstation/HostProgramGuard.h"

#include <windows.h>

#include <objbase.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

int failures = 0;

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::printf("FAIL: %s (line %d)\n", #condition, __LINE__);                             \
            ++failures;                                                                            \
        }                                                                                          \
    } while (false)

std::string utf8(const std::wstring& text)
{
    const std::u8string bytes = fs::path(text).u8string();
    return std::string(bytes.begin(), bytes.end());
}

fs::path ownExecutable()
{
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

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
            ::WaitForSingleObject(process.hProcess, 10000);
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

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wstring(argv[1]) == L"--sleep") {
        ::Sleep(60000);
        return 0;
    }
    wchar_t tempBase[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, tempBase);
    const fs::path temp =
        fs::path(tempBase) / ("vendral-test-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(temp);

    testProcessSnapshot(temp);
    testDesktopFolder(temp);
    testShellLink(temp);

    std::error_code ignored;
    fs::remove_all(temp, ignored);
    std::printf("%s: %d failed\n", failures ? "FAIL" : "PASS", failures);
    return failures ? 1 : 0;
}
