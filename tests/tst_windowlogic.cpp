// The window's logic without any window: the start-up sequence and the
// buttons' handlers, over a recording view, on real parts underneath (a
// workstation folder, an embedded database, the registrar simulator, the
// system's process list).

#include "HostDatabaseSupport.h"
#include "NamedProcess.h"
#include "RecordingView.h"
#include "TestSupport.h"
#include "app/LoadWorkstation.h"
#include "app/Texts.h"
#include "workstation/HostProgramGuard.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTest>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>

using Colour = MainView::Colour;
using Edit = MainView::Edit;
using Panel = MainView::Panel;

namespace {

// The journal every start writes (a test's own folder when it reads it):
// all of them under one folder, read at the end for the passwords.
QString journalRoot;
const std::string kKkmPassword = "7391";

// A counter workstation as the technician finds it: counter 12 bound to the
// registrar OLD-1 in an embedded database that the alias points at, and a
// new registrar 00107777 answering on the second of two ports.
class Station
{
public:
    explicit Station(const QString& databaseFile) : dbPath(databaseFile.toStdString())
    {
        ws.write(QStringLiteral("koravel.ini"), "[Setup]\r\nWindowId=12\r\n");
        pointAliasAt(dbPath);
        ws.workstation.settings.dbPassword = "masterkey";
        ws.workstation.settings.kkmPassword = kKkmPassword;
        ws.workstation.journalFolder = (journalRoot + "/journal").toStdString();
        ws.workstation.settings.serialPorts = std::vector<std::string>{"ttyS0", "ttyS1"};
        QFile::copy(QStringLiteral(SIMULATOR_LIBRARY), ws.path(QStringLiteral("libazimuth.so")));
        ws.write(QStringLiteral("azimuth-sim.ini"), "[Registrar]\nPort=ttyS1\nSerial=00107777\n");
    }
    ~Station()
    {
        run.reset();
        if (homeMoved)
            qputenv("HOME", savedHome);
    }

    // A desktop without the program's shortcut, in a home folder of the
    // station's own: the start-up asks, and the technician says no.
    void offerShortcut()
    {
        QDir().mkpath(ws.path(QStringLiteral("home/Desktop")));
        savedHome = qgetenv("HOME");
        homeMoved = true;
        qputenv("HOME", QFile::encodeName(ws.path(QStringLiteral("home"))));
        answers = {false};
    }

    // The database, made when first asked for.
    TestDatabase& database()
    {
        if (!db) {
            db = std::make_unique<TestDatabase>(dbPath);
            db->run("insert into REGISTRATOR values (1, 'old', 'OLD-1  ')");
            db->run("insert into window values (12, '12', 1, 0)");
        }
        return *db;
    }

    void pointAliasAt(const std::string& location)
    {
        ws.write(QStringLiteral("aliases.ini"), QByteArray("[KoravelDB]\nSERVER NAME=") +
                                                    location.c_str() + "\nUSER NAME=SYSDBA\n");
    }

    void removeDriver() { QFile::remove(ws.path(QStringLiteral("libazimuth.so"))); }

    // Runs the start-up sequence, on the real host database unless another
    // store is given.
    // With `ahead`, as the program starts: the head start's reads and first
    // half begun before the logic is made.
    LogicUnderTest& start(bool ends = false,
                          const WindowLogic::BindingStoreFactory& makeStore = firebirdStore,
                          WindowLogic::Options options = WindowLogic::Options(), bool ahead = false)
    {
        run.reset();
        if (ahead) {
            HeadStart headStart([w = ws.workstation] { return w; }, makeStore);
            HeadStart::Taken taken = headStart.take();
            options.ahead = std::move(taken.done);
            run = std::make_unique<LogicUnderTest>(taken.workstation, answers, taken.makeStore,
                                                   std::move(options));
        } else {
            run = std::make_unique<LogicUnderTest>(ws.workstation, answers, makeStore,
                                                   std::move(options));
        }
        if (run->start() == ends)
            qFatal("the start-up %s", ends ? "went on" : "ended");
        return *run;
    }

    // The start-up sequence up to the window's showing, on `makeStore`: the
    // background steps have started, and nothing they posted has run yet.
    LogicUnderTest& begin(const WindowLogic::BindingStoreFactory& makeStore)
    {
        run = std::make_unique<LogicUnderTest>(ws.workstation, std::deque<bool>{}, makeStore);
        if (!run->logic.FormCreate())
            qFatal("the start-up ended");
        return *run;
    }

    RecordingView& view() { return run->view; }
    WindowLogic& logic() { return run->logic; }
    void click(void (WindowLogic::*handler)()) { run->click(handler); }

    // The journal in a folder of its own, named `name`, under the root.
    void journalApart(const QString& name)
    {
        ws.workstation.journalFolder = (journalRoot + "/" + name).toStdString();
    }
    // Its events (each line without the time, the source and the counter),
    // and whether every line after the first named counter `counter`.
    QStringList journalEvents(const QString& counter = QStringLiteral("12")) const
    {
        QFile file(QString::fromStdString(ws.workstation.journalFolder) + "/journal.log");
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(no journal)")};
        QStringList events;
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(QStringLiteral(" | "));
            if (fields.size() < 5 || (i > 0 && fields[3] != "окно " + counter))
                return {"(not a line of counter " + counter + ") " + lines[i]};
            events << fields.mid(4).join(QStringLiteral(" | "));
        }
        return events;
    }

    // The journal's lines without their times.
    QStringList journalWithoutTimes() const
    {
        QFile file(QString::fromStdString(ws.workstation.journalFolder) + "/journal.log");
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(no journal)")};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.section(QStringLiteral(" | "), 1);
        return lines;
    }

    // Types into ККМ №, as the user does.
    void type(const std::string& serial) { view().edits[Edit::Edit2] = serial; }

    // The log from here on.
    std::vector<std::string> logSince(std::size_t from) const
    {
        return {run->view.log.begin() + std::ptrdiff_t(from), run->view.log.end()};
    }

    TempWorkstation ws;
    std::string dbPath;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<LogicUnderTest> run;
    std::unique_ptr<NamedProcess> hostProgram; // a process named like the host program
    std::deque<bool> answers;                  // the questions' answers, in turn
    QByteArray savedHome;
    bool homeMoved = false;
    bool withoutDatabase = false; // the alias points at no database
};

// The station's database after counter 12 was bound to a new registrar row.
QStringList boundToANewRegistrar(const QString& serial)
{
    return {"window 12 12 2 0", "REGISTRATOR 1 old [OLD-1  ]",
            "REGISTRATOR 2 Прим07к новый [" + serial + "]"};
}

// What the user may use, as the recording view logs it: everything; all
// but Replace; only ККМ № (a database step runs); nothing (a detection runs).
const QString kIdle = QStringLiteral("enabled: BitBtn1 SpeedButton3 SpeedButton4 Edit2");
const QString kIdleWithoutReplace = QStringLiteral("enabled: SpeedButton3 SpeedButton4 Edit2");
const QString kDatabaseStep = QStringLiteral("enabled: Edit2");
const QString kDetecting = QStringLiteral("enabled: none");

// The log of the start-up up to the detection's outcome: the registrar
// found on the second of two ports.
QStringList detectedOnStart()
{
    return {"centre",
            "caption 'Vendral 1.0.0.1'",
            "Edit1 '12'",
            "ports ttyS0 ttyS1",
            kDetecting,
            "StaticText2 green",
            "StaticText2 'Поиск ККМ: ttyS0 (1 из 2)…'",
            "StaticText2 green",
            "StaticText2 'Поиск ККМ: ttyS1 (2 из 2)…'",
            "port 1",
            "StaticText2 green",
            "StaticText2 'Подключено'",
            "Edit2 '00107777'"};
}

