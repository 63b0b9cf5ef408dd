#pragma once

#include "app/MainView.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The one step that waits on the outside world, run off the window's thread.
//
// Who owns what. The window's logic owns this object, and through it the one
// value that says which step runs: none, the registrar detection, the
// database lookup or the replacement. A step's work owns copies of what it
// needs (the ports and the password, a copy of `alldata`, a shared hold on
// the host database) and never touches the logic, the view or `alldata`.
// The work and the logic share only the mailbox: it hands what a step's
// thread sends to the view's post() while the logic lives, and once the
// logic is gone it drops everything; it is the one place that knows whether
// the window is still there.
//
// Which thread runs what. start() runs on the window's thread and starts the
// work on a thread of its own; a replacement gets a second thread, its
// watchdog, which waits for the bound below. Everything else, the step's
// continuation, what the step reports meanwhile and the logic itself, runs
// on the window's thread. The step counts as ended (running() is None) when
// its continuation starts, so a continuation may start the next step.
//
// A bounded step (the replacement) that has not ended within `cancelAfter`
// is cancelled from the watchdog; whatever the work returns after that is
// not its outcome any more: `timedOut(false)` runs instead. Work that has
// not returned `giveUpAfter` after the cancel is left to itself, still
// holding what it holds: `timedOut(true)` runs, and its result, should it
// ever come, is dropped.
//
// What Close does in each state is the logic's (WindowLogic::requestClose):
// with no step, or during a detection or a lookup, the window closes at once
// and the step's thread is left to the end of the process; during a
// replacement the window waits for the outcome, which the bound above makes
// come within cancelAfter + giveUpAfter.
// The message of an error (empty for an error that carries none); the
// database layer's failures worded by Texts::hostDbError.
std::string errorMessage(std::exception_ptr error);

class BackgroundStep
{
public:
    enum class Kind
    {
        None,
        Detection,
        Lookup,
        Replacement,
    };

    // Runs `body` on a new thread; throws (std::system_error) when no thread
    // can be started.
    using ThreadStarter = std::function<void(std::function<void()> body)>;
    static void startThread(std::function<void()> body);

    // The step's work: runs on its own thread and returns what then runs on
    // the window's thread.
    using Work = std::function<std::function<void()>()>;
    // An error that escaped the work, or a thread that could not be started:
    // its message, on the window's thread.
    using Failed = std::function<void(const std::string& message)>;

    struct Bound
    {
        std::chrono::milliseconds cancelAfter;
        std::chrono::milliseconds giveUpAfter;
        std::function<void()> cancel;             // from the watchdog's thread
        std::function<void(bool stuck)> timedOut; // on the window's thread
    };

    // `changed` runs on the window's thread after a step started and after
    // each step's continuation.
    BackgroundStep(MainView& view, std::function<void()> changed,
                   ThreadStarter startThread = &BackgroundStep::startThread);
    // What a step still running sends from now on is dropped.
    ~BackgroundStep();
    BackgroundStep(const BackgroundStep&) = delete;
    BackgroundStep& operator=(const BackgroundStep&) = delete;

    Kind running() const { return kind; }

    // Starts a step; only while none runs. When its thread cannot be started,
    // `failed` runs at once, with the reason, and no step runs.
    void start(Kind kind, Work work, Failed failed, std::optional<Bound> bound = std::nullopt);

    // What a step's thread uses to have `task` run on the window's thread
    // while the logic lives.
    using Send = std::function<void(std::function<void()> task)>;
    Send sender() const;

private:
    struct Mailbox;
    struct Run;

    // On the window's thread: the step of `generation` ended; `then` runs.
    void ended(unsigned generation, const std::function<void()>& then);

    std::shared_ptr<Mailbox> mailbox;
    std::function<void()> changed;
    ThreadStarter startThreadFunction;
    Kind kind = Kind::None;
    unsigned generation = 0;
};
