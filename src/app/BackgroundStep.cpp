#include "BackgroundStep.h"

#include "app/Texts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

std::string errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HostDbError& e) {
        return Texts::hostDbError(e);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {}; // an error without a message
    }
}

std::string errorBoxMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HostDbError& e) {
        return Texts::hostDbErrorBox(e);
    } catch (...) {
        return errorMessage(std::current_exception());
    }
}

// Where a step's thread sends what is to run on the window's thread: the
// view's queue, for as long as the logic lives. Shared with the steps'
// threads, which may outlive the logic.
struct BackgroundStep::Mailbox : std::enable_shared_from_this<Mailbox>
{
    explicit Mailbox(MainView& view) : view(&view) {}

    // From any thread. The view is never posted to once close() returned:
    // close() waits for a post under way.
    void deliver(std::function<void()> task)
    {
        const std::lock_guard lock(mutex);
        if (!view)
            return;
        view->post([self = shared_from_this(), task = std::move(task)] {
            if (self->open())
                task();
        });
    }

    // On the window's thread, as the logic goes.
    void close()
    {
        const std::lock_guard lock(mutex);
        view = nullptr;
    }

    bool open()
    {
        const std::lock_guard lock(mutex);
        return view != nullptr;
    }

    std::mutex mutex;
    MainView* view;
};

// One run of a step, shared by its work's thread and its watchdog.
struct BackgroundStep::Run
{
    enum class State
    {
        Running,
        Cancelled, // the bound passed: the work was cancelled
        GivenUp,   // the work did not return after the cancel either
        Ended,     // the work returned, or never started
    };

    // The work's thread: the work returned; what the state was.
    State end()
    {
        const std::lock_guard lock(mutex);
        const State was = state;
        if (state != State::GivenUp)
            state = State::Ended;
        changed.notify_all();
        return was;
    }

    // The work's thread, last: it holds nothing of the step any more.
    void leave()
    {
        const std::lock_guard lock(mutex);
        left = true;
    }

    // The work's thread: a stage of the work begins now (the prepared
    // thread's lead, or the work itself, after the wait for an earlier
    // call), and with it the bound's clock, afresh.
    void begin()
    {
        const std::lock_guard lock(mutex);
        ++stage;
        inStage = true;
        stageBegan = std::chrono::steady_clock::now();
        changed.notify_all();
    }

    // The prepared thread: its lead returned; no clock runs until the work
    // itself begins.
    void pause()
    {
        const std::lock_guard lock(mutex);
        ++stage;
        inStage = false;
        changed.notify_all();
    }

    bool givenUp()
    {
        const std::lock_guard lock(mutex);
        return state == State::GivenUp;
    }

    // The work's thread still runs (a work given up on that has not
    // returned yet).
    bool stillRunning()
    {
        const std::lock_guard lock(mutex);
        return !left;
    }

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Running;
    unsigned stage = 0; // counts the stages' beginnings and ends
    bool inStage = false;
    std::chrono::steady_clock::time_point stageBegan;
    bool left = false;
};

// The end of a step's thread, for the next database step to wait for.
struct BackgroundStep::Tail
{
    void end()
    {
        const std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }
    // Waits for the end, at most `bound`; a tail that has not ended by then
    // is left to itself (its connection abandoned).
    void wait(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, bound, [this] { return ended; });
    }
    bool running()
    {
        const std::lock_guard lock(mutex);
        return !ended;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

// A thread started ahead of its step: what it is to run once its lead has
// returned, the step's body or nothing (dropped).
struct BackgroundStep::Prepared
{
    // On the prepared thread, after the lead: the step's body, or null when
    // dropped.
    std::function<void()> next()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return decided; });
        return std::move(body);
    }
    // On the window's thread, once.
    void decide(std::function<void()> stepBody)
    {
        const std::lock_guard lock(mutex);
        body = std::move(stepBody);
        decided = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool decided = false;
    std::function<void()> body;
    std::shared_ptr<Tail> tail; // the prepared thread's end
    std::shared_ptr<Run> run;   // the step's run, its lead the first stage
};

void BackgroundStep::startThread(std::function<void()> body)
{
    std::thread(std::move(body)).detach();
}

