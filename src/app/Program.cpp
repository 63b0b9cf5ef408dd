#include "Program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

// The program that runs; on the window's thread only.
struct Running
{
    ProgramWindow* window = nullptr;
    WindowLogic* logic = nullptr;
    // The status the process ends with when stopped at once.
    int stopStatus = 0;
};
Running running;

// Registers the window for stop signals while it lives.
struct WindowRegistration
{
    explicit WindowRegistration(ProgramWindow& window) { running.window = &window; }
    ~WindowRegistration() { running = Running{}; }
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;
};

} // namespace

void endProcessNow(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

bool closeAsked(WindowLogic* logic)
{
    if (!logic)
        endProcessNow(running.stopStatus);
    switch (logic->requestClose()) {
    case WindowLogic::CloseAnswer::Close:
        return true;
    case WindowLogic::CloseAnswer::Wait:
        return false;
    case WindowLogic::CloseAnswer::EndAtOnce:
        break;
    }
    endProcessNow(running.stopStatus);
}

void stopRequested()
{
    // Nothing is pending unless a replacement runs: the process ends now,
    // whatever box is open.
    if (!running.logic || running.logic->requestStop() != WindowLogic::CloseAnswer::Wait)
        endProcessNow(running.stopStatus);
}

int runProgram(const Toolkit& toolkit, HeadStart& headStart)
{
    try {
        const std::unique_ptr<ProgramWindow> window = toolkit.makeWindow();
        const WindowRegistration registration(*window);
        HeadStart::Taken ahead = headStart.take();
        WindowLogic::Options options;
        options.ahead = std::move(ahead.done);
        WindowLogic logic(*window, std::move(ahead.workstation), ahead.makeStore,
                          std::move(options));
        window->bind(&logic);
        running.logic = &logic;
        if (!logic.FormCreate())
            return 0; // the host program runs: nothing was touched
        window->showWindow();
        const int status = toolkit.runEventLoop();
        running.logic = nullptr;
        window->bind(nullptr);
        // The window closed while a detection or a lookup still waits on
        // the driver or the server, or a lookup's detach runs. Its outcome
        // is no longer wanted and nothing is pending (a replacement is
        // always waited for, and what a lookup read was committed), but
        // that call cannot be interrupted.
        if (logic.backgroundRunning())
            endProcessNow(status);
        return status;
    } catch (...) {
        running.stopStatus = 1;
        toolkit.showError(errorMessage(std::current_exception()));
    }
    return 1;
}
