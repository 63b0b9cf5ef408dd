// The host database over TCP, against the private server the test run starts
// (tests/firebird/private-server.sh): its directory comes in
// VENDRAL_FIREBIRD_SERVER, with the port and the SYSDBA password of this run.

#include "HostDatabaseSupport.h"
#include "TestSupport.h"

#include "RecordingView.h"
#include "hostdb/HostDatabase.h"

#include <QTest>

class TestHostDatabaseTcp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookupAndReplacement();
    void wrongPassword();
    void faultMidReplacementLeavesDatabaseAsBefore();

private:
    std::string newDatabaseLocation();

    QTemporaryDir dir;
    QString port;
    std::string password;
    int databases = 0;
};

void TestHostDatabaseTcp::initTestCase()
{
    QVERIFY(dir.isValid());
    usePrivateFirebirdDirectories(dir);
    const QString serverDir = qEnvironmentVariable("VENDRAL_FIREBIRD_SERVER");
    if (serverDir.isEmpty())
        QSKIP("VENDRAL_FIREBIRD_SERVER is not set: no private Firebird server to talk to "
              "(ctest starts one through tests/firebird/private-server.sh)");
    QFile portFile(serverDir + QStringLiteral("/port"));
    QFile passwordFile(serverDir + QStringLiteral("/sysdba.password"));
    if (!portFile.open(QIODevice::ReadOnly) || !passwordFile.open(QIODevice::ReadOnly))
        QSKIP("the private Firebird server has not been started");
    port = QString::fromLatin1(portFile.readAll().trimmed());
    password = passwordFile.readAll().toStdString();
}

// A database on the server, in this test's directory: host/port:path.
std::string TestHostDatabaseTcp::newDatabaseLocation()
{
    return "127.0.0.1/" + port.toStdString() + ":" +
           dir.filePath(QStringLiteral("tcp-%1.fdb").arg(++databases)).toStdString();
}

void TestHostDatabaseTcp::lookupAndReplacement()
{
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

void TestHostDatabaseTcp::wrongPassword()
{
    TestDatabase db(newDatabaseLocation(), "SYSDBA", password);
    db.run("insert into window values (12, '12', null, 0)");
    const std::string wrong = "Wr0ng-" + password.substr(0, 4);

    // The window: "Нет подключения", Replace disabled.
    TempWorkstation ws;
    ws.write(QStringLiteral("koravel.ini"), "[Setup]\nWindowId=12\n");
    ws.write(QStringLiteral("aliases.ini"),
             QByteArray("[KoravelDB]\nSERVER NAME=") + db.location().c_str() + "\n");
    ws.workstation.settings.dbPassword = wrong;
    LogicUnderTest run(ws.workstation);
    QVERIFY(run.start());
    QCOMPARE(run.view.panels[MainView::Panel::StaticText1].text, std::string("Нет подключения"));
    QCOMPARE(run.view.editText(MainView::Edit::Edit3), db.location());
    QVERIFY(!run.view.replaceEnabled);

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

QTEST_MAIN(TestHostDatabaseTcp)
#include "tst_hostdb_tcp.moc"