// The log of the start-up's database step on the station's database at
// `location`: reached, counter 12 found bound to OLD-1.
QStringList databaseReached(const QString& location)
{
    return {"StaticText1 green",
            "StaticText1 'Подключение к БД…'",
            "Edit3 '" + location + "'",
            kDatabaseStep,
            "StaticText1 green",
            "StaticText1 'Подключено'",
            "Edit1 '12'",
            "Edit4 'OLD-1'",
            "Edit3 '" + location + "'",
            kIdle};
}

// A host database that answers as the test says, shared by the stores the
// logic makes: its lookups find counter 12 bound to OLD-1 (and to NOW-9 from
// the second on) unless `failAt` names the call ("finish 1": the first of
// the lookup's second halves), which fails with `failure`; its replacement
// ends with `outcome`. The call named `holdAt` waits, as on a slow server,
// until the test lets it go. Each call keeps its bound in the store itself:
// what the logic meets is what a call that did not end in time reports.
struct Script
{
    std::string failAt;
    BindingStore::Failure failure;
    std::string holdAt;
    BindingStore::Outcome outcome;
    bool callsUnderWay = false; // what callsUnderWay() says

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, int> calls;
    bool holding = false;
    bool released = false;

    ~Script() { release(); }
    // The call's name and number, after the hold if it is the one held.
    std::string call(const std::string& name)
    {
        std::unique_lock lock(mutex);
        const std::string numbered = name + " " + std::to_string(++calls[name]);
        if (numbered == holdAt) {
            holding = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        }
        return numbered;
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Waits up to 10 s for the held call.
    bool waitForHold()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return holding; });
    }
};

class ScriptedStore : public BindingStore
{
public:
    explicit ScriptedStore(std::shared_ptr<Script> script) : script(std::move(script)) {}

    bool ReadWindowBinding(const std::string& dbPath, alldata& data) override
    {
        return FinishWindowBinding(dbPath, data);
    }
    void BeginWindowBinding(const std::string&, const alldata&) override { script->call("begin"); }
    bool FinishWindowBinding(const std::string&, alldata& data) override
    {
        const std::string call = script->call("finish");
        const std::lock_guard lock(script->mutex);
        if (call == script->failAt) {
            failure = script->failure;
            return false;
        }
        failure = {};
        data.windowKnown = true;
        data.boundSerial = call == "finish 1" ? "OLD-1" : "NOW-9";
        return true;
    }
    Outcome ReplaceRegistrar(const std::string&, alldata&) override
    {
        script->call("replace");
        const std::lock_guard lock(script->mutex);
        return script->outcome;
    }
    Failure lastFailure() const override { return failure; }
    bool callsUnderWay() const override
    {
        const std::lock_guard lock(script->mutex);
        return script->callsUnderWay;
    }

private:
    std::shared_ptr<Script> script;
    Failure failure;
};

WindowLogic::BindingStoreFactory scriptedStore(std::shared_ptr<Script> script)
{
    return [script](const Settings&) {
        return std::make_unique<ScriptedStore>(script);
    };
}

// Starts threads as the logic does, but the `failing`-th one (counted from
// 1) cannot be started.
BackgroundStep::ThreadStarter failingThreadStarter(int failing)
{
    return [failing, started = std::make_shared<int>(0)](std::function<void()> body) {
        if (++*started == failing)
            throw std::system_error(EAGAIN, std::generic_category());
        BackgroundStep::startThread(std::move(body));
    };
}

// The real host database, its calls of the lookup's halves logged (with
// the serial number each was given), and its detach held until the test
// lets it go when `holdDetach` is set.
struct LookupCalls
{
    bool holdDetach = false;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;

    void log(const std::string& call)
    {
        const std::lock_guard lock(mutex);
        calls.push_back(call);
        changed.notify_all();
    }
    void releaseDetach()
    {
        const std::lock_guard lock(mutex);
        holdDetach = false;
        changed.notify_all();
    }
    // Waits up to 60 s for `count` calls; the calls so far.
    QStringList waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return calls.size() >= count; });
        QStringList list;
        for (const std::string& call : calls)
            list << QString::fromStdString(call);
        return list;
    }
};

class LoggedStore : public HostDatabase
{
public:
    LoggedStore(const Settings& settings, std::shared_ptr<LookupCalls> calls)
        : HostDatabase(Credentials{settings.dbUser, settings.dbPassword}), calls(std::move(calls))
    {}
    void BeginWindowBinding(const std::string& dbPath, const alldata& data) override
    {
        calls->log("begin '" + data.kkmSerial + "'");
        HostDatabase::BeginWindowBinding(dbPath, data);
    }
    bool FinishWindowBinding(const std::string& dbPath, alldata& data) override
    {
        calls->log("finish '" + data.kkmSerial + "'");
        return HostDatabase::FinishWindowBinding(dbPath, data);
    }
    void DetachDatabase() override
    {
        {
            std::unique_lock lock(calls->mutex);
            calls->changed.wait(lock, [this] { return !calls->holdDetach; });
        }
        HostDatabase::DetachDatabase();
        calls->log("detach");
    }

private:
    std::shared_ptr<LookupCalls> calls;
};

WindowLogic::BindingStoreFactory loggedStore(std::shared_ptr<LookupCalls> calls)
{
    return [calls](const Settings& settings) {
        return std::make_unique<LoggedStore>(settings, calls);
    };
}

QStringList toQt(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    return list;
}

// The station's state before the start, from the state as the technician
// finds it (Station); a row of the start-up table.
using StationSetup = std::function<void(Station&)>;

// The panels as shown now: "StaticText1 green 'Подключено'".
QStringList shownPanels(const RecordingView& view)
{
    QStringList shown;
    for (const Panel panel : {Panel::StaticText1, Panel::StaticText2, Panel::StaticText3}) {
        const auto found = view.panels.find(panel);
        const RecordingView::PanelState state =
            found == view.panels.end() ? RecordingView::PanelState() : found->second;
        shown << QString::fromStdString(std::string(RecordingView::name(panel)) +
                                        (state.colour == Colour::Red ? " red '" : " green '") +
                                        state.text + "'");
    }
    return shown;
}

// The edits as shown now: "Edit1 '12'".
QStringList shownEdits(const RecordingView& view)
{
    QStringList shown;
    for (const Edit edit : {Edit::Edit1, Edit::Edit2, Edit::Edit3, Edit::Edit4})
        shown << QString::fromStdString(std::string(RecordingView::name(edit)) + " '" +
                                        view.editText(edit) + "'");
    return shown;
}

// What the user may use at the end, as last logged; empty when never set.
QString lastEnabled(const RecordingView& view)
{
    for (auto line = view.log.rbegin(); line != view.log.rend(); ++line)
        if (line->rfind("enabled: ", 0) == 0)
            return QString::fromStdString(*line);
    return {};
}

