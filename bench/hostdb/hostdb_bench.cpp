// Times the two host database operations, per operation, against an
// embedded database and over TCP against a private server, beside the same
// statements run by isql-fb from a script (one isql-fb process an operation,
// as one operation is one connection here).
//
//   hostdb_bench [SERVER_DIR]
// SERVER_DIR is a directory made by tests/firebird/private-server.sh start;
// without it only the embedded figures are taken (run.sh does both).

#include "../../tests/HostDatabaseSupport.h"

#include "hostdb/HostDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// Odd, so that the sorted times have one true middle: with 15 rounds, index 7, with seven times on
// either side.
constexpr int kRounds = 15;
// The seeded ids and serials run from 1 to this number; window 12 and serial OLD-7, which
// measure() uses, must stay within it.
constexpr int kRows = 200;

// Calls the operation kRounds times in a row, passing the round number from 0 so that it can make
// its data unique. There is no warm-up round: the first call counts too, but one slow outlier
// barely moves a median.
double medianMs(const std::function<void(int)>& operation)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        operation(round);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Row
{
    std::string operation;
    std::string mode;
    double vendral = 0;
    double isql = 0;
};

// Makes an SQL string literal, doubling each quote inside it: O'K becomes 'O''K'. Without that a
// quote in a path, password or serial would end the literal early.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("''") : std::string(1, c);
    return result + "'";
}

// Runs `statements` with isql-fb in a process of its own; the connection
// (and its password) is in the script file, never on the command line.
void runIsql(const QTemporaryDir& dir, const std::string& location, const std::string& password,
             const std::string& statements)
{
    const QString script = dir.filePath(QStringLiteral("bench.sql"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the isql script");
    // Done while the file is still empty, so the password is written only once the permissions are
    // narrowed to the owner.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(("set names UTF8;\nconnect " + quoted(location) + " user 'SYSDBA' password " +
                quoted(password) + ";\n" + statements + "commit;\n")
                   .c_str());
    file.close();
    QProcess isql;
    // With -b isql-fb stops at the first failing statement and exits with an error, so a broken
    // script ends the benchmark instead of giving a short time.
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), script});
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        qFatal("isql-fb failed: %s", isql.readAll().constData());
}

// Fills the database at `location` and adds two rows to the table. The lookup is timed before the
// replacement, which adds registrars and binds window 12 anew.
void measure(std::vector<Row>& rows, const QTemporaryDir& dir, const std::string& mode,
             const std::string& location, const std::string& password)
{
    TestDatabase db(location, "SYSDBA", password);
    // Row i gets the serial OLD-i, so registrar 7 is OLD-7. The loop runs inside the server as one
    // statement.
    db.run("execute block as declare i int = 1; begin "
           "while (i <= " +
           std::to_string(kRows) +
           ") do begin "
           "insert into REGISTRATOR values (:i, 'old', 'OLD-' || :i); "
           "insert into window values (:i, :i, :i, 0); i = i + 1; end end");

    HostDatabase database({"SYSDBA", password});
    alldata data;
    data.windowId = "12";
    data.kkmSerial = "OLD-7";

    Row lookup{"ReadWindowBinding", mode};
    lookup.vendral = medianMs([&](int) {
        if (!database.ReadWindowBinding(location, data))
            qFatal("the lookup failed");
    });
    // This time includes writing the script and starting the process, besides connecting and
    // running the statements.
    lookup.isql = medianMs([&](int) {
        runIsql(dir, location, password,
                "select * from window where ID = '12';\n"
                "select * from REGISTRATOR where id=12;\n"
                "select * from REGISTRATOR where SERIALNO = 'OLD-7';\n");
    });
    rows.push_back(lookup);

    // A new registrar each round: the next id, its row, the window bound.
    Row replace{"ReplaceRegistrar (new registrar)", mode};
    // The serial changes every round, NEW-V0 to NEW-V14; a repeated one would already be in the
    // table and no longer be a new registrar.
    replace.vendral = medianMs([&](int round) {
        data.kkmSerial = "NEW-V" + std::to_string(round);
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(location, data);
        if (!outcome.ok)
            qFatal("the replacement failed: %s", outcome.error.c_str());
    });
    // The NEW-I prefix keeps these serials apart from the NEW-V ones already in the same database.
    // The block contains semicolons, so the terminator is ^ around it and is set back for the
    // commit that runIsql appends. The first two selects only cost their reads: max(id) then
    // overwrites id, and coalesce makes the first id 1 in an empty table.
    replace.isql = medianMs([&](int round) {
        const std::string serial = quoted("NEW-I" + std::to_string(round));
        runIsql(dir, location, password,
                "set term ^;\nexecute block as declare id int; begin\n"
                "select first 1 ID from REGISTRATOR where SERIALNO = " +
                    serial +
                    " into :id;\n"
                    "select first 1 ID from window where ID = '12' into :id;\n"
                    "select max(id) from registrator into :id; id = coalesce(id, 0) + 1;\n"
                    "insert into REGISTRATOR (ID, NAME, SERIALNO) values (:id, 'Прим07к новый', " +
                    serial +
                    ");\n"
                    "update window set REGISTRATORID = :id where ID = '12';\nend^\nset term ;^\n");
    });
    rows.push_back(replace);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    usePrivateFirebirdDirectories(dir);
    std::vector<Row> rows;

    measure(rows, dir, "embedded", dir.filePath(QStringLiteral("embedded.fdb")).toStdString(),
            "masterkey");

    if (argc > 1) {
        const QString serverDir = QString::fromLocal8Bit(argv[1]);
        QFile portFile(serverDir + QStringLiteral("/port"));
        QFile passwordFile(serverDir + QStringLiteral("/sysdba.password"));
        if (!portFile.open(QIODevice::ReadOnly) || !passwordFile.open(QIODevice::ReadOnly))
            qFatal("no private server in %s", argv[1]);
        const std::string location = "127.0.0.1/" + portFile.readAll().trimmed().toStdString() +
                                     ":" + dir.filePath(QStringLiteral("tcp.fdb")).toStdString();
        measure(rows, dir, "TCP 127.0.0.1", location, passwordFile.readAll().toStdString());
    }

    std::printf("Median of %d runs, milliseconds per operation (one connection each):\n\n",
                kRounds);
    std::printf("| Operation | Database | Vendral (ms) | isql-fb script (ms) | Vendral / isql-fb "
                "|\n|---|---|---:|---:|---:|\n");
    // A ratio below 1 means Vendral was faster: 5 ms against 20 ms prints 0.25.
    for (const Row& row : rows)
        std::printf("| %s | %s | %.1f | %.1f | %.2f× |\n", row.operation.c_str(), row.mode.c_str(),
                    row.vendral, row.isql, row.vendral / row.isql);
    return 0;
}
