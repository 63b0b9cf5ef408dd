// The host database over TCP, against the private server the test run starts
// (tests/firebird/private-server.sh): its directory comes in
// VENDRAL_FIREBIRD_SERVER, with the port and the SYSDBA password of this run.
// The connect bound is tried against a silent listener of the test's own.

#include "HostDatabaseSupport.h"
#include "LookupPaths.h"
#include "TestSupport.h"

#include "RecordingView.h"
#include "TripCountingRelay.h"
#include "hostdb/HostDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// The bounds the tests give, short so that a test does not wait long, and the
// margin a bound is checked with: a behaviour, not a speed.
constexpr std::chrono::seconds kTestBound{2};
constexpr qint64 kMarginMs = 10000;

// One replacement in a process of its own, which then ends normally:
// <program> replace-and-exit <dbPath> <password> <windowId> <serial>
// <lock wait in seconds>; prints the error, exit status 0 when the
// replacement succeeded, 3 when it failed.
int replaceAndExit(char* argv[])
{
    HostDatabase database({"SYSDBA", argv[3]}, kClientLibraryName,
                          {hostdb::kConnectTimeout, std::chrono::seconds(std::atoi(argv[6]))});
    alldata data;
    data.windowId = argv[4];
    data.kkmSerial = argv[5];
    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(argv[2], data);
    std::fputs(outcome.error.c_str(), stdout);
    return outcome.ok ? 0 : 3;
}

// A listener on an ephemeral port of 127.0.0.1 that never answers: the system
// completes the connections it is offered, and nothing is ever read or sent.
class SilentListener
{
public:
    SilentListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("no silent listener on 127.0.0.1");
        port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port = 0;

private:
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

} // namespace

class TestHostDatabaseTcp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookupAndReplacement();
    void leastPrivilegedUser();
    void bothLookupWaysAgree_data();
    void bothLookupWaysAgree();
    void tripsToTheServer_data();
    void tripsToTheServer();
    void wrongPassword();
    void faultMidReplacementLeavesDatabaseAsBefore();
    void rowHeldElsewhereFailsWithinTheLockBound();
    void silentServerFailsWithinTheConnectBound();
    void serverFallingSilentMidLookup_data();
    void serverFallingSilentMidLookup();
    void stuckSessionHoldsNothing_data();
    void stuckSessionHoldsNothing();
    void connectionLostAroundTheCommit_data();
    void connectionLostAroundTheCommit();
    void commitAnswerLostInTheWindow();

private:
    std::string newDatabaseLocation();

    QTemporaryDir dir;
    QString port;
    std::string password;
    QString noServer; // why there is no private server, when there is none
    int databases = 0;
};

void TestHostDatabaseTcp::initTestCase()
{
    QVERIFY(dir.isValid());
    usePrivateFirebirdDirectories(dir);
    const QString serverDir = qEnvironmentVariable("VENDRAL_FIREBIRD_SERVER");
    QFile portFile(serverDir + QStringLiteral("/port"));
    QFile passwordFile(serverDir + QStringLiteral("/sysdba.password"));
    if (serverDir.isEmpty()) {
        noServer = QStringLiteral("VENDRAL_FIREBIRD_SERVER is not set: no private Firebird server "
                                  "to talk to (ctest starts one through "
                                  "tests/firebird/private-server.sh)");
    } else if (!portFile.open(QIODevice::ReadOnly) || !passwordFile.open(QIODevice::ReadOnly)) {
        noServer = QStringLiteral("the private Firebird server has not been started");
    } else {
        port = QString::fromLatin1(portFile.readAll().trimmed());
        password = passwordFile.readAll().toStdString();
    }
}

// A database on the server, in this test's directory: host/port:path.
std::string TestHostDatabaseTcp::newDatabaseLocation()
{
    return "127.0.0.1/" + port.toStdString() + ":" +
           dir.filePath(QStringLiteral("tcp-%1.fdb").arg(++databases)).toStdString();
}

