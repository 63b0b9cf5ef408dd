// The host database against real embedded databases: the query layer, the
// binding lookup and the replacement, all or nothing.

#include "HostDatabaseSupport.h"
#include "LookupPaths.h"

#include "app/BackgroundStep.h"
#include "hostdb/HostDatabase.h"
#include "workstation/CodePage.h"

#include <QProcess>
#include <QSet>
#include <QTest>

#include <future>
#include <latch>
#include <thread>

namespace {

// One replacement in a process of its own, which then ends normally:
// <program> replace-and-exit <dbPath> <windowId> <serial>; exit status 0 when
// the replacement succeeded, 3 when it failed.
int replaceAndExit(char* argv[])
{
    // argv[1] is the mode word that main has already checked along with the count of arguments, so
    // indexes 2 to 4 exist. Returning, instead of ending the process abruptly, lets the
    // destructors run as in a normal program.
    HostDatabase database({"SYSDBA", "masterkey"});
    alldata data;
    data.windowId = argv[3];
    data.kkmSerial = argv[4];
    return database.ReplaceRegistrar(argv[2], data).ok ? 0 : 3;
}

} // namespace

// Tests HostDatabase from two sides. A TestDatabase creates the file, inserts the starting rows
// and later reports what the tables hold, while a HostDatabase does the lookups and replacements
// being tested. Comparing snapshots from the first around calls to the second shows what was
// really committed, not just what the second reported.
class TestHostDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void clientLibraryMissing();
    void columnsByNameInAnyCase();
    void parametersGoAsTextTheServerConverts();
    void errorsAreTheServersMessages();
    void lowerDialectIsUsedSilently();

    void lookup_data();
    void lookup();
    void lookupInHalves();
    void lookupKeepsWhatWasReadBeforeAnError();
    void bothLookupWaysAgree_data();
    void bothLookupWaysAgree();
    void textAsTheHostsOwnClientStoresIt_data();
    void textAsTheHostsOwnClientStoresIt();
    void counterNumberOnlyAsWholeNumber_data();
    void counterNumberOnlyAsWholeNumber();

    void decisionTable_data();
    void decisionTable();
    void replacementDecidesOnTheFactsWhenItWrites_data();
    void replacementDecidesOnTheFactsWhenItWrites();
    void serialWithQuotesAndSqlIsStoredAsText();
    void serialNoRowCanHoldIsNotStored_data();
    void serialNoRowCanHoldIsNotStored();
    void serialColumnsLength_data();
    void serialColumnsLength();
    void faultMidReplacementLeavesDatabaseAsBefore();
    void faultMidReplacementInAProcessThatEnds();
    void racingForTheNextIdTheSecondFailsThenSucceeds();
    void replacementsAtOnceBindARegistrarOnce_data();
    void replacementsAtOnceBindARegistrarOnce();
    void identifiersWithAFraction_data();
    void identifiersWithAFraction();

private:
    std::string newDatabasePath();
    std::unique_ptr<TestDatabase> hostTables(const QStringList& rows = {});

    QTemporaryDir dir;
    // Number of the last database file name handed out. It keeps growing for the whole run, so
    // tests do not meet the tables of earlier ones.
    int databases = 0;
    const HostDatabase::Credentials credentials{"SYSDBA", "masterkey"};
};

void TestHostDatabase::initTestCase()
{
    // Qt Test calls this function once before the tests and runs none of them if it fails. The
    // Firebird directories therefore are in place before the first database is created.
    QVERIFY(dir.isValid());
    usePrivateFirebirdDirectories(dir);
}

std::string TestHostDatabase::newDatabasePath()
{
    // The first name is host-1.fdb. No file is created here, which lookupInHalves uses to get the
    // path of a database that does not exist.
    return dir.filePath(QStringLiteral("host-%1.fdb").arg(++databases)).toStdString();
}

// A database of the host tables holding `rows`, each an insert's values part
// "table (values)".
std::unique_ptr<TestDatabase> TestHostDatabase::hostTables(const QStringList& rows)
{
    auto db = std::make_unique<TestDatabase>(newDatabasePath());
    // The row is pasted into the statement as SQL, so text values in it carry their own quotes.
    for (const QString& row : rows)
        db->run("insert into " + row.toStdString());
    return db;
}

void TestHostDatabase::clientLibraryMissing()
{
    try {
        // The second argument names the library to load. The expected message still speaks of
        // libfbclient.so.2, not of the name passed here.
        HostDatabase database(credentials, "libfbclient-absent.so.2");
        QFAIL("the database was created without its client library");
    } catch (const std::runtime_error&) {
        // As the error box words it.
        QCOMPARE(QString::fromStdString(errorMessage(std::current_exception())),
                 QStringLiteral("Firebird client library libfbclient.so.2 not found in the path. "
                                "Please install the Firebird client to use this functionality"));
    }
}

void TestHostDatabase::columnsByNameInAnyCase()
{
    auto db = hostTables({"window values (12, 'Окно', null, 3)"});
    QuerySession session(db->location());
    hostdb::Query& IBQuery1 = session.IBQuery1;

    IBQuery1.sql = "select * from window";
    IBQuery1.open();
    QVERIFY(!IBQuery1.eof());
    // The column is called ID in the table. Reading it as "id" and "Id", once as a number and once
    // as text, shows that case does not matter and that either conversion works on the same field.
    QCOMPARE(IBQuery1.asInteger("id"), 12);
    QCOMPARE(IBQuery1.asString("Id"), std::string("12"));
    QCOMPARE(QString::fromStdString(IBQuery1.asString("name")), QStringLiteral("Окно"));
    QCOMPARE(IBQuery1.asInteger("RegistratorId"), 0); // null
    QCOMPARE(IBQuery1.asString("REGISTRATORID"), std::string());
    QCOMPARE(IBQuery1.asInteger("displayboardname"), 3);
    try {
        // A misspelled column must raise an error and not read as 0 or empty, which would look
        // just like a null. The message starts with the name of the query.
        IBQuery1.asInteger("SerialNo");
        QFAIL("a column not in the result was read");
    } catch (const hostdb::DatabaseError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("IBQuery1: Field 'SerialNo' not found"));
    }
    // The query takes a new statement without being closed first.
    IBQuery1.sql = "select max(id) as maxid from registrator";
    IBQuery1.open();
    // Adding a registrar relies on this zero: the first id in an empty table comes out as 0 + 1 =
    // 1.
    QCOMPARE(IBQuery1.asInteger("MaxId"), 0); // an empty table's null maximum
    IBQuery1.close();
    session.database.disconnect();
}

