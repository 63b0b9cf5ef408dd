#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// How one registrar detection ended; the window picks its text
// (app/Texts.h).
enum class DetectionOutcome
{
    Connected,
    LibraryNotFound,   // the driver library could not be loaded
    NoOpenDll,         // the library has no OpenDLL
    NoAnswer,          // no port answered
    NoGetSerialNum,    // the library has no GetSerialNum
    GetSerialNumError, // GetSerialNum answered an error (`code`)
    NoSerialNumber,    // GetFldStr is missing or gave no serial number (none,
                       // only blanks, or control characters inside)
};

// The outcome of one registrar detection.
struct Detection
{
    DetectionOutcome outcome = DetectionOutcome::NoAnswer;
    int code = 0;       // GetSerialNum's error, with GetSerialNumError
    std::string serial; // the registrar's serial number (UTF-8); empty unless connected
    int portIndex = -1; // index of the port that answered; -1 when none did
    // OpenDLL's answer on each port tried, in order (0 on the one that
    // answered), for the journal.
    std::vector<int> answers;

    bool connected() const { return outcome == DetectionOutcome::Connected; }
};

// Finds the registrar: loads the driver library (from `exeDir`, else through
// the system's library search), tries the ports in order with the access
// `password` until one answers, and reads the registrar's serial number. The
// library is unloaded again on every way out. Texts go to and come from the
// library in Windows-1251; `ports` and `password` are UTF-8. The library's
// file name, and how a port's name is given to it, are the system's
// (DriverLibrary.h).
//
// `trying`, when given, is told each port before it is tried (its index in
// `ports`), on the thread that runs the detection.
using PortAttempt = std::function<void(std::size_t index)>;
Detection DetectRegistrar(const std::vector<std::string>& ports, const std::string& exeDir,
                          const std::string& password, const PortAttempt& trying = {});
