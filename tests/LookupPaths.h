#pragma once

// The lookup's two ways, in one statement and one query at a time (the way
// of a server without `execute block`), compared over the table of host
// schemas and data of LookupPathCases.h: each row is looked up and replaced
// once each way, on a database made afresh for it, and both must show the
// same values and write the same rows. The table's columns are added by
// addLookupPathRows(); the test runs checkLookupPaths() on its own
// databases (embedded, or on a server).

#include "HostDatabaseSupport.h"
#include "LookupPathCases.h"
#include "hostdb/HostDatabase.h"

#include <QTest>

#include <functional>

namespace lookup_paths {

inline QStringList toStringList(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    return list;
}

// The host tables as the fixture has them (LookupPathCases.h).
inline QStringList hostTables()
{
    return toStringList(lookup_cases::hostTables());
}

// A row of a host table, "REGISTRATOR|ID|NAME|SERIALNO" or
// "window|ID|NAME|REGISTRATORID" ("-" for null), inserted with its texts
// as parameters, as the host's own client would send them.
inline void insertRow(TestDatabase& db, const QString& row)
{
    const QStringList f = row.split(QLatin1Char('|'));
    if (f[0] == QLatin1String("REGISTRATOR")) {
        db.run("insert into REGISTRATOR (ID, NAME, SERIALNO) values (?, ?, ?)",
               {f[1].toStdString(), f[2].toStdString(), f[3].toStdString()});
    } else if (f[3] == QLatin1String("-")) {
        db.run("insert into window (ID, NAME, REGISTRATORID, DISPLAYBOARDNAME) "
               "values (?, ?, null, 0)",
               {f[1].toStdString(), f[2].toStdString()});
    } else {
        db.run("insert into window (ID, NAME, REGISTRATORID, DISPLAYBOARDNAME) "
               "values (?, ?, ?, 0)",
               {f[1].toStdString(), f[2].toStdString(), f[3].toStdString()});
    }
}

// Both host tables, one row a line: "window ID NAME REGISTRATORID" and
// "REGISTRATOR ID NAME [SERIALNO]", blanks at the end of a CHAR column
// dropped.
inline QStringList snapshot(TestDatabase& db)
{
    QStringList lines;
    for (const QString& row :
         db.rows("select ID, NAME, coalesce(cast(REGISTRATORID as varchar(11)), '-') as BOUND "
                 "from window order by ID",
                 {"ID", "NAME", "BOUND"}))
        lines << QStringLiteral("window ") + row;
    for (const QString& row : db.rows("select ID, NAME, '[' as OPEN_MARK, SERIALNO from "
                                      "REGISTRATOR order by ID",
                                      {"ID", "NAME", "OPEN_MARK", "SERIALNO"}))
        lines << QStringLiteral("REGISTRATOR ") + QString(row).replace(QStringLiteral("[ "), "[") +
                     QStringLiteral("]");
    return lines;
}

inline void addLookupPathRows()
{
    QTest::addColumn<QString>("characterSet");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("kkmSerial");
    QTest::addColumn<bool>("windowKnown");
    QTest::addColumn<QString>("boundSerial");
    QTest::addColumn<bool>("serialKnown");
    QTest::addColumn<QStringList>("after");

    for (const lookup_cases::Case& c : lookup_cases::cases())
        QTest::newRow(c.name.c_str())
            << QString::fromStdString(c.characterSet) << toStringList(c.tables)
            << toStringList(c.rows) << QString::fromStdString(c.kkmSerial) << c.windowKnown
            << QString::fromStdString(c.boundSerial) << c.serialKnown << toStringList(c.after);
}

// The lookup and the replacement of the current row, one way and the other,
// each on a database of its own that `location` gives for a file name.
inline void checkLookupPaths(const std::function<std::string(const QString&)>& location,
                             const std::string& password)
{
    QFETCH(QString, characterSet);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, rows);
    QFETCH(QString, kkmSerial);

    // The rows once, the database then copied for the second way.
    TestDatabase made(location(QStringLiteral("made")), characterSet.toStdString(), tables,
                      "SYSDBA", password);
    for (const QString& row : rows)
        insertRow(made, row);

    for (const bool stepByStep : {false, true}) {
        const QString way = stepByStep ? QStringLiteral("step by step") : QStringLiteral("at once");
        TestDatabase db(location(way), made, "SYSDBA", password);
        HostDatabase database({"SYSDBA", password});
        if (stepByStep)
            database.lookUpStepByStep();
        alldata data;
        data.windowId = "12";
        data.kkmSerial = kkmSerial.toStdString();
        data.boundSerial = "previous";
        data.registratorId = -1;
        QVERIFY2(database.ReadWindowBinding(db.location(), data), qPrintable(way));
        QTEST(data.windowKnown, "windowKnown");
        QTEST(QString::fromStdString(data.boundSerial), "boundSerial");
        QTEST(data.serialKnown, "serialKnown");
        const HostDatabase::Outcome outcome = database.ReplaceRegistrar(db.location(), data);
        QVERIFY2(outcome.ok, qPrintable(way + ": " + QString::fromStdString(outcome.error)));
        QTEST(snapshot(db), "after");
    }
}

} // namespace lookup_paths
