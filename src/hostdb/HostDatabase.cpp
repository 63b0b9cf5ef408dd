#include "HostDatabase.h"

#include "workstation/Text.h"
#include "workstation/WindowNumber.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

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

// A call that did not return within its deadline and the give-up after it:
// it is left behind with its session.
class LeftBehind : public DatabaseError
{
public:
    explicit LeftBehind(std::chrono::seconds bound)
        : DatabaseError("The database server did not answer within " +
                            std::to_string(bound.count()) + " s: the connection is left behind",
                        {isc_network_error})
    {}
};

// What kind of failure a lookup's error is, by the error codes the server
// and the client gave.
BindingStore::Failure describeFailure(const DatabaseError& error)
{
    using Kind = BindingStore::FailureKind;
    Kind kind = Kind::Other;
    if (dynamic_cast<const LeftBehind*>(&error) != nullptr)
        kind = Kind::LeftBehind;
    else if (error.has(isc_login))
        kind = Kind::Login;
    else if (error.has(isc_network_error) || error.has(isc_net_connect_err) ||
             error.has(isc_net_read_err) || error.has(isc_net_write_err) ||
             error.has(isc_conn_lost) || error.has(isc_connect_reject) ||
             error.has(isc_unavailable))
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

using hostdb::Query;

// What the serial number's column of a result holds, for the window's ККМ №.
void noteSerialCapacity(const Query& IBQuery1, std::string_view column, alldata& data)
{
    const std::size_t capacity = IBQuery1.textCapacity(column);
    data.serialCapacity = capacity > 0 ? capacity : kLongestSerial;
}

// What a lookup's second half had read when it failed.
struct ReadFailed
{
    DatabaseError error;
    alldata facts;
};

void checkCounterNumber(const alldata& data)
{
    // The server would convert "11.6" or "1E1" to another counter's number
    // without a word; such a value fails here as the text "abc" fails there.
    if (!isCounterNumber(data.windowId))
        throw DatabaseError("conversion error from string \"" + data.windowId + "\"");
}

void readRegistrarBySerial(Query& IBQuery1, alldata& data)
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
    noteSerialCapacity(IBQuery1, "SERIALNO", data);
    data.serialKnown = !IBQuery1.eof();
    if (data.serialKnown)
        data.registratorId = IBQuery1.asInteger("ID");
}

std::int32_t readBindingStepByStep(Query& IBQuery1, alldata& data)
{
    IBQuery1.sql = "select * from window where ID = ?";
    IBQuery1.open({data.windowId});
    std::int32_t bound = 0;
    if (!IBQuery1.eof()) {
        data.windowKnown = true;
        bound = IBQuery1.asInteger("REGISTRATORID");
        IBQuery1.sql = "select * from REGISTRATOR where id = ?";
        IBQuery1.open({std::to_string(bound)});
        noteSerialCapacity(IBQuery1, "SERIALNO", data);
        data.boundSerial =
            IBQuery1.eof() ? std::string() : std::string(trimBlanks(IBQuery1.asString("SERIALNO")));
    } else {
        data.windowKnown = false;
    }

    readRegistrarBySerial(IBQuery1, data);
    return bound;
}

void prepareLookup(Query& IBQuery1, bool stepByStepOnly) noexcept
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

bool readLookupAtOnce(Query& IBQuery1, bool stepByStepOnly, const alldata& data)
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

// The lookup's facts, for the lookup and for the replacement alike: whether
// the window row exists, the serial number bound to it, whether the
// registrar to bind is known and its id. Returns the id of the registrar the
// window row names (0: none, or no row).
std::int32_t readBinding(Query& IBQuery1, bool stepByStepOnly, alldata& data)
{
    if (!readLookupAtOnce(IBQuery1, stepByStepOnly, data))
        return readBindingStepByStep(IBQuery1, data);
    data.windowKnown = IBQuery1.asInteger("WINDOWFOUND") != 0;
    if (data.windowKnown)
        data.boundSerial = IBQuery1.asInteger("BOUNDFOUND") != 0
                               ? std::string(trimBlanks(IBQuery1.asString("BOUNDSERIAL")))
                               : "";
    noteSerialCapacity(IBQuery1, "BOUNDSERIAL", data);
    data.serialKnown = IBQuery1.asInteger("SERIALFOUND") != 0;
    if (data.serialKnown)
        data.registratorId = IBQuery1.asInteger("ID");
    return data.windowKnown ? IBQuery1.asInteger("REGISTRATORID") : 0;
}

