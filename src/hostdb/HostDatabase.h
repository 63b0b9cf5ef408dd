#pragma once

#include "hostdb/BindingStore.h"
#include "hostdb/Firebird.h"
#include "hostdb/alldata.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

// The host database over the InterBase client API: the connection, transaction
// and query objects, and the operations that run statements. No database
// error leaves these operations: they report a flag or an Outcome. The calls
// may come from different threads: one runs at a time, the others wait for
// it, so that one connection at a time is ever being made (two attachments
// made at once in one process cost far more than one after the other).
class HostDatabase : public BindingStore
{
public:
    struct Credentials
    {
        std::string user;
        std::string password;
    };
    // How long an operation waits: for a connection, and for a row another
    // connection holds. The defaults are what the utility runs with.
    struct Bounds
    {
        std::chrono::seconds connect = hostdb::kConnectTimeout;
        std::chrono::seconds lockWait = hostdb::kLockTimeout;
        // How long each stage of a lookup (its first half, its second, its
        // detach, or the whole of ReadWindowBinding) may wait on the server
        // before its connection is cut and it fails.
        std::chrono::milliseconds lookupStage = kLookupStageBound;
    };
    static constexpr std::chrono::milliseconds kLookupStageBound{10000};
    // Loads the database client library; throws std::runtime_error with the
    // text for the error box when it cannot be loaded.
    explicit HostDatabase(Credentials credentials,
                          const std::string& clientLibrary = kClientLibraryName);
    HostDatabase(Credentials credentials, const std::string& clientLibrary, Bounds bounds);
    ~HostDatabase() override;
    HostDatabase(const HostDatabase&) = delete;
    HostDatabase& operator=(const HostDatabase&) = delete;

    // Reads the counter's binding into `data`: whether the window row exists,
    // the serial number bound to it, whether the registrar to bind is known
    // and its id. False on any database error, and for a windowId that is not
    // a counter number; what was read before the error stays in `data`. A
    // serial number that no row can hold (too long for the column, or with a
    // character the database's character set lacks) is simply not known.
    bool ReadWindowBinding(const std::string& dbPath, alldata& data) override;

    // ReadWindowBinding in two halves with the same outcome, for a caller
    // that runs the first while the registrar is being detected. The first
    // connects, starts the transaction and prepares the lookup: all that does
    // not need the serial number; its error is kept for the second. The
    // second, given the same dbPath and windowId (otherwise it does the first
    // itself), reads the binding and commits; it leaves the connection for
    // DetachDatabase, which the caller runs after showing the outcome (any
    // other call detaches it first when it has not).
    void BeginWindowBinding(const std::string& dbPath, const alldata& data) override;
    bool FinishWindowBinding(const std::string& dbPath, alldata& data) override;
    void DetachDatabase() override;

    // Binds data.kkmSerial's registrar to data.windowId, all or nothing: the
    // facts are read again in the replacement's own transaction, and on any
    // error before the commit that transaction is rolled back before the
    // error is reported. An error of the commit itself (a lost connection)
    // leaves the outcome unknown, and says so. A windowId that is not a
    // counter number is an error.
    Outcome ReplaceRegistrar(const std::string& dbPath, alldata& data) override;

    Failure lastFailure() const override { return failure; }

    // From any thread: the replacement's connection is cut from this side
    // (its port closed), so that a call waiting on a server that stopped
    // answering fails at once; a replacement still connecting, or waiting
    // for an earlier call, fails once connected. The server rolls back what
    // the connection had not committed, and a commit under way may or may
    // not have been done. A lookup's connection is never cut by it. A client
    // older than Firebird 2.5 cannot cut a call: the call is left to end on
    // its own.
    void cancel() override;

    // The lookup one query at a time even where the server could run it in
    // one statement: the way a server without `execute block` goes, for the
    // tests that compare the two ways.
    void lookUpStepByStep() { stepByStepOnly = true; }

private:
    // Whose connection a cancel reaches.
    enum class Operation
    {
        Lookup,
        Replacement,
    };
    // Connects IBDatabase1 to dbPath with the user and password.
    void connect(const std::string& dbPath, Operation operation);
    // Runs a stage of a lookup: once `bounds.lookupStage` has passed
    // without its end, the lookup's connection is cut, and the call waiting
    // on the server fails.
    template <typename Stage> auto bounded(Stage stage);
    void cutLookup();
    // Closes the query, commits and disconnects.
    void finish();
    // Closes the query, rolls back and disconnects; never raises.
    void abandon() noexcept;
    // Refuses a windowId that is not a counter number before any statement
    // carries it to the server.
    static void checkCounterNumber(const alldata& data);
    // The replacement's locks, taken in this order before it writes: the
    // registrar row it binds (or the one a new row's id follows), then the
    // counter's window row. Two replacements at once that would bind one
    // registrar to two counters cannot both commit: the second fails.
    void lockRegistrarRow(std::int32_t id);
    void lockWindowRow(const alldata& data);
    // The registrar row of data.kkmSerial, read into `data`.
    void readRegistrarBySerial(alldata& data);
    // The window row and the registrar row of `data`, read into `data`; the
    // REGISTRATOR id the window row is bound to (0: none, or no row).
    std::int32_t readSerialFacts(alldata& data);
    // The first half of the lookup: connected, the counter number checked,
    // the lookup's statement prepared where it can be.
    void beginLookup(const std::string& dbPath, const alldata& data);
    void prepareLookup() noexcept;
    // The lookup's statement run; false (and `data` untouched) when it fails.
    bool readLookupAtOnce(const alldata& data);
    // The registrar of data.kkmSerial, from the lookup's row, read into `data`.
    void readRegistrarAtOnce(alldata& data);
    // The binding read into `data`: at once, or else one query at a time.
    void readBinding(alldata& data);
    void readBindingStepByStep(alldata& data);

    // What BeginWindowBinding did, for FinishWindowBinding.
    struct Begun
    {
        std::string dbPath;
        std::string windowId;
        bool ok = false;
    };
    std::mutex busy;
    std::optional<Begun> begun;
    bool stepByStepOnly = false;
    // Why the last lookup failed (its first half's failure included).
    Failure failure;

    // The connection a cancel() reaches, until the operation has let go of
    // it, and whether a cancel came.
    void cancellableFrom(isc_db_handle attachment, Operation operation);
    void notCancellable();

    std::mutex cancelGuard;
    isc_db_handle cancellable = 0;
    Operation cancellableOperation = Operation::Lookup;
    bool cancelled = false;
    std::chrono::milliseconds lookupStage;

    Credentials credentials;
    hostdb::Client client;
    hostdb::Transaction IBTransaction1;
    hostdb::Database IBDatabase1;
    hostdb::Query IBQuery1;
};
