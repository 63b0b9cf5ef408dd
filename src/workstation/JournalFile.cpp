#include "JournalFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

bool appendJournalLine(const std::string& folder, const std::string& line, std::string& reason)
{
    namespace fs = std::filesystem;
    if (folder.empty()) {
        reason = "no folder for the journal";
        return false;
    }
    std::error_code error;
    const fs::path dir = pathOf(folder);
    fs::create_directories(dir, error);
    if (error) {
        reason = folder + ": " + error.message();
        return false;
    }
    const fs::path file = dir / "journal.log";
    const std::string text = line + "\n";
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error && size > 0 && size + text.size() > kJournalLimit) {
        fs::rename(file, dir / "journal.log.1", error);
        if (error) {
            reason = folder + ": " + error.message();
            return false;
        }
    }
    // Opened for appending: each write goes to the end, also when another
    // run of the program writes the same journal.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) {
        reason = folder + ": the journal cannot be opened";
        return false;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        reason = folder + ": the journal cannot be written";
        return false;
    }
    return true;
}