// Whether every panel's text comes right after its colour, so that no text
// is ever shown in the colour of the one before.
bool colourBeforeText(const std::vector<std::string>& log)
{
    for (std::size_t i = 0; i < log.size(); ++i) {
        const std::string& line = log[i];
        if (line.rfind("StaticText", 0) != 0 || line.find(" '") == std::string::npos)
            continue;
        const std::string panel = line.substr(0, line.find(' '));
        if (i == 0 || (log[i - 1] != panel + " red" && log[i - 1] != panel + " green"))
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(StationSetup)

class TestWindowLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void startup_data();
    void startup();
    void startupWhileTheHostProgramRuns_data();
    void startupWhileTheHostProgramRuns();
    void mainRoadLog();

    void typedSerialNumberIsBound();
    void editedSerialNumberIsTheOneBound();
    void serialNumberNoLongerThanItsColumn();
    void correctedAfterAFailureIsTheOneBound();
    void blankSerialNumberSaysWhy();
    void failedReplacementIsShownAndChangesNothing();
    void refreshAfterTheDatabaseCameBack();
    void errorEscapingAHandlerIsShown();
    void closeButton();
    void closeDuringAReplacementWaitsForItsOutcome();
    void replacementPastItsBound_data();
    void replacementPastItsBound();
    void stepWhoseThreadCannotStart_data();
    void stepWhoseThreadCannotStart();
    void startupLookupBeginsDuringTheDetection();
    void lookupBegunAheadOfTheWindow();
    void closeWhileTheLookupBegins();
    void outcomeShownBeforeTheDetach();
    void replacementBehindAStalledDetach();
    void stepsBehindADetachThatNeverReturns_data();
    void stepsBehindADetachThatNeverReturns();
    void lookupLeftBehind_data();
    void lookupLeftBehind();
    void closeWhileALookupWaits();
    void journalOfAStartAndAReplacement_data();
    void journalOfAStartAndAReplacement();
    void journalOfATypedSerial_data();
    void journalOfATypedSerial();
    void journalOfAMissingCounterNumber_data();
    void journalOfAMissingCounterNumber();
    void reasonOfAFailedLookup_data();
    void reasonOfAFailedLookup();
    void cleanupTestCase();

private:
    static void startupColumns();
    QString newDatabasePath();

    QTemporaryDir dir;
    int databases = 0;
};

void TestWindowLogic::initTestCase()
{
    QVERIFY(dir.isValid());
    usePrivateFirebirdDirectories(dir);
    journalRoot = dir.filePath(QStringLiteral("journals"));
    if (findProcess("KORAVEL.EXE") != ProcessSearch::NotFound)
        QSKIP("a process named like the host program runs on this machine");
}

QString TestWindowLogic::newDatabasePath()
{
    return dir.filePath(QStringLiteral("logic-%1.fdb").arg(++databases));
}

void TestWindowLogic::startupColumns()
{
    QTest::addColumn<StationSetup>("setup");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QStringList>("panels");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QStringList>("boxes");
}

void TestWindowLogic::startup_data()
{
    startupColumns();

    // What the window shows after a start, panel by panel and edit by edit.
    const QString registrarFound = QStringLiteral("StaticText2 green 'Подключено'");
    const QString windowNumberRead = QStringLiteral("StaticText3 green ''");
    const QString noWindowNumber = QStringLiteral("StaticText3 red 'Не удалось получить № окна.'");
    const QStringList connected = {"StaticText1 green 'Подключено'", registrarFound,
                                   windowNumberRead};
    const QStringList boundEdits = {"Edit1 '12'", "Edit2 '00107777'", "Edit3 '{db}'",
                                    "Edit4 'OLD-1'"};
    const auto notConnected = [&](const QString& windowPanel, const QString& edit1) {
        return QStringList{"StaticText1 red 'Нет подключения'", registrarFound, windowPanel}
               << QStringList{edit1, "Edit2 '00107777'", "Edit3 '{db}'", "Edit4 ''"};
    };
    const QStringList aliasMissing = {"message: Не найден псевданим BD KoravelDB."};
    const StationSetup asFound = [](Station&) {
    };

    QTest::newRow("main road") << asFound << false << connected << boundEdits << kIdle
                               << QStringList();
    // Asked before anything else is read.
    QTest::newRow("shortcut offered")
        << StationSetup([](Station& s) { s.offerShortcut(); }) << false << connected << boundEdits
        << kIdle << QStringList{"question: Ярлык: Создать ярлык на рабочем столе?"};
    QTest::newRow("no koravel.ini")
        << StationSetup([](Station& s) { QFile::remove(s.ws.path(QStringLiteral("koravel.ini"))); })
        << false << notConnected(noWindowNumber, "Edit1 ''").mid(0, 3)
        << notConnected(noWindowNumber, "Edit1 ''").mid(3) << kIdleWithoutReplace << QStringList();
    QTest::newRow("empty WindowId") << StationSetup([](Station& s) {
        s.ws.write(QStringLiteral("koravel.ini"), "[Setup]\r\nWindowId=\r\n");
    }) << false << notConnected(noWindowNumber, "Edit1 ''").mid(0, 3)
                                    << notConnected(noWindowNumber, "Edit1 ''").mid(3)
                                    << kIdleWithoutReplace << QStringList();
    // Not a whole number: shown as written, and never sent to the server.
    QTest::newRow("WindowId 11.6") << StationSetup([](Station& s) {
        s.ws.write(QStringLiteral("koravel.ini"), "[Setup]\r\nWindowId=11.6\r\n");
    }) << false << notConnected(noWindowNumber, "Edit1 '11.6'").mid(0, 3)
                                   << notConnected(noWindowNumber, "Edit1 '11.6'").mid(3)
                                   << kIdleWithoutReplace << QStringList();
    QTest::newRow("no driver")
        << StationSetup([](Station& s) { s.removeDriver(); }) << false
        << QStringList{connected[0], "StaticText2 red 'Библиотека libazimuth.so не найдена!'",
                       windowNumberRead}
        << QStringList{"Edit1 '12'", "Edit2 ''", "Edit3 '{db}'", "Edit4 'OLD-1'"} << kIdle
        << QStringList();
    // A slow driver that finds no registrar.
    QTest::newRow("no port answers, slowly")
        << StationSetup([](Station& s) {
               s.ws.write(QStringLiteral("azimuth-sim.ini"),
                          "[Registrar]\nPort=ttyS9\nNoAnswerDelayMs=300\n");
           })
        << false
        << QStringList{connected[0], "StaticText2 red 'Не удалось подключится к ККМ!'",
                       windowNumberRead}
        << QStringList{"Edit1 '12'", "Edit2 ''", "Edit3 '{db}'", "Edit4 'OLD-1'"} << kIdle
        << QStringList();
    QTest::newRow("database unreachable")
        << StationSetup([](Station& s) { s.withoutDatabase = true; }) << false
        << notConnected(windowNumberRead, "Edit1 '12'").mid(0, 3)
        << notConnected(windowNumberRead, "Edit1 '12'").mid(3) << kIdleWithoutReplace
        << QStringList();
    QTest::newRow("alias missing")
        << StationSetup([](Station& s) {
               s.ws.write(QStringLiteral("aliases.ini"), "[OtherDB]\nSERVER NAME=/nowhere.fdb\n");
           })
        << false
        << QStringList{"StaticText1 red 'Псевдоним koraveldb не найден.'", registrarFound,
                       windowNumberRead}
        << QStringList{"Edit1 '12'", "Edit2 '00107777'", "Edit3 ''", "Edit4 ''"}
        << kIdleWithoutReplace << aliasMissing;
    // The error box, the remaining steps skipped, and Replace disabled: there
    // is no database it could bind in.
    QTest::newRow("alias store unreadable")
        << StationSetup([](Station& s) {
               s.ws.workstation.settings.aliasFile =
                   s.ws.path(QStringLiteral("absent.ini")).toStdString();
           })
        << false << QStringList{"StaticText1 green ''", registrarFound, windowNumberRead}
        << QStringList{"Edit1 '12'", "Edit2 '00107777'", "Edit3 ''", "Edit4 ''"}
        << kIdleWithoutReplace
        << QStringList{"error: Файл псевдонимов БД не удалось открыть, и путь к БД Koravel не "
                       "найден:\nAn error occurred while attempting to open the database alias "
                       "store {ws}absent.ini (" +
                       QString::fromLocal8Bit(std::strerror(ENOENT)) + ")"};
    // A pipe no one writes to: the same box at once, never a wait.
    QTest::newRow("alias store a FIFO")
        << StationSetup([](Station& s) {
               const QString fifo = s.ws.path(QStringLiteral("aliases.fifo"));
               QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
               s.ws.workstation.settings.aliasFile = fifo.toStdString();
           })
        << false << QStringList{"StaticText1 green ''", registrarFound, windowNumberRead}
        << QStringList{"Edit1 '12'", "Edit2 '00107777'", "Edit3 ''", "Edit4 ''"}
        << kIdleWithoutReplace
        << QStringList{"error: Файл псевдонимов БД не удалось открыть, и путь к БД Koravel не "
                       "найден:\nAn error occurred while attempting to open the database alias "
                       "store {ws}aliases.fifo (not a regular file)"};
    // The database's client would take the location up to the NUL, the
    // station's database, while the window showed more: refused, nothing
    // shown, nothing opened.
    QTest::newRow("NUL in the location")
        << StationSetup([](Station& s) {
               s.ws.write(QStringLiteral("aliases.ini"), QByteArray("[KoravelDB]\nSERVER NAME=") +
                                                             s.dbPath.c_str() +
                                                             QByteArray("\0.old\n", 6));
           })
        << false
        << QStringList{"StaticText1 red 'Нет подключения'", registrarFound, windowNumberRead}
        << QStringList{"Edit1 '12'", "Edit2 '00107777'", "Edit3 ''", "Edit4 ''"}
        << kIdleWithoutReplace << QStringList();
    QTest::newRow("loose settings")
        << StationSetup([](Station& s) {
               // The file as it is on the workstation: the defaults take
               // over, and the default alias store is not there.
               s.ws.write(QStringLiteral("vendral.ini"), "[Settings]\nSerialPorts=\n");
               QVERIFY(::chmod(s.ws.path(QStringLiteral("vendral.ini")).toLocal8Bit(), 0644) == 0);
               Workstation loaded = LoadWorkstation(s.ws.workstation.exePath);
               loaded.journalFolder = s.ws.workstation.journalFolder;
               loaded.settings.serialPorts = std::vector<std::string>{};
               loaded.settings.aliasFile =
                   s.ws.path(QStringLiteral("aliases-default.ini")).toStdString();
               s.ws.write(QStringLiteral("aliases-default.ini"), "");
               s.ws.workstation = loaded;
           })
        << false
        << QStringList{"StaticText1 red 'Псевдоним koraveldb не найден.'",
                       "StaticText2 red 'Не удалось подключится к ККМ!'", windowNumberRead}
        << QStringList{"Edit1 '12'", "Edit2 ''", "Edit3 ''", "Edit4 ''"} << kIdleWithoutReplace
        << QStringList{"error: Файл настроек {ws}vendral.ini доступен другим пользователям и не "
                       "используется: приняты настройки по умолчанию. Закройте к нему доступ "
                       "командой:\nchmod o-rwx {ws}vendral.ini"} +
               aliasMissing;
}

// Each start by what the window shows at its end: the panels (colour and
// text), the edits, what the user may use and the boxes shown; every panel's
// colour is set before its text. What the head start did before the window
// changes none of it, nor the journal.
void TestWindowLogic::startup()
{
    QFETCH(StationSetup, setup);
    QFETCH(bool, ends);
    QFETCH(QStringList, panels);
    QFETCH(QStringList, edits);
    QFETCH(QString, enabled);
    QFETCH(QStringList, boxes);

    Station station(newDatabasePath());
    setup(station);
    if (QTest::currentTestFailed())
        return;
    if (!station.withoutDatabase)
        station.database();

    const auto placed = [&](QStringList lines) {
        for (QString& line : lines)
            line.replace(QStringLiteral("{db}"), QString::fromStdString(station.dbPath))
                .replace(QStringLiteral("{ws}"),
                         QString::fromStdString(station.ws.workstation.exeDir));
        return lines;
    };
    // Started as the program starts, the head start first, and with the
    // sequence doing it all: the same window, boxes and journal.
    static int starts = 0;
    QStringList journals;
    for (const bool ahead : {true, false}) {
        station.journalApart(QStringLiteral("start-%1").arg(++starts));
        LogicUnderTest& run = station.start(ends, firebirdStore, WindowLogic::Options(), ahead);
        QCOMPARE(shownPanels(run.view), placed(panels));
        QCOMPARE(shownEdits(run.view), placed(edits));
        QCOMPARE(lastEnabled(run.view), enabled);
        QCOMPARE(toQt(run.view.boxes()), placed(boxes));
        QVERIFY2(colourBeforeText(run.view.log), qPrintable(toQt(run.view.log).join('\n')));
        if (ends)
            QCOMPARE(run.logic.state(), nullptr); // the counter number was never read
        station.run.reset();
        journals << station.journalWithoutTimes().join('\n');
    }
    QCOMPARE(journals[0], journals[1]);
}

// A start while a process named like the host program runs: on its own, as
// that process stops any other start of the program on this machine while
// it runs (the test run keeps the end-to-end tests from overlapping it).
void TestWindowLogic::startupWhileTheHostProgramRuns_data()
{
    startupColumns();
    QTest::newRow("host program running")
        << StationSetup([this](Station& s) {
               s.hostProgram =
                   std::make_unique<NamedProcess>(dir, QStringLiteral("koravel.exe"), QString());
               QVERIFY(s.hostProgram->running());
           })
        << true
        << QStringList{"StaticText1 green ''", "StaticText2 green 'StaticText1'",
                       "StaticText3 green ''"}
        << QStringList{"Edit1 ''", "Edit2 ''", "Edit3 ''", "Edit4 ''"} << QString()
        << QStringList{"message: Для замены ККМ необходимо закрыть программу Koravel"};
}

void TestWindowLogic::startupWhileTheHostProgramRuns()
{
    startup();
}

// The main road as the whole sequence of what the window is told: the order
// of the steps, the slow ones in the background with the buttons disabled
// meanwhile (ККМ № read-only during the detection), each port named while it
// is tried, then the database reached.
void TestWindowLogic::mainRoadLog()
{
    Station station(newDatabasePath());
    station.database();
    LogicUnderTest& run = station.start();
    QCOMPARE(toQt(run.view.log),
             detectedOnStart() + databaseReached(QString::fromStdString(station.dbPath)));
}

// No registrar detected: the serial number typed into ККМ № is bound, and
// the program ends after the success message.
void TestWindowLogic::typedSerialNumberIsBound()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    station.removeDriver();
    station.start();
    QVERIFY(station.view().replaceEnabled);

    station.type("NEW-7");
    const std::size_t before = station.view().log.size();
    station.click(&WindowLogic::BitBtn1Click);
    QCOMPARE(toQt(station.logSince(before)),
             (QStringList{kDatabaseStep, "message: ККМ успешно заменен!", "close", kIdle}));
    QCOMPARE(station.logic().state()->kkmSerial, std::string("NEW-7"));
    QCOMPARE(db.snapshot(), boundToANewRegistrar("NEW-7"));
}

