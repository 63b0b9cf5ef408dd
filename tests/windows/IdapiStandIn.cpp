// A stand-in for the database engine's idapi32.dll, built for the tests only:
// the calls the alias lookup makes, under their exported names, answering
// from a small file beside the library, idapi-standin.ini (UTF-8):
//
//   DbiInitFn=2C08                                  the start's answer (hex); 0 when absent
//   \DATABASES\KORAVELDB\DB OPEN\SERVER NAME=srv:C:\db\koravel.gdb
//   \DATABASES\KORAVELDB\DB OPEN\USER NAME=SYSDBA
//
// Each other line is one leaf of the configuration tree, its full path, an
// equals sign and its value; the folders are the paths' prefixes. Names match
// in any letter case. A node's description and data type, blank and 1 (a
// zero-terminated string) unless given, are given by lines of their own:
//
//   description \DATABASES\KORAVELDB\DB OPEN\USER NAME=The user's name
//   type \DATABASES\KORAVELDB\DB OPEN\USER NAME=258
//
// Texts cross in the OEM code page, as the engine's do. The records are
// written byte by byte where the engine puts their fields, not through the
// program's declaration of them, so that a test reading them through that
// declaration sees whether the two agree. Every call is appended to
// idapi-standin.log beside the library, with its answer.

#include "hostdb/BdeApi_windows.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The answer to a call the engine would refuse (a cursor it never opened).
constexpr bde::Result kRefused = 0x2501;

// One node of the configuration as the engine lays it out (CFGDesc, packed
// to the byte): the name (32 bytes) at 0, the description (128) at 32, the
// data type (16 bits) at 160, the value (128) at 162, whether it has subnodes
// (16 bits) at 290; 292 bytes in all. Texts are zero-terminated, numbers
// little-endian.
using Record = std::array<unsigned char, 292>;

void putText(Record& record, std::size_t offset, std::size_t capacity, const std::string& text)
{
    std::memcpy(record.data() + offset, text.data(),
                text.size() < capacity ? text.size() : capacity - 1);
}

void putWord(Record& record, std::size_t offset, std::uint16_t value)
{
    record[offset] = static_cast<unsigned char>(value & 0xFF);
    record[offset + 1] = static_cast<unsigned char>(value >> 8);
}

HMODULE self = nullptr;
bool started = false;
std::vector<std::pair<std::wstring, std::wstring>> leaves; // full path, value
std::map<std::wstring, std::wstring> descriptions;         // by full path in upper case
std::map<std::wstring, std::uint16_t> dataTypes;           // by full path in upper case
std::map<bde::Handle, std::vector<Record>> cursors;
bde::Handle nextHandle = 1;

std::wstring besideLibrary(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

std::wstring decode(const std::string& bytes, UINT codePage)
{
    if (bytes.empty())
        return {};
    std::wstring wide(bytes.size(), L'\0');
    wide.resize(::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      wide.data(), static_cast<int>(wide.size())));
    return wide;
}

std::string encode(const std::wstring& wide, UINT codePage)
{
    if (wide.empty())
        return {};
    std::string bytes(wide.size() * 4, '\0');
    bytes.resize(::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                       bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                       nullptr));
    return bytes;
}

