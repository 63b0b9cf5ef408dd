#include "HostDatabase.h"

#include "workstation/Text.h"
#include "workstation/WindowNumber.h"

#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

using hostdb::DatabaseError;

namespace {

// The name a new registrar row gets.
const std::string kNewRegistrarName = "Прим07к новый";

// The lookup's reads in one statement, one trip to a server instead of six:
// the window row, the registrar bound to it and the registrar of the serial
// number, each as its own query would find it (the first row the server
// returns), with the parameters converted to the columns' own types as the
// queries' parameters are. A failure of any kind, a serial number that no row
// can hold among them, sends the lookup the step-by-step way, which gives
// that case its own answer and every other error as before.
const std::string kLookupSql =
    "execute block (WINDOWID type of column window.ID = ?, "
    "SERIAL type of column REGISTRATOR.SERIALNO = ?) "
    "returns (WINDOWFOUND smallint, REGISTRATORID type of column window.REGISTRATORID, "
    "BOUNDFOUND smallint, BOUNDSERIAL type of column REGISTRATOR.SERIALNO, "
    "SERIALFOUND smallint, ID type of column REGISTRATOR.ID) as "
    "begin "
    "WINDOWFOUND = 0; BOUNDFOUND = 0; SERIALFOUND = 0; "
    "for select REGISTRATORID from window where ID = :WINDOWID into :REGISTRATORID do "
    "begin WINDOWFOUND = 1; leave; end "
    "if (WINDOWFOUND = 1) then "
    "for select SERIALNO from REGISTRATOR where ID = coalesce(:REGISTRATORID, 0) "
    "into :BOUNDSERIAL do begin BOUNDFOUND = 1; leave; end "
    "for select ID from REGISTRATOR where SERIALNO = :SERIAL into :ID do "
    "begin SERIALFOUND = 1; leave; end "
    "suspend; "
    "end";

// What kind of failure a lookup's error is, by the error codes the server
// and the client gave.
BindingStore::Failure describeFailure(const DatabaseError& error)
{
    using Kind = BindingStore::FailureKind;
    Kind kind = Kind::Other;
    if (error.has(isc_login))
        kind = Kind::Login;
    else if (error.has(isc_network_error) || error.has(isc_net_connect_err) ||
             error.has(isc_net_read_err) || error.has(isc_conn_lost) ||
             error.has(isc_connect_reject) || error.has(isc_unavailable))
        kind = Kind::Unreachable;
    else if (error.has(isc_io_error) || error.has(isc_bad_db_format))
        kind = Kind::NoDatabaseFile;
    else if (error.has(isc_dsql_relation_err) || error.has(isc_dsql_field_err))
        kind = Kind::NoHostTables;
    return {kind, error.what()};
}

// The server could not convert a value where it compared or read it: a text
// too long for the column, or a character the column's set lacks.
bool failedToConvert(const DatabaseError& error)
{
    return error.has(isc_string_truncation) || error.has(isc_trunc_limits) ||
           error.has(isc_transliteration_failed);
}

} // namespace

HostDatabase::HostDatabase(Credentials c, const std::string& clientLibrary)
    : HostDatabase(std::move(c), clientLibrary, Bounds{})
{}

HostDatabase::HostDatabase(Credentials c, const std::string& clientLibrary, Bounds bounds)
    : credentials(std::move(c)), client(clientLibrary), IBTransaction1(client),
      IBDatabase1(client, IBTransaction1), IBQuery1("IBQuery1", client, IBDatabase1)
{
    IBDatabase1.connectTimeout = bounds.connect;
    IBTransaction1.lockTimeout = bounds.lockWait;
    lookupStage = bounds.lookupStage;
}

HostDatabase::~HostDatabase()
{
    notCancellable();
}

void HostDatabase::cancel()
{
    const std::lock_guard lock(cancelGuard);
    cancelled = true;
    if (!cancellable || cancellableOperation != Operation::Replacement || !client.canCancel())
        return;
    hostdb::StatusVector status;
    isc_db_handle attachment = cancellable;
    client.api().cancelOperation(status.get(), &attachment, fb_cancel_abort);
}

void HostDatabase::cutLookup()
{
    const std::lock_guard lock(cancelGuard);
    if (!cancellable || cancellableOperation != Operation::Lookup || !client.canCancel())
        return;
    hostdb::StatusVector status;
    isc_db_handle attachment = cancellable;
    client.api().cancelOperation(status.get(), &attachment, fb_cancel_abort);
}

