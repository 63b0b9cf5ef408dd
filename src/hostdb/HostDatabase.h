#pragma once

#include "hostdb/BindingStore.h"
#include "hostdb/Firebird.h"
#include "hostdb/alldata.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

// The host database over the InterBase client API. Each operation (a lookup,
// from its first half to its detach, and a replacement) has a session of its
// own: its attachment, its transaction and its statement, made when it
// connects and ended when it detaches, reachable from no other operation.
// Each call of a session runs on a thread of its own while the caller waits
// for it, timed by the operation's one clock, a deadline: when it passes,
// the session's attachment is cut where the client can, and `giveUp` later
// the call is given up and left behind with its session, which ends (rolled
// back, detached) on that thread should the call ever return. A stuck
// session holds nothing that a later one needs: the only thing they share is
// the gate that lets one connection at a time be made (two attachments made
// at once in one process cost far more than one after the other), and a
// session given up leaves it; an earlier session still to be ended is ended
// beside a later operation, never before it. No database error leaves these
// operations: they report a flag or an Outcome, within their bounds.
class HostDatabase : public BindingStore
{
public:
    struct Credentials
    {
        std::string user;
        std::string password;
    };
    // How long an operation waits: for a connection (the client's own
    // time-out, and the replacement's connect), and for a row another
    // connection holds. The defaults are what the utility runs with.
    struct Bounds
    {
        std::chrono::seconds connect = hostdb::kConnectTimeout;
        std::chrono::seconds lockWait = hostdb::kLockTimeout;
        // A lookup's deadline, from its beginning: the whole lookup when one
        // call makes it, each half when it runs in two (the first half with
        // its connect, the second), and a detach.
        std::chrono::milliseconds lookup = kLookupBound;
        // How long a call still waited for after its connection was cut (or
        // could not be) before it is given up.
        std::chrono::milliseconds giveUp = kGiveUp;
        // A replacement's deadline, from its beginning, its connect included.
        std::chrono::milliseconds replacement = kReplacementBound;
    };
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
    // counter number is an error. Connecting is given up after the connect
    // bound and the give-up, as an error with nothing sent; once connected,
    // at the replacement's deadline its connection is cut from this side
    // (its port closed, where the client can: not before Firebird 2.5), and
    // the server rolls back what it had not committed; a commit under way
    // may or may not have been done, so the outcome is then unknown. A
    // replacement given up never sends its commit after that.
    Outcome ReplaceRegistrar(const std::string& dbPath, alldata& data) override;

    Failure lastFailure() const override { return failure; }
    bool callsUnderWay() const override { return *threads > 0; }

    // The lookup one query at a time even where the server could run it in
    // one statement: the way a server without `execute block` goes, for the
    // tests that compare the two ways.
    void lookUpStepByStep() { stepByStepOnly = true; }

private:
    struct Gate;
    struct Session;
    struct Lookup;
    using SessionPtr = std::shared_ptr<Session>;
    using Clock = std::chrono::steady_clock;

    SessionPtr newSession() const;
    // Runs `call` with `session` on a thread of its own and waits for it:
    // at `deadline` the session's attachment is cut where the client can,
    // and `bounds.giveUp` later the call is given up (DatabaseError), its
    // session left to its thread.
    template <typename Call>
    auto bounded(const SessionPtr& session, Clock::time_point deadline, Call call);
    // The session ended, rolled back and detached, within the lookup's bound;
    // never raises.
    void close(SessionPtr session) noexcept;
    // The same beside the caller, on a thread of its own: the caller waits
    // for none of it.
    void closeBeside(SessionPtr session) noexcept;
    // The lookup's sessions this object still holds, ended (`beside`: beside
    // the caller); the count of operations begun, this one included.
    unsigned takeLookups(bool beside) noexcept;
    // The first half of a lookup, and the second, on their session.
    Lookup beginLookup(const std::string& dbPath, const alldata& data);
    bool finishLookup(Lookup& lookup, alldata& data);

    std::shared_ptr<const hostdb::Client> client;
    std::shared_ptr<Gate> gate;
    // The threads of this object's calls still running.
    std::shared_ptr<std::atomic<int>> threads = std::make_shared<std::atomic<int>>(0);
    Credentials credentials;
    Bounds bounds;
    bool stepByStepOnly = false;
    // Why the last lookup failed (its first half's failure included).
    Failure failure;

    // The lookup whose first half ran, until its second half or its detach
    // takes it. The guard is held only to take or put it, never over a call.
    std::mutex lookupGuard;
    std::unique_ptr<Lookup> begun;
    SessionPtr detaching; // the committed lookup's session, for DetachDatabase
    unsigned lookupGeneration = 0;
};
