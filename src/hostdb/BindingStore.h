#pragma once

#include "hostdb/alldata.h"

#include <cstdint>
#include <string>
#include <vector>

// The host database as the window's logic uses it: the counter's binding read
// into `alldata`, and the replacement. No database error leaves these calls:
// they report a flag or an Outcome.
class BindingStore
{
public:
    struct Outcome
    {
        bool ok = false;
        std::string error; // the error's message when !ok
        // When !ok: the error came once the commit had been sent (its answer
        // lost with the connection), so the binding may have been written.
        // Otherwise nothing was.
        bool outcomeUnknown = false;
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

    // From any thread, while ReplaceRegistrar runs (the replacement's
    // watchdog): makes it fail as soon as it can, whatever it waits for (a
    // stopped server, a lost connection); a lookup's call is left alone.
    // What it had sent may or may not be kept. A store that cannot do so
    // leaves its call to end on its own.
    virtual void cancel() {}
};