// The replacement's locks, taken in this order before it writes: the
// registrar row it binds (or the one a new row's id follows), then the
// counter's window row. Two replacements at once that would bind one
// registrar to two counters cannot both commit: the second fails.
void lockRegistrarRow(Query& IBQuery1, std::int32_t id)
{
    // A change that changes nothing takes the row's lock as any change does,
    // on every server of the host's era: a replacement running beside this
    // one that locks or changes the same row waits for this one's end and
    // then fails with an update conflict, writing nothing. The registrar's
    // descriptive name is the column touched: no key, index or reference
    // rests on it; the counter's row is locked through the column the
    // replacement changes anyway (packaging/vendral-user.sql grants both).
    IBQuery1.sql = "update REGISTRATOR set NAME = NAME where ID = ?";
    IBQuery1.execSql({std::to_string(id)});
}

void lockWindowRow(Query& IBQuery1, const alldata& data)
{
    if (!data.windowKnown)
        return;
    IBQuery1.sql = "update window set REGISTRATORID = REGISTRATORID where ID = ?";
    IBQuery1.execSql({data.windowId});
}

// The replacement's reads and writes in its transaction, up to its commit.
BindingStore::Outcome replace(Query& IBQuery1, bool stepByStepOnly, alldata& data)
{
    checkCounterNumber(data);

    // The decision rests on what the database holds now, in this very
    // transaction, not on what an earlier lookup saw.
    const std::int32_t boundBefore = readBinding(IBQuery1, stepByStepOnly, data);

    BindingStore::Outcome outcome;
    outcome.ok = true;
    outcome.boundBefore = boundBefore;
    if (data.serialKnown) {
        lockRegistrarRow(IBQuery1, data.registratorId);
        lockWindowRow(IBQuery1, data);
        // For the journal: the counters the registrar is taken from.
        const std::string registrar = std::to_string(data.registratorId);
        IBQuery1.sql = "select ID from window where REGISTRATORID = ?";
        const std::string ownId = std::to_string(std::stoll(data.windowId));
        for (IBQuery1.open({registrar}); !IBQuery1.eof(); IBQuery1.next())
            if (const std::string id = std::to_string(IBQuery1.asInteger("ID")); id != ownId)
                outcome.takenFrom.push_back(id);
        IBQuery1.sql = "update window set REGISTRATORID = null where REGISTRATORID = ?";
        IBQuery1.execSql({registrar});
    } else {
        IBQuery1.sql = "select max(id) as maxid from registrator";
        IBQuery1.open();
        const std::int32_t largest = IBQuery1.asInteger("maxid");
        // Two replacements that would add a row of the same id (and
        // maybe the same serial number) both lock the row it follows.
        if (largest != 0)
            lockRegistrarRow(IBQuery1, largest);
        lockWindowRow(IBQuery1, data);
        const std::int64_t next = std::int64_t{largest} + 1;
        if (next > std::numeric_limits<std::int32_t>::max())
            throw DatabaseError("Integer overflow: no registrator id after " +
                                std::to_string(next - 1));
        data.registratorId = static_cast<std::int32_t>(next);
        IBQuery1.sql = "insert into REGISTRATOR (NAME, SERIALNO, ID) values (?, ?, ?)";
        IBQuery1.execSql({kNewRegistrarName, data.kkmSerial, std::to_string(data.registratorId)});
    }

    if (data.windowKnown) {
        IBQuery1.sql = "update window set REGISTRATORID = ? where ID = ?";
        IBQuery1.execSql({std::to_string(data.registratorId), data.windowId});
    } else {
        IBQuery1.sql = "insert into window (ID, NAME, REGISTRATORID, DISPLAYBOARDNAME) values "
                       "(?, ?, ?, 0)";
        IBQuery1.execSql({data.windowId, data.windowId, std::to_string(data.registratorId)});
    }
    return outcome;
}

} // namespace

// The gate that lets one connection at a time be made: a session holds its
// turn while it connects, and leaves it once connected, failed or given up.
struct HostDatabase::Gate
{
    unsigned enter()
    {
        std::unique_lock lock(mutex);
        left.wait(lock, [this] { return holder == 0; });
        holder = ++turns;
        return holder;
    }
    void leave(unsigned turn)
    {
        const std::lock_guard lock(mutex);
        if (turn == 0 || holder != turn)
            return;
        holder = 0;
        left.notify_all();
    }

