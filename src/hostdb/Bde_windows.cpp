#include "Bde_windows.h"

#include "AliasStore.h"
#include "BdeApi_windows.h"

#include "workstation/Files.h"
#include "workstation/LibraryLoad_windows.h"
#include "workstation/Registry_windows.h"
#include "workstation/WideText_windows.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// "$2C08": the engine's codes as its own clients print them.
std::string hexCode(bde::Result code)
{
    char text[8];
    std::snprintf(text, sizeof text, "$%.4X", static_cast<unsigned>(code));
    return text;
}

[[noreturn]] void startFailed(bde::Result code)
{
    throw AliasStoreError(HostDbError::Kind::EngineNotStarted, hexCode(code));
}

// The engine's own code for a library it cannot load (idapi32.dll missing,
// of another architecture, or not the engine's).
const bde::Result kCannotLoadEngine = 0x2109;

[[noreturn]] void readFailed(bde::Result code)
{
    throw AliasStoreError(HostDbError::Kind::EngineConfigurationUnreadable, hexCode(code));
}

// The engine keeps its texts in the OEM code page, as its own clients convert
// them (CharToOem, OemToChar).
std::string toOem(std::string_view text)
{
    const std::wstring wide = toWide(text);
    if (wide.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                              size, nullptr, nullptr);
    return out;
}

std::string fromOem(const char* text, std::size_t capacity)
{
    const std::size_t length = ::strnlen(text, capacity);
    if (length == 0)
        return {};
    const int size = ::MultiByteToWideChar(CP_OEMCP, 0, text, static_cast<int>(length), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_OEMCP, 0, text, static_cast<int>(length), wide.data(), size);
    return toUtf8(wide);
}

// The calls of one loaded library.
struct Engine
{
    bde::InitFn init = nullptr;
    bde::Exit exit = nullptr;
    bde::CfgPosition position = nullptr;
    bde::OpenCfgInfoList openList = nullptr;
    bde::GetNextRecord nextRecord = nullptr;
    bde::CloseCursor closeCursor = nullptr;
};

template <typename Call> bool find(HMODULE module, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return call != nullptr;
}

// The library is loaded by its full path, the libraries it needs looked for
// in its own folder first. It stays loaded for the rest of the run, as the
// engine's own clients keep it: its threads may outlive DbiExit.
Engine loadEngine(const std::string& library)
{
    const std::wstring wide = toWide(library);
    HMODULE module = loadLibraryAt(wide);
    Engine engine;
    // A library that is not the engine's (another architecture, not a
    // library, calls missing) cannot start it.
    if (!module || !find(module, "DbiInitFn", engine.init) ||
        !find(module, "DbiExit", engine.exit) || !find(module, "DbiCfgPosition", engine.position) ||
        !find(module, "DbiOpenCfgInfoList", engine.openList) ||
        !find(module, "DbiGetNextRecord", engine.nextRecord) ||
        !find(module, "DbiCloseCursor", engine.closeCursor))
        startFailed(kCannotLoadEngine);
    return engine;
}

// The engine started for one lookup and closed at its end; an engine this
// process had started before is left running.
class Session
{
public:
    explicit Session(const Engine& engine) : engine(engine)
    {
        const bde::Result result = engine.init(bde::kInterfaceVersion, nullptr);
        if (result != bde::kOk && result != bde::kStartedBefore)
            startFailed(result);
        ours = result == bde::kOk;
    }
    ~Session()
    {
        if (ours)
            engine.exit();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    const Engine& engine;
    bool ours = false;
};

class Cursor
{
public:
    explicit Cursor(const Engine& engine) : engine(engine) {}
    ~Cursor()
    {
        if (handle)
            engine.closeCursor(&handle);
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bde::Handle handle = 0;

private:
    const Engine& engine;
};

} // namespace

std::optional<std::string> installedBdeLibrary()
{
    const auto folders =
        registryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Borland\\Database Engine", L"DLLPATH");
    if (!folders)
        return std::nullopt;
    // The value may list folders, separated by semicolons: the first that
    // holds the library.
    std::wstring_view rest = *folders;
    while (!rest.empty()) {
        const auto semicolon = rest.find(L';');
        std::wstring folder(rest.substr(0, semicolon));
        rest =
            semicolon == std::wstring_view::npos ? std::wstring_view() : rest.substr(semicolon + 1);
        while (!folder.empty() &&
               (folder.back() == L'\\' || folder.back() == L'/' || folder.back() == L' '))
            folder.pop_back();
        while (!folder.empty() && folder.front() == L' ')
            folder.erase(0, 1);
        if (folder.empty())
            continue;
        const std::string library = toUtf8(folder + L"\\idapi32.dll");
        if (fileExists(library))
            return library;
    }
    return std::nullopt;
}

void engineNotInstalled()
{
    startFailed(kCannotLoadEngine);
}

std::optional<std::vector<std::string>> bdeAliasParameters(const std::string& library,
                                                           std::string_view alias)
{
    const Engine engine = loadEngine(library);
    const Session session(engine);

    const std::string aliasNode = "\\DATABASES\\" + toOem(alias);
    if (engine.position(0, aliasNode.c_str()) != bde::kOk)
        return std::nullopt;

    // An SQL alias (InterBase among them) keeps its connection parameters
    // under DB OPEN, SERVER NAME first; a standard alias has only DB INFO.
    std::string listNode = aliasNode + "\\DB OPEN";
    if (engine.position(0, listNode.c_str()) != bde::kOk)
        listNode = aliasNode + "\\DB INFO";

    std::vector<std::string> parameters;
    Cursor cursor(engine);
    const bde::Result opened =
        engine.openList(0, bde::kReadOnly, bde::kPersistent, listNode.c_str(), &cursor.handle);
    if (opened == bde::kNotFound)
        return parameters; // an alias without parameters: no location
    if (opened != bde::kOk)
        readFailed(opened);
    for (;;) {
        bde::ConfigNode node{};
        const bde::Result result = engine.nextRecord(cursor.handle, bde::kNoLock, &node, nullptr);
        if (result == bde::kEndOfList)
            break;
        if (result != bde::kOk)
            readFailed(result);
        parameters.push_back(fromOem(node.name, sizeof node.name) + "=" +
                             fromOem(node.value, sizeof node.value));
    }
    return parameters;
}