void TestHostDatabaseTcp::lookupAndReplacement()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1 ')");
    db.run("insert into REGISTRATOR values (2, 'other', 'NEW-7')");
    db.run("insert into window values (12, 'Касса 12', 1, 0)");
    db.run("insert into window values (13, '13', 2, 0)");

    HostDatabase database({"SYSDBA", password});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-7";
    QVERIFY(database.ReadWindowBinding(db.location(), data));
    QVERIFY(data.windowKnown);
    QCOMPARE(data.boundSerial, std::string("OLD-1"));
    QVERIFY(data.serialKnown);
    QCOMPARE(data.registratorId, 2);

    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db.location(), data);
    QVERIFY2(outcome.ok, outcome.error.c_str());
    QCOMPARE(db.snapshot(),
             (QStringList{"window 12 Касса 12 2 0", "window 13 13 - 0",
                          "REGISTRATOR 1 old [OLD-1 ]", "REGISTRATOR 2 other [NEW-7]"}));

    data.kkmSerial = "NEW-8";
    QVERIFY(database.ReplaceRegistrar(db.location(), data).ok);
    QCOMPARE(db.snapshot().mid(0, 1), QStringList{"window 12 Касса 12 3 0"});
}

// The rights the SQL shipped beside the program grants, given through the
// server as an administrator gives them: the program needs no more for the
// lookup, a replacement with a known registrar, and one with a new registrar
// for a counter the database does not know yet; and nothing beyond them is
// allowed. The private server runs as a boot build, which takes every
// attachment for SYSDBA: the rights are exercised on the same file by the
// embedded engine, which takes the user named as it stands and checks each
// statement against that user's rights.
void TestHostDatabaseTcp::leastPrivilegedUser()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
    db.run("insert into REGISTRATOR values (2, 'other', 'NEW-7')");
    db.run("insert into window values (12, '12', 1, 0)");
    QFile script(QString::fromUtf8(VENDRAL_SOURCE_DIR "/packaging/vendral-user.sql"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(script.readAll());
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                   QRegularExpression::DotMatchesEverythingOption));
    int grants = 0;
    for (const QString& statement : text.split(u';', Qt::SkipEmptyParts)) {
        const QString sql = statement.trimmed();
        if (sql.isEmpty() || sql.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) == 0)
            continue;
        QVERIFY2(sql.startsWith(QStringLiteral("GRANT ")), qPrintable(sql));
        db.run(sql.toStdString());
        ++grants;
    }
    QVERIFY(grants > 0);

    const std::string file = db.location().substr(db.location().find(':') + 1);
    HostDatabase database({"VENDRAL", "-"});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-7";
    QVERIFY(database.ReadWindowBinding(file, data));
    QVERIFY(data.serialKnown);
    HostDatabase::Outcome outcome = database.ReplaceRegistrar(file, data);
    QVERIFY2(outcome.ok, outcome.error.c_str());
    data = {};
    data.windowId = "14";
    data.kkmSerial = "NEW-9";
    QVERIFY(database.ReadWindowBinding(file, data));
    QVERIFY(!data.windowKnown && !data.serialKnown);
    outcome = database.ReplaceRegistrar(file, data);
    QVERIFY2(outcome.ok, outcome.error.c_str());
    database.DetachDatabase();
    QCOMPARE(db.snapshot(),
             (QStringList{"window 12 12 2 0", "window 14 14 3 0", "REGISTRATOR 1 old [OLD-1]",
                          "REGISTRATOR 2 other [NEW-7]", "REGISTRATOR 3 Прим07к новый [NEW-9]"}));

    // Nothing else: no other column, no deleting; a user without the grants
    // cannot even read.
    const auto refused = [&](const std::string& user, const char* sql) {
        QuerySession session(file, {"user_name=" + user, "password=-"});
        session.IBQuery1.sql = sql;
        try {
            session.IBQuery1.execSql();
        } catch (const hostdb::DatabaseError& e) {
            return std::string(e.what()).find("no permission") != std::string::npos;
        }
        return false;
    };
    QVERIFY(refused("VENDRAL", "update REGISTRATOR set SERIALNO = 'X' where ID = 1"));
    QVERIFY(refused("VENDRAL", "update window set NAME = 'X' where ID = 12"));
    QVERIFY(refused("VENDRAL", "delete from REGISTRATOR where ID = 1"));
    QVERIFY(refused("OTHER", "select ID from window"));
}

