#pragma once

// The lookup's two ways, in one statement and one query at a time (the way
// of a server without `execute block`), compared over a table of host
// schemas and data: each row is looked up and replaced once each way, on a
// database made afresh for it, and both must show the same values and write
// the same rows. The table's columns are added by addLookupPathRows(); the
// test runs checkLookupPaths() on its own databases (embedded, or on a
// server).

#include "HostDatabaseSupport.h"
#include "hostdb/HostDatabase.h"

#include <QTest>

#include <functional>

namespace lookup_paths {

// The host tables as the fixture has them, with SERIALNO of `serialType`
// (the fixture's when empty), and `extra` columns in both.
inline QStringList hostTables(QString serialType = {}, const QString& extra = {})
{
    if (serialType.isEmpty())
        serialType = QStringLiteral("varchar(20)");
    return {QStringLiteral("create table window (ID integer not null primary key, "
                           "NAME varchar(40), REGISTRATORID integer, DISPLAYBOARDNAME integer%1)")
                .arg(extra),
            QStringLiteral("create table REGISTRATOR (ID integer not null primary key, "
                           "NAME varchar(40), SERIALNO %1%2)")
                .arg(serialType, extra)};
}

// Columns of the kinds the host's own tables may carry beside those the
// utility uses, each with a value in every row: a date and time, a
// floating-point number, a number of 18 digits, a text blob.
inline QString typedColumns()
{
    return QStringLiteral(", OPENED timestamp default '2024-01-02 03:04:05.6789' not null"
                          ", RATE double precision default 1234567.891 not null"
                          ", TOTAL numeric(18,4) default 12345678901234.5678 not null"
                          ", NOTES blob sub_type 1 default 'note'");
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

    const QStringList bound{"REGISTRATOR|3|old|OLD-3", "REGISTRATOR|7|new|NEW-7",
                            "window|12|Касса|3", "window|13|13|7"};
    const QStringList rebound{"window 12 Касса 7", "window 13 13 -", "REGISTRATOR 3 old [OLD-3]",
                              "REGISTRATOR 7 new [NEW-7]"};
    const QStringList added{"window 12 Касса 8", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
                            "REGISTRATOR 7 new [NEW-7]", "REGISTRATOR 8 Прим07к новый [NEW-8]"};
    const QString win1251 = QStringLiteral("WIN1251");
    const QString none = QStringLiteral("NONE");
    const QString utf8 = QStringLiteral("UTF8");
    const QString charSerial = QStringLiteral("char(20)");

    QTest::newRow("fixture, known serial")
        << win1251 << hostTables() << bound << "NEW-7" << true << "OLD-3" << true << rebound;
    QTest::newRow("fixture, new serial")
        << win1251 << hostTables() << bound << "NEW-8" << true << "OLD-3" << false << added;
    QTest::newRow("typed columns, known serial")
        << win1251 << hostTables({}, typedColumns()) << bound << "NEW-7" << true << "OLD-3" << true
        << rebound;
    QTest::newRow("typed columns, new serial") << win1251 << hostTables({}, typedColumns()) << bound
                                               << "NEW-8" << true << "OLD-3" << false << added;
    QTest::newRow("typed columns, NONE, known serial")
        << none << hostTables({}, typedColumns()) << bound << "NEW-7" << true << "OLD-3" << true
        << rebound;
    QTest::newRow("typed columns, UTF8, new serial")
        << utf8 << hostTables({}, typedColumns()) << bound << "NEW-8" << true << "OLD-3" << false
        << added;
    QTest::newRow("NONE, Cyrillic serial known")
        << none << hostTables()
        << QStringList{"REGISTRATOR|3|старый|КФ-0003", "REGISTRATOR|7|новый|КФ-0007",
                       "window|12|Касса|3"}
        << "КФ-0007" << true << "КФ-0003" << true
        << QStringList{"window 12 Касса 7", "REGISTRATOR 3 старый [КФ-0003]",
                       "REGISTRATOR 7 новый [КФ-0007]"};
    QTest::newRow("NONE, serial of the column's full length")
        << none << hostTables() << bound << "ЖЖЖЖЖЖЖЖЖЖ0123456789" << true << "OLD-3" << false
        << QStringList{"window 12 Касса 8", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
                       "REGISTRATOR 7 new [NEW-7]",
                       "REGISTRATOR 8 Прим07к новый [ЖЖЖЖЖЖЖЖЖЖ0123456789]"};
    QTest::newRow("UTF8, Cyrillic serial new")
        << utf8 << hostTables() << bound << "КФ-0008" << true << "OLD-3" << false
        << QStringList{"window 12 Касса 8", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
                       "REGISTRATOR 7 new [NEW-7]", "REGISTRATOR 8 Прим07к новый [КФ-0008]"};
    QTest::newRow("CHAR serials, known serial") << win1251 << hostTables(charSerial) << bound
                                                << "NEW-7" << true << "OLD-3" << true << rebound;
    QTest::newRow("CHAR serials, NONE, new serial")
        << none << hostTables(charSerial) << bound << "NEW-8" << true << "OLD-3" << false << added;
    QTest::newRow("CHAR serials with typed columns, UTF8, known serial")
        << utf8 << hostTables(charSerial, typedColumns()) << bound << "NEW-7" << true << "OLD-3"
        << true << rebound;
    QTest::newRow("duplicate serials: the first row counts")
        << win1251 << hostTables({}, typedColumns())
        << bound + QStringList{"REGISTRATOR|9|dup|NEW-7"} << "NEW-7" << true << "OLD-3" << true
        << rebound + QStringList{"REGISTRATOR 9 dup [NEW-7]"};
    QTest::newRow("blank serial stored, none detected")
        << win1251 << hostTables() << bound + QStringList{"REGISTRATOR|5|blank|"} << "" << true
        << "OLD-3" << true
        << QStringList{"window 12 Касса 5", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
                       "REGISTRATOR 5 blank []", "REGISTRATOR 7 new [NEW-7]"};
    QTest::newRow("blank CHAR serial stored, none detected, typed columns")
        << none << hostTables(charSerial, typedColumns())
        << bound + QStringList{"REGISTRATOR|5|blank|   "} << "" << true << "OLD-3" << true
        << QStringList{"window 12 Касса 5", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
                       "REGISTRATOR 5 blank []", "REGISTRATOR 7 new [NEW-7]"};
    QTest::newRow("window row absent, typed columns")
        << win1251 << hostTables({}, typedColumns())
        << QStringList{"REGISTRATOR|3|old|OLD-3", "REGISTRATOR|7|new|NEW-7", "window|13|13|7"}
        << "NEW-7" << false << "previous" << true
        << QStringList{"window 12 12 7", "window 13 13 -", "REGISTRATOR 3 old [OLD-3]",
                       "REGISTRATOR 7 new [NEW-7]"};
    QTest::newRow("case-insensitive collation, other letter case")
        << utf8 << hostTables(QStringLiteral("varchar(20) collate UNICODE_CI"))
        << QStringList{"REGISTRATOR|3|старый|кф-0003", "REGISTRATOR|7|новый|Кф-0007",
                       "window|12|Касса|3"}
        << "КФ-0007" << true << "кф-0003" << true
        << QStringList{"window 12 Касса 7", "REGISTRATOR 3 старый [кф-0003]",
                       "REGISTRATOR 7 новый [Кф-0007]"};
    QTest::newRow("case-insensitive collation, WIN1251 database, typed columns")
        << win1251
        << hostTables(QStringLiteral("varchar(20) character set UTF8 collate UNICODE_CI"),
                      typedColumns())
        << bound << "new-7" << true << "OLD-3" << true << rebound;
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
