#include "BackgroundStep.h"

#include "app/Texts.h"

#include <algorithm>
#include <atomic>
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
// view's queue, for as long as the logic lives. Shared with the threads,
// which may outlive the logic; it counts them.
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
    std::atomic<int> threads{0};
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
    if (lastDatabase.valid())
        lastDatabase.wait_for(std::max(tailWait, kEndWait));
}

bool BackgroundStep::busy() const
{
    return kind != Kind::None || mailbox->threads > 0;
}

BackgroundStep::Send BackgroundStep::sender() const
{
    return [mailbox = mailbox](std::function<void()> task) {
        mailbox->deliver(std::move(task));
    };
}

std::shared_future<void> BackgroundStep::run(std::function<void()> body)
{
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> end = done->get_future().share();
    ++mailbox->threads;
    try {
        startThreadFunction([body = std::move(body), done, mailbox = mailbox]() mutable {
            // Whatever way the body ends, what it held is let go first,
            // and the thread then counts as ended.
            struct Ends
            {
                std::function<void()>& body;
                std::promise<void>& done;
                Mailbox& mailbox;
                ~Ends()
                {
                    body = nullptr;
                    done.set_value();
                    --mailbox.threads;
                }
            } ends{body, *done, *mailbox};
            body();
        });
    } catch (...) {
        --mailbox->threads;
        throw;
    }
    return end;
}

std::shared_future<void> BackgroundStep::beside(std::function<void()> work)
{
    try {
        lastDatabase = run([work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // It reports nothing.
            }
        });
    } catch (...) {
        std::promise<void> none;
        none.set_value();
        return none.get_future().share();
    }
    return lastDatabase;
}

void BackgroundStep::ended(unsigned stepGeneration, const std::function<void()>& then)
{
    // Only the step that runs ends.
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

void BackgroundStep::start(Kind stepKind, Work work, Failed failed, std::function<void()> tail)
{
    const unsigned stepGeneration = ++generation;
    // The detection does not use the database.
    const bool onDatabase = stepKind != Kind::Detection;
    std::shared_future<void> previous = onDatabase ? lastDatabase : std::shared_future<void>();
    auto body = [work = std::move(work), failed, tail = std::move(tail), previous, wait = tailWait,
                 send = sender(), stepGeneration, this]() mutable {
        if (previous.valid())
            previous.wait_for(wait);
        std::function<void()> then;
        try {
            then = work();
        } catch (...) {
            then = [failed, message = errorMessage(std::current_exception())] {
                failed(message);
            };
        }
        // What the work held (the host database among it) is let go before
        // the logic hears of the outcome.
        work = nullptr;
        // The mailbox runs it only while the logic, and this object, live.
        send([this, stepGeneration, then = std::move(then)] { ended(stepGeneration, then); });
        if (tail) {
            try {
                tail();
            } catch (...) {
                // It reports nothing.
            }
        }
    };
    try {
        std::shared_future<void> end = run(std::move(body));
        if (onDatabase)
            lastDatabase = std::move(end);
    } catch (...) {
        failed(Texts::threadNotStarted(errorMessage(std::current_exception())));
        changed();
        return;
    }
    kind = stepKind;
    changed();
}