    std::mutex mutex;
    std::condition_variable left;
    unsigned holder = 0;
    unsigned turns = 0;
};

// One operation's attachment, transaction and statement, from its connect to
// its detach. Its calls run one at a time, each on a thread of its own; the
// guard covers only what the caller's clock reads of it.
struct HostDatabase::Session
{
    Session(std::shared_ptr<const hostdb::Client> c, std::shared_ptr<Gate> g, const Bounds& bounds)
        : client(std::move(c)), gate(std::move(g)), IBTransaction1(*client),
          IBDatabase1(*client, IBTransaction1), IBQuery1("IBQuery1", *client, IBDatabase1)
    {
        IBDatabase1.connectTimeout = bounds.connect;
        IBTransaction1.lockTimeout = bounds.lockWait;
    }
    ~Session() { end(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects to dbPath in the gate's turn.
    void connect(const std::string& dbPath, const Credentials& credentials)
    {
        const unsigned turn = gate->enter();
        struct Leaves
        {
            Gate& gate;
            unsigned turn;
            ~Leaves() { gate.leave(turn); }
        } leaves{*gate, turn};
        {
            const std::lock_guard lock(guard);
            if (givenUp)
                throw DatabaseError("The connection was given up", {isc_network_error});
            gateTurn = turn;
        }
        IBDatabase1.databaseName = dbPath;
        IBDatabase1.params = {"user_name=" + credentials.user, "password=" + credentials.password};
        IBDatabase1.connect();
        const std::lock_guard lock(guard);
        attachment = IBDatabase1.handleValue();
    }

    // Closes the statement, rolls back what is not committed and detaches;
    // never raises.
    void end() noexcept
    {
        IBQuery1.close();
        {
            const std::lock_guard lock(guard);
            attachment = 0; // never cut once it may be gone
        }
        IBDatabase1.abandon();
    }

    // From the caller's clock, its deadline passed: the call waiting on the
    // server fails at once, where the client can cut it.
    void cut()
    {
        const std::lock_guard lock(guard);
        deadlinePassed = true;
        if (!attachment || !client->canCancel())
            return;
        hostdb::StatusVector status;
        isc_db_handle handle = attachment;
        client->api().cancelOperation(status.get(), &handle, fb_cancel_abort);
    }

    // The caller waits no more: the session is its call's, and its turn at
    // the gate is free.
    void giveUp()
    {
        unsigned turn = 0;
        {
            const std::lock_guard lock(guard);
            givenUp = true;
            turn = gateTurn;
        }
        gate->leave(turn);
    }

    // The call's clock had to cut it (its deadline passed).
    bool wasCut()
    {
        const std::lock_guard lock(guard);
        return deadlinePassed;
    }

    // On the call's thread, as the last thing before the commit: a session
    // given up never commits, as nobody is told of its outcome; otherwise
    // the commit counts as sent from now on.
    void commit()
    {
        {
            const std::lock_guard lock(guard);
            if (givenUp)
                throw DatabaseError("The replacement was given up before its commit");
            commitSent = true;
        }
        IBTransaction1.commit();
    }
    bool sentCommit()
    {
        const std::lock_guard lock(guard);
        return commitSent;
    }

    std::shared_ptr<const hostdb::Client> client;
    std::shared_ptr<Gate> gate;
    hostdb::Transaction IBTransaction1;
    hostdb::Database IBDatabase1;
    hostdb::Query IBQuery1;

    std::mutex guard;
    isc_db_handle attachment = 0;
    unsigned gateTurn = 0;
    bool givenUp = false;
    bool deadlinePassed = false;
    bool commitSent = false;
};

// A lookup between its halves: where and for which counter its first half
// ran, and how it ended.
struct HostDatabase::Lookup
{
    std::string dbPath;
    std::string windowId;
    SessionPtr session; // null when the first half failed
    Failure failure;
    // The lookup's deadline: its second half, when run by a later call than
    // the first, has one of its own.
    std::chrono::steady_clock::time_point deadline;
};

HostDatabase::HostDatabase(Credentials c, const std::string& clientLibrary)
    : HostDatabase(std::move(c), clientLibrary, Bounds{})
{}

HostDatabase::HostDatabase(Credentials c, const std::string& clientLibrary, Bounds b)
    : client(std::make_shared<const hostdb::Client>(clientLibrary)), gate(std::make_shared<Gate>()),
      credentials(std::move(c)), bounds(b)
{}

HostDatabase::~HostDatabase()
{
    takeLookups(false);
}

unsigned HostDatabase::takeLookups(bool beside) noexcept
{
    SessionPtr earlier;
    std::unique_ptr<Lookup> first;
    unsigned generation = 0;
    {
        const std::lock_guard lock(lookupGuard);
        earlier = std::exchange(detaching, nullptr);
        first = std::move(begun);
        generation = ++lookupGeneration;
    }
    const auto end = [this, beside](SessionPtr session) {
        beside ? closeBeside(std::move(session)) : close(std::move(session));
    };
    end(std::move(earlier));
    if (first)
        end(std::move(first->session));
    return generation;
}

HostDatabase::SessionPtr HostDatabase::newSession() const
{
    return std::make_shared<Session>(client, gate, bounds);
}

template <typename Call>
auto HostDatabase::bounded(const SessionPtr& session, Clock::time_point deadline, Call call)
{
    using Result = decltype(call(*session));
    struct Run
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::optional<Result> result;
        std::exception_ptr error;
    };
    const auto run = std::make_shared<Run>();
    // The thread holds the session, which it ends should it be the last,
    // and counts as running until it has let go of it.
    auto body = [run, held = SessionPtr(session), call, running = threads]() mutable {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(call(*held));
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(run->mutex);
            run->result = std::move(result);
            run->error = error;
            run->done = true;
        }
        run->ended.notify_all();
        held.reset();
        --*running;
    };
    const Clock::time_point began = Clock::now();
    ++*threads;
    try {
        std::thread(body).detach();
    } catch (const std::system_error&) {
        body(); // no thread to spare: the call runs unbounded
    }
    std::unique_lock lock(run->mutex);
    const auto done = [&] {
        return run->done;
    };
    if (!run->ended.wait_until(lock, deadline, done)) {
        lock.unlock();
        session->cut();
        lock.lock();
        if (!run->ended.wait_for(lock, bounds.giveUp, done)) {
            lock.unlock();
            session->giveUp();
            throw LeftBehind(std::chrono::ceil<std::chrono::seconds>(deadline - began));
        }
    }
    if (run->error)
        std::rethrow_exception(run->error);
    return std::move(*run->result);
}

