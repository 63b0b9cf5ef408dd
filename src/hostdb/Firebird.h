#pragma once

// A thin layer over the Firebird C++ API: the client library loaded at run
// time, and the connection, transaction and query objects of the main window
// with the behaviour the host database operations rely on. Every error of the
// server is raised as a DatabaseError.

#include "hostdb/ClientLibrary.h"

#include <firebird/Interface.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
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
constexpr std::chrono::seconds kLockTimeout{10};

// How long connecting to a server may take, its first answer included, before
// it fails as any connection failure does. Without it a host that accepts the
// connection and never answers holds the window for minutes.
constexpr std::chrono::seconds kConnectTimeout{10};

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

// An interface of the client, held for as long as the holder lives: a
// reference-counted one (attachment, transaction, statement, cursor, metadata)
// is released, a disposable one (status, parameter block builder) disposed,
// whatever way the scope is left. commit, rollback, detach, free and close
// release the object themselves when they succeed: the holder is then told
// with released() and lets it go without releasing it again; after a failure
// it still holds the object and releases it itself.
template <typename Interface> class Handle
{
public:
    Handle() = default;
    explicit Handle(Interface* held) : pointer(held) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.pointer, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    Interface* get() const { return pointer; }
    Interface* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    // Releases (or disposes) the object held, and holds `held` instead.
    void reset(Interface* held = nullptr)
    {
        if (Interface* old = std::exchange(pointer, held)) {
            if constexpr (std::is_base_of_v<Firebird::IReferenceCounted, Interface>)
                old->release();
            else
                old->dispose();
        }
    }
    // The object has released itself (its commit, rollback, detach, free or
    // close succeeded): let it go without releasing it again.
    void released() { pointer = nullptr; }

private:
    Interface* pointer = nullptr;
};

// The client library, loaded for as long as the object lives; only its entry
// points fb_get_master_interface and fb_interpret are looked up by name.
class Client
{
public:
    // Throws HostDbError (ClientLibraryMissing) when the library
    // cannot be loaded or lacks its entry points.
    explicit Client(const std::string& libraryFile = kClientLibraryName);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Firebird::IMaster* master() const { return masterInterface; }
    Firebird::IUtil* util() const { return masterInterface->getUtilInterface(); }
    Firebird::IProvider* provider() const { return dispatcher.get(); }

    // The messages of an error vector, one a line, without a final full stop.
    std::string interpret(const intptr_t* errors) const;

private:
    // The client's calling convention is ISC_EXPORT: the standard Windows one
    // on Windows, the C one elsewhere.
    using InterpretFunction = ISC_LONG(ISC_EXPORT*)(ISC_SCHAR*, unsigned int, const ISC_STATUS**);

    ClientLibrary library;
    Firebird::IMaster* masterInterface = nullptr;
    InterpretFunction interpretFunction = nullptr;
    Handle<Firebird::IProvider> dispatcher;
};

// A status vector for one call or a few; disposed with the object.
class Status
{
public:
    explicit Status(const Client& client);
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* get() { return &wrapper; }
    bool failed() const;
    // Raises the error the status holds, if any.
    void check();

private:
    const Client& client;
    Handle<Firebird::IStatus> status;
    Firebird::CheckStatusWrapper wrapper;
};

// A transaction. Started by the first statement after connecting; ended only
// by commit() or rollback(): one left active when the object goes is rolled
// back, never committed.
class Transaction
{
public:
    explicit Transaction(const Client& client) : client(client) {}

    // The longest wait for a row another connection holds; the server's
    // other defaults apply (concurrency, read and write).
    std::chrono::seconds lockTimeout = kLockTimeout;

    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return static_cast<bool>(handle); }
    // The running transaction, started when none runs.
    Firebird::ITransaction* startIfIdle(Firebird::IAttachment* attachment);
    void commit();
    // Rolls back and forgets the transaction; never raises.
    void rollback() noexcept;

private:
    const Client& client;
    Handle<Firebird::ITransaction> handle;
};

// A database connection with its default transaction: client character set
// UTF8, SQL dialect 3 (or the database's lower one), no login prompt.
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

    bool connected() const { return static_cast<bool>(attachment); }
    void connect();
    // Commits the default transaction, then detaches.
    void disconnect();
    // Rolls the default transaction back and detaches; never raises.
    void abandon() noexcept;

    Firebird::IAttachment* handle() const { return attachment.get(); }
    Transaction& defaultTransaction() const { return transaction; }
    // The dialect statements are prepared in.
    unsigned sqlDialect() const { return dialect; }
    // Counts the connections made: a statement prepared on one is never run
    // on a later one.
    std::uint64_t attachmentNumber() const { return attachments; }

private:
    void detach() noexcept;

    const Client& client;
    Transaction& transaction;
    Handle<Firebird::IAttachment> attachment;
    std::uint64_t attachments = 0;
    unsigned dialect = 3;
};

// An SQL query: one statement at a time, its parameters bound as text that
// the server converts, its columns read by name in any letter case.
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
    std::int32_t asInteger(std::string_view column) const;
    std::string asString(std::string_view column) const;

private:
    struct Column
    {
        std::string alias;
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    // The statement prepared (again only when its text changed), and the
    // parameter values bound.
    void prepareAndBind(const std::vector<std::string>& parameters);
    void bind(const std::vector<std::string>& parameters);
    const Column& column(std::string_view name) const;
    bool isNull(const Column& c) const;

    std::string name;
    const Client& client;
    Database& database;

    Handle<Firebird::IStatement> statement;
    std::string preparedSql;      // the text `statement` was prepared from
    std::uint64_t preparedOn = 0; // on this connection
    Handle<Firebird::IResultSet> cursor;
    Handle<Firebird::IMessageMetadata> describedInput;
    Handle<Firebird::IMessageMetadata> inputMetadata;
    Handle<Firebird::IMessageMetadata> outputMetadata;
    std::vector<unsigned char> inputBuffer;
    std::vector<unsigned char> outputBuffer;
    std::vector<Column> columns;
    bool atEnd = true;
};

} // namespace hostdb
