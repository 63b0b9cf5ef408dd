#pragma once

#include "app/MainView.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// Two things at once, at start-up only. While the detection runs (the one
// step), prepare() starts the thread of the lookup to come and runs on it,
// at once, the lookup's lead: its first half (connect, start the
// transaction, prepare the statement), which needs nothing the detection
// finds, writes nothing and reports nothing. Once the detection has ended,
// its continuation starts the lookup, whose work then runs on that thread
// after the lead; or, when the start-up does not come to the lookup,
// dropPrepared() has the thread run its `drop` (the connection ended, the
// transaction rolled back) instead. A prepared thread that could not be
// started is reported as the lookup's own would have been, when the lookup
// starts. Meanwhile running() is Detection and the window is as during any
// detection: Close closes it at once and the process ends without waiting
// for either thread, as a stop signal ends it; the lead wrote nothing.
//
// A step's tail: work on the host database that follows the step's outcome
// on the step's own thread and reports nothing (the lookup's detach, which
// runs once the outcome has been sent to the window; a dropped lead's
// `drop`). The step has ended by then and the window can be used; the next
// step that uses the database (a lookup, a replacement) waits on its own
// thread, before its work, for the tail to end (at most `tailWait`), so that
// in the usual run one call at a time reaches the database; a tail stuck
// longer holds up nothing (its session is its own).
// busy() is true while a step, a prepared thread or a tail runs: the program
// does not unload anything under them (it ends the process at once instead).
//
// A bounded step (the replacement) that has not ended within `cancelAfter`
// of its work's beginning (after the wait for an earlier tail) is cancelled
// from the watchdog; whatever the work returns after that is
// not its outcome any more: `timedOut(false)` runs instead. Work that has
// not returned `giveUpAfter` after the cancel is left to itself, still
// holding what it holds: `timedOut(true)` runs, and its result, should it
// ever come, is dropped. A bound without `cancel` (the lookup, whose calls
// cut themselves at their own bound) has nothing cancelled: its work is
// given up `cancelAfter + giveUpAfter` after its beginning, and its outcome
// until then is its own. A step on a prepared thread is bounded in two
// stages, each by its own clock: its lead, from the lead's beginning, and
// its work. A step given up on no longer holds up anything: its tail is
// waited for by no later step nor the destructor, and busy() stays true
// until its thread has let go of what it held.
//
// What Close does in each state is the logic's (WindowLogic::requestClose):
// with no step, or during a detection (the lookup's first half beside it)
// or a lookup, or during a tail, the window closes at once and the threads
// are left to the end of the process; during a replacement the window waits
// for the outcome, which the bound above makes come within cancelAfter +
// giveUpAfter.
//
// The destructor drops a prepared thread and waits for the last thread that
// has a tail (a lookup, with its detach; a prepared thread, with its drop):
// they hold the host database, and their calls end within the connection's
// own bounds. A detection or a replacement still running is left to end on
// its own. (The program never comes here while anything runs: it ends the
// process at once.)
//
// The message of an error (empty for an error that carries none); the
// database layer's failures worded by Texts::hostDbError.
std::string errorMessage(std::exception_ptr error);
// The same for the window's error box: with a Russian line above a message
// that is only the alias service's English (Texts::hostDbErrorBox).
std::string errorBoxMessage(std::exception_ptr error);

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
        std::function<void()> cancel;             // from the watchdog's thread; may be empty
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

    // How long a database step waits for the tail of the one before: a tail
    // that has not ended by then is left to itself, the connection it holds
    // abandoned. Each operation of the host database has a session of its
    // own, which a detach still under way does not hold up: the wait only
    // keeps one connection at a time in the usual run, and is no longer than
    // a call's give-up.
    static constexpr std::chrono::milliseconds kTailWait{2000};
    std::chrono::milliseconds tailWait = kTailWait;
    // How long the destructor waits for the last tail: long enough for the
    // host database's calls to end within their own bounds and give-up.
    static constexpr std::chrono::milliseconds kEndWait{12000};

    // Starts a step; only while none runs. When its thread cannot be started,
    // `failed` runs at once, with the reason, and no step runs. A step of the
    // kind prepared runs on the prepared thread. `tail`, when given, runs on
    // the step's thread once its outcome has been sent.
    void start(Kind kind, Work work, Failed failed, std::optional<Bound> bound = std::nullopt,
               std::function<void()> tail = {});

    // While a step runs: starts the thread of the next step, of `kind`,
    // and runs `lead` on it now. The next start() of that kind runs its work
    // there, after the lead (its bound, if any, timing the lead too);
    // dropPrepared() has `drop` run there instead. Neither may throw;
    // nothing of them is reported.
    void prepare(Kind kind, std::function<void()> lead, std::function<void()> drop);
    void dropPrepared();

    // A step, a prepared thread or a tail runs.
    bool busy() const;

    // What a step's thread uses to have `task` run on the window's thread
    // while the logic lives.
    using Send = std::function<void(std::function<void()> task)>;
    Send sender() const;

private:
    struct Mailbox;
    struct Run;
    struct Tail;
    struct Prepared;

    // On the window's thread: the step of `generation` ended; `then` runs.
    void ended(unsigned generation, const std::function<void()>& then);

    std::shared_ptr<Mailbox> mailbox;
    std::function<void()> changed;
    ThreadStarter startThreadFunction;
    Kind kind = Kind::None;
    unsigned generation = 0;
    // The thread prepared for the next step, or why it could not be started.
    Kind preparedKind = Kind::None;
    std::shared_ptr<Prepared> prepared;
    std::exception_ptr preparedNotStarted;
    // The last tail started: the next database step waits for it.
    std::shared_ptr<Tail> lastTail;
    // The steps given up on, whose threads may still run.
    std::vector<std::shared_ptr<Run>> givenUp;
};
