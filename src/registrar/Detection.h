#pragma once

#include <string>
#include <vector>

// The outcome of one registrar detection.
struct Detection
{
    bool connected = false;
    std::string serial;  // the registrar's serial number (UTF-8); empty unless connected
    int portIndex = -1;  // index of the port that answered
    std::string status;  // the registrar panel's text
};

// Tries the ports in order through the driver library found in `exeDir` (or
// the system's library search) and reads the serial number.
Detection DetectRegistrar(const std::vector<std::string>& ports, const std::string& exeDir,
                          const std::string& password);