// A detected number that the user then edits: the edited one is bound.
void TestWindowLogic::editedSerialNumberIsTheOneBound()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    station.start();
    QCOMPARE(station.view().editText(Edit::Edit2), std::string("00107777"));

    station.type("  00108888 ");
    station.click(&WindowLogic::BitBtn1Click);
    QVERIFY(station.view().closed);
    QCOMPARE(db.snapshot(), boundToANewRegistrar("00108888"));
}

// ККМ № takes no more characters than the serial number's column holds,
// as each lookup finds the column.
void TestWindowLogic::serialNumberNoLongerThanItsColumn()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    station.start();
    QCOMPARE(station.view().maxLengths[Edit::Edit2], std::size_t{20});

    db.run("alter table REGISTRATOR alter SERIALNO type varchar(32)");
    station.click(&WindowLogic::SpeedButton3Click);
    QCOMPARE(station.view().maxLengths[Edit::Edit2], std::size_t{32});
}

// A replacement that failed for its serial number, then corrected: the
// corrected number is bound, not the one that failed.
void TestWindowLogic::correctedAfterAFailureIsTheOneBound()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    db.run("create exception WRONG_SERIAL 'wrong serial number'");
    db.run("create trigger WRONG_SERIAL for REGISTRATOR before insert as "
           "begin if (new.SERIALNO = 'WRONG-1') then exception WRONG_SERIAL; end");
    station.removeDriver();
    station.start();

    station.type("WRONG-1");
    station.click(&WindowLogic::BitBtn1Click);
    QVERIFY(!station.view().closed);
    QCOMPARE(station.view().panels[Panel::StaticText1].text,
             std::string("Не удалось сменить ККМ "));

    station.type("NEW-7");
    station.click(&WindowLogic::BitBtn1Click);
    QVERIFY(station.view().closed);
    QCOMPARE(db.snapshot(), boundToANewRegistrar("NEW-7"));
}

