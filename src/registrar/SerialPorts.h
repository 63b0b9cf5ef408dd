#pragma once

#include <string>
#include <vector>

// The system's serial ports by name, in natural order, without opening any.
std::vector<std::string> listSerialPorts();
