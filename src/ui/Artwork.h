#pragma once

#include <QFont>
#include <QIcon>

#include <string>

// The window's font and pictures, compiled into the executable.
namespace Artwork {

// "MS Sans Serif" 8 pt where the workstation has it, otherwise the system
// sans at 8 pt.
QFont windowFont();

// Two printers, in 16 to 128 pixels.
QIcon windowIcon();

// Two green arrows forming a loop; grey while disabled.
QIcon refreshIcon();

// A dark-blue arrow curling back to point right; grey while disabled.
QIcon replaceIcon();

// A green rounded square with a white cross.
QIcon closeIcon();

// Makes the window icon available to a desktop launcher and returns what the
// launcher's Icon key should hold; empty when it could not be written.
std::string writeLauncherIcon();

} // namespace Artwork