void TestHostDatabaseTcp::bothLookupWaysAgree_data()
{
    lookup_paths::addLookupPathRows();
}

void TestHostDatabaseTcp::bothLookupWaysAgree()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    lookup_paths::checkLookupPaths([&](const QString&) { return newDatabaseLocation(); }, password);
}

// The round trips one operation makes to the server, counted by a relay
// between the database layer and the server: each costs the technician a
// round-trip time on a slow link. A lookup: connecting, the authentication,
// the encryption key, the attach, the database's dialect, the transaction,
// one statement prepared and run, the commit and the detach.
void TestHostDatabaseTcp::tripsToTheServer_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("mostTrips");
    QTest::newRow("lookup") << "lookup" << 10;
    QTest::newRow("lookup in halves") << "halves" << 10;
    // A replacement: also the locks of the two rows it decides on (a
    // statement each, two trips each).
    QTest::newRow("replacement, new registrar") << "replace new" << 20;
    // A known registrar: also the counters it is taken from, for the journal
    // (one query, two trips).
    QTest::newRow("replacement, known registrar") << "replace known" << 20;
}

void TestHostDatabaseTcp::tripsToTheServer()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    QFETCH(QString, operation);
    QFETCH(int, mostTrips);
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
    db.run("insert into REGISTRATOR values (2, 'other', 'NEW-7')");
    db.run("insert into window values (12, '12', 1, 0)");

    TripCountingRelay relay(port.toInt());
    const std::string location = "127.0.0.1/" + std::to_string(relay.port) + ":" +
                                 db.location().substr(db.location().find(':') + 1);
    HostDatabase database({"SYSDBA", password});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = operation == "replace new" ? "NEW-8" : "NEW-7";
    if (operation == "lookup") {
        QVERIFY(database.ReadWindowBinding(location, data));
    } else if (operation == "halves") {
        database.BeginWindowBinding(location, data);
        QVERIFY(database.FinishWindowBinding(location, data));
        database.DetachDatabase();
    } else {
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(location, data);
        QVERIFY2(outcome.ok, outcome.error.c_str());
    }
    const int trips = relay.takeTrips();
    qInfo("%s: %d round trips", qPrintable(operation), trips);
    QVERIFY2(trips <= mostTrips, qPrintable(QString::number(trips)));
    if (operation.startsWith(QStringLiteral("replace"))) {
        QCOMPARE(db.snapshot().first(), operation == "replace new"
                                            ? QStringLiteral("window 12 12 3 0")
                                            : QStringLiteral("window 12 12 2 0"));
    } else {
        QVERIFY(data.windowKnown);
        QCOMPARE(data.boundSerial, std::string("OLD-1"));
        QVERIFY(data.serialKnown);
        QCOMPARE(data.registratorId, 2);
    }
}

