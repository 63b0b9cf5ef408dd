// Reads the main window of a running Vendral from outside, as the window's
// tests need it, and prints one line a control (UTF-8):
//
//   inspect_window            caption, then each control: name, enabled, text
//                             (ComboBox1: its items and the selected index)
//   inspect_window --box T    the text of the message box titled T
//   inspect_window --link F   the target and working directory of shell link F
//   inspect_window --sleep FILE  writes FILE, then waits until it is ended (run under
//                             the host program's name)
//   inspect_window --make-link F T   writes shell link F to target T
//   inspect_window --installer-next  presses the installer's enabled Next
//                                    (or Close) button
//   inspect_window --installer-fill A B C [D]   types A, B, C (and D, the
//                             account) into the fields of the installer's
//                             settings page
//   inspect_window --installer-fields   the texts of those fields, one a line
//   inspect_window --installer-edits   the texts of the installer page's
//                             visible edit fields, however many, one a line
//   inspect_window --installer-box [--ok]   the text of the installer's
//                             message box (then presses its OK or Yes)
//   inspect_window --installer-run [--uncheck]   "run=1" or "run=0": the
//                             last page's box that starts Vendral (then
//                             clears it)
//   inspect_window --acl F    file F's access list in the system's SDDL, then
//                             "user <SID>": the account this runs as
//   inspect_window --installer-texts   the visible texts of the installer's
//                             page, one a line
//   inspect_window --settings F   settings file F as the program reads it:
//                             its problem, or DbUser, DbPassword, KkmPassword
//                             and AliasFile, one a line as KEY=VALUE
//   inspect_window --hints    each hint window of the main window, one a
//                             line in order of their tools' count: "tools=N
//                             initial=MS autopop=MS"
//   inspect_window --hint C   the text of the main window's hint over
//                             control C (a name as in the first form)
//   inspect_window --wait S ARGS...   the one of the above that ARGS name,
//                             tried every fifth of a second until it succeeds,
//                             for at most S seconds: one program where a
//                             script would start one a try (for those that
//                             print nothing when they fail: the installer's)

#include "app/Settings.h"
#include "ui/win32/ControlIds.h"
#include "workstation/Com_windows.h"
#include "workstation/WideText_windows.h"

#include <windows.h>

#include <aclapi.h>
#include <commctrl.h>
#include <objbase.h>
#include <sddl.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Control
{
    int id;
    const char* name;
};
const Control kControls[] = {
    {kEdit3, "Edit3"},
    {kStaticText1, "StaticText1"},
    {kSpeedButton3, "SpeedButton3"},
    {kComboBox1, "ComboBox1"},
    {kEdit2, "Edit2"},
    {kStaticText2, "StaticText2"},
    {kSpeedButton4, "SpeedButton4"},
    {kEdit1, "Edit1"},
    {kEdit4, "Edit4"},
    {kStaticText3, "StaticText3"},
    {kBitBtn1, "BitBtn1"},
    {kBitBtn2, "BitBtn2"},
};

// Another process's control text: WM_GETTEXT crosses processes, where
// GetWindowText does not for edits.
std::string text(HWND control)
{
    const LRESULT length = ::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got =
        ::SendMessageW(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(got));
    return toUtf8(buffer);
}