template <typename Stage> auto HostDatabase::bounded(Stage stage)
{
    struct Watch
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
    } watch;
    std::thread watchdog;
    try {
        watchdog = std::thread([this, &watch] {
            std::unique_lock lock(watch.mutex);
            if (!watch.changed.wait_for(lock, lookupStage, [&] { return watch.ended; }))
                cutLookup();
        });
    } catch (const std::system_error&) {
        return stage(); // no thread to spare: the stage runs unbounded
    }
    struct Ends
    {
        Watch& watch;
        std::thread& watchdog;
        ~Ends()
        {
            {
                const std::lock_guard lock(watch.mutex);
                watch.ended = true;
            }
            watch.changed.notify_all();
            watchdog.join();
        }
    } ends{watch, watchdog};
    return stage();
}

void HostDatabase::cancellableFrom(isc_db_handle attachment, Operation operation)
{
    const std::lock_guard lock(cancelGuard);
    cancellable = attachment;
    cancellableOperation = operation;
    if (cancelled && operation == Operation::Replacement)
        throw DatabaseError("The operation was cancelled");
}

void HostDatabase::notCancellable()
{
    const std::lock_guard lock(cancelGuard);
    cancellable = 0;
}

void HostDatabase::connect(const std::string& dbPath, Operation operation)
{
    // Nothing of an earlier operation is pending here: a failed one has
    // rolled back already, so closing never commits anything.
    if (IBDatabase1.connected())
        abandon();
    IBDatabase1.databaseName = dbPath;
    IBDatabase1.params.clear();
    IBDatabase1.params.push_back("user_name=" + credentials.user);
    IBDatabase1.params.push_back("password=" + credentials.password);
    IBDatabase1.connect();
    cancellableFrom(IBDatabase1.handleValue(), operation);
}

void HostDatabase::finish()
{
    IBQuery1.close();
    IBDatabase1.disconnect();
    notCancellable();
}

void HostDatabase::abandon() noexcept
{
    IBQuery1.close();
    IBDatabase1.abandon();
    notCancellable();
}

void HostDatabase::checkCounterNumber(const alldata& data)
{
    // The server would convert "11.6" or "1E1" to another counter's number
    // without a word; such a value fails here as the text "abc" fails there.
    if (!isCounterNumber(data.windowId))
        throw DatabaseError("conversion error from string \"" + data.windowId + "\"");
}

void HostDatabase::readRegistrarBySerial(alldata& data)
{
    IBQuery1.sql = "select * from REGISTRATOR where SERIALNO = ?";
    try {
        IBQuery1.open({data.kkmSerial});
    } catch (const DatabaseError& e) {
        if (!failedToConvert(e))
            throw;
        // A serial number too long for the column, or with a character the
        // database's character set lacks, is in no row: the server fails to
        // convert it where it compares it, and nothing else went wrong. But a
        // row that could not be read fails the same way, and it is no such
        // case: the lookup fails, and no second row of the serial number is
        // ever added for it. A query that compares and reads no column tells
        // the two apart. A statement's failure leaves the transaction as it
        // was.
        IBQuery1.sql = "select count(*) as FOUND from REGISTRATOR where SERIALNO = ?";
        try {
            IBQuery1.open({data.kkmSerial});
        } catch (const DatabaseError& again) {
            if (!failedToConvert(again))
                throw;
            IBQuery1.close();
            data.serialKnown = false;
            return;
        }
        throw;
    }
    data.serialKnown = !IBQuery1.eof();
    if (data.serialKnown)
        data.registratorId = IBQuery1.asInteger("ID");
}

void HostDatabase::readBindingStepByStep(alldata& data)
{
    IBQuery1.sql = "select * from window where ID = ?";
    IBQuery1.open({data.windowId});
    if (!IBQuery1.eof()) {
        data.windowKnown = true;
        const std::int32_t bound = IBQuery1.asInteger("REGISTRATORID");
        IBQuery1.sql = "select * from REGISTRATOR where id=" + std::to_string(bound);
        IBQuery1.open();
        data.boundSerial =
            IBQuery1.eof() ? std::string() : std::string(trimBlanks(IBQuery1.asString("SERIALNO")));
    } else {
        data.windowKnown = false;
    }

    readRegistrarBySerial(data);
}