void TestHostDatabaseTcp::wrongPassword()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into window values (12, '12', null, 0)");
    const std::string wrong = "Wr0ng-" + password.substr(0, 4);

    // The window: "Нет подключения", Replace disabled.
    TempWorkstation ws;
    ws.write(QStringLiteral("koravel.ini"), "[Setup]\nWindowId=12\n");
    ws.write(QStringLiteral("aliases.ini"),
             QByteArray("[KoravelDB]\nSERVER NAME=") + db.location().c_str() + "\n");
    ws.workstation.settings.dbPassword = wrong;
    ws.workstation.journalFolder = ws.path(QStringLiteral("journal")).toStdString();
    LogicUnderTest run(ws.workstation);
    QVERIFY(run.start());
    QCOMPARE(run.view.panels[MainView::Panel::StaticText1].text, std::string("Нет подключения"));
    QCOMPARE(run.view.editText(MainView::Edit::Edit3), db.location());
    QVERIFY(!run.view.replaceEnabled);
    // The reason in the panel's hint and in the journal, and no password.
    const QString reason = QStringLiteral(
        "Сервер БД не принял пользователя или пароль (DbUser, DbPassword): Your user name and "
        "password are not defined. Ask your database administrator to set up a Firebird login");
    QCOMPARE(QString::fromStdString(run.view.hints[MainView::Panel::StaticText1]), reason);
    QFile journal(ws.path(QStringLiteral("journal/journal.log")));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QByteArray journalText = journal.readAll();
    QVERIFY(QString::fromUtf8(journalText).contains("окно 12 | БД: Нет подключения: " + reason));
    QVERIFY(!journalText.contains(QByteArray::fromStdString(wrong)));
    QVERIFY(!journalText.contains(QByteArray::fromStdString(password)));

    // The server's message, without its final full stop, and no password.
    HostDatabase database({"SYSDBA", wrong});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-7";
    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db.location(), data);
    QVERIFY(!outcome.ok);
    QCOMPARE(QString::fromStdString(outcome.error),
             QStringLiteral("Your user name and password are not defined. Ask your database "
                            "administrator to set up a Firebird login"));
    QCOMPARE(db.snapshot(), QStringList{"window 12 12 - 0"});
}

void TestHostDatabaseTcp::faultMidReplacementLeavesDatabaseAsBefore()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
    db.run("insert into window values (12, '12', 1, 0)");
    db.run("create exception WINDOW_LOCKED 'window locked'");
    db.run("create trigger WINDOW_LOCKED for window before update as "
           "begin exception WINDOW_LOCKED; end");
    const QStringList before = db.snapshot();
    {
        HostDatabase database({"SYSDBA", password});
        alldata data;
        data.windowId = "12";
        data.kkmSerial = "NEW-8";
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db.location(), data);
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.find("window locked") != std::string::npos, outcome.error.c_str());
        QCOMPARE(db.snapshot(), before);
    } // the program ends
    QCOMPARE(db.snapshot(), before);
}

// Another attachment holds an uncommitted change of the counter's row, as
// the host program on another workstation would: the lookup reads past it,
// the replacement gives up after its lock bound with the server's message,
// and nothing of it stays, also after its program has ended.
void TestHostDatabaseTcp::rowHeldElsewhereFailsWithinTheLockBound()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
    db.run("insert into window values (12, '12', 1, 0)");
    const QStringList before = db.snapshot();

    QuerySession other(db.location(), {"user_name=SYSDBA", "password=" + password});
    other.IBQuery1.sql = "update window set NAME = 'held' where ID = 12";
    other.IBQuery1.execSql();
    other.IBQuery1.close();

    HostDatabase database({"SYSDBA", password}, kClientLibraryName,
                          {hostdb::kConnectTimeout, kTestBound});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-2";
    QVERIFY(database.ReadWindowBinding(db.location(), data));
    QCOMPARE(data.boundSerial, std::string("OLD-1"));

    // A new registrar row is added first, then the held row waits.
    QProcess replacement;
    replacement.start(QCoreApplication::applicationFilePath(),
                      {"replace-and-exit", QString::fromStdString(db.location()),
                       QString::fromStdString(password), "12", "NEW-2",
                       QString::number(kTestBound.count())});
    QVERIFY2(replacement.waitForFinished(int(kTestBound.count() * 1000 + kMarginMs)),
             "the replacement waited past its lock bound");
    QCOMPARE(replacement.exitStatus(), QProcess::NormalExit);
    QCOMPARE(replacement.exitCode(), 3);
    const QString error = QString::fromUtf8(replacement.readAllStandardOutput());
    // The server's message for a row it waited for in vain.
    QVERIFY2(error.startsWith(QStringLiteral("deadlock\nupdate conflicts with concurrent update")),
             qPrintable(error));

    QCOMPARE(db.snapshot(), before);
    other.database.abandon();
    QCOMPARE(db.snapshot(), before);
}

