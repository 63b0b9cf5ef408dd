/*
 * Builds each journal line in memory and appends it under one mutex, which also guards the counter
 * number, so threads sharing a journal neither interleave its appends nor read a half-changed
 * number. The first failed append ends writing for the object's lifetime.
 */
#include "Journal.h"

#include "workstation/JournalFile.h"

#include <chrono>
#include <cstdio>

Journal::Journal(std::string folder, std::string version) : where(std::move(folder))
{
    source = journalAccount() + "@" + journalComputer() + " | Vendral " + version;
}

void Journal::setCounter(const std::string& number)
{
    const std::lock_guard lock(guard);
    counter = number.empty() ? "?" : number;
}

void Journal::record(const std::string& event)
{
    const std::lock_guard lock(guard);
    if (where.empty() || failed)
        return;
    std::string line = journalTime(std::chrono::system_clock::now()) + " | " + source + " | окно " +
                       counter + " | ";
    for (std::size_t i = 0; i < event.size(); ++i) {
        const char c = event[i];
        // Only the CR of a CR LF pair is skipped, so "a\r\nb" gets one separator: "a / b".
        if (c == '\r' && i + 1 < event.size() && event[i + 1] == '\n')
            continue;
        line += (c == '\n' || c == '\r') ? std::string(" / ") : std::string(1, c);
    }
    std::string reason;
    if (!appendJournalLine(where, line, reason)) {
        failed = true;
        std::fprintf(stderr, "vendral: the journal cannot be written (%s); going on without it\n",
                     reason.c_str());
    }
}
