#pragma once

#include <mutex>
#include <string>

// The replacement journal: one line an event, appended to journal.log in the
// journal's folder (workstation/JournalFile.h), for the technician, a help
// desk and an auditor. Each line: the local time with its offset, the
// account and the workstation, the program's version, the counter number,
// and the event. Nothing secret is ever given to it.
//
// Writing it never fails or holds up the program's own work: a journal that
// cannot be written is said once on standard error and otherwise left be.
class Journal
{
public:
    // Writes into `folder`; nowhere when it is empty.
    Journal(std::string folder, std::string version);

    // The counter number the lines name from now on ("?" until known).
    void setCounter(const std::string& counter);

    // Appends one line for `event`; its line breaks become " / ".
    void record(const std::string& event);

    const std::string& folder() const { return where; }

private:
    std::mutex guard;
    std::string where;
    std::string source; // "account@computer | Vendral version"
    std::string counter = "?";
    bool failed = false;
};
