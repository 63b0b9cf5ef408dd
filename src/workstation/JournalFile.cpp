/*
 * Appends one line to the journal, first moving a full file aside. The folder is made before the
 * turn is taken, since the turn opens something in it. The turn lasts until the append has
 * returned, so size check, move and write are one step among the programs that take turns.
 */
#include "JournalFile.h"

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

bool appendJournalLine(const std::string& folder, const std::string& line, std::string& reason)
{
    return appendJournalLine(folder, line, kJournalLimit, reason);
}

bool appendJournalLine(const std::string& folder, const std::string& line, std::uintmax_t limit,
                       std::string& reason)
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
    // The size is read in this program's turn: a journal another program has
    // just moved aside is the new one, and is not moved aside again.
    const journal_file::Turn turn(folder);
    const std::uintmax_t size = fs::file_size(file, error);
    // A missing file sets `error`, so nothing is moved. With a limit of 100, a size of 90 and a
    // ten-byte line, the line end makes it 101 and the journal moves.
    if (turn.held() && !error && size > 0 && size + text.size() > limit) {
        fs::rename(file, dir / "journal.log.1", error);
        if (error) {
            reason = folder + ": " + error.message();
            return false;
        }
    }
    const std::u8string utf8 = file.u8string();
    return journal_file::appendToFile(std::string(utf8.begin(), utf8.end()), text, reason);
}