void TestHostDatabase::parametersGoAsTextTheServerConverts()
{
    auto db = hostTables({"window values (12, '12', null, 0)"});
    QuerySession session(db->location());
    hostdb::Query& IBQuery1 = session.IBQuery1;

    IBQuery1.sql = "select * from window where ID = ?";
    // At this level the blank is accepted, because the query layer passes the text on as it is.
    // Refusing such counter numbers is up to HostDatabase, as counterNumberOnlyAsWholeNumber
    // checks.
    IBQuery1.open({" 12"}); // converted by the server like any text
    QVERIFY(!IBQuery1.eof());
    try {
        IBQuery1.open({"abc"});
        QFAIL("a counter number that is not a number matched");
    } catch (const hostdb::DatabaseError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Dynamic SQL Error\n"
                                "SQL error code = -303\n"
                                "conversion error from string \"abc\""));
    }
    session.database.abandon();
}

void TestHostDatabase::errorsAreTheServersMessages()
{
    auto db = hostTables();
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "A1";
    // The text is Cyrillic so that a wrong character set on the way from the server would show in
    // the comparison.
    db->run("create exception NO_CHANGES 'Изменения запрещены.'");
    // The expected column follows from this text: 70 characters stand before the word "exception",
    // so the server reports column 71. Rewording the trigger, or renaming it, moves that number.
    db->run("create trigger NO_REGISTRATORS for REGISTRATOR before insert as "
            "begin exception NO_CHANGES; end");
    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db->location(), data);
    QVERIFY(!outcome.ok);
    // One message a line, the text in its own letters.
    QCOMPARE(QString::fromStdString(outcome.error),
             QStringLiteral("exception 1\nNO_CHANGES\nИзменения запрещены.\n"
                            "At trigger 'NO_REGISTRATORS' line: 1, col: 71"));
}

void TestHostDatabase::lowerDialectIsUsedSilently()
{
    // The last argument sets the database's SQL dialect to 1. The lookup must work there as
    // elsewhere, with no error about the difference.
    TestDatabase db(newDatabasePath(), "SYSDBA", "masterkey", 1);
    db.run("insert into window values (12, '12', null, 0)");
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    QVERIFY(database.ReadWindowBinding(db.location(), data));
    QVERIFY(data.windowKnown);
}

// The first three columns are the input, the others the expected outcome. Test rows vary the
// serial number against one small set of table rows, so that the window half and the serial half
// of the answer can be seen to be independent.
void TestHostDatabase::lookup_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("windowId");
    QTest::addColumn<QString>("kkmSerial");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("windowKnown");
    QTest::addColumn<QString>("boundSerial");
    QTest::addColumn<bool>("serialKnown");
    QTest::addColumn<int>("registratorId");

    // Counter 12 is bound to registrar 3, and registrar 7 is free. A lookup for NEW-7 therefore
    // reports two different registrars: the serial bound now, OLD-3, and the id of the detected
    // one, 7.
    const QStringList bound{"REGISTRATOR values (3, 'old', 'OLD-3')",
                            "REGISTRATOR values (7, 'new', 'NEW-7')",
                            "window values (12, '12', 3, 0)"};
    // alldata starts with boundSerial "previous" and registratorId -1.
    QTest::newRow("bound, new serial known") << bound << "12"
                                             << "NEW-7" << true << true << "OLD-3" << true << 7;
    QTest::newRow("bound, new serial unknown") << bound << "12"
                                               << "NEW-8" << true << true << "OLD-3" << false << -1;
    QTest::newRow("no registrar detected") << bound << "12"
                                           << "" << true << true << "OLD-3" << false << -1;
    QTest::newRow("window row absent keeps the shown serial")
        << bound << "13"
        << "NEW-7" << true << false << "previous" << true << 7;
    QTest::newRow("null REGISTRATORID") << QStringList{"window values (12, '12', null, 0)"} << "12"
                                        << "" << true << true << "" << false << -1;
    // Registrar 9 does not exist. The window row was found, so the shown serial is cleared,
    // whereas a missing window row leaves the previous one standing.
    QTest::newRow("bound to a row that is gone")
        << QStringList{"window values (12, '12', 9, 0)"} << "12"
        << "" << true << true << "" << false << -1;
    // The shown serial loses its outer blanks, but matching uses the stored text. Typing OLD-3 as
    // shown does not find the row, while the next test row types the blanks too and finds id 3.
    QTest::newRow("blanks shown trimmed, matched as stored")
        << QStringList{"REGISTRATOR values (3, 'old', ' OLD-3  ')",
                       "window values (12, '12', 3, 0)"}
        << "12"
        << "OLD-3" << true << true << "OLD-3" << false << -1;
    QTest::newRow("stored blanks typed too")
        << QStringList{"REGISTRATOR values (3, 'old', ' OLD-3  ')",
                       "window values (12, '12', 3, 0)"}
        << "12"
        << " OLD-3  " << true << true << "OLD-3" << true << 3;
    // The server cannot convert these to SERIALNO's VARCHAR(20) in WIN1251:
    // no row holds them, which is all the lookup says.
    QTest::newRow("serial longer than the column")
        << bound << "12" << QString(21, QLatin1Char('7')) << true << true << "OLD-3" << false << -1;
    QTest::newRow("serial with a character Windows-1251 lacks")
        << bound << "12"
        << "NEW-7中" << true << true << "OLD-3" << false << -1;
    // The lookup fails before it learns anything, so the starting values are still there. The
    // serial half is not answered either, although NEW-7 is in the table.
    QTest::newRow("counter number not a number")
        << bound << "abc"
        << "NEW-7" << false << false << "previous" << false << -1;
    QTest::newRow("no counter number") << bound << ""
                                       << "NEW-7" << false << false << "previous" << false << -1;
}