BackgroundStep::BackgroundStep(MainView& view, std::function<void()> changedCallback,
                               ThreadStarter starter)
    : mailbox(std::make_shared<Mailbox>(view)), changed(std::move(changedCallback)),
      startThreadFunction(std::move(starter))
{}

BackgroundStep::~BackgroundStep()
{
    mailbox->close();
    dropPrepared();
    if (lastTail)
        lastTail->wait(std::max(tailWait, kEndWait));
}

bool BackgroundStep::busy() const
{
    return kind != Kind::None || prepared || (lastTail && lastTail->running()) ||
           std::any_of(givenUp.begin(), givenUp.end(),
                       [](const std::shared_ptr<Run>& run) { return run->stillRunning(); });
}

void BackgroundStep::prepare(Kind stepKind, std::function<void()> lead, std::function<void()> drop)
{
    dropPrepared();
    auto next = std::make_shared<Prepared>();
    next->tail = std::make_shared<Tail>();
    next->run = std::make_shared<Run>();
    try {
        startThreadFunction([next, previous = lastTail, lead = std::move(lead),
                             drop = std::move(drop), tailWait = tailWait]() mutable {
            if (previous)
                previous->wait(tailWait);
            next->run->begin();
            try {
                lead();
            } catch (...) {
                // Nothing is reported: the step's work finds what the lead left.
            }
            next->run->pause();
            lead = nullptr;
            if (std::function<void()> body = next->next()) {
                drop = nullptr;
                body(); // ends the tail itself, and the run
                return;
            }
            try {
                drop();
            } catch (...) {
            }
            drop = nullptr;
            next->tail->end();
        });
    } catch (...) {
        preparedKind = stepKind;
        preparedNotStarted = std::current_exception();
        return;
    }
    preparedKind = stepKind;
    prepared = std::move(next);
    lastTail = prepared->tail;
}

void BackgroundStep::dropPrepared()
{
    if (prepared)
        prepared->decide(nullptr);
    prepared.reset();
    preparedNotStarted = nullptr;
    preparedKind = Kind::None;
}

BackgroundStep::Send BackgroundStep::sender() const
{
    return [mailbox = mailbox](std::function<void()> task) {
        mailbox->deliver(std::move(task));
    };
}

void BackgroundStep::ended(unsigned stepGeneration, const std::function<void()>& then)
{
    // Only the step that runs ends; nothing of an earlier one that was
    // given up comes here.
    if (stepGeneration != generation || kind == Kind::None)
        return;
    kind = Kind::None;
    struct AfterwardsChanged
    {
        const std::function<void()>& changed;
        ~AfterwardsChanged() { changed(); }
    } afterwards{changed};
    then();
}