// Nothing to bind: an empty field, or blanks alone, and Replace does nothing.
// Nothing to bind: the window says why, the journal says so, the database is
// not touched.
void TestWindowLogic::blankSerialNumberSaysWhy()
{
    Station station(newDatabasePath());
    station.journalApart(QStringLiteral("blank serial"));
    TestDatabase& db = station.database();
    station.removeDriver();
    station.start();
    const QStringList before = db.snapshot();
    for (const char* typed : {"", "   ", "\t "}) {
        station.type(typed);
        const std::size_t from = station.view().log.size();
        station.click(&WindowLogic::BitBtn1Click);
        QCOMPARE(toQt(station.logSince(from)),
                 QStringList{"message: Не указан № ККМ: впишите заводской номер новой ККМ в "
                             "поле «ККМ №»."});
    }
    QCOMPARE(db.snapshot(), before);
    QCOMPARE(station.journalEvents().filter(QStringLiteral("замена")),
             QStringList(3, QStringLiteral("замена не начата: ККМ № пусто")));
}

void TestWindowLogic::failedReplacementIsShownAndChangesNothing()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    db.run("create exception WINDOW_LOCKED 'window locked'");
    db.run("create trigger WINDOW_LOCKED for window before update as "
           "begin exception WINDOW_LOCKED; end");
    const QStringList before = db.snapshot();
    station.start();

    const std::size_t from = station.view().log.size();
    station.click(&WindowLogic::BitBtn1Click);
    const QStringList log = toQt(station.logSince(from));
    QCOMPARE(log.size(), 5);
    QCOMPARE(log[0], kDatabaseStep);
    QCOMPARE(log[1], QStringLiteral("StaticText1 red"));
    QVERIFY2(log[2].startsWith(QStringLiteral("error: ")) &&
                 log[2].contains(QStringLiteral("window locked")),
             qPrintable(log[2]));
    QCOMPARE(log[3], QStringLiteral("StaticText1 'Не удалось сменить ККМ '"));
    QCOMPARE(log[4], kIdle);
    QVERIFY(station.view().replaceEnabled);
    QCOMPARE(db.snapshot(), before);

    station.run.reset(); // the program ends: still nothing of it
    QCOMPARE(db.snapshot(), before);
}

void TestWindowLogic::refreshAfterTheDatabaseCameBack()
{
    Station station(newDatabasePath());
    station.start();
    QCOMPARE(station.view().panels[Panel::StaticText1].text, std::string("Нет подключения"));
    QVERIFY(!station.view().replaceEnabled);

    station.database();
    const std::size_t from = station.view().log.size();
    station.click(&WindowLogic::SpeedButton3Click);
    QCOMPARE(toQt(station.logSince(from)),
             (QStringList{"StaticText1 green", "StaticText1 'Подключение к БД…'",
                          "Edit3 '" + QString::fromStdString(station.dbPath) + "'", kDatabaseStep,
                          "StaticText1 green", "StaticText1 'Подключено'", "Edit1 '12'",
                          "Edit4 'OLD-1'", "Edit3 '" + QString::fromStdString(station.dbPath) + "'",
                          kIdleWithoutReplace}));
    QVERIFY(!station.view().replaceEnabled); // a refresh never enables Replace again
}

// The alias store gone after start-up: the refresh button's error is shown in
// the error box, and the program goes on.
void TestWindowLogic::errorEscapingAHandlerIsShown()
{
    Station station(newDatabasePath());
    station.database();
    station.start();
    QFile::remove(station.ws.path(QStringLiteral("aliases.ini")));

    const std::size_t from = station.view().log.size();
    station.click(&WindowLogic::SpeedButton3Click);
    QCOMPARE(toQt(station.logSince(from)),
             (QStringList{"error: Файл псевдонимов БД не удалось открыть, и путь к БД Koravel не "
                          "найден:\nAn error occurred while attempting to open the database "
                          "alias store " +
                          station.ws.path(QStringLiteral("aliases.ini")) + " (" +
                          QString::fromLocal8Bit(std::strerror(ENOENT)) + ")"}));
    QVERIFY(!station.view().closed);
}

void TestWindowLogic::closeButton()
{
    Station station(newDatabasePath());
    station.database();
    station.start();
    station.click(&WindowLogic::BitBtn2Click);
    QVERIFY(station.view().closed);
}

// Close while the replacement waits on the counter's row, which another
// connection holds: the window stays until the outcome has been shown.
void TestWindowLogic::closeDuringAReplacementWaitsForItsOutcome()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    station.start();
    QuerySession other(db.location(), {"user_name=SYSDBA", "password=masterkey"});
    other.IBQuery1.sql = "update window set NAME = 'held' where ID = 12";
    other.IBQuery1.execSql();
    other.IBQuery1.close();

    const std::size_t from = station.view().log.size();
    station.logic().BitBtn1Click();
    QVERIFY(station.logic().stepRunning() == BackgroundStep::Kind::Replacement);
    station.logic().BitBtn2Click();
    QVERIFY(!station.view().closed);

    other.database.abandon(); // the other connection lets go of the row
    QVERIFY(station.view().settle());
    QCOMPARE(toQt(station.logSince(from)),
             (QStringList{kDatabaseStep, "message: ККМ успешно заменен!", "close", kIdle}));
    QCOMPARE(db.snapshot(), boundToANewRegistrar("00107777"));
}

void TestWindowLogic::replacementPastItsBound_data()
{
    QTest::addColumn<bool>("leftBehind");
    QTest::addColumn<QString>("meanwhile"); // "", "close" or "stop"
    QTest::addColumn<QStringList>("log");

    const QString unknown = QString::fromUtf8(Texts::kReplacementOutcomeUnknown.data(),
                                              int(Texts::kReplacementOutcomeUnknown.size()));
    const QStringList shown = {kDatabaseStep, "StaticText1 red", "error: " + unknown,
                               "StaticText1 'Не удалось сменить ККМ '"};
    // The binding read again (the buttons still waiting): Тек. № ККМ shows
    // what the database holds now.
    const QStringList readAgain = {"StaticText1 green",
                                   "StaticText1 'Подключение к БД…'",
                                   "Edit3 '{db}'",
                                   "StaticText1 green",
                                   "StaticText1 'Подключено'",
                                   "Edit1 '12'",
                                   "Edit4 'NOW-9'",
                                   "Edit3 '{db}'"};
    // A call left behind may still be under way at the server: Replace
    // stays disabled for the rest of the run, so that no second replacement
    // runs beside it.
    QTest::newRow("cut at its bound") << false << "" << shown + readAgain + QStringList{kIdle};
    QTest::newRow("left behind") << true << ""
                                 << shown + readAgain + QStringList{kIdleWithoutReplace};
    QTest::newRow("Close meanwhile") << false << "close" << shown + QStringList{"close", kIdle};
    QTest::newRow("Close meanwhile, left behind")
        << true << "close" << shown + QStringList{"close", kIdleWithoutReplace};
    // Nobody may be there to answer a box.
    QTest::newRow("stop signal meanwhile")
        << false << "stop" << QStringList{kDatabaseStep, "close", kIdle};
}

