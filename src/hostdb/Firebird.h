#pragma once

// A thin layer over the InterBase client API (the isc_* calls that every
// client from InterBase 6 to the current Firebird offers): the client library
// loaded at run time, and the connection, transaction and query objects of
// the main window with the behaviour the host database operations rely on.
// Every error of the server is raised as a DatabaseError.

#include "hostdb/ClientLibrary.h"

#include <ibase.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hostdb {

// How long a statement waits for a row that another connection has changed and
// not yet committed (the host program on another workstation, an
// administrator's tool) before it fails with the server's lock time-out. The
// host program holds a row only for the moment of its own write; ten seconds is
// far beyond that, and short enough that the technician does not wait long
// for the outcome: the wait runs on a thread of its own, and while it runs
// Close and a stop signal wait for it, so that no binding is left in doubt.
// Firebird 2.0 and later and InterBase 2017 and later take the setting, each
// in its own transaction item; on any other server the wait is bounded only
// by the operation's own bound.
constexpr std::chrono::seconds kLockTimeout{10};

// How long connecting to a server may take, its first answer included, before
// it fails as any connection failure does. Without it a host that accepts the
// connection and never answers holds the window for minutes.
constexpr std::chrono::seconds kConnectTimeout{10};

// Character sets by their numbers in the descriptor areas, as the server's
// RDB$CHARACTER_SETS numbers them.
constexpr short kCharSetNone = 0;
constexpr short kCharSetOctets = 1;
constexpr short kCharSetUnicodeFss = 3;
constexpr short kCharSetUtf8 = 4;
constexpr short kCharSetWin1251 = 52;

// A database error: the server's status messages, one a line, without a final
// full stop, and the error codes of its status vector. Never holds the
// password.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    DatabaseError(const std::string& message, std::vector<intptr_t> codes)
        : std::runtime_error(message), errorCodes(std::move(codes))
    {}

    // Whether the status vector held this error code (isc_..., at any place).
    bool has(intptr_t code) const;

private:
    std::vector<intptr_t> errorCodes;
};

// The client library, loaded for as long as the object lives, and its entry
// points, looked up by name: those of an InterBase 6 client are required, the
// newer ones (fb_interpret, fb_cancel_operation) used where the client has
// them.
class Client
{
public:
    // The client's calling convention is ISC_EXPORT: the standard Windows one
    // on Windows, the C one elsewhere.
    struct Api
    {
        ISC_STATUS(ISC_EXPORT* attach)
        (ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short, const ISC_SCHAR*);
        ISC_STATUS(ISC_EXPORT* detach)(ISC_STATUS*, isc_db_handle*);
        ISC_STATUS(ISC_EXPORT* databaseInfo)
        (ISC_STATUS*, isc_db_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*);
        ISC_STATUS(ISC_EXPORT* startMultiple)(ISC_STATUS*, isc_tr_handle*, short, void*);
        ISC_STATUS(ISC_EXPORT* commit)(ISC_STATUS*, isc_tr_handle*);
        ISC_STATUS(ISC_EXPORT* rollback)(ISC_STATUS*, isc_tr_handle*);
        ISC_STATUS(ISC_EXPORT* allocateStatement)(ISC_STATUS*, isc_db_handle*, isc_stmt_handle*);
        ISC_STATUS(ISC_EXPORT* prepare)
        (ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short, const ISC_SCHAR*,
         unsigned short, XSQLDA*);
        ISC_STATUS(ISC_EXPORT* describe)(ISC_STATUS*, isc_stmt_handle*, unsigned short, XSQLDA*);
        ISC_STATUS(ISC_EXPORT* describeBind)
        (ISC_STATUS*, isc_stmt_handle*, unsigned short, XSQLDA*);
        ISC_STATUS(ISC_EXPORT* execute)
        (ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short, const XSQLDA*);
        ISC_STATUS(ISC_EXPORT* fetch)(ISC_STATUS*, isc_stmt_handle*, unsigned short, const XSQLDA*);
        ISC_STATUS(ISC_EXPORT* freeStatement)(ISC_STATUS*, isc_stmt_handle*, unsigned short);
        ISC_STATUS(ISC_EXPORT* executeImmediate)
        (ISC_STATUS*, isc_db_handle*, isc_tr_handle*, unsigned short, const ISC_SCHAR*,
         unsigned short, const XSQLDA*);
        // Optional: null where the client lacks them.
        ISC_LONG(ISC_EXPORT* interpret)(ISC_SCHAR*, unsigned int, const ISC_STATUS**);
        ISC_LONG(ISC_EXPORT* interpretOld)(ISC_SCHAR*, ISC_STATUS**);
        ISC_STATUS(ISC_EXPORT* cancelOperation)(ISC_STATUS*, isc_db_handle*, ISC_USHORT);
    };

    // Throws HostDbError (ClientLibraryMissing) when the library cannot be
    // loaded or lacks one of the required entry points.
    explicit Client(const std::string& libraryFile = kClientLibraryName);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const Api& api() const { return calls; }

    // Whether a call waiting on the server can be cut from another thread
    // (fb_cancel_operation, Firebird 2.5 and later clients).
    bool canCancel() const { return calls.cancelOperation != nullptr; }

    // The messages of a status vector, one a line, without a final full stop.
    std::string interpret(const ISC_STATUS* status) const;
    // Raises the error a status vector holds, if any.
    void check(const ISC_STATUS* status) const;

private:
    ClientLibrary library;
    Api calls{};
};

// A status vector for one call.
struct StatusVector
{
    ISC_STATUS vector[ISC_STATUS_LENGTH] = {};
    ISC_STATUS* get() { return vector; }
    bool failed() const { return vector[0] == isc_arg_gds && vector[1] != 0; }
};

class Database;

