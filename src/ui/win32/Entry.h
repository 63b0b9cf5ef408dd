#pragma once

#include "app/WindowLogic.h"

#include <windows.h>

// The program (app/Program.h) with the Win32 window: creates the main window,
// loads the workstation, shows its settings problem, makes the host database
// through `makeStore`, runs the start-up sequence and the message loop. The exit status: 0 after a
// normal end (the host program guard's included), 1 when an error ended the program (the database
// client missing among them), after its error box.
int runVendral(HINSTANCE instance, int showCommand,
               const WindowLogic::BindingStoreFactory& makeStore);
