#pragma once

// The part of the Borland Database Engine's public interface (idapi32.dll) the
// alias lookup uses: its configuration tree read as a list of nodes. The
// engine's structures are packed to the byte; its calls use the standard
// Windows calling convention and are exported under their plain names.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace bde {

using Result = std::uint16_t;                    // every call's answer; 0 is success
using Handle = std::uint32_t;                    // configuration and cursor handles
constexpr std::uint16_t kInterfaceVersion = 500; // BDE 5

// Answers the lookup tells apart.
constexpr Result kOk = 0;
constexpr Result kEndOfList = 0x2202;     // no further record
constexpr Result kNotFound = 0x2208;      // no such node of the configuration
constexpr Result kNotStarted = 0x2A06;    // a call before the engine was started
constexpr Result kStartedBefore = 0x2A07; // the engine was started already

// Modes of the calls, as the engine numbers them (passed as 32-bit enums).
constexpr int kReadOnly = 1;   // DBIOpenMode
constexpr int kPersistent = 0; // CFGMode: the stored configuration
constexpr int kNoLock = 0;     // DBILockType

#pragma pack(push, 1)
// One node of the configuration tree: a parameter (name, value) or a folder of
// further nodes. Texts are zero-terminated, in the OEM code page.
struct ConfigNode
{
    char name[32];
    char description[128];
    std::uint16_t dataType;
    char value[128];
    std::uint16_t hasSubnodes;
};
#pragma pack(pop)
static_assert(sizeof(ConfigNode) == 292, "the engine's CFGDesc is 292 bytes, packed");
static_assert(offsetof(ConfigNode, dataType) == 160 && offsetof(ConfigNode, value) == 162 &&
                  offsetof(ConfigNode, hasSubnodes) == 290,
              "CFGDesc's fields lie where the engine writes them");

// The calls, by their exported names.
using InitFn = Result(WINAPI*)(std::uint16_t version, void* environment); // "DbiInitFn"
using Exit = Result(WINAPI*)();                                           // "DbiExit"
using CfgPosition = Result(WINAPI*)(Handle config, const char* path);     // "DbiCfgPosition"
using OpenCfgInfoList = Result(WINAPI*)(Handle config, int openMode, int configMode,
                                        const char* path, Handle* cursor); // "DbiOpenCfgInfoList"
using GetNextRecord = Result(WINAPI*)(Handle cursor, int lock, void* record,
                                      void* properties); // "DbiGetNextRecord"
using CloseCursor = Result(WINAPI*)(Handle* cursor);     // "DbiCloseCursor"

} // namespace bde