void TestHostDatabase::lookup()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, windowId);
    QFETCH(QString, kkmSerial);

    auto db = hostTables(rows);
    HostDatabase database(credentials);
    alldata data;
    data.windowId = windowId.toStdString();
    data.kkmSerial = kkmSerial.toStdString();
    // Recognizable starting values, so that a field the lookup leaves alone can be told from one
    // it has set to empty or zero.
    data.boundSerial = "previous";
    data.registratorId = -1;
    QTEST(database.ReadWindowBinding(db->location(), data), "ok");
    QTEST(data.windowKnown, "windowKnown");
    QTEST(QString::fromStdString(data.boundSerial), "boundSerial");
    QTEST(data.serialKnown, "serialKnown");
    QTEST(int(data.registratorId), "registratorId");

    // In two halves, the serial number known only after the first (it is
    // being detected meanwhile): the same outcome.
    HostDatabase halves(credentials);
    alldata later;
    later.windowId = windowId.toStdString();
    later.boundSerial = "previous";
    later.registratorId = -1;
    halves.BeginWindowBinding(db->location(), later);
    // Set after the first half has been given an empty serial. The second half must use this
    // value, not the one it was started with.
    later.kkmSerial = kkmSerial.toStdString();
    QTEST(halves.FinishWindowBinding(db->location(), later), "ok");
    halves.DetachDatabase();
    QTEST(later.windowKnown, "windowKnown");
    QTEST(QString::fromStdString(later.boundSerial), "boundSerial");
    QTEST(later.serialKnown, "serialKnown");
    QTEST(int(later.registratorId), "registratorId");
}

// The first half of a lookup connects and waits; the second reads, commits
// and returns with the connection still there, to be detached after the
// outcome is shown; any later call detaches it first.
void TestHostDatabase::lookupInHalves()
{
    auto db =
        hostTables({"REGISTRATOR values (3, 'old', 'OLD-3')", "window values (12, '12', 3, 0)"});
    // Counts the connections that users hold to the file. The connection that counts is left out,
    // and so are the server's own system attachments; otherwise the result would never be 0.
    const auto attachments = [&] {
        return db->lines("select count(*) as line from mon$attachments "
                         "where mon$attachment_id <> current_connection and mon$system_flag = 0");
    };
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    database.BeginWindowBinding(db->location(), data);
    // The first half has already connected, although nothing has been asked for yet.
    QCOMPARE(attachments(), QStringList{"1"});
    data.kkmSerial = "OLD-3";
    QVERIFY(database.FinishWindowBinding(db->location(), data));
    QCOMPARE(data.registratorId, 3);
    QCOMPARE(attachments(), QStringList{"1"}); // committed, not yet detached
    database.DetachDatabase();
    QCOMPARE(attachments(), QStringList{"0"});

    // A second half for another counter or database does the whole lookup.
    database.BeginWindowBinding(db->location(), data);
    // The first half was prepared for counter 12. Using it for 13 would report a window row that
    // does not exist, so the counter has to be compared when the second half begins.
    data.windowId = "13";
    QVERIFY(database.FinishWindowBinding(db->location(), data));
    QVERIFY(!data.windowKnown);
    auto other = hostTables({"window values (13, '13', null, 0)"});
    // The first half goes to the first database, which has no counter 13. A true windowKnown
    // therefore can come only from the other file.
    database.BeginWindowBinding(db->location(), data);
    QVERIFY(database.FinishWindowBinding(other->location(), data));
    QVERIFY(data.windowKnown);

    // A first half that cannot connect: the second fails without a word.
    data.windowId = "12";
    // This path has been handed out, but no database was created there, so connecting fails.
    const std::string missing = newDatabasePath();
    database.BeginWindowBinding(missing, data);
    data.boundSerial = "previous";
    QVERIFY(!database.FinishWindowBinding(missing, data));
    QCOMPARE(data.boundSerial, std::string("previous"));

    // The next operation after a lookup left attached.
    database.BeginWindowBinding(db->location(), data);
    // No row has this serial, so the replacement adds one. The largest id is 3, which makes the
    // new one 4, and counter 12 moves from 3 to 4.
    data.kkmSerial = "NEW-4";
    QVERIFY(database.FinishWindowBinding(db->location(), data));
    QVERIFY(database.ReplaceRegistrar(db->location(), data).ok);
    QCOMPARE(db->snapshot(), (QStringList{"window 12 12 4 0", "REGISTRATOR 3 old [OLD-3]",
                                          "REGISTRATOR 4 Прим07к новый [NEW-4]"}));
    // The replacement leaves no connection behind, neither its own nor the one the lookup had
    // kept.
    QCOMPARE(attachments(), QStringList{"0"});

    // Each half on a thread of its own, as background steps run them, and a
    // replacement asked while the first half still runs waits for it.
    data.kkmSerial.clear();
    // The lambda takes a copy of data, because the first half fills in its argument on another
    // thread while this one goes on using the original.
    auto first = std::async(std::launch::async, [&, facts = data] {
        database.BeginWindowBinding(db->location(), facts);
    });
    alldata replacement = data;
    // Binds counter 12 back to registrar 3, so the answer changes between the halves.
    replacement.kkmSerial = "OLD-3";
    QVERIFY(database.ReplaceRegistrar(db->location(), replacement).ok);
    // Waits for the first half to end before the second begins. By now either of the two calls may
    // have reached the database first; the checks below hold in both cases.
    first.get();
    data.kkmSerial = "NEW-4";
    // Calling get on the returned future at once runs the step on another thread but still in
    // sequence, so data is not used by two threads at the same time.
    QVERIFY(std::async(std::launch::async, [&] {
                return database.FinishWindowBinding(db->location(), data);
            }).get());
    // The binding made by the replacement, not the NEW-4 from before it. The second half must not
    // answer from something read too early.
    QCOMPARE(data.boundSerial, std::string("OLD-3"));
    QVERIFY(data.serialKnown);
    std::async(std::launch::async, [&] { database.DetachDatabase(); }).get();
    QCOMPARE(attachments(), QStringList{"0"});
}

void TestHostDatabase::lookupKeepsWhatWasReadBeforeAnError()
{
    auto db =
        hostTables({"REGISTRATOR values (3, 'old', 'OLD-3')", "window values (12, '12', 3, 0)"});
    // Removes the column that holds the serial number. The window row can still be read, but the
    // query for the bound registrar's serial cannot run.
    db->run("alter table REGISTRATOR drop SERIALNO"); // the last query fails
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.boundSerial = "previous";
    // The call reports failure as a whole, yet windowKnown keeps what was learned before it. The
    // shown serial is untouched, since its query gave no result.
    QVERIFY(!database.ReadWindowBinding(db->location(), data));
    QVERIFY(data.windowKnown);
    QCOMPARE(data.boundSerial, std::string("previous"));
    // The failed lookup left nothing open: the file can be dropped.
    db->run("drop table window");
}