std::string comboItems(HWND combo)
{
    std::string items;
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring item(
            static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        item.resize(static_cast<std::size_t>(
            ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
        items += (i ? "," : "") + toUtf8(item);
    }
    return items + " selected=" + std::to_string(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

int printWindow()
{
    const HWND window = ::FindWindowW(L"TForm1", nullptr);
    if (!window) {
        std::printf("no window\n");
        return 1;
    }
    std::printf("caption %s\n", text(window).c_str());
    for (const Control& control : kControls) {
        const HWND handle = ::GetDlgItem(window, control.id);
        const LONG style = ::GetWindowLongW(handle, GWL_STYLE);
        std::printf("%s enabled=%d readonly=%d %s\n", control.name,
                    ::IsWindowEnabled(handle) ? 1 : 0,
                    (style & ES_READONLY) && control.id != kComboBox1 ? 1 : 0,
                    control.id == kComboBox1 ? comboItems(handle).c_str() : text(handle).c_str());
    }
    return 0;
}

// The main window's hint windows (tooltips it owns): how many tools each
// serves, and how long its hints wait and stay.
struct HintSearch
{
    HWND owner;
    std::vector<std::string> lines;
    std::vector<HWND> windows;
};

BOOL CALLBACK noteHintWindow(HWND hwnd, LPARAM found)
{
    auto& search = *reinterpret_cast<HintSearch*>(found);
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    if (std::wstring(name) != TOOLTIPS_CLASSW || ::GetWindow(hwnd, GW_OWNER) != search.owner)
        return TRUE;
    search.windows.push_back(hwnd);
    search.lines.push_back(
        "tools=" + std::to_string(::SendMessageW(hwnd, TTM_GETTOOLCOUNT, 0, 0)) +
        " initial=" + std::to_string(::SendMessageW(hwnd, TTM_GETDELAYTIME, TTDT_INITIAL, 0)) +
        " autopop=" + std::to_string(::SendMessageW(hwnd, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0)));
    return TRUE;
}

int printHints()
{
    HintSearch search{::FindWindowW(L"TForm1", nullptr), {}, {}};
    if (!search.owner)
        return 1;
    ::EnumWindows(&noteHintWindow, reinterpret_cast<LPARAM>(&search));
    std::sort(search.lines.begin(), search.lines.end());
    for (const std::string& line : search.lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

// The text of the main window's hint over the control named `name`. A hint
// window's messages about a tool take pointers, which no process but the
// program's may follow: the request and the text's room are put in the
// program's memory, and the answer read from there.
int printHint(const std::wstring& name)
{
    const HWND window = ::FindWindowW(L"TForm1", nullptr);
    const auto control = std::find_if(std::begin(kControls), std::end(kControls),
                                      [&](const Control& c) { return toUtf8(name) == c.name; });
    if (!window || control == std::end(kControls))
        return 1;
    HintSearch search{window, {}, {}};
    ::EnumWindows(&noteHintWindow, reinterpret_cast<LPARAM>(&search));
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    const HANDLE process =
        ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return 1;
    constexpr std::size_t kChars = 4096;
    char* const remote = static_cast<char*>(
        ::VirtualAllocEx(process, nullptr, sizeof(TOOLINFOW) + kChars * sizeof(wchar_t), MEM_COMMIT,
                         PAGE_READWRITE));
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(window, control->id));
    tool.lpszText = reinterpret_cast<wchar_t*>(remote + sizeof tool);
    const wchar_t none = L'\0';
    const auto ask = [&](HWND hints, UINT message) {
        ::WriteProcessMemory(process, remote, &tool, sizeof tool, nullptr);
        ::WriteProcessMemory(process, tool.lpszText, &none, sizeof none, nullptr);
        return ::SendMessageW(hints, message, kChars, reinterpret_cast<LPARAM>(remote));
    };
    int status = 1;
    for (const HWND hints : search.windows) {
        if (!remote || !ask(hints, TTM_GETTOOLINFOW))
            continue;
        ask(hints, TTM_GETTEXTW);
        std::wstring text(kChars, L'\0');
        ::ReadProcessMemory(process, tool.lpszText, text.data(), kChars * sizeof(wchar_t), nullptr);
        text.resize(std::min(text.find(L'\0'), kChars));
        std::printf("%s\n", toUtf8(text).c_str());
        status = 0;
        break;
    }
    if (remote)
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return status;
}

// A system message box is a dialog whose text is its static control 0xFFFF.
int printBox(const wchar_t* title)
{
    const HWND box = ::FindWindowW(L"#32770", title);
    if (!box)
        return 1;
    std::printf("%s\n", text(::GetDlgItem(box, 0xFFFF)).c_str());
    return 0;
}

int printLink(const wchar_t* path)
{
    const ComLibrary com;
    if (!com.ready)
        return 1;
    ComPointer<IShellLinkW> link;
    ComPointer<IPersistFile> file;
    wchar_t target[MAX_PATH] = {}, directory[MAX_PATH] = {};
    const bool read = SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IShellLinkW, link.out())) &&
                      SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.out())) &&
                      SUCCEEDED(file->Load(path, STGM_READ)) &&
                      SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) &&
                      SUCCEEDED(link->GetWorkingDirectory(directory, MAX_PATH));
    if (!read)
        return 1;
    std::printf("target %s\ndirectory %s\n", toUtf8(target).c_str(), toUtf8(directory).c_str());
    return 0;
}

// The window enumerations' callbacks are named functions: a lambda does not
// convert to the standard calling convention that 32-bit Windows calls them
// with.

