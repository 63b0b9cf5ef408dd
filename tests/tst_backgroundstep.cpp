// The runner of the window's background steps on its own, over a recording
// view whose queue stands for the window's thread: what reaches that thread,
// in which order, and what the runner says of its threads meanwhile.

#include "RecordingView.h"
#include "app/BackgroundStep.h"

#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

using Kind = BackgroundStep::Kind;

// What the threads do, held where the test says, and logged in order.
struct Threads
{
    std::mutex mutex;
    std::condition_variable changed;
    QStringList log;
    bool workHeld = false;
    bool tailHeld = false;

    void note(const QString& line)
    {
        const std::lock_guard lock(mutex);
        log << line;
        changed.notify_all();
    }
    void hold(bool Threads::*held)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !(this->*held); });
    }
    void release(bool Threads::*held)
    {
        const std::lock_guard lock(mutex);
        this->*held = false;
        changed.notify_all();
    }
    bool waitFor(const QString& line)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return log.contains(line); });
    }
    QStringList logged()
    {
        const std::lock_guard lock(mutex);
        return log;
    }
};

// The runner over the view, telling the view whether a step runs, as the
// window's logic does.
struct Runner
{
    explicit Runner(BackgroundStep::ThreadStarter starter = &BackgroundStep::startThread)
        : step(
              view, [this] { view.controls.SpeedButton3 = step.running() == Kind::None; },
              std::move(starter))
    {}
    RecordingView view;
    BackgroundStep step;
};

BackgroundStep::ThreadStarter noThreads()
{
    return [](std::function<void()>) {
        throw std::system_error(EAGAIN, std::generic_category());
    };
}

} // namespace

class TestBackgroundStep : public QObject
{
    Q_OBJECT

private slots:
    void step_data();
    void step();
    void runnerGoneBeforeTheOutcome();
    void databaseStepWaitsForTheLastDatabaseThread_data();
    void databaseStepWaitsForTheLastDatabaseThread();
    void besideWithoutAThread();
};

void TestBackgroundStep::step_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("work");      // "returns", "throws", "no thread"
    QTest::addColumn<bool>("tail");         // a tail follows the outcome
    QTest::addColumn<QStringList>("shown"); // on the window's thread, in order

    for (const Kind kind : {Kind::Detection, Kind::Lookup, Kind::Replacement}) {
        const QByteArray name = kind == Kind::Detection ? "detection"
                                : kind == Kind::Lookup  ? "lookup"
                                                        : "replacement";
        QTest::addRow("%s returns", name.constData())
            << int(kind) << "returns" << false << QStringList{"outcome, no step running"};
        QTest::addRow("%s throws", name.constData())
            << int(kind) << "throws" << false << QStringList{"failed: broken line"};
        QTest::addRow("%s without a thread", name.constData())
            << int(kind) << "no thread" << false
            << QStringList{"failed: Не удалось запустить операцию в фоне (" +
                           QString::fromStdString(
                               std::system_error(EAGAIN, std::generic_category()).what()) +
                           ")"};
    }
    QTest::newRow("lookup with its tail")
        << int(Kind::Lookup) << "returns" << true << QStringList{"outcome, no step running"};
    QTest::newRow("lookup that throws, with its tail")
        << int(Kind::Lookup) << "throws" << true << QStringList{"failed: broken line"};
}

// A step's outcome, or its failure, runs once on the window's thread with
// no step running any more; its tail runs after the outcome has been sent,
// and the runner counts as busy until the tail has ended.
void TestBackgroundStep::step()
{
    QFETCH(int, kind);
    QFETCH(QString, work);
    QFETCH(bool, tail);
    QFETCH(QStringList, shown);

    Runner runner(work == "no thread" ? noThreads() : &BackgroundStep::startThread);
    auto threads = std::make_shared<Threads>();
    threads->tailHeld = tail;
    QStringList onWindowThread;
    const auto windowThread = std::this_thread::get_id();
    runner.step.start(
        Kind(kind),
        [work, threads, &onWindowThread, &runner] {
            threads->note("work");
            if (work == "throws")
                throw std::runtime_error("broken line");
            return std::function<void()>([&] {
                onWindowThread << QString("outcome, ") + (runner.step.running() == Kind::None
                                                              ? "no step running"
                                                              : "a step running");
            });
        },
        [&](const std::string& message) {
            QCOMPARE(std::this_thread::get_id(), windowThread);
            onWindowThread << "failed: " + QString::fromStdString(message);
        },
        tail ? std::function<void()>([threads] {
            threads->hold(&Threads::tailHeld);
            threads->note("tail");
        })
             : std::function<void()>());
    if (work == "no thread") {
        QCOMPARE(runner.step.running(), Kind::None);
        QVERIFY(!runner.step.busy());
    } else {
        QCOMPARE(runner.step.running(), Kind(kind));
    }
    QVERIFY(runner.view.settle(std::chrono::seconds(30)));
    QCOMPARE(onWindowThread, shown);
    QCOMPARE(runner.step.running(), Kind::None);
    if (tail) {
        QVERIFY(runner.step.busy()); // the tail is held
        threads->release(&Threads::tailHeld);
        QVERIFY(threads->waitFor("tail"));
    }
    QVERIFY(QTest::qWaitFor([&] { return !runner.step.busy(); }, 30000));
    QStringList ran;
    if (work != "no thread")
        ran << "work";
    if (tail && work != "no thread")
        ran << "tail";
    QCOMPARE(threads->logged(), ran);
}

