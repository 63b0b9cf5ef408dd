#pragma once

#include "hostdb/alldata.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The host database as the window's logic uses it: the counter's binding read
// into `alldata`, and the replacement. No database error leaves these calls:
// they report a flag or an Outcome. Each call keeps its own time: it returns
// within its bound and the give-up after it (below), whatever the server
// and the line do, so that its caller needs no clock of its own.
class BindingStore
{
public:
    // A lookup, and each of its halves, waits on the server this long; a
    // replacement, from its beginning, this long. A call still waiting then is
    // cut where the client can, and waited for kGiveUp more before it is
    // left behind.
    static constexpr std::chrono::milliseconds kLookupBound{10000};
    static constexpr std::chrono::milliseconds kReplacementBound{14000};
    static constexpr std::chrono::milliseconds kGiveUp{2000};

    struct Outcome
    {
        bool ok = false;
        std::string error; // the error's message when !ok
        // When !ok: the error came once the commit had been sent (its answer
        // lost with the connection), so the binding may have been written.
        // Otherwise nothing was.
        bool outcomeUnknown = false;
        // When !ok: the replacement's bound passed before it ended and it
        // was cut, so whether it was written is not known; `leftBehind`:
        // its call did not return even after the give-up, and may still
        // end on its own.
        bool timedOut = false;
        bool leftBehind = false;
        // For the journal, as the replacement's own transaction found them:
        // the REGISTRATOR id the counter was bound to before (0: none), and
        // the other counters a known registrar was taken from.
        std::int32_t boundBefore = 0;
        std::vector<std::string> takenFrom;
    };

    // Why the last lookup failed: what kind of failure, and the database's
    // own message (never a password). None after a lookup that did not fail.
    enum class FailureKind
    {
        None,
        Login,          // the server refused the user name and password
        Unreachable,    // the server did not answer, or refused the connection
        NoDatabaseFile, // the database file cannot be opened
        NoHostTables,   // the database lacks the host tables or their columns
        LeftBehind,     // a call did not return within its bound and the
                        // give-up after it (a client that cannot cut it)
        Other,
    };
    struct Failure
    {
        FailureKind kind = FailureKind::None;
        std::string message;
    };

    virtual ~BindingStore() = default;

    // Reads the counter's binding into `data`: whether the window row exists,
    // the serial number bound to it, whether the registrar to bind is known
    // and its id. False on any database error; what was read before the error
    // stays in `data`.
    virtual bool ReadWindowBinding(const std::string& dbPath, alldata& data) = 0;

    // The lookup in two halves, for a caller that runs the first while the
    // registrar is being detected: the first needs the database's location
    // and data.windowId only, and reports nothing; the second, called once
    // the first has returned and data.kkmSerial is known, gives what
    // ReadWindowBinding gives. Once it has returned, its outcome can be
    // shown: DetachDatabase then ends the connection (in the background; a
    // later call detaches it first itself when it has not run). A store
    // without halves does the whole lookup in the second.
    virtual void BeginWindowBinding(const std::string& /*dbPath*/, const alldata& /*data*/) {}
    virtual bool FinishWindowBinding(const std::string& dbPath, alldata& data)
    {
        return ReadWindowBinding(dbPath, data);
    }
    virtual void DetachDatabase() {}

    // Binds data.kkmSerial's registrar to data.windowId, all or nothing.
    virtual Outcome ReplaceRegistrar(const std::string& dbPath, alldata& data) = 0;

    // After ReadWindowBinding or FinishWindowBinding, on the same thread.
    virtual Failure lastFailure() const { return {}; }

    // From any thread: a call of this store still runs on a thread of its
    // own (one left behind, or an earlier connection ending beside a later
    // operation). The process should not end normally under it.
    virtual bool callsUnderWay() const { return false; }
};