void BackgroundStep::start(Kind stepKind, Work work, Failed failed, std::optional<Bound> bound,
                           std::function<void()> tail)
{
    const unsigned stepGeneration = ++generation;
    std::shared_ptr<Run> run = std::make_shared<Run>();
    const Send send = sender();
    // On the window's thread, while the logic lives (the mailbox sees to it).
    auto finish = [this, stepGeneration](const std::function<void()>& then) {
        ended(stepGeneration, then);
    };

    // The thread prepared for this step, if any: its work runs there, and
    // its lead was the step's first stage.
    std::shared_ptr<Prepared> onPrepared;
    std::exception_ptr preparedError;
    if (preparedKind == stepKind) {
        onPrepared = std::exchange(prepared, nullptr);
        preparedError = std::exchange(preparedNotStarted, nullptr);
        preparedKind = Kind::None;
        if (onPrepared)
            run = onPrepared->run;
    } else {
        dropPrepared();
    }
    auto notStarted = [&](std::exception_ptr error) {
        run->end(); // releases a watchdog already waiting
        if (onPrepared)
            onPrepared->decide(nullptr); // the prepared thread undoes its lead
        failed(Texts::threadNotStarted(errorMessage(error)));
        changed();
    };
    if (preparedError) {
        notStarted(preparedError);
        return;
    }

    // The database steps wait for the tail of the one before (the detection
    // does not use the database); a prepared thread waited before its lead.
    const std::shared_ptr<Tail> previous =
        stepKind == Kind::Detection || onPrepared ? nullptr : lastTail;
    const std::shared_ptr<Tail> ownTail =
        onPrepared ? onPrepared->tail : (tail ? std::make_shared<Tail>() : nullptr);

    if (bound) {
        // On the window's thread: the work is left to itself. The next step
        // waits for its tail no more, and the program knows it still runs.
        auto givenUpNow = [this, run, ownTail] {
            if (ownTail && lastTail == ownTail)
                lastTail = nullptr;
            givenUp.erase(std::remove_if(givenUp.begin(), givenUp.end(),
                                         [](const std::shared_ptr<Run>& earlier) {
                                             return !earlier->stillRunning();
                                         }),
                          givenUp.end());
            givenUp.push_back(run);
        };
        try {
            startThreadFunction([run, send, finish, givenUpNow, bound = *bound] {
                std::unique_lock lock(run->mutex);
                using State = Run::State;
                // Each stage's clock runs from the stage's own beginning: the
                // wait for an earlier call is not the step's, nor the time
                // between a prepared lead and the work.
                const std::chrono::milliseconds firstBound =
                    bound.cancel ? bound.cancelAfter : bound.cancelAfter + bound.giveUpAfter;
                for (;;) {
                    run->changed.wait(lock,
                                      [&] { return run->inStage || run->state != State::Running; });
                    if (run->state != State::Running)
                        return;
                    const unsigned stage = run->stage;
                    if (!run->changed.wait_until(lock, run->stageBegan + firstBound, [&] {
                            return run->state != State::Running || run->stage != stage;
                        }))
                        break;
                }
                if (bound.cancel) {
                    run->state = State::Cancelled;
                    lock.unlock();
                    bound.cancel();
                    lock.lock();
                    if (run->changed.wait_for(lock, bound.giveUpAfter,
                                              [&] { return run->state != State::Cancelled; }))
                        return;
                }
                run->state = State::GivenUp;
                lock.unlock();
                send([finish, givenUpNow, timedOut = bound.timedOut] {
                    givenUpNow();
                    finish([&timedOut] { timedOut(true); });
                });
            });
        } catch (...) {
            notStarted(std::current_exception());
            return;
        }
    }

    std::function<void()> body = [run, send, finish, failed, previous, ownTail, tailWait = tailWait,
                                  work = std::move(work), tail = std::move(tail),
                                  timedOut = bound ? bound->timedOut
                                                   : std::function<void(bool)>()]() mutable {
        // Whatever way this ends, the thread lets go of what the step held
        // and then counts as ended, last of all.
        struct LeavesLast
        {
            Run& run;
            Work& work;
            std::function<void()>& tail;
            ~LeavesLast()
            {
                work = nullptr;
                tail = nullptr;
                run.leave();
            }
        } leavesLast{*run, work, tail};
        // Whatever way this ends, the tail is over once it has.
        struct EndsTail
        {
            const std::shared_ptr<Tail>& tail;
            ~EndsTail()
            {
                if (tail)
                    tail->end();
            }
        } endsTail{ownTail};
        if (previous)
            previous->wait(tailWait);
        // A prepared step given up on while its lead still ran: the lead
        // has returned at last, and nobody waits for the rest.
        if (run->givenUp())
            return;
        run->begin();
        std::function<void()> then;
        try {
            then = work();
        } catch (...) {
            then = [failed, message = errorMessage(std::current_exception())] {
                failed(message);
            };
        }
        // What the step held (the host database among it) is let go
        // before the logic hears of the outcome: once it has, this thread
        // holds nothing the logic may be ending with but its tail's.
        work = nullptr;
        switch (run->end()) {
        case Run::State::GivenUp:
            return; // the logic was told already
        case Run::State::Cancelled:
            then = [timedOut] {
                timedOut(false);
            };
            break;
        default:
            break;
        }
        send([finish, then = std::move(then)] { finish(then); });
        if (tail) {
            tail();
            tail = nullptr;
        }
    };

    if (onPrepared) {
        onPrepared->decide(std::move(body));
    } else {
        try {
            startThreadFunction(std::move(body));
        } catch (...) {
            notStarted(std::current_exception());
            return;
        }
    }
    if (ownTail)
        lastTail = ownTail;
    kind = stepKind;
    changed();
}