void HostDatabase::close(SessionPtr session) noexcept
{
    if (!session)
        return;
    try {
        bounded(session, Clock::now() + bounds.lookup, [](Session& s) {
            s.end();
            return true;
        });
    } catch (...) {
        // Given up: the session ends on its call's thread, if ever.
    }
}

void HostDatabase::closeBeside(SessionPtr session) noexcept
{
    if (!session)
        return;
    try {
        // Nobody waits for it: it needs no clock.
        ++*threads;
        std::thread([held = session, running = threads]() mutable {
            held->end();
            held.reset();
            --*running;
        }).detach();
    } catch (const std::system_error&) {
        --*threads;
        close(std::move(session));
    }
}

HostDatabase::Lookup HostDatabase::beginLookup(const std::string& dbPath, const alldata& data)
{
    Lookup lookup{dbPath, data.windowId, newSession(), {}, Clock::now() + bounds.lookup};
    try {
        bounded(
            lookup.session, lookup.deadline,
            [dbPath, data, credentials = credentials, stepByStepOnly = stepByStepOnly](Session& s) {
                try {
                    s.connect(dbPath, credentials);
                    checkCounterNumber(data);
                    prepareLookup(s.IBQuery1, stepByStepOnly);
                } catch (...) {
                    s.end();
                    throw;
                }
                return true;
            });
    } catch (const DatabaseError& e) {
        lookup.failure = describeFailure(e);
        lookup.session.reset(); // ended, or left to its call
    }
    return lookup;
}

bool HostDatabase::finishLookup(Lookup& lookup, alldata& data)
{
    failure = lookup.failure;
    if (!lookup.session)
        return false; // connecting failed, or the counter number is none
    try {
        // The call reads into a copy of its own: a call given up never
        // writes into `data`.
        data = bounded(lookup.session, lookup.deadline,
                       [facts = data, stepByStepOnly = stepByStepOnly](Session& s) mutable {
                           try {
                               readBinding(s.IBQuery1, stepByStepOnly, facts);
                               s.IBQuery1.close();
                               s.IBTransaction1.commit();
                           } catch (const DatabaseError& e) {
                               s.end();
                               throw ReadFailed{e, std::move(facts)};
                           }
                           return facts;
                       });
        return true;
    } catch (const ReadFailed& e) {
        data = e.facts; // what was read before the error stays
        failure = describeFailure(e.error);
    } catch (const DatabaseError& e) {
        failure = describeFailure(e);
    }
    lookup.session.reset();
    return false;
}