// A host that takes the connection and never answers: the lookup and the
// replacement fail as for any server that cannot be reached, within the
// connect bound.
void TestHostDatabaseTcp::silentServerFailsWithinTheConnectBound()
{
    SilentListener silent;
    const std::string location =
        "127.0.0.1/" + std::to_string(silent.port) + ":" + dir.filePath("silent.fdb").toStdString();
    HostDatabase database({"SYSDBA", "masterkey"}, kClientLibraryName,
                          {kTestBound, hostdb::kLockTimeout});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-2";

    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!database.ReadWindowBinding(location, data));
    QVERIFY2(elapsed.elapsed() < kTestBound.count() * 1000 + kMarginMs,
             qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(database.lastFailure().kind == BindingStore::FailureKind::Unreachable);

    elapsed.restart();
    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(location, data);
    QVERIFY2(elapsed.elapsed() < kTestBound.count() * 1000 + kMarginMs,
             qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(!outcome.ok);
    QCOMPARE(QString::fromStdString(outcome.error),
             QStringLiteral("connection rejected by remote interface"));
}

void TestHostDatabaseTcp::serverFallingSilentMidLookup_data()
{
    QTest::addColumn<QString>("stage");
    QTest::newRow("first half") << "first half";
    QTest::newRow("second half") << "second half";
    QTest::newRow("detach") << "detach";
}

// A server that stops answering in the middle of a lookup (a relay that
// stops passing anything on, as a paused machine or a pulled cable): each
// stage gives up within its bound, and the lookup fails.
void TestHostDatabaseTcp::serverFallingSilentMidLookup()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    QFETCH(QString, stage);
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
    db.run("insert into window values (12, '12', 1, 0)");
    TripCountingRelay relay(port.toInt());
    const std::string location = "127.0.0.1/" + std::to_string(relay.port) + ":" +
                                 db.location().substr(db.location().find(':') + 1);
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(kTestBound);
    HostDatabase database({"SYSDBA", password}, kClientLibraryName,
                          {kTestBound, hostdb::kLockTimeout, bound});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-2";
    QElapsedTimer elapsed;

    if (stage == "first half") {
        relay.freeze(true);
        elapsed.start();
        database.BeginWindowBinding(location, data);
        QVERIFY(!database.FinishWindowBinding(location, data));
        QVERIFY2(elapsed.elapsed() < 2 * bound.count() + kMarginMs,
                 qPrintable(QString::number(elapsed.elapsed())));
        return;
    }
    database.BeginWindowBinding(location, data);
    if (stage == "second half") {
        relay.freeze(true);
        elapsed.start();
        QVERIFY(!database.FinishWindowBinding(location, data));
        QVERIFY2(elapsed.elapsed() < bound.count() + kMarginMs,
                 qPrintable(QString::number(elapsed.elapsed())));
        database.DetachDatabase();
        return;
    }
    QVERIFY(database.FinishWindowBinding(location, data));
    relay.freeze(true);
    elapsed.start();
    database.DetachDatabase();
    QVERIFY2(elapsed.elapsed() < bound.count() + kMarginMs,
             qPrintable(QString::number(elapsed.elapsed())));
}

void TestHostDatabaseTcp::stuckSessionHoldsNothing_data()
{
    // Which call of a session waits on a server that does not answer it
    // (the lookup's connect, its second half, the detach after it, a
    // replacement's statement waiting for a row held elsewhere), whether the
    // client can cut a call, and what the next operation is: it goes to a
    // server that answers, as on a fresh start.
    QTest::addColumn<QString>("stuck");
    QTest::addColumn<bool>("canCut");
    QTest::addColumn<QString>("next");
    for (const bool canCut : {false, true}) {
        const char* client = canCut ? "a client that cuts" : "a client that cannot cut";
        for (const char* next : {"refresh", "replacement"}) {
            for (const char* stuck : {"connect", "lookup", "detach", "replacement"})
                QTest::addRow("%s, %s, then a %s", stuck, client, next) << stuck << canCut << next;
        }
    }
}