void TestHostDatabase::bothLookupWaysAgree_data()
{
    lookup_paths::addLookupPathRows();
}

void TestHostDatabase::bothLookupWaysAgree()
{
    // The function asks for a path whenever it needs a database. The lambda ignores its argument
    // and gives a new file name for each request.
    lookup_paths::checkLookupPaths([&](const QString&) { return newDatabasePath(); }, "masterkey");
}

void TestHostDatabase::textAsTheHostsOwnClientStoresIt_data()
{
    QTest::addColumn<QString>("characterSet");
    QTest::newRow("NONE") << "NONE";
    QTest::newRow("WIN1251") << "WIN1251";
    QTest::newRow("UTF8") << "UTF8";
}

// What the utility writes reads back as the host's own client (a WIN1251
// connection) reads it, whatever the database's character set: in a NONE
// database the very Windows-1251 bytes.
void TestHostDatabase::textAsTheHostsOwnClientStoresIt()
{
    QFETCH(QString, characterSet);
    // This form of the fixture takes the character set and the table definitions, so the same
    // tables can be created under all three sets.
    TestDatabase db(newDatabasePath(), characterSet.toStdString(), lookup_paths::hostTables());
    lookup_paths::insertRow(db, QStringLiteral("window|12|Касса|-"));
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "КФ-0007";
    QVERIFY(database.ReadWindowBinding(db.location(), data));
    // The database has no registrar yet, so this adds one with the serial and the fixed Cyrillic
    // name that are searched for below.
    QVERIFY(database.ReplaceRegistrar(db.location(), data).ok);

    QProcess isql;
    // An independent client that does not share this program's conversions. If writing and reading
    // were wrong in the same way, reading back through HostDatabase alone would not show it.
    isql.start(QStringLiteral("isql-fb"), {"-q", "-ch", "WIN1251", "-user", "SYSDBA", "-password",
                                           "masterkey", QString::fromStdString(db.location())});
    isql.write("select SERIALNO, NAME from REGISTRATOR; select NAME from window;\n");
    // The end of input makes isql finish; otherwise it would wait for more statements until the
    // timeout.
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(60000));
    const QByteArray shown = isql.readAllStandardOutput();
    // The literals here are UTF-8 while isql answers in Windows-1251, so each is converted before
    // the search in the raw bytes. The failure text is converted the other way to be readable.
    for (const char* text : {"КФ-0007", "Прим07к новый", "Касса"})
        QVERIFY2(shown.contains(QByteArray::fromStdString(utf8ToCp1251(text))),
                 qPrintable(QString::fromStdString(cp1251ToUtf8(shown.toStdString())) +
                            QString::fromUtf8(isql.readAllStandardError())));

    // And the utility reads it back as it wrote it.
    alldata again;
    again.windowId = "12";
    again.kkmSerial = "КФ-0007";
    QVERIFY(database.ReadWindowBinding(db.location(), again));
    QCOMPARE(QString::fromStdString(again.boundSerial), QStringLiteral("КФ-0007"));
    QVERIFY(again.serialKnown);
}

void TestHostDatabase::counterNumberOnlyAsWholeNumber_data()
{
    QTest::addColumn<QString>("windowId");
    QTest::addColumn<bool>("whole");

    // Each of these the server would take for a counter: 11.6 as 12, 1E1 as
    // 10, +5 as 5, " 12" as 12; -1 would be added as a window row.
    QTest::newRow("decimal point") << "11.6" << false;
    QTest::newRow("exponent") << "1E1" << false;
    QTest::newRow("minus sign") << "-1" << false;
    QTest::newRow("plus sign") << "+5" << false;
    QTest::newRow("blanks around") << " 12" << false;
    QTest::newRow("letters after digits") << "12abc" << false;
    // One more than 2147483647, the largest signed 32-bit number.
    QTest::newRow("past the 32-bit range") << "2147483648" << false;
    QTest::newRow("leading zeros: counter 7") << "007" << true;
}

// A counter number that is not a whole number goes to the server in no
// statement: the lookup fails, the replacement fails with the conversion
// error, and the database is as before.
void TestHostDatabase::counterNumberOnlyAsWholeNumber()
{
    QFETCH(QString, windowId);
    QFETCH(bool, whole);

    // The counters exist on purpose. If 1E1 were taken for 10, or 11.6 and " 12" for 12, the
    // lookup would find a row and the replacement would change one, and both would be noticed.
    auto db = hostTables({"REGISTRATOR values (1, 'old', 'OLD-1')", "window values (7, '7', 1, 0)",
                          "window values (10, '10', 1, 0)", "window values (12, '12', 1, 0)"});
    const QStringList before = db->snapshot();
    HostDatabase database(credentials);
    alldata data;
    data.windowId = windowId.toStdString();
    data.kkmSerial = "NEW-2";
    data.boundSerial = "previous";

    QCOMPARE(database.ReadWindowBinding(db->location(), data), whole);
    QCOMPARE(data.windowKnown, whole);
    QCOMPARE(data.boundSerial, std::string(whole ? "OLD-1" : "previous"));

    // Asked even when the lookup has failed, because the replacement has to refuse such a number
    // by itself.
    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db->location(), data);
    if (!whole) {
        QVERIFY(!outcome.ok);
        // Worded as the last line of the server's own message, with the number exactly as typed,
        // leading blank included.
        QCOMPARE(QString::fromStdString(outcome.error),
                 QStringLiteral("conversion error from string \"%1\"").arg(windowId));
        QCOMPARE(db->snapshot(), before);
        return;
    }
    QVERIFY2(outcome.ok, outcome.error.c_str());
    // 007 reaches counter 7, whose row is updated in place: no second row appears, and the name
    // stays 7. NEW-2 is a new serial, so it gets id 1 + 1 = 2.
    QCOMPARE(db->snapshot(),
             (QStringList{"window 7 7 2 0", "window 10 10 1 0", "window 12 12 1 0",
                          "REGISTRATOR 1 old [OLD-1]", "REGISTRATOR 2 Прим07к новый [NEW-2]"}));
}

