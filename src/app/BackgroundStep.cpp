#include "BackgroundStep.h"

#include "app/Texts.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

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

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Running;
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

void BackgroundStep::start(Kind stepKind, Work work, Failed failed, std::optional<Bound> bound)
{
    const unsigned stepGeneration = ++generation;
    const auto run = std::make_shared<Run>();
    const Send send = sender();
    // On the window's thread, while the logic lives (the mailbox sees to it).
    auto finish = [this, stepGeneration](const std::function<void()>& then) {
        ended(stepGeneration, then);
    };
    auto notStarted = [&](std::exception_ptr error) {
        run->end(); // releases a watchdog already waiting
        failed(Texts::threadNotStarted(errorMessage(error)));
        changed();
    };

    if (bound) {
        try {
            startThreadFunction([run, send, finish, bound = *bound] {
                std::unique_lock lock(run->mutex);
                using State = Run::State;
                if (run->changed.wait_for(lock, bound.cancelAfter,
                                          [&] { return run->state != State::Running; }))
                    return;
                run->state = State::Cancelled;
                lock.unlock();
                bound.cancel();
                lock.lock();
                if (run->changed.wait_for(lock, bound.giveUpAfter,
                                          [&] { return run->state != State::Cancelled; }))
                    return;
                run->state = State::GivenUp;
                lock.unlock();
                send([finish, timedOut = bound.timedOut] {
                    finish([&timedOut] { timedOut(true); });
                });
            });
        } catch (...) {
            notStarted(std::current_exception());
            return;
        }
    }

    try {
        startThreadFunction(
            [run, send, finish, failed, work = std::move(work),
             timedOut = bound ? bound->timedOut : std::function<void(bool)>()]() mutable {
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
                // holds nothing the logic may be ending with.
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
            });
    } catch (...) {
        notStarted(std::current_exception());
        return;
    }
    kind = stepKind;
    changed();
}