// A call that waits on a server that does not answer it returns once its
// deadline (cut, where the client can) and the give-up after it have
// passed, saying so, and its session, left behind, holds up nothing: a
// refresh then reads the binding and a replacement writes it, with nothing
// unknown about it. A connect that never finishes is given up the same way,
// whatever the client's own connect time-out; a replacement left behind
// never commits.
void TestHostDatabaseTcp::stuckSessionHoldsNothing()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    QFETCH(QString, stuck);
    QFETCH(bool, canCut);
    QFETCH(QString, next);
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
    db.run("insert into window values (12, '12', 1, 0)");
    const QStringList before = db.snapshot();
    const std::string file = db.location().substr(db.location().find(':') + 1);
    const std::string direct = "127.0.0.1/" + port.toStdString() + ":" + file;
    TripCountingRelay relay(port.toInt());
    const std::string relayed = "127.0.0.1/" + std::to_string(relay.port) + ":" + file;
    SilentListener silent;
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(kTestBound);
    HostDatabase::Bounds bounds;
    bounds.connect = std::chrono::seconds(120);  // the client's own time-out out of the way
    bounds.lockWait = std::chrono::seconds(120); // and the lock bound
    bounds.lookup = bound;
    bounds.giveUp = bound;
    bounds.replacement = bound;
    HostDatabase database({"SYSDBA", password}, canCut ? kClientLibraryName : OLD_CLIENT_LIBRARY,
                          bounds);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-2";
    QElapsedTimer elapsed;
    // Where a call left behind waits: released once it has returned.
    std::unique_ptr<QuerySession> holder;

    if (stuck == "connect") {
        elapsed.start();
        QVERIFY(!database.ReadWindowBinding("127.0.0.1/" + std::to_string(silent.port) + ":" + file,
                                            data));
        QVERIFY(database.lastFailure().kind == BindingStore::FailureKind::LeftBehind);
    } else if (stuck == "lookup") {
        database.BeginWindowBinding(relayed, data);
        relay.freeze(true);
        elapsed.start();
        QVERIFY(!database.FinishWindowBinding(relayed, data));
        // Cut, the client says the connection is lost; else left behind.
        QCOMPARE(int(database.lastFailure().kind),
                 int(canCut ? BindingStore::FailureKind::Unreachable
                            : BindingStore::FailureKind::LeftBehind));
        database.DetachDatabase();
    } else if (stuck == "detach") {
        database.BeginWindowBinding(relayed, data);
        QVERIFY(database.FinishWindowBinding(relayed, data));
        relay.freeze(true);
        elapsed.start();
        database.DetachDatabase();
    } else {
        holder = std::make_unique<QuerySession>(
            direct, std::vector<std::string>{"user_name=SYSDBA", "password=" + password});
        holder->IBQuery1.sql = "update window set NAME = 'held' where ID = 12";
        holder->IBQuery1.execSql();
        holder->IBQuery1.close();
        elapsed.start();
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(direct, data);
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.timedOut);
        QCOMPARE(outcome.leftBehind, !canCut);
        QVERIFY(!outcome.error.empty());
    }
    const qint64 returned = elapsed.elapsed();
    QVERIFY2(returned < 2 * bound.count() + kMarginMs, qPrintable(QString::number(returned)));
    if (!canCut || stuck == "connect") { // waited for in vain until the give-up
        QVERIFY2(returned >= 2 * bound.count() - 100, qPrintable(QString::number(returned)));
        QVERIFY(database.callsUnderWay()); // the call left behind
    }
    if (holder) {
        // The row let go, a replacement left behind goes on at last and
        // ends without its commit: once no connection but this test's is
        // left, the database holds what it held.
        holder->database.abandon();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return db.rows("select count(*) as N from MON$ATTACHMENTS "
                               "where MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                               "and MON$SYSTEM_FLAG = 0",
                               {"N"}) == QStringList{"0"};
            },
            60000));
        QCOMPARE(db.snapshot(), before);
    }

    // The server answers new connections.
    data.boundSerial.clear();
    if (next == "refresh") {
        database.BeginWindowBinding(direct, data);
        QVERIFY(database.FinishWindowBinding(direct, data));
        database.DetachDatabase();
        QCOMPARE(data.boundSerial, std::string("OLD-1"));
    } else {
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(direct, data);
        QVERIFY2(outcome.ok, outcome.error.c_str());
        QCOMPARE(db.snapshot(), (QStringList{"window 12 12 2 0", "REGISTRATOR 1 old [OLD-1]",
                                             "REGISTRATOR 2 Прим07к новый [NEW-2]"}));
    }
    relay.freeze(false);
    // Once the server answers it, the call left behind ends (the connect's,
    // whose listener never answers, waits for its client's time-out).
    if (stuck != "connect")
        QVERIFY(QTest::qWaitFor([&] { return !database.callsUnderWay(); }, 60000));
}

