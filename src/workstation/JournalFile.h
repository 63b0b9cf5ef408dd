#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The replacement journal's file: a plain UTF-8 text file, one line an
// event, that the technician and a help desk can open. Where it is and who
// writes it are the system's; the line's text is the caller's.

// The largest the journal grows: a line that would take it past this size
// first moves it to journal.log.1 (replacing the one there).
inline constexpr std::uintmax_t kJournalLimit = 1024 * 1024;

// The folder of journal.log: on Linux $XDG_STATE_HOME/vendral (an absolute
// $XDG_STATE_HOME only), else ~/.local/state/vendral; on Windows
// %LOCALAPPDATA%\Vendral. Empty when the system names no such place.
std::string journalFolder();

// The account the program runs as, and the workstation's name.
std::string journalAccount();
std::string journalComputer();

// The local time with its offset from UTC: "2026-12-16 09:53:34 +03:00".
std::string journalTime(std::chrono::system_clock::time_point when);

// Appends `line` and a line end to `folder`/journal.log, making the folder
// when it is missing, and moving a full journal aside first (above). False,
// with the reason, when it cannot. Programs that write the same journal at
// once take turns: no line is lost and no journal moved aside twice. A
// journal.log that is a link, or no plain file, is never written through.
bool appendJournalLine(const std::string& folder, const std::string& line, std::string& reason);

// The same with `limit` in place of kJournalLimit: tests cross it many times
// with few lines.
bool appendJournalLine(const std::string& folder, const std::string& line, std::uintmax_t limit,
                       std::string& reason);

// What each system does for appendJournalLine (JournalFile_<system>.cpp).
namespace journal_file {

// Holds the journal's turn in `folder` for as long as it lives: another
// program's turn is waited for, at most two seconds (a program stopped in
// its turn holds nothing up for longer; the line is then appended without
// the turn, and the journal not moved aside).
class Turn
{
public:
    explicit Turn(const std::string& folder);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    bool held() const { return taken; }

private:
    std::intptr_t handle;
    bool taken = false;
};

// Appends `text` to the plain file `file`, made when missing.
bool appendToFile(const std::string& file, const std::string& text, std::string& reason);

} // namespace journal_file