std::wstring upper(std::wstring text)
{
    ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

void log(const std::string& line)
{
    std::ofstream out(std::filesystem::path(besideLibrary(L"idapi-standin.log")),
                      std::ios::app | std::ios::binary);
    out << line << "\r\n";
}

// The path a call gives, in the OEM code page, as the log and the tree see it.
std::wstring nodePath(const char* oem)
{
    std::wstring path = decode(oem ? oem : "", CP_OEMCP);
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

bde::Result answer(const std::string& call, bde::Result result)
{
    char code[8];
    std::snprintf(code, sizeof code, "%04X", result);
    log(call + " -> " + code);
    return result;
}

// The direct children of a folder, in the order of the file; none when the
// path is no folder.
std::vector<Record> children(const std::wstring& folder)
{
    const std::wstring prefix = upper(folder) + L"\\";
    std::vector<Record> nodes;
    std::vector<std::wstring> seen;
    for (const auto& [path, value] : leaves) {
        if (upper(path).compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::wstring rest = path.substr(prefix.size());
        const auto separator = rest.find(L'\\');
        const std::wstring name = rest.substr(0, separator);
        if (separator != std::wstring::npos) {
            bool known = false;
            for (const auto& s : seen)
                known = known || upper(s) == upper(name);
            if (known)
                continue;
            seen.push_back(name);
        }
        const std::wstring key = upper(path.substr(0, prefix.size() + name.size()));
        const auto description = descriptions.find(key);
        const auto dataType = dataTypes.find(key);
        Record node{};
        putText(node, 0, 32, encode(name, CP_OEMCP));
        if (description != descriptions.end())
            putText(node, 32, 128, encode(description->second, CP_OEMCP));
        putWord(node, 160, dataType != dataTypes.end() ? dataType->second : 1);
        if (separator == std::wstring::npos)
            putText(node, 162, 128, encode(value, CP_OEMCP));
        putWord(node, 290, separator != std::wstring::npos);
        nodes.push_back(node);
    }
    return nodes;
}

bool isNode(const std::wstring& path)
{
    if (!children(path).empty())
        return true;
    for (const auto& leaf : leaves)
        if (upper(leaf.first) == upper(path))
            return true;
    return false;
}

std::string shown(const std::wstring& path)
{
    return encode(path, CP_UTF8);
}

} // namespace

extern "C" {

__declspec(dllexport) bde::Result WINAPI DbiInitFn(std::uint16_t version, void* environment)
{
    const std::string call = "DbiInitFn(" + std::to_string(version) + ", " +
                             (environment ? "environment" : "null") + ")";
    if (started)
        return answer(call, bde::kStartedBefore);
    leaves.clear();
    descriptions.clear();
    dataTypes.clear();
    bde::Result result = bde::kOk;
    std::ifstream in(std::filesystem::path(besideLibrary(L"idapi-standin.ini")), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (name == "DbiInitFn")
            result = static_cast<bde::Result>(std::stoul(value, nullptr, 16));
        else if (name.rfind("description \\", 0) == 0)
            descriptions[upper(decode(name.substr(12), CP_UTF8))] = decode(value, CP_UTF8);
        else if (name.rfind("type \\", 0) == 0)
            dataTypes[upper(decode(name.substr(5), CP_UTF8))] =
                static_cast<std::uint16_t>(std::stoul(value));
        else
            leaves.emplace_back(decode(name, CP_UTF8), decode(line.substr(equals + 1), CP_UTF8));
    }
    started = result == bde::kOk;
    return answer(call, result);
}

__declspec(dllexport) bde::Result WINAPI DbiExit()
{
    if (!started)
        return answer("DbiExit()", bde::kNotStarted);
    started = false;
    const bool open = !cursors.empty();
    cursors.clear();
    return answer(open ? "DbiExit() with a cursor open" : "DbiExit()", bde::kOk);
}

__declspec(dllexport) bde::Result WINAPI DbiCfgPosition(bde::Handle config, const char* path)
{
    const std::string call =
        "DbiCfgPosition(" + std::to_string(config) + ", " + shown(nodePath(path)) + ")";
    if (!started)
        return answer(call, bde::kNotStarted);
    return answer(call, isNode(nodePath(path)) ? bde::kOk : bde::kNotFound);
}

__declspec(dllexport) bde::Result WINAPI
    DbiOpenCfgInfoList(bde::Handle config, int openMode, int configMode, const char* path,
                       bde::Handle* cursor)
{
    const std::string call = "DbiOpenCfgInfoList(" + std::to_string(config) + ", " +
                             std::to_string(openMode) + ", " + std::to_string(configMode) + ", " +
                             shown(nodePath(path)) + ")";
    if (!started)
        return answer(call, bde::kNotStarted);
    std::vector<Record> nodes = children(nodePath(path));
    if (nodes.empty())
        return answer(call, bde::kNotFound);
    *cursor = nextHandle++;
    cursors[*cursor] = std::move(nodes);
    return answer(call, bde::kOk);
}

__declspec(dllexport) bde::Result WINAPI
    DbiGetNextRecord(bde::Handle cursor, int lock, void* record, void* properties)
{
    (void)properties;
    const auto found = cursors.find(cursor);
    if (!started || found == cursors.end() || lock != bde::kNoLock)
        return answer("DbiGetNextRecord(" + std::to_string(cursor) + ")", kRefused);
    if (found->second.empty())
        return bde::kEndOfList; // not logged: one line a record is enough
    std::memcpy(record, found->second.front().data(), found->second.front().size());
    found->second.erase(found->second.begin());
    return bde::kOk;
}

__declspec(dllexport) bde::Result WINAPI DbiCloseCursor(bde::Handle* cursor)
{
    const std::string call = "DbiCloseCursor(" + std::to_string(cursor ? *cursor : 0) + ")";
    if (!cursor || !cursors.erase(*cursor))
        return answer(call, kRefused);
    *cursor = 0;
    return answer(call, bde::kOk);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

} // extern "C"