// The test function uses counter 12 for all the rows. Expected lines show a window as id, name,
// registrar and last column, with a dash for null, and a registrar as id, name and serial in
// brackets.
void TestHostDatabase::decisionTable_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("kkmSerial");
    QTest::addColumn<QStringList>("expected");

    // Registrar 2 was bound to counter 13. It goes to 12, and 13 is left with none, so one
    // registrar does not serve two counters. The name and the last column of counter 12, Касса and
    // 5, stay as they were.
    QTest::newRow("known serial, known window: rebound, taken from the other window")
        << QStringList{"REGISTRATOR values (1, 'old', 'OLD-1')",
                       "REGISTRATOR values (2, 'other', 'NEW-7')",
                       "window values (12, 'Касса', 1, 5)", "window values (13, '13', 2, 0)"}
        << "NEW-7"
        << QStringList{"window 12 Касса 2 5", "window 13 13 - 0", "REGISTRATOR 1 old [OLD-1]",
                       "REGISTRATOR 2 other [NEW-7]"};
    // The added window row takes the counter number as its name and 0 in the last column.
    QTest::newRow("known serial, no window row: the row added")
        << QStringList{"REGISTRATOR values (2, 'other', 'NEW-7')", "window values (13, '13', 2, 0)"}
        << "NEW-7"
        << QStringList{"window 12 12 2 0", "window 13 13 - 0", "REGISTRATOR 2 other [NEW-7]"};
    // The ids in use are 1 and 5. The new one is 5 + 1 = 6; the gap from 2 to 4 is not filled.
    QTest::newRow("new serial, known window: next id after the largest")
        << QStringList{"REGISTRATOR values (1, 'old', 'OLD-1')",
                       "REGISTRATOR values (5, 'other', 'X-5')", "window values (12, '12', 1, 0)"}
        << "NEW-7"
        << QStringList{"window 12 12 6 0", "REGISTRATOR 1 old [OLD-1]", "REGISTRATOR 5 other [X-5]",
                       "REGISTRATOR 6 Прим07к новый [NEW-7]"};
    QTest::newRow("new serial, no window row: both added, first id 1")
        << QStringList{} << "NEW-7"
        << QStringList{"window 12 12 1 0", "REGISTRATOR 1 Прим07к новый [NEW-7]"};
    // The step that takes the registrar away from its counter must not leave this counter without
    // it.
    QTest::newRow("already bound here: same binding")
        << QStringList{"REGISTRATOR values (2, 'other', 'NEW-7')", "window values (12, '12', 2, 0)"}
        << "NEW-7" << QStringList{"window 12 12 2 0", "REGISTRATOR 2 other [NEW-7]"};
}

void TestHostDatabase::decisionTable()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, kkmSerial);
    QFETCH(QStringList, expected);

    auto db = hostTables(rows);
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = kkmSerial.toStdString();
    // The lookup comes first, with the same data object, so the replacement starts from filled-in
    // facts. The next test checks what happens when these have become outdated.
    QVERIFY(database.ReadWindowBinding(db->location(), data));
    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db->location(), data);
    QVERIFY2(outcome.ok, outcome.error.c_str());
    QCOMPARE(db->snapshot(), expected);
}

void TestHostDatabase::replacementDecidesOnTheFactsWhenItWrites_data()
{
    QTest::addColumn<QString>("serialAtLookup");
    QTest::addColumn<QString>("serialAtReplace");
    QTest::addColumn<QStringList>("expected");

    const QStringList expected{"window 12 12 2 0", "REGISTRATOR 1 old [OLD-1]",
                               "REGISTRATOR 2 known [KNOWN-2]"};
    // The registrar was exchanged and detected again, the database not looked up again.
    QTest::newRow("re-detected without refresh") << "OLD-1"
                                                 << "KNOWN-2" << expected;
    // No registrar detected: the lookup ran with an empty serial, one was typed.
    QTest::newRow("typed serial the database knows") << ""
                                                     << "KNOWN-2" << expected;
}

void TestHostDatabase::replacementDecidesOnTheFactsWhenItWrites()
{
    QFETCH(QString, serialAtLookup);
    QFETCH(QString, serialAtReplace);

    auto db = hostTables({"REGISTRATOR values (1, 'old', 'OLD-1')",
                          "REGISTRATOR values (2, 'known', 'KNOWN-2')",
                          "window values (12, '12', 1, 0)"});
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = serialAtLookup.toStdString();
    QVERIFY(database.ReadWindowBinding(db->location(), data));
    // From here the facts in data belong to another serial. Trusting them would go wrong in both
    // rows: the first would bind registrar 1, found for OLD-1, and the second would add KNOWN-2
    // again although row 2 has it.
    data.kkmSerial = serialAtReplace.toStdString();
    QVERIFY(database.ReplaceRegistrar(db->location(), data).ok);
    QTEST(db->snapshot(), "expected");
    // The replacement has also corrected the caller's facts: the serial is known and its id is 2,
    // whatever the lookup had found.
    QVERIFY(data.serialKnown);
    QCOMPARE(data.registratorId, 2);
}

void TestHostDatabase::serialWithQuotesAndSqlIsStoredAsText()
{
    auto db =
        hostTables({"REGISTRATOR values (1, 'old', 'OLD-1')", "window values (12, '12', 1, 0)"});
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "A' OR 'x'='x"; // as SQL text it would match every registrar
    QVERIFY(database.ReadWindowBinding(db->location(), data));
    // Had the quote ended the text, the condition would be true for OLD-1 and the serial would
    // count as known.
    QVERIFY(!data.serialKnown);
    QVERIFY(database.ReplaceRegistrar(db->location(), data).ok);
    // The whole string, quotes and blanks included, sits in the new row, and registrar 1 is
    // unchanged.
    QCOMPARE(db->snapshot(), (QStringList{"window 12 12 2 0", "REGISTRATOR 1 old [OLD-1]",
                                          "REGISTRATOR 2 Прим07к новый [A' OR 'x'='x]"}));
}

void TestHostDatabase::serialNoRowCanHoldIsNotStored_data()
{
    QTest::addColumn<QString>("kkmSerial");
    QTest::addColumn<QString>("serverMessage");
    // One character more than the 20 the column holds. Cutting the serial to fit would bind the
    // counter to a number the device does not have.
    QTest::newRow("longer than the column")
        << QString(21, QLatin1Char('7')) << "string right truncation";
    QTest::newRow("a character Windows-1251 lacks")
        << "NEW-7中"
        << "Cannot transliterate character between character sets";
    // Typed or pasted at any length: nothing reads past a parameter's end.
    QTest::newRow("32,766 bytes") << QString(32766, QLatin1Char('7')) << "string right truncation";
    QTest::newRow("32,767 bytes") << QString(32767, QLatin1Char('7')) << "string right truncation";
    // This row and the one before mark the limit. Up to 32,767 bytes the text reaches the server,
    // which finds it too long for the column; one byte more and the query layer refuses it, naming
    // the query and the parameter's position.
    QTest::newRow("32,768 bytes") << QString(32768, QLatin1Char('7'))
                                  << "IBQuery1: parameter 2 too long";
    QTest::newRow("70,000 bytes") << QString(70000, QLatin1Char('7'))
                                  << "IBQuery1: parameter 2 too long";
}