// A replacement whose database stopped answering, ended by the store at its
// bound: its outcome said to be unknown, the binding read again; a close
// asked for meanwhile is carried out then, and never later.
void TestWindowLogic::replacementPastItsBound()
{
    QFETCH(bool, leftBehind);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, log);

    Station station(newDatabasePath());
    auto script = std::make_shared<Script>();
    script->holdAt = "replace 1";
    script->outcome.error = "connection lost";
    script->outcome.timedOut = true;
    script->outcome.leftBehind = leftBehind;
    station.start(false, scriptedStore(script));

    const std::size_t from = station.view().log.size();
    station.logic().BitBtn1Click();
    QVERIFY(script->waitForHold());
    if (meanwhile == "close")
        QCOMPARE(station.logic().requestClose(), WindowLogic::CloseAnswer::Wait);
    if (meanwhile == "stop")
        QCOMPARE(station.logic().requestStop(), WindowLogic::CloseAnswer::Wait);
    script->release();
    QVERIFY(station.view().settle(std::chrono::seconds(10)));

    for (QString& line : log)
        line.replace(QStringLiteral("{db}"), QString::fromStdString(station.dbPath));
    QCOMPARE(toQt(station.logSince(from)), log);
    QCOMPARE(station.logic().stepRunning(), BackgroundStep::Kind::None);
    QCOMPARE(station.logic().requestClose(), WindowLogic::CloseAnswer::Close);
}

void TestWindowLogic::stepWhoseThreadCannotStart_data()
{
    QTest::addColumn<int>("failing"); // which thread, counted from the start
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("log");

    const QString error =
        "error: Не удалось запустить операцию в фоне (" +
        QString::fromStdString(std::system_error(EAGAIN, std::generic_category()).what()) + ")";
    // A replacement's box says above the reason that nothing was written.
    const QString notWritten = "error: Замена ККМ не записана, в БД ничего не изменено. Сообщение "
                               "БД:\n" +
                               error.mid(7);
    const QStringList replaceFailed = {"StaticText1 red", notWritten,
                                       "StaticText1 'Не удалось сменить ККМ '"};
    // The start-up goes on with the database.
    QTest::newRow("the start-up's detection")
        << 1 << false
        << QStringList{"centre",     "caption 'Vendral 1.0.0.1'",
                       "Edit1 '12'", "ports ttyS0 ttyS1",
                       error,        "Edit2 ''"} +
               databaseReached(QStringLiteral("{db}"));
    const QStringList detected = detectedOnStart();
    // The start-up lookup's first half beside the detection: the lookup
    // does it all itself.
    QTest::newRow("the start-up lookup's first half")
        << 2 << false << detected + databaseReached(QStringLiteral("{db}"));
    // The start-up lookup: it fails as when the database cannot be reached,
    // and its first half is undone.
    QTest::newRow("the start-up lookup")
        << 3 << false
        << detected + QStringList{"StaticText1 green", "StaticText1 'Подключение к БД…'",
                                  "Edit3 '{db}'",      error,
                                  "StaticText1 red",   "StaticText1 'Нет подключения'",
                                  "Edit3 '{db}'",      kIdleWithoutReplace};
    // The replacement: nothing was written, and the window can be closed.
    QTest::newRow("the replacement") << 4 << true << replaceFailed;
}

void TestWindowLogic::stepWhoseThreadCannotStart()
{
    QFETCH(int, failing);
    QFETCH(bool, replace);
    QFETCH(QStringList, log);

    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    const QStringList before = db.snapshot();
    WindowLogic::Options options;
    options.startThread = failingThreadStarter(failing);
    station.start(false, firebirdStore, options);
    const std::size_t from = replace ? station.view().log.size() : 0;
    if (replace)
        station.click(&WindowLogic::BitBtn1Click);

    for (QString& line : log)
        line.replace(QStringLiteral("{db}"), QString::fromStdString(station.dbPath));
    QCOMPARE(toQt(station.logSince(from)), log);
    QCOMPARE(station.logic().stepRunning(), BackgroundStep::Kind::None);
    QCOMPARE(station.logic().requestClose(), WindowLogic::CloseAnswer::Close);
    QCOMPARE(db.snapshot(), before);
}

// The lookup's first half runs while the registrar is detected (before the
// detection's outcome reached the window, with no serial number yet), its
// second half with the serial number detected, and the detach last; the
// window shows what it showed when the lookup ran after the detection.
void TestWindowLogic::startupLookupBeginsDuringTheDetection()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    const QStringList before = db.snapshot();
    auto calls = std::make_shared<LookupCalls>();
    station.begin(loggedStore(calls));
    // Nothing posted has run yet: the detection has not ended for the window.
    QCOMPARE(calls->waitFor(1), QStringList{"begin ''"});
    QCOMPARE(station.logic().stepRunning(), BackgroundStep::Kind::Detection);
    QVERIFY(station.view().settle());
    QCOMPARE(calls->waitFor(3), (QStringList{"begin ''", "finish '00107777'", "detach"}));
    QCOMPARE(station.view().panels[Panel::StaticText1].text, std::string("Подключено"));
    QCOMPARE(station.view().edits[Edit::Edit4], std::string("OLD-1"));
    QCOMPARE(db.snapshot(), before);
}

// The program begins the lookup's first half before its window exists: the
// start-up's lookup goes on with that one, and one nobody goes on with is
// undone. Neither writes anything.
void TestWindowLogic::lookupBegunAheadOfTheWindow()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    const QStringList before = db.snapshot();
    const HeadStart::WorkstationLoader load = [w = station.ws.workstation] {
        return w;
    };

    auto dropped = std::make_shared<LookupCalls>();
    {
        const HeadStart untaken(load, loggedStore(dropped));
    }
    QCOMPARE(dropped->waitFor(2), (QStringList{"begin ''", "detach"}));

    auto taken = std::make_shared<LookupCalls>();
    station.start(false, loggedStore(taken), WindowLogic::Options(), true);
    QCOMPARE(taken->waitFor(3), (QStringList{"begin ''", "finish '00107777'", "detach"}));
    QCOMPARE(station.view().panels[Panel::StaticText1].text, std::string("Подключено"));
    QCOMPARE(db.snapshot(), before);
}

// Close, or a stop signal, while the lookup's first half runs beside the
// detection: the window closes at once (the program ends at once), and the
// first half has written nothing.
void TestWindowLogic::closeWhileTheLookupBegins()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    const QStringList before = db.snapshot();
    auto calls = std::make_shared<LookupCalls>();
    station.begin(loggedStore(calls));
    QCOMPARE(calls->waitFor(1), QStringList{"begin ''"});
    QVERIFY(station.logic().backgroundRunning());
    QCOMPARE(station.logic().requestStop(), WindowLogic::CloseAnswer::EndAtOnce);
    station.logic().BitBtn2Click();
    QVERIFY(station.view().closed);
    station.run.reset(); // the first half is undone as the logic goes
    QCOMPARE(calls->waitFor(2), (QStringList{"begin ''", "detach"}));
    QCOMPARE(db.snapshot(), before);
}

// The lookup's outcome is shown, and the window usable, while the detach
// still runs; a refresh then waits for the detach before its own lookup.
void TestWindowLogic::outcomeShownBeforeTheDetach()
{
    Station station(newDatabasePath());
    station.database();
    auto calls = std::make_shared<LookupCalls>();
    calls->holdDetach = true;
    station.start(false, loggedStore(calls));
    QCOMPARE(station.view().log.back(), kIdle.toStdString());
    QCOMPARE(station.view().panels[Panel::StaticText1].text, std::string("Подключено"));
    QVERIFY(station.logic().backgroundRunning()); // the detach is held

    station.logic().SpeedButton3Click();
    // Time for a refresh that did not wait to reach the database first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    calls->releaseDetach();
    QVERIFY(station.view().settle());
    QCOMPARE(calls->waitFor(5), (QStringList{"begin ''", "finish '00107777'", "detach",
                                             "finish '00107777'", "detach"}));
    QCOMPARE(station.view().panels[Panel::StaticText1].text, std::string("Подключено"));
}