void HostDatabase::prepareLookup() noexcept
{
    if (stepByStepOnly)
        return;
    IBQuery1.sql = kLookupSql;
    try {
        IBQuery1.prepare();
    } catch (const DatabaseError&) {
        // Tried again when run; failing then, the lookup goes step by step.
    }
}

bool HostDatabase::readLookupAtOnce(const alldata& data)
{
    if (stepByStepOnly)
        return false;
    IBQuery1.sql = kLookupSql;
    try {
        IBQuery1.open({data.windowId, data.kkmSerial});
        // Read as the step-by-step queries read them, before anything is
        // written, so that an error leaves `data` for the step-by-step way.
        IBQuery1.asInteger("REGISTRATORID");
        IBQuery1.asInteger("ID");
        return !IBQuery1.eof();
    } catch (const DatabaseError&) {
        IBQuery1.close();
        return false;
    }
}

void HostDatabase::readBinding(alldata& data)
{
    if (!readLookupAtOnce(data)) {
        readBindingStepByStep(data);
        return;
    }
    data.windowKnown = IBQuery1.asInteger("WINDOWFOUND") != 0;
    if (data.windowKnown)
        data.boundSerial = IBQuery1.asInteger("BOUNDFOUND") != 0
                               ? std::string(trimBlanks(IBQuery1.asString("BOUNDSERIAL")))
                               : "";
    readRegistrarAtOnce(data);
}

void HostDatabase::readRegistrarAtOnce(alldata& data)
{
    data.serialKnown = IBQuery1.asInteger("SERIALFOUND") != 0;
    if (data.serialKnown)
        data.registratorId = IBQuery1.asInteger("ID");
}

std::int32_t HostDatabase::readSerialFacts(alldata& data)
{
    if (readLookupAtOnce(data)) {
        readRegistrarAtOnce(data);
        data.windowKnown = IBQuery1.asInteger("WINDOWFOUND") != 0;
        return data.windowKnown ? IBQuery1.asInteger("REGISTRATORID") : 0;
    }
    readRegistrarBySerial(data);

    IBQuery1.sql = "select * from window where ID = ?";
    IBQuery1.open({data.windowId});
    data.windowKnown = !IBQuery1.eof();
    return data.windowKnown ? IBQuery1.asInteger("REGISTRATORID") : 0;
}

void HostDatabase::beginLookup(const std::string& dbPath, const alldata& data)
{
    connect(dbPath, Operation::Lookup);
    checkCounterNumber(data);
    prepareLookup();
}

bool HostDatabase::ReadWindowBinding(const std::string& dbPath, alldata& data)
{
    return bounded([&] {
        std::lock_guard<std::mutex> guard(busy);
        begun.reset();
        failure = {};
        try {
            beginLookup(dbPath, data);
            readBinding(data);
            finish();
            return true;
        } catch (const DatabaseError& e) {
            failure = describeFailure(e);
            abandon();
            return false;
        }
    });
}

void HostDatabase::BeginWindowBinding(const std::string& dbPath, const alldata& data)
{
    bounded([&] {
        std::lock_guard<std::mutex> guard(busy);
        begun = Begun{dbPath, data.windowId, false};
        failure = {};
        try {
            beginLookup(dbPath, data);
            begun->ok = true;
        } catch (const DatabaseError& e) {
            failure = describeFailure(e);
            abandon();
        }
    });
}

bool HostDatabase::FinishWindowBinding(const std::string& dbPath, alldata& data)
{
    return bounded([&] {
        std::lock_guard<std::mutex> guard(busy);
        const std::optional<Begun> first = std::exchange(begun, std::nullopt);
        const bool sameLookup =
            first && first->dbPath == dbPath && first->windowId == data.windowId;
        if (!sameLookup || first->ok)
            failure = {}; // else the first half's failure is the lookup's
        try {
            if (!sameLookup)
                beginLookup(dbPath, data);
            else if (!first->ok)
                return false; // connecting failed, or the counter number is none
            readBinding(data);
            IBQuery1.close();
            IBTransaction1.commit();
            // The connection stays until DetachDatabase() or the next call.
            return true;
        } catch (const DatabaseError& e) {
            failure = describeFailure(e);
            abandon();
            return false;
        }
    });
}