// The lookup knows such a serial number as unknown; the replacement then
// fails with the server's own message (or the database layer's, for a
// parameter longer than any column) and writes nothing.
void TestHostDatabase::serialNoRowCanHoldIsNotStored()
{
    QFETCH(QString, kkmSerial);
    QFETCH(QString, serverMessage);

    auto db =
        hostTables({"REGISTRATOR values (1, 'old', 'OLD-1')", "window values (12, '12', 1, 0)"});
    const QStringList before = db->snapshot();
    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = kkmSerial.toStdString();
    // An impossible serial is no error for the lookup, which succeeds and simply reports it as
    // unknown. The failure belongs to the attempt to store it.
    QVERIFY(database.ReadWindowBinding(db->location(), data));
    QVERIFY(!data.serialKnown);

    const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db->location(), data);
    QVERIFY(!outcome.ok);
    QVERIFY2(QString::fromStdString(outcome.error).contains(serverMessage), outcome.error.c_str());
    QCOMPARE(db->snapshot(), before);
}

void TestHostDatabase::serialColumnsLength_data()
{
    QTest::addColumn<QString>("characterSet");
    QTest::addColumn<QString>("serialType");
    QTest::addColumn<qulonglong>("capacity");
    QTest::newRow("the fixture's") << "WIN1251"
                                   << "varchar(20)" << qulonglong{20};
    // The database has no character set here and the column is of fixed length, so neither may
    // change how the length is worked out.
    QTest::newRow("CHAR, NONE") << "NONE"
                                << "char(8)" << qulonglong{8};
    // The capacity is in characters. In UTF8 the server reserves four bytes for each, so these 12
    // characters take 48 bytes, and reporting the byte length would give the wrong figure.
    QTest::newRow("UTF8") << "UTF8"
                          << "varchar(12)" << qulonglong{12};
    // The column's own character set decides, not that of the database.
    QTest::newRow("UTF8 in a WIN1251 database")
        << "WIN1251"
        << "varchar(30) character set UTF8" << qulonglong{30};
    // A number column has no length in characters, so the lookup falls back on the constant.
    QTest::newRow("a number: the stated bound") << "WIN1251"
                                                << "bigint" << qulonglong{kLongestSerial};
}

// The lookup says how many characters the serial number's column holds,
// either way, with the window row and without it.
void TestHostDatabase::serialColumnsLength()
{
    QFETCH(QString, characterSet);
    QFETCH(QString, serialType);
    QFETCH(qulonglong, capacity);
    // Four combinations for each data row: both ways of looking up, with counter 12, which exists,
    // and counter 13, which does not.
    for (const bool stepByStep : {false, true}) {
        for (const char* windowId : {"12", "13"}) {
            TestDatabase db(
                newDatabasePath(), characterSet.toStdString(),
                lookup_paths::toStringList(lookup_cases::hostTables(serialType.toStdString())));
            // The stored serial, like the one looked up, is made of digits so that it also fits
            // the test row whose column is a number.
            lookup_paths::insertRow(db, QStringLiteral("REGISTRATOR|3|old|3"));
            lookup_paths::insertRow(db, QStringLiteral("window|12|12|3"));
            HostDatabase database(credentials);
            if (stepByStep)
                database.lookUpStepByStep();
            alldata data;
            data.windowId = windowId;
            data.kkmSerial = "7";
            // Differs from each of the expected capacities, so a lookup that leaves the field
            // alone is noticed.
            data.serialCapacity = 1;
            QVERIFY(database.ReadWindowBinding(db.location(), data));
            QCOMPARE(qulonglong{data.serialCapacity}, capacity);
        }
    }
}

void TestHostDatabase::faultMidReplacementLeavesDatabaseAsBefore()
{
    auto db = hostTables({"REGISTRATOR values (1, 'old', 'OLD-1')",
                          "REGISTRATOR values (2, 'other', 'NEW-7')",
                          "window values (12, '12', 1, 0)", "window values (13, '13', 2, 0)"});
    db->run("create exception WINDOW_LOCKED 'window locked'");
    // Refuses changes to counter 12 but lets those to 13 through. The replacement can thus get
    // part of its work done before it fails, and that part is what must be undone.
    db->run("create trigger WINDOW_LOCKED for window before update as "
            "begin if (new.ID = 12) then exception WINDOW_LOCKED; end");
    const QStringList before = db->snapshot();

    // NEW-7 belongs to counter 13, which is unbound before the write to 12 fails. NEW-8 is
    // unknown, so a registrar row is inserted before the same failure. After either, the snapshot
    // must equal the one from the start.
    for (const char* serial : {"NEW-7", "NEW-8"}) { // unbind first, or a registrar row first
        HostDatabase database(credentials);
        alldata data;
        data.windowId = "12";
        data.kkmSerial = serial;
        QVERIFY(database.ReadWindowBinding(db->location(), data));
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db->location(), data);
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.find("window locked") != std::string::npos, outcome.error.c_str());
        // The next operation's connect commits nothing of it either.
        QVERIFY(database.ReadWindowBinding(db->location(), data));
        QCOMPARE(db->snapshot(), before);
    }
    QCOMPARE(db->snapshot(), before);
}

