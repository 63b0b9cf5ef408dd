#pragma once

#include "app/HeadStart.h"
#include "app/MainView.h"
#include "app/WindowLogic.h"

#include <functional>
#include <memory>
#include <string>

// The entry sequence both programs share, the Qt one and the Win32 one: the
// entry begins the head start (app/HeadStart.h: the settings, the host
// database and the start-up's reads, on a thread of its own) before it
// builds its toolkit; then make the window, take the workstation from the
// head start, make the logic (which shows a settings problem and takes the
// host database), run the start-up sequence, show the window, run the event
// loop, and end.
//
// How the program ends:
// - Close (the button, the close box) once the start-up sequence has
//   finished and no replacement runs: the window closes and the event loop
//   ends. A detection or a lookup still running (the start-up lookup's
//   first half, which wrote nothing, and a lookup's detach after its commit
//   included) is not waited for: its call cannot be interrupted, so the
//   process ends without unloading the libraries under it (endProcessNow).
// - Close during a replacement: the window closes once the outcome has been
//   shown; the replacement's bound makes that come within about 15 s.
// - The close box before the start-up sequence has finished (one of its
//   boxes open: the settings problem, the shortcut question): the process
//   ends at once, and nothing of the start-up after the box is done.
// - A stop signal (SIGTERM, SIGINT): the process ends at once, whatever box
//   is open, the database client missing box included; during a
//   replacement, once its outcome is known (within the same bound), without
//   a box.

// The main window as the entry uses it.
class ProgramWindow : public MainView
{
public:
    // Where the buttons and the close box go; none when null.
    virtual void bind(WindowLogic* logic) = 0;
    virtual void showWindow() = 0;
};

// What one toolkit gives the entry.
struct Toolkit
{
    // The main window, hidden.
    std::function<std::unique_ptr<ProgramWindow>()> makeWindow;
    // Runs the event loop until the window has closed; the exit status.
    std::function<int()> runEventLoop;
    // The error box without a window, for an error that ends the program.
    std::function<void(const std::string& message)> showError;
};

// The program; its exit status: 0 after a normal end (the host program
// guard's included), 1 when an error ended it, after its error box.
int runProgram(const Toolkit& toolkit, HeadStart& headStart);

// A close asked for by the close box or a stop signal, for `logic` (null
// when there is none yet, or none any more): true when the window closes
// now; false while it waits for a replacement's outcome. When the program
// has not finished starting, the process ends here and now.
bool closeAsked(WindowLogic* logic);

// A stop signal (SIGTERM, SIGINT), for the program that runs.
void stopRequested();

// Ends the process now, with `status`, without unloading anything a step's
// thread may still be in.
[[noreturn]] void endProcessNow(int status);

// From now on the process leaves no core dump and cannot be inspected by
// other processes of the same user: its memory holds the passwords of the
// settings. Called by the entries before the head start reads the settings.
// (One file a platform.)
void protectProcessMemory();