// The round trips a replacement of counter 12 to NEW-2 makes on a database
// like `db`'s, counted on a copy of it.
static int replacementTrips(TestDatabase& db, int serverPort, const std::string& password,
                            const std::string& copyLocation)
{
    TestDatabase copy(copyLocation, db, "SYSDBA", password);
    TripCountingRelay relay(serverPort);
    HostDatabase database({"SYSDBA", password});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "NEW-2";
    const std::string location = "127.0.0.1/" + std::to_string(relay.port) + ":" +
                                 copy.location().substr(copy.location().find(':') + 1);
    if (!database.ReplaceRegistrar(location, data).ok)
        return 0;
    return relay.tripsByConnection().at(0);
}

void TestHostDatabaseTcp::connectionLostAroundTheCommit_data()
{
    // Which trip's answer is lost, counted back from the replacement's last
    // (its detach) as a replacement before it made them: the commit's, or
    // the last statement's before it.
    QTest::addColumn<int>("fromTheEnd");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("the commit's answer lost") << 1 << true;
    QTest::newRow("the last statement's answer lost") << 2 << false;
}

// The line drops once the server has done what it was asked: after the
// commit the binding is written and the outcome is said to be unknown; before
// it nothing is written, and the outcome says so. The trips are counted on a
// replacement like it, and a busy machine can shift them by one: the case
// wanted is tried a few times, and whatever each try met, what the outcome
// says must be what the database holds.
void TestHostDatabaseTcp::connectionLostAroundTheCommit()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    QFETCH(int, fromTheEnd);
    QFETCH(bool, unknown);
    const QStringList after{"window 12 12 2 0", "REGISTRATOR 1 old [OLD-1]",
                            "REGISTRATOR 2 Прим07к новый [NEW-2]"};
    bool met = false;
    for (int attempt = 1; attempt <= 6 && !met; ++attempt) {
        TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
        db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
        db.run("insert into window values (12, '12', 1, 0)");
        const QStringList before = db.snapshot();
        const int trips = replacementTrips(db, port.toInt(), password, newDatabaseLocation());
        QVERIFY(trips > 2);

        TripCountingRelay relay(port.toInt());
        relay.loseAnswer(0, trips - fromTheEnd);
        HostDatabase database({"SYSDBA", password});
        alldata data;
        data.windowId = "12";
        data.kkmSerial = "NEW-2";
        const HostDatabase::Outcome outcome =
            database.ReplaceRegistrar("127.0.0.1/" + std::to_string(relay.port) + ":" +
                                          db.location().substr(db.location().find(':') + 1),
                                      data);
        const QStringList held = db.snapshot();
        qInfo("try %d: %d trips, answer %d lost: %s", attempt, trips, trips - fromTheEnd,
              outcome.ok               ? "written"
              : outcome.outcomeUnknown ? "outcome unknown"
                                       : "not written");
        if (outcome.ok || outcome.outcomeUnknown)
            QVERIFY2(held == after || (outcome.outcomeUnknown && held == before),
                     qPrintable(held.join(" / ")));
        else
            QCOMPARE(held, before); // said to be unchanged: unchanged
        QVERIFY(outcome.ok || !outcome.error.empty());
        met =
            !outcome.ok && outcome.outcomeUnknown == unknown && held == (unknown ? after : before);
    }
    QVERIFY2(met, "the trip wanted was never met");
}

