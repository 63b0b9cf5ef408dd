#pragma once

// What the Windows test programs share: a check that counts failures, text
// and path helpers, and a temporary directory of the test's own.

#include "workstation/Files.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace windows_test {

namespace fs = std::filesystem;

inline int failures = 0;

// Each line goes out as it is printed: a program ended by its time limit
// still shows its failures so far, and how far it came.
inline const bool unbuffered = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}();

// A part of the program begins: said, so that a program that runs out of
// time shows where.
inline void beginPart(const char* part)
{
    std::printf("%s\n", part);
}

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::printf("FAIL: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                     \
            ++::windows_test::failures;                                                            \
        }                                                                                          \
    } while (false)

inline std::string utf8(const std::wstring& text)
{
    const std::u8string bytes = fs::path(text).u8string();
    return std::string(bytes.begin(), bytes.end());
}

inline std::string utf8(const fs::path& path)
{
    return utf8(path.wstring());
}

// A bound on a wait for another process: the test's patience, never what it
// checks. Where the programs run much slower than natively (the 32-bit lane
// runs them in an emulated machine), VENDRAL_WAIT_SCALE multiplies it.
inline DWORD patience(DWORD milliseconds)
{
    const wchar_t* scale = _wgetenv(L"VENDRAL_WAIT_SCALE");
    const unsigned long factor = scale ? std::wcstoul(scale, nullptr, 10) : 1;
    return milliseconds * (factor ? factor : 1);
}

inline fs::path ownExecutable()
{
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// A fresh directory under the system's temporary folder, removed at the end.
class TempDirectory
{
public:
    explicit TempDirectory(const std::wstring& name)
    {
        wchar_t base[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, base);
        path = fs::path(base) / (name + L"-" + std::to_wstring(::GetCurrentProcessId()));
        std::error_code ignored;
        fs::remove_all(path, ignored);
        fs::create_directories(path);
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    fs::path path;
};

// Makes `dir` the current directory for as long as it lives.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const fs::path& dir) : previous(fs::current_path())
    {
        fs::current_path(dir);
    }
    ~CurrentDirectory()
    {
        std::error_code ignored;
        fs::current_path(previous, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    fs::path previous;
};

// Adds `folder` at the end of the process's PATH for as long as it lives.
class PathWith
{
public:
    explicit PathWith(const std::wstring& folder)
    {
        wchar_t buffer[32767] = {};
        const DWORD size = ::GetEnvironmentVariableW(L"PATH", buffer, 32767);
        previous.assign(buffer, size < 32767 ? size : 0);
        ::SetEnvironmentVariableW(L"PATH", (previous + L";" + folder).c_str());
    }
    ~PathWith() { ::SetEnvironmentVariableW(L"PATH", previous.c_str()); }
    PathWith(const PathWith&) = delete;
    PathWith& operator=(const PathWith&) = delete;

private:
    std::wstring previous;
};

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    std::FILE* file = ::_wfopen(path.c_str(), L"wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A whole file's bytes; empty when it cannot be read.
inline std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The summary line and the exit status.
inline int finish()
{
    std::printf("%s: %d failed\n", failures ? "FAIL" : "PASS", failures);
    return failures ? 1 : 0;
}

// The directory of the running test program, with its trailing separator.
inline std::string executableDirectory()
{
    const std::string path = executablePath();
    return path.substr(0, path.find_last_of("\\/") + 1);
}

} // namespace windows_test
