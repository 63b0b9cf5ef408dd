// The Windows build of the database layer under Wine through a real client
// (the tests' gds32.dll over the Linux client) against a private Firebird
// server: the lookup's two ways compared over the table of host schemas and
// data (LookupPathCases.h), as the Linux tests compare them through the
// host's own client, and the bytes the Windows path stores read back as the
// server holds them; the character set numbers the layer sends are the
// server's own. Run by server-test.sh, which starts the server and gives
// VENDRAL_SERVER (127.0.0.1/PORT:FOLDER, where the databases are made),
// VENDRAL_SERVER_PASSWORD and VENDRAL_CLIENT (the client's path).

#include "HexText.h"
#include "WindowsTest.h"

#include "../LookupPathCases.h"
#include "hostdb/Firebird.h"
#include "hostdb/HostDatabase.h"
#include "workstation/CodePage.h"

#include <memory>
#include <string>
#include <vector>

using namespace windows_test;

namespace {

// An unset variable reads as the empty string, since building a std::string from a null pointer is
// undefined; wmain can then test for a missing setting with empty().
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Read during static initialization, before wmain runs. The folder argument is appended to kServer
// exactly as it stands, so whatever separator the location needs must already be in one of the
// two.
const std::string kServer = environment("VENDRAL_SERVER");
const std::string kPassword = environment("VENDRAL_SERVER_PASSWORD");
const std::string kClient = environment("VENDRAL_CLIENT");

// Empty parts are kept, so positions stay fixed: "REGISTRATOR|1|A|" gives four parts, the last one
// empty, and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = text.find(separator, begin);
        // For the last part end is npos; end - begin is then still at least the length left, and
        // substr cuts it to the end of the text.
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// For a text that is empty or all blanks the search gives npos, and npos + 1 wraps to 0, so
// everything is erased. "AB  " finds index 1 and erases from 2.
std::string trimmedEnd(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The query layer connected to a database of the server, in the program's
// own connection character set.
struct Session
{
    explicit Session(const std::string& location) : client(kClient)
    {
        database.databaseName = location;
        database.params = {"user_name=SYSDBA", "password=" + kPassword};
        database.connect();
    }
    // The one query object serves both run and rows, so each closes it before returning and
    // neither may be used while the other is still reading.
    void run(const std::string& sql, const std::vector<std::string>& parameters = {})
    {
        query.sql = sql;
        query.execSql(parameters);
        query.close();
    }
    // The rows of a query, its columns' text joined by blanks.
    std::vector<std::string> rows(const std::string& sql, const std::vector<std::string>& names)
    {
        std::vector<std::string> lines;
        query.sql = sql;
        for (query.open(); !query.eof(); query.next()) {
            std::string line;
            // The blank goes in only once the line has text: "12", "Desk" and "-" become "12 Desk
            // -". The trimming takes off the padding that CHAR columns come back with.
            for (const std::string& name : names)
                line += (line.empty() ? "" : " ") + trimmedEnd(query.asString(name));
            lines.push_back(line);
        }
        query.close();
        return lines;
    }

    // The order of these members matters: each is built from those above it and destroyed before
    // them, so the client outlives all that call through it.
    hostdb::Client client;
    hostdb::Transaction transaction{client};
    hostdb::Database database{client, transaction};
    hostdb::Query query{"IBQuery1", client, database};
};

// A database made afresh on the server with this default character set, the
// tables and the rows, the rows inserted with their texts as parameters.
void makeDatabase(const std::string& location, const lookup_cases::Case& c)
{
    {
        const hostdb::Client client(kClient);
        const std::string sql = "create database '" + location + "' user 'SYSDBA' password '" +
                                kPassword + "' default character set " + c.characterSet;
        hostdb::StatusVector status;
        // Creating a database needs no connection beforehand: the statement goes out with a zero
        // handle and the call fills it with an attachment to the new database. Session can't be
        // used here, because it connects to a database that must already exist.
        isc_db_handle handle = 0;
        isc_tr_handle transaction = 0;
        client.api().executeImmediate(status.get(), &handle, &transaction,
                                      static_cast<unsigned short>(sql.size()), sql.c_str(), 3,
                                      nullptr);
        // The same status vector serves both calls, so it is checked before the detach overwrites
        // it.
        client.check(status.get());
        client.api().detach(status.get(), &handle);
        client.check(status.get());
    }
    {
        Session session(location);
        for (const std::string& table : c.tables)
            session.run(table);
        // The tables are made over a connection of their own, closed before the inserts start on a
        // fresh one.
        session.database.disconnect();
    }
    Session session(location);
    for (const std::string& row : c.rows) {
        // A row is table|ID|NAME|last, where the last field is the serial number for REGISTRATOR
        // and the registrar's ID for a window. "window|12|Desk|-" is a window bound to none; its
        // null is written into the statement because the parameters are texts. All four fields
        // must be there, as f[3] is read unconditionally.
        const std::vector<std::string> f = split(row, '|');
        if (f[0] == "REGISTRATOR")
            session.run("insert into REGISTRATOR (ID, NAME, SERIALNO) values (?, ?, ?)",
                        {f[1], f[2], f[3]});
        else if (f[3] == "-")
            session.run("insert into window (ID, NAME, REGISTRATORID, DISPLAYBOARDNAME) "
                        "values (?, ?, null, 0)",
                        {f[1], f[2]});
        else
            session.run("insert into window (ID, NAME, REGISTRATORID, DISPLAYBOARDNAME) "
                        "values (?, ?, ?, 0)",
                        {f[1], f[2], f[3]});
    }
    session.database.disconnect();
}

// Gives the database's contents in the form of a case's expected lines: windows first, then
// registrars, each by ID so that the comparison doesn't depend on storage order. An unbound window
// shows "-".
std::vector<std::string> snapshot(Session& session)
{
    std::vector<std::string> lines;
    for (const std::string& row :
         session.rows("select ID, NAME, coalesce(cast(REGISTRATORID as varchar(11)), '-') as BOUND "
                      "from window order by ID",
                      {"ID", "NAME", "BOUND"}))
        lines.push_back("window " + row);
    // The brackets mark where the serial begins and ends, so leading blanks and an empty serial,
    // "[]", stay visible in the line.
    for (const std::string& row :
         session.rows("select ID, NAME, '[' || trim(trailing from SERIALNO) || ']' as SERIAL from "
                      "REGISTRATOR order by ID",
                      {"ID", "NAME", "SERIAL"}))
        lines.push_back("REGISTRATOR " + row);
    return lines;
}

// The registrars' names as the server stores them: the host's Windows-1251
// bytes in a NONE or WIN1251 database, UTF-8 in a UTF8 one.
void checkStoredNames(Session& session, const lookup_cases::Case& c, const std::string& way)
{
    std::vector<std::string> expected;
    for (const std::string& line : c.after) {
        if (line.rfind("REGISTRATOR ", 0) != 0)
            continue;
        // In "REGISTRATOR 3 Cash desk [001]" the search starts at index 12, finds the blank after
        // the ID at 13, and the name starts at 14. The last " [" is at 23, which leaves nine
        // characters, "Cash desk". Searching for it from the end lets a name contain " [" itself.
        const auto nameStart = line.find(' ', std::string("REGISTRATOR ").size()) + 1;
        const std::string name = line.substr(nameStart, line.rfind(" [") - nameStart);
        expected.push_back(hexText(c.characterSet == "UTF8" ? name : utf8ToCp1251(name)));
    }
    std::vector<std::string> stored;
    // The cast to OCTETS keeps the server from converting the name to the connection's character
    // set. The order by ID must match the order of the registrar lines in the case.
    for (const std::string& bytes :
         session.rows("select cast(NAME as varchar(160) character set OCTETS) as STORED "
                      "from REGISTRATOR order by ID",
                      {"STORED"}))
        stored.push_back(hexText(bytes));
    if (stored != expected) {
        std::printf("FAIL: %s, %s: the names stored are not the host's bytes\n", c.name.c_str(),
                    way.c_str());
        ++failures;
    }
}

// Each case runs once per way, on a database of its own (case1o.fdb, case1s.fdb), because the
// replacement changes the data. Both results are held against the same expected values, and so
// against each other.
void compareWays(const std::string& folder)
{
    int number = 0;
    for (const lookup_cases::Case& c : lookup_cases::cases()) {
        ++number;
        for (const bool stepByStep : {false, true}) {
            const std::string way = stepByStep ? "step by step" : "at once";
            const std::string location = kServer + folder + "/case" + std::to_string(number) +
                                         (stepByStep ? "s" : "o") + ".fdb";
            try {
                makeDatabase(location, c);
                HostDatabase database({"SYSDBA", kPassword}, kClient, {});
                if (stepByStep)
                    database.lookUpStepByStep();
                alldata data;
                data.windowId = "12";
                data.kkmSerial = c.kkmSerial;
                // Filled in beforehand so that a lookup leaving the old bound serial in place
                // differs from the case's expected one.
                data.boundSerial = "previous";
                data.registratorId = -1;
                const bool read = database.ReadWindowBinding(location, data);
                const HostDatabase::Outcome outcome = database.ReplaceRegistrar(location, data);
                // A separate connection sees only what the replacement has committed.
                Session session(location);
                const std::vector<std::string> after = snapshot(session);
                if (!read || data.windowKnown != c.windowKnown ||
                    data.boundSerial != c.boundSerial || data.serialKnown != c.serialKnown ||
                    !outcome.ok || after != c.after) {
                    std::printf("FAIL: %s, %s: read %d, window %d, bound '%s', serial %d, "
                                "replaced %d (%s); after:\n",
                                c.name.c_str(), way.c_str(), read, data.windowKnown,
                                data.boundSerial.c_str(), data.serialKnown, outcome.ok,
                                outcome.error.c_str());
                    for (const std::string& line : after)
                        std::printf("  %s\n", line.c_str());
                    ++failures;
                }
                checkStoredNames(session, c, way);
            } catch (const std::exception& error) {
                // An exception counts as one failure of this case and way, and the loop goes on
                // with the next.
                std::printf("FAIL: %s, %s: %s\n", c.name.c_str(), way.c_str(), error.what());
                ++failures;
            }
        }
    }
}

// The numbers the layer labels its parameters with are the server's.
void checkCharacterSetNumbers(const std::string& folder)
{
    const std::string location = kServer + folder + "/charsets.fdb";
    // With no tables and no rows, makeDatabase only creates the database; the system table queried
    // below is there from the start.
    lookup_cases::Case empty;
    empty.characterSet = "NONE";
    try {
        makeDatabase(location, empty);
        Session session(location);
        const struct
        {
            const char* name;
            short number;
        } sets[] = {{"NONE", hostdb::kCharSetNone},
                    {"OCTETS", hostdb::kCharSetOctets},
                    {"UTF8", hostdb::kCharSetUtf8},
                    {"WIN1251", hostdb::kCharSetWin1251}};
        for (const auto& set : sets) {
            const std::vector<std::string> found =
                session.rows("select RDB$CHARACTER_SET_ID as ID from RDB$CHARACTER_SETS "
                             "where RDB$CHARACTER_SET_NAME = '" +
                                 std::string(set.name) + "'",
                             {"ID"});
            // Comparing with a list of exactly one element fails a name the server lacks as well
            // as one with another number.
            if (found != std::vector<std::string>{std::to_string(set.number)}) {
                std::printf("FAIL: %s is %s on the server, %d here\n", set.name,
                            found.empty() ? "missing" : found[0].c_str(), set.number);
                ++failures;
            }
        }
    } catch (const std::exception& error) {
        std::printf("FAIL: the character sets: %s\n", error.what());
        ++failures;
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Exit code 2 marks a wrong start, before any database is made; the password isn't tested
    // here.
    if (argc < 2 || kServer.empty() || kClient.empty()) {
        std::printf("usage: tst_hostdb_server_windows FOLDER (run by server-test.sh)\n");
        return 2;
    }
    const std::string folder = utf8(std::wstring(argv[1]));
    checkCharacterSetNumbers(folder);
    compareWays(folder);
    return finish();
}
