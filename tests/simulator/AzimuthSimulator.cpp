// The registrar simulator: a stand-in for the registrar's driver library,
// offering its calls as a registrar on one serial port would answer them.
//
// It is configured by azimuth-sim.ini beside the library (read again at each
// OpenDLL, so a test may change it between detections), keys in any section:
//
//   Port=ttyS1              the port the registrar answers on; none when absent
//   Serial=ЗН-0001          its serial number, UTF-8 here, given out in Windows-1251;
//                           in double quotes it keeps its blanks
//   GetSerialNumResult=0    what GetSerialNum returns once connected
//   NoAnswerDelayMs=0       how long OpenDLL takes on a port that does not answer
//   HoldWhile=held          OpenDLL on a port that does not answer returns only
//                           once this file is gone (relative to the ini file's
//                           directory; two minutes at most), and logs
//                           "OpenDLL(port) holding" when it begins to wait: a
//                           test sees the call under way and ends it itself
//   GetFldStrReturns=buffer what GetFldStr returns: buffer (the caller's,
//                           filled with the serial number), own (a text of
//                           the simulator's own holding the serial number,
//                           the caller's buffer left alone) or null
//   Log=calls.log           where each call is logged with its arguments
//                           (relative to the ini file's directory); no log when absent
//
// Texts the caller passes are logged decoded from Windows-1251, so a caller
// that passes another encoding shows up as garbled text in the log.
//
// Built on Linux in variants, each leaving out one entry point: the same
// code, each library exporting the calls its version script names
// (CMakeLists.txt).
//
// Built for Windows (azimuth.dll) its calls take the standard Windows calling
// convention and are exported under their plain names; paths there are
// UTF-8 inside and wide at the system.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#define AZIMUTH_EXPORT extern "C" __declspec(dllexport)
#define AZIMUTH_CALL __stdcall
#else
#include <dlfcn.h>
#include <iconv.h>
#define AZIMUTH_EXPORT extern "C" __attribute__((visibility("default")))
#define AZIMUTH_CALL
#endif

namespace {

struct Config
{
    std::string port;
    bool portGiven = false;
    std::string serial;
    int getSerialNumResult = 0;
    int noAnswerDelayMs = 0;
    std::string getFldStrReturns = "buffer";
    std::string logPath;
    std::string holdWhilePath;
};

// The registrar's answer to OpenDLL on a port where it does not hang.
constexpr int kNoAnswer = 1;
// GetSerialNum and GetFldStr before a successful OpenDLL.
constexpr int kNotConnected = -1;

Config config;
bool connected = false;

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

#ifdef _WIN32
std::string toUtf8(const std::wstring& text)
{
    const std::u8string bytes = std::filesystem::path(text).u8string();
    return std::string(bytes.begin(), bytes.end());
}

std::filesystem::path systemPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool isAbsolute(const std::string& path)
{
    return systemPath(path).is_absolute();
}

std::string libraryDirectory()
{
    HMODULE self = nullptr;
    wchar_t path[MAX_PATH * 4] = {};
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&libraryDirectory), &self) ||
        ::GetModuleFileNameW(self, path, MAX_PATH * 4) == 0)
        return ".\\";
    const std::string text = toUtf8(path);
    return text.substr(0, text.find_last_of("\\/") + 1);
}
#else
std::string systemPath(const std::string& path)
{
    return path;
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string libraryDirectory()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&libraryDirectory), &info) == 0 || !info.dli_fname)
        return "./";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}
#endif

int toInt(const std::string& text, int fallback)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

Config readConfig()
{
    Config read;
    const std::string directory = libraryDirectory();
    std::ifstream in(systemPath(directory + "azimuth-sim.ini"));
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, equals));
        const std::string value = trim(line.substr(equals + 1));
        if (key == "Port") {
            read.port = value;
            read.portGiven = true;
        } else if (key == "Serial") {
            // In double quotes: as it stands, blanks included.
            const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
            read.serial = quoted ? value.substr(1, value.size() - 2) : value;
        } else if (key == "GetSerialNumResult") {
            read.getSerialNumResult = toInt(value, 0);
        } else if (key == "NoAnswerDelayMs") {
            read.noAnswerDelayMs = toInt(value, 0);
        } else if (key == "GetFldStrReturns") {
            read.getFldStrReturns = value;
        } else if (key == "HoldWhile" && !value.empty()) {
            read.holdWhilePath = isAbsolute(value) ? value : directory + value;
        } else if (key == "Log" && !value.empty()) {
            read.logPath = isAbsolute(value) ? value : directory + value;
        }
    }
    return read;
}

