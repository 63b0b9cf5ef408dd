#pragma once

// The table of host schemas and data over which the lookup's two ways (in
// one statement, and one query at a time) are compared, without Qt: the
// Linux tests read it through LookupPaths.h, the Windows build of the
// database layer through a test program of its own. Each case is looked up
// and replaced once each way, on a database made afresh for it.

#include <string>
#include <vector>

namespace lookup_cases {

struct Case
{
    std::string name;
    std::string characterSet; // the database's default
    std::vector<std::string> tables;
    // "REGISTRATOR|ID|NAME|SERIALNO" or "window|ID|NAME|REGISTRATORID" ("-"
    // for null), inserted with their texts as parameters.
    std::vector<std::string> rows;
    std::string kkmSerial;
    bool windowKnown = false;
    std::string boundSerial;
    bool serialKnown = false;
    // Both tables after the replacement, one row a line: "window ID NAME
    // REGISTRATORID" and "REGISTRATOR ID NAME [SERIALNO]", blanks at the end
    // of a CHAR column dropped.
    std::vector<std::string> after;
};

// The host tables as the fixture has them, with SERIALNO of `serialType`
// (the fixture's when empty), and `extra` columns in both.
inline std::vector<std::string> hostTables(std::string serialType = {},
                                           const std::string& extra = {})
{
    if (serialType.empty())
        serialType = "varchar(20)";
    return {"create table window (ID integer not null primary key, NAME varchar(40), "
            "REGISTRATORID integer, DISPLAYBOARDNAME integer" +
                extra + ")",
            "create table REGISTRATOR (ID integer not null primary key, NAME varchar(40), "
            "SERIALNO " +
                serialType + extra + ")"};
}

// Columns of the kinds the host's own tables may carry beside those the
// utility uses, each with a value in every row: a date and time, a
// floating-point number, a number of 18 digits, a text blob.
inline std::string typedColumns()
{
    return ", OPENED timestamp default '2024-01-02 03:04:05.6789' not null"
           ", RATE double precision default 1234567.891 not null"
           ", TOTAL numeric(18,4) default 12345678901234.5678 not null"
           ", NOTES blob sub_type 1 default 'note'";
}

inline std::vector<std::string> plus(std::vector<std::string> lines,
                                     const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

inline std::vector<Case> cases()
{
    const std::vector<std::string> bound{"REGISTRATOR|3|old|OLD-3", "REGISTRATOR|7|new|NEW-7",
                                         "window|12|Касса|3", "window|13|13|7"};
    const std::vector<std::string> rebound{"window 12 Касса 7", "window 13 13 -",
                                           "REGISTRATOR 3 old [OLD-3]",
                                           "REGISTRATOR 7 new [NEW-7]"};
    const std::vector<std::string> added{"window 12 Касса 8", "window 13 13 7",
                                         "REGISTRATOR 3 old [OLD-3]", "REGISTRATOR 7 new [NEW-7]",
                                         "REGISTRATOR 8 Прим07к новый [NEW-8]"};
    const std::string win1251 = "WIN1251";
    const std::string none = "NONE";
    const std::string utf8 = "UTF8";
    const std::string charSerial = "char(20)";

    return {
        {"fixture, known serial", win1251, hostTables(), bound, "NEW-7", true, "OLD-3", true,
         rebound},
        {"fixture, new serial", win1251, hostTables(), bound, "NEW-8", true, "OLD-3", false, added},
        {"typed columns, known serial", win1251, hostTables({}, typedColumns()), bound, "NEW-7",
         true, "OLD-3", true, rebound},
        {"typed columns, new serial", win1251, hostTables({}, typedColumns()), bound, "NEW-8", true,
         "OLD-3", false, added},
        {"typed columns, NONE, known serial", none, hostTables({}, typedColumns()), bound, "NEW-7",
         true, "OLD-3", true, rebound},
        {"typed columns, UTF8, new serial", utf8, hostTables({}, typedColumns()), bound, "NEW-8",
         true, "OLD-3", false, added},
        {"NONE, Cyrillic serial known",
         none,
         hostTables(),
         {"REGISTRATOR|3|старый|КФ-0003", "REGISTRATOR|7|новый|КФ-0007", "window|12|Касса|3"},
         "КФ-0007",
         true,
         "КФ-0003",
         true,
         {"window 12 Касса 7", "REGISTRATOR 3 старый [КФ-0003]", "REGISTRATOR 7 новый [КФ-0007]"}},
        {"NONE, serial of the column's full length",
         none,
         hostTables(),
         bound,
         "ЖЖЖЖЖЖЖЖЖЖ0123456789",
         true,
         "OLD-3",
         false,
         {"window 12 Касса 8", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
          "REGISTRATOR 7 new [NEW-7]", "REGISTRATOR 8 Прим07к новый [ЖЖЖЖЖЖЖЖЖЖ0123456789]"}},
        {"UTF8, Cyrillic serial new",
         utf8,
         hostTables(),
         bound,
         "КФ-0008",
         true,
         "OLD-3",
         false,
         {"window 12 Касса 8", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
          "REGISTRATOR 7 new [NEW-7]", "REGISTRATOR 8 Прим07к новый [КФ-0008]"}},
        {"CHAR serials, known serial", win1251, hostTables(charSerial), bound, "NEW-7", true,
         "OLD-3", true, rebound},
        {"CHAR serials, NONE, new serial", none, hostTables(charSerial), bound, "NEW-8", true,
         "OLD-3", false, added},
        {"CHAR serials with typed columns, UTF8, known serial", utf8,
         hostTables(charSerial, typedColumns()), bound, "NEW-7", true, "OLD-3", true, rebound},
        {"duplicate serials: the first row counts", win1251, hostTables({}, typedColumns()),
         plus(bound, {"REGISTRATOR|9|dup|NEW-7"}), "NEW-7", true, "OLD-3", true,
         plus(rebound, {"REGISTRATOR 9 dup [NEW-7]"})},
        {"blank serial stored, none detected",
         win1251,
         hostTables(),
         plus(bound, {"REGISTRATOR|5|blank|"}),
         "",
         true,
         "OLD-3",
         true,
         {"window 12 Касса 5", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
          "REGISTRATOR 5 blank []", "REGISTRATOR 7 new [NEW-7]"}},
        {"blank CHAR serial stored, none detected, typed columns",
         none,
         hostTables(charSerial, typedColumns()),
         plus(bound, {"REGISTRATOR|5|blank|   "}),
         "",
         true,
         "OLD-3",
         true,
         {"window 12 Касса 5", "window 13 13 7", "REGISTRATOR 3 old [OLD-3]",
          "REGISTRATOR 5 blank []", "REGISTRATOR 7 new [NEW-7]"}},
        {"window row absent, typed columns",
         win1251,
         hostTables({}, typedColumns()),
         {"REGISTRATOR|3|old|OLD-3", "REGISTRATOR|7|new|NEW-7", "window|13|13|7"},
         "NEW-7",
         false,
         "previous",
         true,
         {"window 12 12 7", "window 13 13 -", "REGISTRATOR 3 old [OLD-3]",
          "REGISTRATOR 7 new [NEW-7]"}},
        {"case-insensitive collation, other letter case",
         utf8,
         hostTables("varchar(20) collate UNICODE_CI"),
         {"REGISTRATOR|3|старый|кф-0003", "REGISTRATOR|7|новый|Кф-0007", "window|12|Касса|3"},
         "КФ-0007",
         true,
         "кф-0003",
         true,
         {"window 12 Касса 7", "REGISTRATOR 3 старый [кф-0003]", "REGISTRATOR 7 новый [Кф-0007]"}},
        {"case-insensitive collation, WIN1251 database, typed columns", win1251,
         hostTables("varchar(20) character set UTF8 collate UNICODE_CI", typedColumns()), bound,
         "new-7", true, "OLD-3", true, rebound},
    };
}

} // namespace lookup_cases