// Replace pressed while the lookup's detach still waits on the server: the
// replacement waits for it a while, then binds the registrar.
void TestWindowLogic::replacementBehindAStalledDetach()
{
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    auto calls = std::make_shared<LookupCalls>();
    calls->holdDetach = true;
    station.start(false, loggedStore(calls));
    QVERIFY(station.logic().backgroundRunning()); // the detach is held

    const std::size_t from = station.view().log.size();
    station.logic().BitBtn1Click();
    QCOMPARE(station.logic().stepRunning(), BackgroundStep::Kind::Replacement);
    calls->releaseDetach();
    QVERIFY(station.view().settle());
    QCOMPARE(toQt(station.logSince(from)),
             (QStringList{kDatabaseStep, "message: ККМ успешно заменен!", "close", kIdle}));
    QCOMPARE(db.snapshot().first(), QStringLiteral("window 12 12 2 0"));
}

void TestWindowLogic::stepsBehindADetachThatNeverReturns_data()
{
    QTest::addColumn<bool>("replacement"); // else a refresh
    QTest::newRow("a refresh") << false;
    QTest::newRow("a replacement") << true;
}

// The start-up lookup's detach never returns (a client that cannot cut it,
// on a server that stopped answering that connection): a refresh or a
// replacement then runs as on a fresh start, within the lookup's bound,
// and nothing of it is said to be unknown.
void TestWindowLogic::stepsBehindADetachThatNeverReturns()
{
    QFETCH(bool, replacement);
    Station station(newDatabasePath());
    TestDatabase& db = station.database();
    auto calls = std::make_shared<LookupCalls>();
    calls->holdDetach = true;
    station.start(false, loggedStore(calls));
    QVERIFY(station.logic().backgroundRunning()); // the detach is held

    const std::size_t from = station.view().log.size();
    QElapsedTimer elapsed;
    elapsed.start();
    if (replacement)
        station.logic().BitBtn1Click();
    else
        station.logic().SpeedButton3Click();
    QVERIFY(station.view().settle(std::chrono::seconds(60)));
    const qint64 answered = elapsed.elapsed();
    if (replacement) {
        QCOMPARE(toQt(station.logSince(from)),
                 (QStringList{kDatabaseStep, "message: ККМ успешно заменен!", "close", kIdle}));
        QCOMPARE(db.snapshot().first(), QStringLiteral("window 12 12 2 0"));
    } else {
        QCOMPARE(shownPanels(station.view()).first(),
                 QStringLiteral("StaticText1 green 'Подключено'"));
        QCOMPARE(lastEnabled(station.view()), kIdle);
    }
    QVERIFY2(answered < BindingStore::kLookupBound.count(), qPrintable(QString::number(answered)));
    calls->releaseDetach();
}

void TestWindowLogic::lookupLeftBehind_data()
{
    QTest::addColumn<QString>("failAt");
    QTest::newRow("the start-up's lookup") << "finish 1";
    QTest::newRow("a refresh's lookup") << "finish 2";
}

// A lookup whose call the store left behind (a client that cannot cut it):
// shown as a failed lookup, in words of its own, Replace disabled for the
// run and the refresh buttons usable again; a refresh then reads the
// binding.
void TestWindowLogic::lookupLeftBehind()
{
    QFETCH(QString, failAt);

    Station station(newDatabasePath());
    station.journalApart("left behind " + QString::fromUtf8(QTest::currentDataTag()));
    auto script = std::make_shared<Script>();
    script->failAt = failAt.toStdString();
    script->failure = {BindingStore::FailureKind::LeftBehind, "not said"};
    script->callsUnderWay = true; // the call left behind
    station.start(false, scriptedStore(script));
    if (failAt == "finish 2") {
        QCOMPARE(station.view().panels[Panel::StaticText1].text, std::string("Подключено"));
        station.click(&WindowLogic::SpeedButton3Click);
    }

    const std::string givenUp(Texts::kLookupGivenUp);
    QCOMPARE(shownPanels(station.view()).first(),
             QStringLiteral("StaticText1 red 'Нет подключения'"));
    QCOMPARE(station.view().hints[Panel::StaticText1], givenUp);
    QCOMPARE(station.view().edits[Edit::Edit3], station.dbPath);
    QCOMPARE(lastEnabled(station.view()), kIdleWithoutReplace);
    QVERIFY(station.journalEvents().contains(
        QString::fromStdString("БД: Нет подключения: " + givenUp)));
    // No step runs, but the program would end at once: a call still runs.
    QCOMPARE(station.logic().stepRunning(), BackgroundStep::Kind::None);
    QVERIFY(station.logic().backgroundRunning());

    // Replace stays disabled, as after any failed lookup.
    station.click(&WindowLogic::SpeedButton3Click);
    QCOMPARE(shownPanels(station.view()).first(), QStringLiteral("StaticText1 green 'Подключено'"));
    QCOMPARE(lastEnabled(station.view()), kIdleWithoutReplace);
    QCOMPARE(station.logic().requestClose(), WindowLogic::CloseAnswer::Close);
}

// Close, or a stop signal, while a lookup waits on the server: the window
// closes at once, and the program ends without waiting for the call (it
// runs still).
void TestWindowLogic::closeWhileALookupWaits()
{
    Station station(newDatabasePath());
    auto script = std::make_shared<Script>();
    script->holdAt = "finish 2";
    station.start(false, scriptedStore(script));
    station.logic().SpeedButton3Click();
    QVERIFY(script->waitForHold());
    QCOMPARE(station.logic().requestStop(), WindowLogic::CloseAnswer::EndAtOnce);
    station.logic().BitBtn2Click();
    QVERIFY(station.view().closed);
    QVERIFY(station.logic().backgroundRunning());
    script->release(); // the test's own logic is then destroyed at once
}

// What a start and a replacement leave in the journal: the counter, the
// ports with the driver's answers, the alias and the location, what the
// lookup found, the registrar before and after, whether it was new, known or
// taken from another counter, and the outcome.
void TestWindowLogic::journalOfAStartAndAReplacement_data()
{
    QTest::addColumn<StationSetup>("setup");
    QTest::addColumn<QStringList>("replacement"); // the journal's lines from the lookup on

    QTest::newRow("a new registrar")
        << StationSetup([](Station&) {})
        << QStringList{"БД: Подключено: окно 12, к нему привязана ККМ «OLD-1»; ККМ «00107777» в "
                       "БД новая",
                       "замена: было «OLD-1» (REGISTRATOR 1), стало «00107777» (№ прочитан из "
                       "ККМ, REGISTRATOR 2), ККМ новая; записано",
                       "конец работы: после замены"};
    QTest::newRow("a registrar taken from another counter")
        << StationSetup([](Station& s) {
               s.database().run("insert into REGISTRATOR values (5, 'moved', '00107777')");
               s.database().run("insert into window values (7, '7', 5, 0)");
           })
        << QStringList{"БД: Подключено: окно 12, к нему привязана ККМ «OLD-1»; ККМ «00107777» "
                       "есть в БД (REGISTRATOR 5)",
                       "замена: было «OLD-1» (REGISTRATOR 1), стало «00107777» (№ прочитан из "
                       "ККМ, REGISTRATOR 5), ККМ уже была в БД, снята с окна 7; записано",
                       "конец работы: после замены"};
    QTest::newRow("a failed replacement")
        << StationSetup([](Station& s) {
               s.database().run("create exception WINDOW_LOCKED 'window locked'");
               s.database().run("create trigger WINDOW_LOCKED for window before update as "
                                "begin exception WINDOW_LOCKED; end");
           })
        << QStringList{"БД: Подключено: окно 12, к нему привязана ККМ «OLD-1»; ККМ «00107777» в "
                       "БД новая",
                       "замена: было «OLD-1», стало «00107777» (№ прочитан из ККМ); не записано, "
                       "в БД ничего не изменено: {error}",
                       "ошибка: Замена ККМ не записана, в БД ничего не изменено. Сообщение БД: / "
                       "{error}",
                       "конец работы: окно закрыто"};
}