// In the window: the box and the journal say that the outcome is unknown,
// and the binding read again shows what was written. Tried a few times, as
// above, each try's outcome checked against the database.
void TestHostDatabaseTcp::commitAnswerLostInTheWindow()
{
    if (!noServer.isEmpty())
        QSKIP(qPrintable(noServer));
    const std::string unknown =
        "Связь с сервером БД прервалась, когда замена ККМ уже была отправлена на запись. "
        "Записана ли она, неизвестно: проверьте Тек. № ККМ\n";
    bool met = false;
    for (int attempt = 1; attempt <= 4 && !met; ++attempt) {
        TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
        db.run("insert into REGISTRATOR values (1, 'old', 'OLD-1')");
        db.run("insert into window values (12, '12', 1, 0)");
        const int trips = replacementTrips(db, port.toInt(), password, newDatabaseLocation());
        QVERIFY(trips > 2);

        TripCountingRelay relay(port.toInt());
        TempWorkstation ws;
        ws.write(QStringLiteral("koravel.ini"), "[Setup]\nWindowId=12\n");
        ws.write(QStringLiteral("aliases.ini"),
                 QByteArray("[KoravelDB]\nSERVER NAME=127.0.0.1/") +
                     QByteArray::number(relay.port) + ":" +
                     db.location().substr(db.location().find(':') + 1).c_str() + "\n");
        ws.workstation.settings.dbPassword = password;
        ws.workstation.journalFolder = ws.path(QStringLiteral("journal")).toStdString();
        LogicUnderTest run(ws.workstation);
        QVERIFY(run.start());
        QCOMPARE(run.view.editText(MainView::Edit::Edit4), std::string("OLD-1"));
        // The start-up's lookup was the first connection, the replacement is
        // the next.
        const int lookups = static_cast<int>(relay.tripsByConnection().size());
        relay.loseAnswer(lookups, trips - 1);
        run.view.edits[MainView::Edit::Edit2] = "NEW-2";
        run.click(&WindowLogic::BitBtn1Click);

        const auto shown = [&](const std::string& start) {
            return std::any_of(run.view.log.begin(), run.view.log.end(),
                               [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        };
        const bool written = db.snapshot().first() == QStringLiteral("window 12 12 2 0");
        if (shown("message: ККМ успешно заменен!")) {
            QVERIFY(written);
            continue;
        }
        if (!shown("error: " + unknown)) {
            QVERIFY(!written); // said not to be written: not written
            continue;
        }
        met = written;
        if (!met)
            continue;
        QVERIFY(!run.view.closed);
        // Read again: what the database holds.
        QCOMPARE(run.view.editText(MainView::Edit::Edit4), std::string("NEW-2"));
        QFile journal(ws.path(QStringLiteral("journal/journal.log")));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QString journalText = QString::fromUtf8(journal.readAll());
        QVERIFY2(journalText.contains(QStringLiteral(
                     "замена: было «OLD-1», стало «NEW-2» (№ введён вручную); исход неизвестен: "
                     "ответ сервера БД на запись не получен: ")),
                 qPrintable(journalText));
        QVERIFY2(journalText.contains(QStringLiteral("к нему привязана ККМ «NEW-2»")),
                 qPrintable(journalText));
    }
    QVERIFY2(met, "the commit's answer was never the one lost");
}

int main(int argc, char* argv[])
{
    if (argc == 7 && std::string(argv[1]) == "replace-and-exit")
        return replaceAndExit(argv);
    QCoreApplication app(argc, argv);
    TestHostDatabaseTcp test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hostdb_tcp.moc"
