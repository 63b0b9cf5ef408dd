#pragma once

#include "app/MainView.h"

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

// The steps that wait on the outside world, run off the window's thread.
//
// A step (the registrar detection, the database lookup, the replacement) is
// a thread of its own whose work returns what then runs on the window's
// thread, its continuation; one step runs at a time, and running() says
// which. The step counts as ended when its continuation starts, so that a
// continuation may start the next step. The work owns copies of what it
// needs and never touches the logic, the view or `alldata`: the two share
// only the mailbox, which hands what a thread sends to the view's post()
// while the logic lives and drops it afterwards.
//
// Nothing here keeps time: each call a step makes returns within its own
// bound (the host database's calls within theirs, the driver's within its
// own), so a step always ends.
//
// Beside the step: work that reports nothing, on a thread of its own
// (beside(): the start-up lookup's first half, run while the registrar is
// detected, and its undoing), and a step's tail, which runs on the step's
// thread once its outcome has been sent (the lookup's detach). A database
// step waits, before its work, for the last thread that used the host
// database (a database step's, its tail included, or work beside) at most
// `tailWait`, so that in the usual run one call at a time reaches the
// database, and one stuck longer holds up nothing.
//
// busy() is true while any of these threads runs: the program does not
// unload anything under them (it ends the process at once instead). The
// destructor waits for the last database thread at most kEndWait, long
// enough for its calls to end within their bounds; a detection still
// running is left to end on its own. (The program never comes there while
// anything runs.)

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

    // `changed` runs on the window's thread after a step started and after
    // each step's continuation.
    BackgroundStep(MainView& view, std::function<void()> changed,
                   ThreadStarter startThread = &BackgroundStep::startThread);
    // What a step still running sends from now on is dropped.
    ~BackgroundStep();
    BackgroundStep(const BackgroundStep&) = delete;
    BackgroundStep& operator=(const BackgroundStep&) = delete;

    Kind running() const { return kind; }

    static constexpr std::chrono::milliseconds kTailWait{2000};
    std::chrono::milliseconds tailWait = kTailWait;
    static constexpr std::chrono::milliseconds kEndWait{12000};

    // Starts a step; only while none runs. When its thread cannot be started,
    // `failed` runs at once, with the reason, and no step runs. `tail`, when
    // given, runs on the step's thread once its outcome has been sent.
    void start(Kind kind, Work work, Failed failed, std::function<void()> tail = {});

    // Runs `work` on the host database beside the steps, on a thread of its
    // own; it may not throw, and reports nothing. The future is ready once
    // it has returned, or at once when no thread could be started (it did
    // not run).
    std::shared_future<void> beside(std::function<void()> work);

    // A step, a tail or work beside them runs.
    bool busy() const;

    // What a step's thread uses to have `task` run on the window's thread
    // while the logic lives.
    using Send = std::function<void(std::function<void()> task)>;
    Send sender() const;

private:
    struct Mailbox;

    // Starts `body` on a thread counted by busy(); the future is ready once
    // it has returned. Throws as the starter does.
    std::shared_future<void> run(std::function<void()> body);
    // On the window's thread: the step of `generation` ended; `then` runs.
    void ended(unsigned generation, const std::function<void()>& then);

    std::shared_ptr<Mailbox> mailbox;
    std::function<void()> changed;
    ThreadStarter startThreadFunction;
    Kind kind = Kind::None;
    unsigned generation = 0;
    // The end of the last thread started on the host database.
    std::shared_future<void> lastDatabase;
};
