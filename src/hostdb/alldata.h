#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The most characters a serial number may have where the host's
// REGISTRATOR.SERIALNO could not be described as text: the longest text a
// column of the server holds (32,765 bytes), one byte a character in the
// host's Windows-1251.
inline constexpr std::size_t kLongestSerial = 32765;

// What the utility has learnt about the counter, the registrar and the host
// database during this run. One instance, owned by the main window; the texts
// are UTF-8.
//
// It lives with the database layer because that layer is its main reader and
// writer: the lookup fills the binding's fields and the replacement reads
// them. The window's logic, a floor above, sees it from here; the database
// layer never has to look up to the logic for it.
struct alldata
{
    std::string windowId;     // counter number from koravel.ini, unchanged
    std::string kkmSerial;    // serial number to bind: detected, or typed at Replace
    std::string boundSerial;  // serial number bound to the counter now, trimmed
    bool serialKnown = false; // a REGISTRATOR row had SERIALNO == kkmSerial at the last lookup
    bool windowKnown = false; // a window row had ID == windowId at the last lookup
    std::int32_t registratorId = 0; // REGISTRATOR row to bind
    // The most characters REGISTRATOR.SERIALNO holds, as the last lookup
    // described the column; kLongestSerial until then, or when it is no text.
    std::size_t serialCapacity = kLongestSerial;
};