// A dialog of the installer: its caption names Vendral; a message box also
// has a message box's text (static control 0xFFFF).
struct DialogSearch
{
    bool messageBox = false;
    HWND found = nullptr;
};

BOOL CALLBACK findInstallerDialog(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<DialogSearch*>(data);
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    wchar_t caption[256] = {};
    ::GetWindowTextW(window, caption, 256);
    if (std::wstring(className) == L"#32770" && ::IsWindowVisible(window) &&
        std::wstring(caption).find(L"Vendral") != std::wstring::npos &&
        (!search->messageBox || ::GetDlgItem(window, 0xFFFF))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Collects the visible edit fields.
BOOL CALLBACK collectEditFields(HWND child, LPARAM fields)
{
    wchar_t className[16] = {};
    ::GetClassNameW(child, className, 16);
    if (std::wstring(className) == L"Edit" && ::IsWindowVisible(child))
        reinterpret_cast<std::vector<HWND>*>(fields)->push_back(child);
    return TRUE;
}

// Stops at the first visible check box.
BOOL CALLBACK findCheckBox(HWND child, LPARAM found)
{
    wchar_t className[16] = {};
    ::GetClassNameW(child, className, 16);
    const LONG type = ::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
    if (std::wstring(className) == L"Button" && ::IsWindowVisible(child) &&
        (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX)) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

// The installer's window: a dialog whose caption names Vendral.
HWND installerWindow()
{
    DialogSearch search;
    ::EnumWindows(findInstallerDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int pressInstallerNext()
{
    const HWND next = ::GetDlgItem(installerWindow(), IDOK);
    if (!next || !::IsWindowEnabled(next) || !::IsWindowVisible(next))
        return 1;
    ::PostMessageW(next, BM_CLICK, 0, 0);
    return 0;
}

// The settings page's fields, in their order: the database user and
// password, the registrar's password, the account that runs Vendral.
std::vector<HWND> installerFields()
{
    std::vector<HWND> fields;
    const HWND window = installerWindow();
    if (!window)
        return fields;
    ::EnumChildWindows(window, collectEditFields, reinterpret_cast<LPARAM>(&fields));
    return fields;
}

int fillInstallerPage(const wchar_t* const* texts, int count)
{
    const std::vector<HWND> fields = installerFields();
    if (fields.size() != 4)
        return 1;
    for (int i = 0; i < count && i < 4; ++i)
        ::SendMessageW(fields[static_cast<std::size_t>(i)], WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(texts[i]));
    return 0;
}

// A message box of the installer: a dialog whose caption names Vendral and
// that has a message box's text (static control 0xFFFF).
int printInstallerBox(bool pressOk)
{
    DialogSearch search;
    search.messageBox = true;
    ::EnumWindows(findInstallerDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return 1;
    std::printf("%s\n", text(::GetDlgItem(search.found, 0xFFFF)).c_str());
    if (pressOk) {
        const HWND ok = ::GetDlgItem(search.found, IDOK);
        ::PostMessageW(ok ? ok : ::GetDlgItem(search.found, IDYES), BM_CLICK, 0, 0);
    }
    return 0;
}

int installerRunBox(bool uncheck)
{
    const HWND window = installerWindow();
    if (!window)
        return 1;
    HWND box = nullptr;
    ::EnumChildWindows(window, findCheckBox, reinterpret_cast<LPARAM>(&box));
    if (!box)
        return 1;
    std::printf("run=%d\n", ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    if (uncheck)
        ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    return 0;
}

int printInstallerFields(bool anyCount)
{
    const std::vector<HWND> fields = installerFields();
    if (fields.empty() || (!anyCount && fields.size() != 4))
        return 1;
    for (const HWND field : fields)
        std::printf("%s\n", text(field).c_str());
    return 0;
}

// Collects the visible static texts, in the page's order.
BOOL CALLBACK collectStaticTexts(HWND child, LPARAM texts)
{
    wchar_t className[16] = {};
    ::GetClassNameW(child, className, 16);
    if (std::wstring(className) == L"Static" && ::IsWindowVisible(child))
        if (const std::string shown = text(child); !shown.empty())
            reinterpret_cast<std::vector<std::string>*>(texts)->push_back(shown);
    return TRUE;
}

int printInstallerTexts()
{
    const HWND window = installerWindow();
    if (!window)
        return 1;
    std::vector<std::string> texts;
    ::EnumChildWindows(window, collectStaticTexts, reinterpret_cast<LPARAM>(&texts));
    for (const std::string& shown : texts)
        std::printf("%s\n", shown.c_str());
    return 0;
}

int printSettings(const wchar_t* path)
{
    const SettingsLoad load = LoadSettings(toUtf8(path));
    if (!load.problem.empty()) {
        std::printf("problem %s\n", load.problem.c_str());
        return 1;
    }
    std::printf("DbUser=%s\nDbPassword=%s\nKkmPassword=%s\nAliasFile=%s\n",
                load.settings.dbUser.c_str(), load.settings.dbPassword.c_str(),
                load.settings.kkmPassword.c_str(), load.settings.aliasFile.c_str());
    return 0;
}

int makeLink(const wchar_t* path, const wchar_t* target)
{
    const ComLibrary com;
    if (!com.ready)
        return 1;
    ComPointer<IShellLinkW> link;
    ComPointer<IPersistFile> file;
    const bool made = SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IShellLinkW, link.out())) &&
                      SUCCEEDED(link->SetPath(target)) &&
                      SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.out())) &&
                      SUCCEEDED(file->Save(path, TRUE));
    return made ? 0 : 1;
}

int printAccessList(const wchar_t* path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return 1;
    wchar_t* sddl = nullptr;
    ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr);
    std::printf("%s\n", sddl ? toUtf8(sddl).c_str() : "");
    ::LocalFree(sddl);
    ::LocalFree(descriptor);

    HANDLE token = nullptr;
    BYTE buffer[1024];
    DWORD size = 0;
    wchar_t* sid = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) &&
        ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        std::printf("user %s\n", toUtf8(sid).c_str());
    ::LocalFree(sid);
    if (token)
        ::CloseHandle(token);
    return 0;
}

int inspect(int argc, wchar_t** argv)
{
    if (argc > 2 && std::wstring(argv[1]) == L"--box")
        return printBox(argv[2]);
    if (argc > 2 && std::wstring(argv[1]) == L"--link")
        return printLink(argv[2]);
    if (argc > 1 && std::wstring(argv[1]) == L"--installer-next")
        return pressInstallerNext();
    if (argc > 4 && std::wstring(argv[1]) == L"--installer-fill")
        return fillInstallerPage(argv + 2, argc - 2);
    if (argc > 1 && std::wstring(argv[1]) == L"--installer-fields")
        return printInstallerFields(false);
    if (argc > 1 && std::wstring(argv[1]) == L"--installer-edits")
        return printInstallerFields(true);
    if (argc > 1 && std::wstring(argv[1]) == L"--installer-run")
        return installerRunBox(argc > 2 && std::wstring(argv[2]) == L"--uncheck");
    if (argc > 1 && std::wstring(argv[1]) == L"--installer-box")
        return printInstallerBox(argc > 2 && std::wstring(argv[2]) == L"--ok");
    if (argc > 3 && std::wstring(argv[1]) == L"--make-link")
        return makeLink(argv[2], argv[3]);
    if (argc > 1 && std::wstring(argv[1]) == L"--installer-texts")
        return printInstallerTexts();
    if (argc > 2 && std::wstring(argv[1]) == L"--settings")
        return printSettings(argv[2]);
    if (argc > 2 && std::wstring(argv[1]) == L"--acl")
        return printAccessList(argv[2]);
    if (argc > 1 && std::wstring(argv[1]) == L"--hints")
        return printHints();
    if (argc > 2 && std::wstring(argv[1]) == L"--hint")
        return printHint(argv[2]);
    if (argc > 2 && std::wstring(argv[1]) == L"--sleep") {
        // Running, and so in the process list, once the file is there.
        if (HANDLE started = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
            started != INVALID_HANDLE_VALUE)
            ::CloseHandle(started);
        ::Sleep(INFINITE);
        return 0;
    }
    return printWindow();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 3 && std::wstring(argv[1]) == L"--wait") {
        const ULONGLONG deadline =
            ::GetTickCount64() + 1000ULL * std::wcstoul(argv[2], nullptr, 10);
        argv[2] = argv[0];
        for (;;) {
            if (inspect(argc - 2, argv + 2) == 0)
                return 0;
            if (::GetTickCount64() >= deadline)
                return 1;
            ::Sleep(200);
        }
    }
    return inspect(argc, argv);
}
