#pragma once

#include <string>
#include <vector>

// The system's serial ports by name (ttyS0, ttyUSB0), in natural order
// (ttyS2 before ttyS10), without opening any of them.
//
// A port is an entry of the tty class directory that has a `device` link,
// that is, a tty backed by hardware; a ttyS entry whose `type` reads 0 is a
// placeholder the serial driver registers for a UART that is not there, and
// is left out. A directory that cannot be read gives an empty list.
//
// On Windows the list is the system's serial-port map in the registry, in
// the order it lists the ports (SerialPorts_windows.cpp).
std::vector<std::string> listSerialPorts(const std::string& ttyClassDir = "/sys/class/tty");

// Natural order of names: runs of digits compare by their value.
bool naturalLess(const std::string& left, const std::string& right);