void HostDatabase::DetachDatabase()
{
    bounded([&] {
        std::lock_guard<std::mutex> guard(busy);
        begun.reset();
        abandon(); // nothing is pending: the lookup committed
    });
}

HostDatabase::Outcome HostDatabase::ReplaceRegistrar(const std::string& dbPath, alldata& data)
{
    {
        const std::lock_guard lock(cancelGuard);
        cancelled = false; // a cancel is for the replacement under way
    }
    std::lock_guard<std::mutex> guard(busy);
    begun.reset();
    // Once the commit has been sent, an error no longer means that nothing
    // was written: the server may have committed and its answer been lost.
    bool commitSent = false;
    try {
        connect(dbPath, Operation::Replacement);
        checkCounterNumber(data);

        // The decision rests on what the database holds now, in this very
        // transaction, not on what an earlier lookup saw.
        const std::int32_t boundBefore = readSerialFacts(data);

        Outcome outcome;
        outcome.ok = true;
        outcome.boundBefore = boundBefore;
        if (data.serialKnown) {
            lockRegistrarRow(data.registratorId);
            lockWindowRow(data);
            // For the journal: the counters the registrar is taken from.
            IBQuery1.sql =
                "select ID from window where REGISTRATORID=" + std::to_string(data.registratorId);
            const std::string ownId = std::to_string(std::stoll(data.windowId));
            for (IBQuery1.open(); !IBQuery1.eof(); IBQuery1.next())
                if (const std::string id = std::to_string(IBQuery1.asInteger("ID")); id != ownId)
                    outcome.takenFrom.push_back(id);
            IBQuery1.sql = "update window set REGISTRATORID=null where REGISTRATORID=" +
                           std::to_string(data.registratorId);
            IBQuery1.execSql();
        } else {
            IBQuery1.sql = "select max(id) as maxid from registrator";
            IBQuery1.open();
            const std::int32_t largest = IBQuery1.asInteger("maxid");
            // Two replacements that would add a row of the same id (and
            // maybe the same serial number) both lock the row it follows.
            if (largest != 0)
                lockRegistrarRow(largest);
            lockWindowRow(data);
            const std::int64_t next = std::int64_t{largest} + 1;
            if (next > std::numeric_limits<std::int32_t>::max())
                throw DatabaseError("Integer overflow: no registrator id after " +
                                    std::to_string(next - 1));
            data.registratorId = static_cast<std::int32_t>(next);
            IBQuery1.sql = "insert into REGISTRATOR (ID, NAME, SERIALNO) values (" +
                           std::to_string(data.registratorId) + ", ?, ?)";
            IBQuery1.execSql({kNewRegistrarName, data.kkmSerial});
        }

        if (data.windowKnown) {
            IBQuery1.sql = "update window set REGISTRATORID=" + std::to_string(data.registratorId) +
                           " where ID = ?";
            IBQuery1.execSql({data.windowId});
        } else {
            IBQuery1.sql = "insert into window (ID, NAME, REGISTRATORID, DISPLAYBOARDNAME) values "
                           "(?, ?, " +
                           std::to_string(data.registratorId) + ", 0)";
            IBQuery1.execSql({data.windowId, data.windowId});
        }

        IBQuery1.close();
        commitSent = true;
        IBTransaction1.commit();
        // Committed: what the detach answers changes nothing.
        abandon();
        return outcome;
    } catch (const DatabaseError& e) {
        abandon();
        Outcome failed;
        failed.error = e.what();
        failed.outcomeUnknown = commitSent;
        return failed;
    }
}

void HostDatabase::lockRegistrarRow(std::int32_t id)
{
    // A change that changes nothing takes the row's lock as any change does,
    // on every server of the host's era: a replacement running beside this
    // one that locks or changes the same row waits for this one's end and
    // then fails with an update conflict, writing nothing. The descriptive
    // name is the column touched: no key, index or reference rests on it.
    IBQuery1.sql = "update REGISTRATOR set NAME = NAME where ID = ?";
    IBQuery1.execSql({std::to_string(id)});
}

void HostDatabase::lockWindowRow(const alldata& data)
{
    if (!data.windowKnown)
        return;
    IBQuery1.sql = "update window set NAME = NAME where ID = ?";
    IBQuery1.execSql({data.windowId});
}