bool HostDatabase::ReadWindowBinding(const std::string& dbPath, alldata& data)
{
    takeLookups(true);
    Lookup lookup = beginLookup(dbPath, data);
    const bool ok = finishLookup(lookup, data);
    close(std::move(lookup.session));
    return ok;
}

void HostDatabase::BeginWindowBinding(const std::string& dbPath, const alldata& data)
{
    const unsigned generation = takeLookups(true);
    failure = {};
    auto lookup = std::make_unique<Lookup>(beginLookup(dbPath, data));
    failure = lookup->failure;
    {
        const std::lock_guard lock(lookupGuard);
        // An operation that began meanwhile ended this lookup as it would
        // have ended one already begun: the second half does it all anew.
        if (generation == lookupGeneration) {
            begun = std::move(lookup);
            return;
        }
    }
    closeBeside(std::move(lookup->session));
}

bool HostDatabase::FinishWindowBinding(const std::string& dbPath, alldata& data)
{
    std::unique_ptr<Lookup> first;
    SessionPtr earlier;
    {
        const std::lock_guard lock(lookupGuard);
        first = std::move(begun);
        earlier = std::exchange(detaching, nullptr);
    }
    closeBeside(std::move(earlier));
    if (first && first->dbPath == dbPath && first->windowId == data.windowId) {
        first->deadline = Clock::now() + bounds.lookup; // the second half's own
    } else {
        if (first)
            closeBeside(std::move(first->session));
        first = std::make_unique<Lookup>(beginLookup(dbPath, data));
    }
    const bool ok = finishLookup(*first, data);
    // The session stays until DetachDatabase() or the next lookup.
    const std::lock_guard lock(lookupGuard);
    detaching = std::move(first->session);
    return ok;
}

void HostDatabase::DetachDatabase()
{
    takeLookups(false); // nothing is pending: the lookup committed, or never began
}

HostDatabase::Outcome HostDatabase::ReplaceRegistrar(const std::string& dbPath, alldata& data)
{
    const Clock::time_point began = Clock::now();
    // A lookup left attached is detached beside it; one begun meanwhile is
    // ended after it: its transaction would not see what this one wrote.
    takeLookups(true);
    struct EndsLookupsBegunMeanwhile
    {
        HostDatabase& db;
        ~EndsLookupsBegunMeanwhile() { db.takeLookups(true); }
    } endsLookups{*this};
    const SessionPtr session = newSession();
    Outcome failed;
    try {
        // Nothing is sent before the connection is made.
        bounded(session, std::min(began + bounds.connect, began + bounds.replacement),
                [dbPath, credentials = credentials](Session& s) {
                    try {
                        s.connect(dbPath, credentials);
                    } catch (...) {
                        s.end();
                        throw;
                    }
                    return true;
                });
    } catch (const DatabaseError& e) {
        failed.error = e.what();
        return failed;
    }
    try {
        // The call works on a copy of its own: a call given up never writes
        // into `data`.
        auto [outcome, facts] =
            bounded(session, began + bounds.replacement,
                    [facts = data, stepByStepOnly = stepByStepOnly](Session& s) mutable {
                        try {
                            Outcome outcome = replace(s.IBQuery1, stepByStepOnly, facts);
                            s.IBQuery1.close();
                            s.commit();
                            // Committed: what the detach answers changes nothing.
                            s.end();
                            return std::make_pair(std::move(outcome), std::move(facts));
                        } catch (...) {
                            s.end();
                            throw;
                        }
                    });
        data = std::move(facts);
        return outcome;
    } catch (const LeftBehind& e) {
        failed.error = e.what();
        failed.timedOut = failed.leftBehind = true;
    } catch (const DatabaseError& e) {
        failed.error = e.what();
        // Once the commit has been sent, an error no longer means that
        // nothing was written: the server may have committed and its answer
        // been lost; nor does one after the connection was cut at the
        // deadline.
        failed.timedOut = session->wasCut();
        failed.outcomeUnknown = session->sentCommit() && !failed.timedOut;
    }
    return failed;
}