#ifdef _WIN32
// Converts between code pages with the system's conversion; text that does
// not convert is kept as it is.
std::string convert(const std::string& text, const char* from, const char* to)
{
    const auto codePage = [](const char* name) {
        return std::strcmp(name, "UTF-8") == 0 ? CP_UTF8 : 1251u;
    };
    if (text.empty())
        return text;
    const int wideSize = ::MultiByteToWideChar(codePage(from), 0, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0);
    if (wideSize <= 0)
        return text;
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    ::MultiByteToWideChar(codePage(from), 0, text.data(), static_cast<int>(text.size()),
                          wide.data(), wideSize);
    const int size =
        ::WideCharToMultiByte(codePage(to), 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return text;
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage(to), 0, wide.data(), wideSize, out.data(), size, nullptr,
                          nullptr);
    return out;
}
#else
// Converts between code pages with the system's iconv; a byte sequence that
// does not convert is kept as \xHH.
std::string convert(const std::string& text, const char* from, const char* to)
{
    const iconv_t converter = ::iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char chunk[64];
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t done = ::iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(*in));
            out += escaped;
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(converter);
    return out;
}
#endif

std::string quoted(const char* text)
{
    if (!text)
        return "null";
    return "\"" + convert(text, "CP1251", "UTF-8") + "\"";
}

void log(const std::string& line)
{
    if (config.logPath.empty())
        return;
#ifdef _WIN32
    std::FILE* file = ::_wfopen(systemPath(config.logPath).c_str(), L"a");
#else
    std::FILE* file = std::fopen(config.logPath.c_str(), "a");
#endif
    if (file) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

// Waits while the file exists, two minutes at most.
void holdWhileFileExists(const std::string& path, const char* port)
{
    std::error_code error;
    const std::filesystem::path file(systemPath(path));
    if (!std::filesystem::exists(file, error))
        return;
    log("OpenDLL(" + quoted(port) + ") holding");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::filesystem::exists(file, error) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

AZIMUTH_EXPORT int AZIMUTH_CALL OpenDLL(const char* reserved, const char* password,
                                        const char* port, int mode)
{
    config = readConfig();
    connected = config.portGiven && port && config.port == port;
    if (!connected && config.noAnswerDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(config.noAnswerDelayMs));
    if (!connected && !config.holdWhilePath.empty())
        holdWhileFileExists(config.holdWhilePath, port);
    const int result = connected ? 0 : kNoAnswer;
    log("OpenDLL(" + quoted(reserved) + ", " + quoted(password) + ", " + quoted(port) + ", " +
        std::to_string(mode) + ") = " + std::to_string(result));
    return result;
}

AZIMUTH_EXPORT int AZIMUTH_CALL GetSerialNum()
{
    const int result = connected ? config.getSerialNumResult : kNotConnected;
    log("GetSerialNum() = " + std::to_string(result));
    return result;
}

// Writes the serial number into the caller's 111-byte buffer, as much of it
// as fits: a number of 111 bytes or more fills the buffer without an end.
// Or, GetFldStrReturns=own, returns it in a text of its own, whole.
AZIMUTH_EXPORT char* AZIMUTH_CALL GetFldStr(int field, char* buffer)
{
    static std::string ownText;
    char* result = nullptr;
    if (connected && field == 5 && buffer) {
        const std::string serial = convert(config.serial, "UTF-8", "CP1251");
        constexpr std::size_t bufferSize = 111;
        if (config.getFldStrReturns == "own") {
            ownText = serial;
            result = ownText.data();
        } else {
            const std::size_t length = serial.size() < bufferSize ? serial.size() + 1 : bufferSize;
            std::memcpy(buffer, serial.c_str(), length);
            if (config.getFldStrReturns != "null")
                result = buffer;
        }
    }
    log("GetFldStr(" + std::to_string(field) + ", buffer) = " +
        (result == buffer ? std::string("buffer")
         : result         ? std::string("own")
                          : "null"));
    return result;
}