void TestHostDatabase::faultMidReplacementInAProcessThatEnds()
{
    auto db =
        hostTables({"REGISTRATOR values (1, 'old', 'OLD-1')", "window values (12, '12', 1, 0)"});
    db->run("create exception WINDOW_LOCKED 'window locked'");
    // The registrar row for NEW-8 has been inserted by the time this stops the update, so the
    // child ends with unfinished work behind it.
    db->run("create trigger WINDOW_LOCKED for window before update as "
            "begin exception WINDOW_LOCKED; end");
    const QStringList before = db->snapshot();

    QProcess child;
    // Starts this same test program again. Its main recognizes the word and runs replaceAndExit
    // instead of the tests.
    child.start(QCoreApplication::applicationFilePath(),
                {"replace-and-exit", QString::fromStdString(db->location()), "12", "NEW-8"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // The code 3 proves that the replacement was tried and failed. A crash would already have been
    // caught by the check on the exit status.
    QCOMPARE(child.exitCode(), 3);
    // Neither the failure nor the clean-up at the end of the process has committed the
    // half-finished work.
    QCOMPARE(db->snapshot(), before);
}

void TestHostDatabase::racingForTheNextIdTheSecondFailsThenSucceeds()
{
    auto db = hostTables({"REGISTRATOR values (1, 'old', 'OLD-1')",
                          "window values (12, '12', 1, 0)", "window values (13, '13', null, 0)"});

    // The other workstation is in the middle of its replacement: it has taken
    // id 2 and not committed yet.
    QuerySession other(db->location());
    hostdb::Query& otherQuery = other.IBQuery1;
    otherQuery.sql = "insert into REGISTRATOR values (2, 'Прим07к новый', 'OTHER-2')";
    otherQuery.execSql();
    otherQuery.sql = "update window set REGISTRATORID=2 where ID = 13";
    otherQuery.execSql();
    // Closes the query but not its transaction: id 2 stays taken and invisible to others until the
    // disconnect further down.
    otherQuery.close();

    HostDatabase database(credentials);
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "MINE-3";
    // Runs on another thread because the insert of id 2 may have to wait for the open transaction
    // that holds the same key. This thread must stay free to commit it.
    auto racing = std::async(std::launch::async,
                             [&] { return database.ReplaceRegistrar(db->location(), data); });
    // Once this replacement's transaction runs (its snapshot has not got
    // id 2), the other workstation commits.
    hostdb::Client watcher;
    // Gives up after 600 tries with a pause of 20 milliseconds after each, so after 12 seconds at
    // the least.
    for (int tries = 0;; ++tries) {
        QVERIFY2(tries < 600, "the replacement never started its transaction");
        // A new transaction and connection for each try, because Firebird's monitoring tables keep
        // showing the same picture for as long as one transaction lasts.
        hostdb::Transaction t(watcher);
        hostdb::Database monitor(watcher, t);
        hostdb::Query q("monitor", watcher, monitor);
        monitor.databaseName = db->location();
        monitor.connect();
        q.sql = "select count(*) as line from mon$transactions t join mon$attachments a "
                "on a.mon$attachment_id = t.mon$attachment_id "
                "where a.mon$attachment_id <> current_connection and a.mon$system_flag = 0";
        q.open();
        const int running = q.asInteger("line");
        q.close();
        monitor.disconnect();
        // One of the two is the other workstation's open transaction, the second is the
        // replacement's. Committing earlier would let the replacement see id 2 and take 3 at once,
        // and the conflict would not occur.
        if (running >= 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    other.database.disconnect(); // commits

    const HostDatabase::Outcome first = racing.get();
    QVERIFY(!first.ok);
    // The replacement saw 1 as the largest id and chose 2, which by then was taken. The primary
    // key refuses the second row.
    QVERIFY2(first.error.find("PRIMARY or UNIQUE KEY") != std::string::npos, first.error.c_str());
    // The other workstation's work is complete, and counter 12 still has its old registrar.
    QCOMPARE(db->snapshot(),
             (QStringList{"window 12 12 1 0", "window 13 13 2 0", "REGISTRATOR 1 old [OLD-1]",
                          "REGISTRATOR 2 Прим07к новый [OTHER-2]"}));

    // Replace pressed again.
    const HostDatabase::Outcome second = database.ReplaceRegistrar(db->location(), data);
    QVERIFY2(second.ok, second.error.c_str());
    QCOMPARE(db->snapshot(),
             (QStringList{"window 12 12 3 0", "window 13 13 2 0", "REGISTRATOR 1 old [OLD-1]",
                          "REGISTRATOR 2 Прим07к новый [OTHER-2]",
                          "REGISTRATOR 3 Прим07к новый [MINE-3]"}));
}

void TestHostDatabase::replacementsAtOnceBindARegistrarOnce_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("replacements"); // "counter serial", two
    QTest::newRow("two counters, one registrar in the database")
        << QStringList{"REGISTRATOR values (5, 'R5', 'R5')", "window values (11, '11', null, 0)",
                       "window values (12, '12', null, 0)"}
        << QStringList{"11 R5", "12 R5"};
    // Neither transaction finds R5, so both may try to add it. Two rows with the same serial must
    // not come out of that.
    QTest::newRow("two counters, one new registrar")
        << QStringList{"REGISTRATOR values (1, 'R1', 'R1')", "window values (11, '11', 1, 0)",
                       "window values (12, '12', null, 0)"}
        << QStringList{"11 R5", "12 R5"};
    // Both replacements write the same window row, so here the conflict is over the counter, not
    // the registrar.
    QTest::newRow("one counter, two registrars")
        << QStringList{"REGISTRATOR values (5, 'R5', 'R5')", "REGISTRATOR values (6, 'R6', 'R6')",
                       "window values (12, '12', null, 0)"}
        << QStringList{"12 R5", "12 R6"};
}

// Two replacements started together, each on a connection of its own, as
// from two workstations, many times over: a registrar ends bound to one
// counter at most, a serial number is in one row at most, and the counter of
// each replacement that said it succeeded holds what it bound unless a later
// success took it. A trigger makes each write of a counter's row slow, so
// that the two transactions overlap.
void TestHostDatabase::replacementsAtOnceBindARegistrarOnce()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, replacements);
    // How the two threads interleave differs from run to run, so one pass proves little. Each pass
    // starts from a new database with the same rows.
    for (int run = 0; run < 8; ++run) {
        auto db = hostTables(rows);
        db->run("create trigger SLOW for window before update as declare i integer = 0; "
                "begin while (i < 200000) do i = i + 1; end");
        // Holds both threads until each has its HostDatabase and data ready, so that the time for
        // setting up does not keep the replacements apart.
        std::latch together(2);
        std::vector<std::future<HostDatabase::Outcome>> outcomes;
        for (const QString& replacement : replacements) {
            const QStringList part = replacement.split(QLatin1Char(' '));
            // The split parts are captured by copy because that list ends with the loop pass,
            // while the thread may still need it. What is captured by reference lives until the
            // results have been collected.
            outcomes.push_back(std::async(std::launch::async, [&, part] {
                HostDatabase database(credentials);
                alldata data;
                data.windowId = part[0].toStdString();
                data.kkmSerial = part[1].toStdString();
                together.arrive_and_wait();
                return database.ReplaceRegistrar(db->location(), data);
            }));
        }
        std::vector<bool> succeeded;
        for (auto& outcome : outcomes) {
            const HostDatabase::Outcome o = outcome.get();
            succeeded.push_back(o.ok);
            // One that lost the race failed on the other's lock, and says so.
            QVERIFY2(o.ok || o.error.find("update conflicts with concurrent update") !=
                                 std::string::npos,
                     o.error.c_str());
            // Losing the race is a definite failure: nothing was written, and the outcome must not
            // be reported as uncertain.
            QVERIFY(!o.outcomeUnknown);
        }
        // The two may not block each other so that both fail; at least one has to get through.
        QVERIFY2(succeeded[0] || succeeded[1], qPrintable(QString::number(run)));

        // Each registrar row: its serial number and the counters bound to it.
        const QStringList bound =
            db->rows("select r.SERIALNO, count(w.ID) as COUNTERS, cast(list(w.ID) as varchar(100)) "
                     "as WHICH from REGISTRATOR r "
                     "left join window w on w.REGISTRATORID = r.ID group by r.ID, r.SERIALNO",
                     {"SERIALNO", "COUNTERS", "WHICH"});
        QSet<QString> serials;
        for (const QString& row : bound) {
            // The fields are joined by blanks, so the serial numbers in these test rows must not
            // contain any.
            const QStringList f = row.split(QLatin1Char(' '));
            // The same serial twice means that both transactions added the registrar.
            QVERIFY2(!serials.contains(f[0]), qPrintable(bound.join(" / ")));
            serials.insert(f[0]);
            QVERIFY2(f[1].toInt() <= 1, qPrintable(bound.join(" / ")));
        }
        // The last success holds: both succeeded only one after the other.
        const int last = succeeded[1] && !succeeded[0] ? 1 : succeeded[0] && !succeeded[1] ? 0 : -1;
        if (last >= 0) {
            const QStringList part = replacements[last].split(QLatin1Char(' '));
            // For the replacement "12 R5" the expected row is "R5 1 12": the serial, one counter,
            // and which one.
            QVERIFY2(bound.contains(part[1] + " 1 " + part[0]), qPrintable(bound.join(" / ")));
        }
    }
}

void TestHostDatabase::identifiersWithAFraction_data()
{
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("readable");
    // With one decimal place this column can hold 1.5 as well as a whole number stored as 1.0.
    const QString numericIds =
        QStringLiteral("create table window (ID integer not null primary key, NAME varchar(40), "
                       "REGISTRATORID numeric(9,1), DISPLAYBOARDNAME integer)");
    const QString numericRegistrarIds = QStringLiteral(
        "create table REGISTRATOR (ID numeric(9,1) not null primary key, NAME varchar(40), "
        "SERIALNO varchar(20))");
    const QStringList tables = lookup_paths::hostTables();
    // Registrar 1 exists. Cutting 1.5 down to 1 would show OLD-1 as the bound serial, which is
    // wrong without looking wrong.
    QTest::newRow("the bound registrar's id")
        << QStringList{numericIds, tables[1]}
        << QStringList{"REGISTRATOR|1|old|OLD-1", "window|12|12|1.5"} << false;
    // Here the fraction is in the registrar's own id: NEW-2 is found, but with 3.5, and writing 3
    // into the window row would bind it to nothing.
    QTest::newRow("the serial number's registrar id")
        << QStringList{tables[0], numericRegistrarIds}
        << QStringList{"REGISTRATOR|3.5|new|NEW-2", "window|12|12|-"} << false;
    // The column type alone must not cause a refusal; the value decides.
    QTest::newRow("whole numbers in such columns")
        << QStringList{numericIds, numericRegistrarIds}
        << QStringList{"REGISTRATOR|1|old|OLD-1", "REGISTRATOR|3|new|NEW-2", "window|12|12|1"}
        << true;
}

// An identifier that is not a whole number names no row: the lookup fails
// with the reason, either way, and nothing is written; it is never taken
// for the row of the number before it.
void TestHostDatabase::identifiersWithAFraction()
{
    QFETCH(QStringList, tables);
    QFETCH(QStringList, rows);
    QFETCH(bool, readable);
    for (const bool stepByStep : {false, true}) {
        TestDatabase db(newDatabasePath(), "WIN1251", tables);
        for (const QString& row : rows)
            lookup_paths::insertRow(db, row);
        const QStringList before = lookup_paths::snapshot(db);
        HostDatabase database(credentials);
        if (stepByStep)
            database.lookUpStepByStep();
        alldata data;
        data.windowId = "12";
        data.kkmSerial = "NEW-2";
        // Names the way of looking up in the failure texts, since both run under the same test
        // row.
        const QString way = stepByStep ? QStringLiteral("step by step") : QStringLiteral("at once");
        QCOMPARE(database.ReadWindowBinding(db.location(), data), readable);
        if (readable) {
            QCOMPARE(data.boundSerial, std::string("OLD-1"));
            QVERIFY(data.serialKnown);
            QCOMPARE(data.registratorId, 3);
            // Nothing is refused in the readable case, so the remaining checks do not apply.
            continue;
        }
        QVERIFY2(database.lastFailure().message.find("is not a whole number") != std::string::npos,
                 qPrintable(way + ": " + QString::fromStdString(database.lastFailure().message)));
        // Tried although the lookup failed: the replacement must find the fraction itself and stop
        // before it writes.
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db.location(), data);
        QVERIFY2(!outcome.ok, qPrintable(way));
        QVERIFY2(outcome.error.find("is not a whole number") != std::string::npos,
                 qPrintable(way + ": " + QString::fromStdString(outcome.error)));
        QCOMPARE(lookup_paths::snapshot(db), before);
    }
}

// Written out instead of using a Qt Test macro, because the program has a second use as the child
// process of faultMidReplacementInAProcessThatEnds.
int main(int argc, char* argv[])
{
    // The count covers the program name, the mode word and three values. This comes before the
    // application object and the tests, so the child does its one replacement and nothing else.
    if (argc == 5 && std::string(argv[1]) == "replace-and-exit")
        return replaceAndExit(argv);
    // Needed before the tests run: they use QProcess and ask the application for its own file
    // path.
    QCoreApplication app(argc, argv);
    TestHostDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostdb.moc"