// The runner goes while its step runs (the window closed): the outcome that
// comes afterwards is dropped, and the step's thread ends on its own.
void TestBackgroundStep::runnerGoneBeforeTheOutcome()
{
    RecordingView view;
    auto threads = std::make_shared<Threads>();
    threads->workHeld = true;
    bool shown = false;
    auto step = std::make_unique<BackgroundStep>(view, [] {});
    step->start(
        Kind::Detection,
        [threads, &shown] {
            threads->hold(&Threads::workHeld);
            threads->note("work");
            return std::function<void()>([&shown] { shown = true; });
        },
        [](const std::string&) {});
    step.reset();
    threads->release(&Threads::workHeld);
    QVERIFY(threads->waitFor("work"));
    view.controls.SpeedButton3 = true; // nothing runs for the view
    QVERIFY(view.settle(std::chrono::seconds(30)));
    QVERIFY(!shown);
}

void TestBackgroundStep::databaseStepWaitsForTheLastDatabaseThread_data()
{
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("released"); // the earlier thread ends, or never does
    QTest::addColumn<QStringList>("order");
    QTest::newRow("a lookup behind a tail that ends")
        << int(Kind::Lookup) << true << QStringList{"earlier", "next"};
    QTest::newRow("a replacement behind a tail that never ends")
        << int(Kind::Replacement) << false << QStringList{"next"};
    // The detection does not use the database.
    QTest::newRow("a detection beside a tail")
        << int(Kind::Detection) << false << QStringList{"next"};
}

// A database step waits for the last thread on the database (a tail, or
// work beside the steps) before its work, so that one call at a time goes
// to the database, but no longer than tailWait: one stuck there holds up
// nothing after that.
void TestBackgroundStep::databaseStepWaitsForTheLastDatabaseThread()
{
    QFETCH(int, next);
    QFETCH(bool, released);
    QFETCH(QStringList, order);

    Runner runner;
    // Long enough for a thread that ends to end first, on any machine; short
    // for one that never does.
    runner.step.tailWait =
        released ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(300);
    auto threads = std::make_shared<Threads>();
    threads->tailHeld = true;
    std::shared_future<void> earlier = runner.step.beside([threads] {
        threads->hold(&Threads::tailHeld);
        threads->note("earlier");
    });
    runner.step.start(
        Kind(next),
        [threads] {
            threads->note("next");
            return std::function<void()>([] {});
        },
        [](const std::string&) {});
    if (released)
        threads->release(&Threads::tailHeld);
    QVERIFY(runner.view.settle(std::chrono::seconds(30)));
    QCOMPARE(threads->logged(), order);
    QCOMPARE(earlier.wait_for(std::chrono::seconds(0)) == std::future_status::ready, released);
    // The step's own thread ends just after its outcome has been sent.
    if (released)
        QVERIFY(QTest::qWaitFor([&] { return !runner.step.busy(); }, 30000));
    else
        QVERIFY(runner.step.busy());
    threads->release(&Threads::tailHeld);
    QCOMPARE(earlier.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// Work beside the steps that gets no thread has not run, and nothing waits
// for it.
void TestBackgroundStep::besideWithoutAThread()
{
    Runner runner(noThreads());
    bool ran = false;
    const std::shared_future<void> done = runner.step.beside([&ran] { ran = true; });
    QCOMPARE(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    QVERIFY(!ran);
    QVERIFY(!runner.step.busy());
}

QTEST_GUILESS_MAIN(TestBackgroundStep)
#include "tst_backgroundstep.moc"