// The server a connection reached, as its version answer names it
// ("LI-V3.0.11.33637 Firebird 3.0", "WI-V7.5.1.80"): Firebird where the
// answer names it (its "-V" number is the InterBase level it claims), else
// InterBase; Unknown where the server gave no answer that can be read.
struct ServerVersion
{
    enum class Kind
    {
        Unknown,
        InterBase,
        Firebird
    };
    Kind kind = Kind::Unknown;
    int major = 0;
    int minor = 0;

    static ServerVersion fromAnswer(std::string_view answer);
    bool atLeast(Kind family, int wantedMajor, int wantedMinor = 0) const
    {
        return kind == family &&
               (major > wantedMajor || (major == wantedMajor && minor >= wantedMinor));
    }
};

// A transaction. Started by the first statement after connecting; ended only
// by commit() or rollback(): one left active when the object goes is rolled
// back, never committed.
class Transaction
{
public:
    explicit Transaction(const Client& client) : client(client) {}

    // The longest wait for a row another connection holds, where the server
    // can bound it; the server's other defaults apply (concurrency, read and
    // write, wait).
    std::chrono::seconds lockTimeout = kLockTimeout;

    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return handle != 0; }
    // The running transaction, started on `database` when none runs.
    isc_tr_handle* startIfIdle(Database& database);
    void commit();
    // Rolls back and forgets the transaction; never raises.
    void rollback() noexcept;

private:
    const Client& client;
    isc_tr_handle handle = 0;
};

// A database connection with its default transaction: SQL dialect 3 (or the
// database's lower one), no login prompt. The connection's character set is
// the one of this build (kConnectionCharSet): text in a column of the
// character set NONE, which the server passes as it is stored, is taken as
// the host's Windows-1251 both ways.
class Database
{
public:
    Database(const Client& client, Transaction& defaultTransaction)
        : client(client), transaction(defaultTransaction)
    {}
    // A connection still open is closed; its transaction rolled back.
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The database name: a local file (opened embedded), host:path or
    // host/port:path.
    std::string databaseName;
    // The connection parameters, "user_name=..." and "password=...".
    std::vector<std::string> params;
    // The longest time connecting may take.
    std::chrono::seconds connectTimeout = kConnectTimeout;

    bool connected() const { return attachment != 0; }
    void connect();
    // Commits the default transaction, then detaches.
    void disconnect();
    // Rolls the default transaction back and detaches; never raises.
    void abandon() noexcept;

    isc_db_handle* handle() { return &attachment; }
    isc_db_handle handleValue() const { return attachment; }
    Transaction& defaultTransaction() const { return transaction; }
    // The dialect statements are prepared in.
    unsigned sqlDialect() const { return dialect; }
    // Counts the connections made: a statement prepared on one is never run
    // on a later one.
    std::uint64_t attachmentNumber() const { return attachments; }
    // The server, learnt once at connecting.
    ServerVersion server;
    // Whether the server refused the bound on the lock wait of a transaction:
    // the transactions of this connection go without it.
    bool lockTimeoutRefused = false;

private:
    void detach() noexcept;

    const Client& client;
    Transaction& transaction;
    isc_db_handle attachment = 0;
    std::uint64_t attachments = 0;
    unsigned dialect = 3;
};

// An SQL query: one statement at a time, its parameters bound as text that
// the server converts, its columns read in their own types by name in any
// letter case.
class Query
{
public:
    Query(std::string name, const Client& client, Database& database);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The statement; '?' marks a parameter.
    std::string sql;

    // Prepares the statement now, before its parameter values are known; a
    // later open() or execSql() of the same statement then only runs it.
    void prepare();
    // Runs a query with these parameter values and moves to its first row.
    void open(const std::vector<std::string>& parameters = {});
    // Runs a change with these parameter values.
    void execSql(const std::vector<std::string>& parameters = {});
    // Moves to the next row of the query.
    void next();
    // Frees the statement; never raises.
    void close() noexcept;

    // Whether the query stands after its last row (no row was found).
    bool eof() const { return atEnd; }

    // A column of the current row by its name: a null reads as 0 or as empty
    // text. "<name>: Field '<column>' not found" when the result lacks it.
    // Whole numbers (of integer, scaled or floating-point columns, or as
    // text) read as integers, anything else fails; text, integers and
    // floating-point numbers read as text.
    std::int32_t asInteger(std::string_view column) const;
    std::string asString(std::string_view column) const;
    // The most characters a text column of the result holds, by its
    // description; 0 for a column of any other type.
    std::size_t textCapacity(std::string_view column) const;

private:
    struct Column
    {
        std::string alias;
        short type = 0; // without the nullable bit
        short scale = 0;
        short subType = 0;
        unsigned short length = 0;
    };

    // The statement prepared (again only when its text changed), and the
    // parameter values bound.
    void prepareAndBind(const std::vector<std::string>& parameters);
    void bind(const std::vector<std::string>& parameters);
    void describeColumns();
    void closeCursor() noexcept;
    void fetch();
    std::size_t columnIndex(std::string_view name) const;
    bool isNull(std::size_t index) const;
    const XSQLVAR& var(std::size_t index) const;

    std::string name;
    const Client& client;
    Database& database;

    isc_stmt_handle statement = 0;
    std::string preparedSql;      // the text `statement` was prepared from
    std::uint64_t preparedOn = 0; // on this connection
    bool cursorOpen = false;
    // The descriptor areas (XSQLDA with its variables) and what their
    // variables point to.
    std::vector<std::uint64_t> outputArea;
    std::vector<std::uint64_t> inputArea;
    std::vector<std::vector<char>> outputData;
    std::vector<short> outputNulls;
    std::vector<std::string> inputData;
    std::vector<Column> columns;
    bool atEnd = true;
};

} // namespace hostdb