void TestWindowLogic::journalOfAStartAndAReplacement()
{
    QFETCH(StationSetup, setup);
    QFETCH(QStringList, replacement);

    Station station(newDatabasePath());
    station.journalApart(QString::fromUtf8(QTest::currentDataTag()));
    station.database();
    setup(station);
    station.start();
    station.click(&WindowLogic::BitBtn1Click);
    const auto boxes = station.view().boxes();
    if (!station.view().closed)
        station.click(&WindowLogic::BitBtn2Click);
    // The database's message, below the box's first line, as the journal
    // keeps it on one line.
    const QString box = QString::fromStdString(boxes.back()).mid(7); // after "error: "
    const QString error = box.mid(box.indexOf('\n') + 1).replace('\n', QStringLiteral(" / "));

    const QString ws = QString::fromStdString(station.ws.workstation.exeDir);
    QStringList expected = {
        "запуск: " + ws + "vendral", "№ окна прочитан из " + ws + "koravel.ini",
        QStringLiteral("ККМ: Подключено; Опрошены порты: ttyS0 — нет ответа (код "
                       "1), ttyS1 — ККМ ответила; заводской № «00107777»"),
        "БД: псевдоним KoravelDB в " + ws + "aliases.ini: «" +
            QString::fromStdString(station.dbPath) + "»"};
    for (const QString& line : replacement)
        expected << QString(line).replace(QStringLiteral("{error}"), error);
    station.run.reset();
    QCOMPARE(station.journalEvents(), expected);
}

// Whence the serial number bound: read from the registrar, or typed into
// ККМ № (with none detected, or over the one detected: an undo).
void TestWindowLogic::journalOfATypedSerial_data()
{
    QTest::addColumn<bool>("driver");
    QTest::addColumn<QString>("typed"); // into ККМ № before Заменить; none when empty
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("source");
    QTest::newRow("detected") << true << ""
                              << "00107777"
                              << "№ прочитан из ККМ";
    QTest::newRow("typed, none detected") << false << "00107777"
                                          << "00107777"
                                          << "№ введён вручную";
    QTest::newRow("the old one typed over the detected one") << true << "OLD-1"
                                                             << "OLD-1"
                                                             << "№ введён вручную";
}

void TestWindowLogic::journalOfATypedSerial()
{
    QFETCH(bool, driver);
    QFETCH(QString, typed);
    QFETCH(QString, bound);
    QFETCH(QString, source);

    Station station(newDatabasePath());
    station.journalApart("typed " + QString::fromUtf8(QTest::currentDataTag()));
    station.database();
    if (!driver)
        station.removeDriver();
    station.start();
    if (!typed.isEmpty())
        station.type(typed.toStdString());
    station.click(&WindowLogic::BitBtn1Click);
    station.run.reset();
    const QStringList lines = station.journalEvents().filter(QStringLiteral("замена: "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains("стало «" + bound + "» (" + source + ", REGISTRATOR ") &&
                 lines[0].endsWith(QStringLiteral("; записано")),
             qPrintable(lines[0]));
}

// Why the counter number was not read: no koravel.ini apart from a file
// without a whole number in WindowId.
void TestWindowLogic::journalOfAMissingCounterNumber_data()
{
    QTest::addColumn<QByteArray>("hostIni"); // koravel.ini's content; none when null
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("line"); // {ini}: koravel.ini's path
    QTest::newRow("no koravel.ini") << QByteArray() << "?"
                                    << "№ окна не получен: нет файла {ini}";
    QTest::newRow("no WindowId") << QByteArray("[Setup]\r\n") << "?"
                                 << "№ окна не получен из {ini}: WindowId «»";
    QTest::newRow("not a whole number") << QByteArray("[Setup]\r\nWindowId=11.6\r\n") << "11.6"
                                        << "№ окна не получен из {ini}: WindowId «11.6»";
}

void TestWindowLogic::journalOfAMissingCounterNumber()
{
    QFETCH(QByteArray, hostIni);
    QFETCH(QString, counter);
    QFETCH(QString, line);

    Station station(newDatabasePath());
    station.journalApart("counter " + QString::fromUtf8(QTest::currentDataTag()));
    const QString ini = station.ws.path(QStringLiteral("koravel.ini"));
    QFile::remove(ini);
    if (!hostIni.isNull()) {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hostIni);
    }
    station.start();
    station.run.reset();
    QVERIFY2(station.journalEvents(counter).contains(QString(line).replace("{ini}", ini)),
             qPrintable(station.journalEvents(counter).join('\n')));
}

// A failed lookup: the database panel's text stays "Нет подключения", its hint and
// the journal give the reason and the database's message in the same words;
// the registrar panel's hint lists the ports tried.
void TestWindowLogic::reasonOfAFailedLookup_data()
{
    QTest::addColumn<StationSetup>("setup");
    QTest::addColumn<QString>("reason");  // the hint begins with it
    QTest::addColumn<QString>("message"); // and the database's message holds this

    QTest::newRow("no database file")
        << StationSetup([](Station& s) { s.withoutDatabase = true; })
        << "Файл БД не удалось открыть: " << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a database without the host tables")
        << StationSetup([](Station& s) { s.database().run("drop table window"); })
        << "В БД нет таблиц Koravel: "
        << "WINDOW";
    QTest::newRow("no counter number")
        << StationSetup([](Station& s) { QFile::remove(s.ws.path(QStringLiteral("koravel.ini"))); })
        << "Нет № окна: привязка окна не прочитана: "
        << "conversion error";
}

void TestWindowLogic::reasonOfAFailedLookup()
{
    QFETCH(StationSetup, setup);
    QFETCH(QString, reason);
    QFETCH(QString, message);

    Station station(newDatabasePath());
    station.journalApart(QString::fromUtf8(QTest::currentDataTag()));
    setup(station);
    if (!station.withoutDatabase)
        station.database();
    station.start();
    QCOMPARE(station.view().panels[Panel::StaticText1].text, std::string("Нет подключения"));
    const QString hint = QString::fromStdString(station.view().hints[Panel::StaticText1]);
    QVERIFY2(hint.startsWith(reason) && hint.contains(message), qPrintable(hint));
    QCOMPARE(QString::fromStdString(station.view().hints[Panel::StaticText2]),
             QStringLiteral("Опрошены порты: ttyS0 — нет ответа (код 1), ttyS1 — ККМ ответила"));
    const QString counter = QFile::exists(station.ws.path(QStringLiteral("koravel.ini")))
                                ? QStringLiteral("12")
                                : QString("?");
    const QString line =
        "БД: Нет подключения: " + QString(hint).replace('\n', QStringLiteral(" / "));
    QVERIFY2(station.journalEvents(counter).contains(line),
             qPrintable(station.journalEvents(counter).join('\n')));
}

// Every start and replacement of this program wrote the journal, and none
// of them put a password in it.
void TestWindowLogic::cleanupTestCase()
{
    QStringList journals;
    QDirIterator files(journalRoot, {QStringLiteral("journal.log*")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        journals << files.next();
    if (journals.isEmpty())
        return; // skipped at its start: nothing ran
    for (const QString& path : journals) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray journal = file.readAll();
        QVERIFY2(!journal.isEmpty(), qPrintable(path));
        QVERIFY2(!journal.contains("masterkey"), qPrintable(path));
        QVERIFY2(!journal.contains(QByteArray::fromStdString(kKkmPassword)), qPrintable(path));
    }
}

QTEST_MAIN(TestWindowLogic)
#include "tst_windowlogic.moc"
