#include "Firebird.h"

#include "hostdb/HostDbError.h"
#include "workstation/CodePage.h"
#include "workstation/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace hostdb {

namespace {

// The connection's character set, by name for the attach and by number for
// the parameters sent in it.
const char* connectionCharSetName()
{
    return kConnectionText == ConnectionText::Windows1251 ? "WIN1251" : "UTF8";
}
short connectionCharSet()
{
    return kConnectionText == ConnectionText::Windows1251 ? kCharSetWin1251 : kCharSetUtf8;
}

// The longest text a parameter can carry: its descriptor's length is a
// short.
constexpr short kLongestParameter = std::numeric_limits<short>::max();

// The columns a query is first described with: the host tables have fewer;
// a result with more is described again.
constexpr short kColumnsAtFirst = 24;
constexpr short kParametersAtFirst = 4;

// The error codes of a status vector, in their order: each isc_arg_gds entry,
// the primary error and the ones that detail it.
std::vector<intptr_t> errorCodes(const ISC_STATUS* vector)
{
    std::vector<intptr_t> codes;
    for (const ISC_STATUS* item = vector; item && *item != isc_arg_end;) {
        const ISC_STATUS kind = item[0];
        if (kind == isc_arg_gds)
            codes.push_back(item[1]);
        item += kind == isc_arg_cstring ? 3 : 2; // a counted string has a length and a pointer
    }
    return codes;
}

// A descriptor area of `count` variables in `area` (kept aligned for the
// pointers it holds).
XSQLDA* describedArea(std::vector<std::uint64_t>& area, short count)
{
    const std::size_t bytes = XSQLDA_LENGTH(count);
    area.assign((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    auto* sqlda = reinterpret_cast<XSQLDA*>(area.data());
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = count;
    return sqlda;
}

XSQLDA* areaOf(std::vector<std::uint64_t>& area)
{
    return area.empty() ? nullptr : reinterpret_cast<XSQLDA*>(area.data());
}

bool isText(short type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

// How text of a column or parameter of `charSet` crosses: as the host's
// Windows-1251 bytes (a column of NONE, which the server passes as stored,
// and every text of a WIN1251 connection), as it is (OCTETS), or as UTF-8.
bool crossesAsWindows1251(short charSet)
{
    return charSet == kCharSetNone ||
           (charSet != kCharSetOctets && kConnectionText == ConnectionText::Windows1251);
}

// The program's text as the host's code page, or the server's own error when
// a character has no place in it.
std::string toWindows1251(const std::string& text)
{
    std::string bytes = utf8ToCp1251(text);
    if (cp1251ToUtf8(bytes) != text)
        throw DatabaseError("Cannot transliterate character between character sets",
                            {isc_transliteration_failed});
    return bytes;
}

std::string outgoing(const std::string& text)
{
    return kConnectionText == ConnectionText::Windows1251 ? toWindows1251(text) : text;
}

// A parameter block item: its tag, its length in one byte, its value.
void addItem(std::string& block, char tag, std::string_view value)
{
    if (value.size() > 255)
        throw DatabaseError("connection parameter too long");
    block += tag;
    block += static_cast<char>(value.size());
    block += value;
}
void addInteger(std::string& block, char tag, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                           static_cast<char>((value >> 16) & 0xff),
                           static_cast<char>((value >> 24) & 0xff)};
    addItem(block, tag, std::string_view(bytes, sizeof bytes));
}

// The transaction item that bounds the wait for a locked row, where the
// server has one: Firebird 2.0 and later read item 21 (isc_tpb_lock_timeout)
// as the bound in seconds; InterBase 7.5 and later read the same 21 as a flag
// (no savepoint) and the bytes after it as other items, and take the bound as
// item 23 (a four-byte number of seconds) from InterBase 2017 (version 13)
// on. Every other server gets the plain wait.
constexpr char kTpbInterBaseWaitTime = 23;

void addLockWaitBound(std::string& tpb, const ServerVersion& server, std::uint32_t seconds)
{
    if (server.atLeast(ServerVersion::Kind::Firebird, 2))
        addInteger(tpb, isc_tpb_lock_timeout, seconds);
    else if (server.atLeast(ServerVersion::Kind::InterBase, 13))
        addInteger(tpb, kTpbInterBaseWaitTime, seconds);
}

// An integer column's stored value, unscaled: SQL_SHORT, SQL_LONG or
// SQL_INT64 as the server sent it.
std::int64_t storedInteger(short type, const char* data)
{
    if (type == SQL_SHORT) {
        std::int16_t value = 0;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    if (type == SQL_LONG) {
        std::int32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    std::int64_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// A floating-point column's stored value: SQL_FLOAT or SQL_DOUBLE.
double storedFloat(short type, const char* data)
{
    if (type == SQL_FLOAT) {
        float value = 0;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

std::int64_t powerOfTen(int exponent)
{
    std::int64_t value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

} // namespace

ServerVersion ServerVersion::fromAnswer(std::string_view answer)
{
    // The number at `at`, major.minor; false when there is none.
    const auto readNumber = [&](std::size_t at, ServerVersion& version) {
        const char* end = answer.data() + answer.size();
        const auto major = std::from_chars(answer.data() + at, end, version.major);
        if (major.ec != std::errc() || major.ptr == answer.data() + at)
            return false;
        if (major.ptr != end && *major.ptr == '.')
            std::from_chars(major.ptr + 1, end, version.minor);
        return true;
    };
    ServerVersion version;
    const auto firebird = answer.find("Firebird ");
    if (firebird != std::string_view::npos &&
        readNumber(firebird + std::strlen("Firebird "), version)) {
        version.kind = Kind::Firebird;
        return version;
    }
    const auto level = answer.find("-V");
    if (firebird == std::string_view::npos && level != std::string_view::npos &&
        readNumber(level + 2, version)) {
        version.kind = Kind::InterBase;
        return version;
    }
    return {};
}

bool DatabaseError::has(intptr_t code) const
{
    return std::find(errorCodes.begin(), errorCodes.end(), code) != errorCodes.end();
}

// ---- Client -----------------------------------------------------------------

Client::Client(const std::string& libraryFile) : library(libraryFile)
{
    bool complete = library.loaded();
    const auto required = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(library.entryPoint(name));
        complete = complete && call;
    };
    const auto optional = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(library.entryPoint(name));
    };
    if (complete) {
        required(calls.attach, "isc_attach_database");
        required(calls.detach, "isc_detach_database");
        required(calls.databaseInfo, "isc_database_info");
        required(calls.startMultiple, "isc_start_multiple");
        required(calls.commit, "isc_commit_transaction");
        required(calls.rollback, "isc_rollback_transaction");
        required(calls.allocateStatement, "isc_dsql_allocate_statement");
        required(calls.prepare, "isc_dsql_prepare");
        required(calls.describe, "isc_dsql_describe");
        required(calls.describeBind, "isc_dsql_describe_bind");
        required(calls.execute, "isc_dsql_execute");
        required(calls.fetch, "isc_dsql_fetch");
        required(calls.freeStatement, "isc_dsql_free_statement");
        required(calls.executeImmediate, "isc_dsql_execute_immediate");
        optional(calls.interpret, "fb_interpret");
        optional(calls.interpretOld, "isc_interprete");
        optional(calls.cancelOperation, "fb_cancel_operation");
    }
    if (!complete || (!calls.interpret && !calls.interpretOld))
        throw HostDbError(HostDbError::Kind::ClientLibraryMissing, kClientLibraryName);
}

std::string Client::interpret(const ISC_STATUS* status) const
{
    std::string message;
    char line[1024];
    const auto add = [&] {
        if (!message.empty())
            message += '\n';
        message += line;
    };
    if (calls.interpret) {
        const ISC_STATUS* cursor = status;
        while (cursor && calls.interpret(line, sizeof line, &cursor) > 0)
            add();
    } else {
        // The older call takes a cursor it may move, and a buffer of at least
        // 512 bytes.
        std::vector<ISC_STATUS> copy(status, status + ISC_STATUS_LENGTH);
        ISC_STATUS* cursor = copy.data();
        while (cursor && calls.interpretOld(line, &cursor) > 0)
            add();
    }
    while (!message.empty() && (message.back() == '.' || message.back() == '\n'))
        message.pop_back();
    if (kConnectionText == ConnectionText::Windows1251)
        message = cp1251ToUtf8(message); // the server's texts come in the connection's code page
    return message;
}

void Client::check(const ISC_STATUS* status) const
{
    if (status[0] == isc_arg_gds && status[1] != 0)
        throw DatabaseError(interpret(status), errorCodes(status));
}

// ---- Transaction ------------------------------------------------------------

Transaction::~Transaction()
{
    rollback();
}

isc_tr_handle* Transaction::startIfIdle(Database& database)
{
    if (handle)
        return &handle;
    // The server's defaults (concurrency, read and write, wait for a lock),
    // the wait bounded where the server can bound it, in its own item. A
    // server that refuses the block all the same ("invalid format" or "invalid
    // parameter" for the transaction parameter block) is asked again without
    // the bound, and so is every later transaction of the connection.
    for (;;) {
        std::string tpb{static_cast<char>(isc_tpb_version3), static_cast<char>(isc_tpb_concurrency),
                        static_cast<char>(isc_tpb_write), static_cast<char>(isc_tpb_wait)};
        const std::size_t plain = tpb.size();
        if (!database.lockTimeoutRefused)
            addLockWaitBound(tpb, database.server, static_cast<std::uint32_t>(lockTimeout.count()));
        struct
        {
            isc_db_handle* database;
            int length; // a long in older headers, the same place in memory
            const char* block;
        } teb{database.handle(), static_cast<int>(tpb.size()), tpb.data()};
        StatusVector status;
        isc_tr_handle started = 0;
        client.api().startMultiple(status.get(), &started, 1, &teb);
        if (status.failed() && tpb.size() > plain &&
            (status.vector[1] == isc_bad_tpb_form || status.vector[1] == isc_bad_tpb_content)) {
            database.lockTimeoutRefused = true;
            continue;
        }
        client.check(status.get());
        handle = started;
        return &handle;
    }
}

void Transaction::commit()
{
    if (!handle)
        return;
    StatusVector status;
    client.api().commit(status.get(), &handle);
    client.check(status.get()); // on failure the transaction stays, for rollback()
    handle = 0;
}

void Transaction::rollback() noexcept
{
    if (!handle)
        return;
    StatusVector status;
    client.api().rollback(status.get(), &handle);
    handle = 0; // after a failure the server rolls it back with the connection
}

// ---- Database ---------------------------------------------------------------

Database::~Database()
{
    abandon();
}

void Database::connect()
{
    if (attachment)
        return;
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    for (const std::string& line : params) {
        const auto equals = line.find('=');
        const std::string name = line.substr(0, equals);
        const std::string value =
            equals == std::string::npos ? std::string() : line.substr(equals + 1);
        if (equalsIgnoringAsciiCase(name, "user_name"))
            addItem(dpb, isc_dpb_user_name, outgoing(value));
        else if (equalsIgnoringAsciiCase(name, "password"))
            addItem(dpb, isc_dpb_password, outgoing(value));
    }
    addItem(dpb, isc_dpb_lc_ctype, connectionCharSetName());
    addInteger(dpb, isc_dpb_sql_dialect, 3);
    addInteger(dpb, isc_dpb_connect_timeout, static_cast<std::uint32_t>(connectTimeout.count()));
    if (dpb.size() > static_cast<std::size_t>(std::numeric_limits<short>::max()))
        throw DatabaseError("connection parameters too long");

    const std::string name = outgoing(databaseName);
    StatusVector status;
    isc_db_handle opened = 0;
    client.api().attach(status.get(), 0, name.c_str(), &opened, static_cast<short>(dpb.size()),
                        dpb.data());
    client.check(status.get());
    attachment = opened;
    ++attachments;
    lockTimeoutRefused = false;

    // A database of a lower dialect is spoken to in its own, without a word;
    // the server's kind and version decide the transactions' items. Both are
    // asked once, in one call; an answer missing leaves dialect 3 and a
    // server of unknown kind.
    dialect = 3;
    server = {};
    const char items[] = {isc_info_db_sql_dialect, isc_info_version, isc_info_end};
    char answer[600] = {};
    StatusVector infoStatus;
    client.api().databaseInfo(infoStatus.get(), &attachment, sizeof items, items, sizeof answer,
                              answer);
    if (infoStatus.failed())
        return;
    const auto byte = [&](std::size_t i) {
        return i < sizeof answer ? static_cast<unsigned>(static_cast<unsigned char>(answer[i]))
                                 : 0u;
    };
    // Each answer: its item, its length in two bytes, its value.
    for (std::size_t at = 0; at + 3 <= sizeof answer;) {
        const unsigned item = byte(at);
        const std::size_t length = byte(at + 1) | (byte(at + 2) << 8);
        const std::size_t value = at + 3;
        if (item == isc_info_end || item == isc_info_truncated || value + length > sizeof answer)
            break;
        if (item == isc_info_db_sql_dialect) {
            unsigned reported = 0;
            for (std::size_t i = 0; i < length && i < 4; ++i)
                reported |= byte(value + i) << (8 * i);
            if (reported >= 1 && reported < 3)
                dialect = reported;
        } else if (item == isc_info_version && length >= 2) {
            // A count of texts, then each text with its length in one byte:
            // the server's own is the first.
            const std::size_t size = std::min<std::size_t>(byte(value + 1), length - 2);
            server = ServerVersion::fromAnswer(std::string_view(answer + value + 2, size));
        }
        at = value + length;
    }
}

void Database::disconnect()
{
    if (!attachment)
        return;
    transaction.commit();
    StatusVector status;
    client.api().detach(status.get(), &attachment);
    client.check(status.get());
    attachment = 0;
}

void Database::abandon() noexcept
{
    transaction.rollback();
    detach();
}

void Database::detach() noexcept
{
    if (!attachment)
        return;
    StatusVector status;
    client.api().detach(status.get(), &attachment);
    attachment = 0; // after a failure the connection is the client's to end
}

// ---- Query ------------------------------------------------------------------

Query::Query(std::string name, const Client& client, Database& database)
    : name(std::move(name)), client(client), database(database)
{}

Query::~Query()
{
    close();
}

void Query::closeCursor() noexcept
{
    if (cursorOpen && statement) {
        StatusVector status;
        client.api().freeStatement(status.get(), &statement, DSQL_close);
    }
    cursorOpen = false;
    atEnd = true;
}

void Query::close() noexcept
{
    closeCursor();
    if (statement && database.connected()) {
        StatusVector status;
        client.api().freeStatement(status.get(), &statement, DSQL_drop);
    }
    statement = 0; // a statement of a connection that is gone went with it
    preparedSql.clear();
    outputArea.clear();
    inputArea.clear();
    outputData.clear();
    outputNulls.clear();
    inputData.clear();
    columns.clear();
}

void Query::prepare()
{
    close();
    if (!database.connected())
        throw DatabaseError(name + ": Database not open");
    isc_tr_handle* transaction = database.defaultTransaction().startIfIdle(database);

    StatusVector status;
    client.api().allocateStatement(status.get(), database.handle(), &statement);
    client.check(status.get());
    preparedOn = database.attachmentNumber();

    const std::string text = outgoing(sql);
    if (text.size() > std::numeric_limits<unsigned short>::max())
        throw DatabaseError(name + ": statement too long");
    XSQLDA* output = describedArea(outputArea, kColumnsAtFirst);
    client.api().prepare(status.get(), transaction, &statement,
                         static_cast<unsigned short>(text.size()), text.c_str(),
                         static_cast<unsigned short>(database.sqlDialect()), output);
    client.check(status.get());
    preparedSql = sql;
    if (output->sqld > output->sqln) {
        output = describedArea(outputArea, output->sqld);
        client.api().describe(status.get(), &statement, SQLDA_VERSION1, output);
        client.check(status.get());
    }
    XSQLDA* input = describedArea(inputArea, kParametersAtFirst);
    client.api().describeBind(status.get(), &statement, SQLDA_VERSION1, input);
    client.check(status.get());
    if (input->sqld > input->sqln) {
        input = describedArea(inputArea, input->sqld);
        client.api().describeBind(status.get(), &statement, SQLDA_VERSION1, input);
        client.check(status.get());
    }
    describeColumns();
}

void Query::describeColumns()
{
    // Every column is fetched in its own type, into a buffer of the size the
    // server gave: a column the program never reads (a date, a blob's id, a
    // number of any size) is fetched as well and costs nothing.
    XSQLDA* output = areaOf(outputArea);
    const short count = output->sqld;
    output->sqln = count;
    outputData.assign(static_cast<std::size_t>(count), {});
    outputNulls.assign(static_cast<std::size_t>(count), 0);
    columns.clear();
    for (short i = 0; i < count; ++i) {
        XSQLVAR& v = output->sqlvar[i];
        const auto index = static_cast<std::size_t>(i);
        Column c;
        c.alias.assign(v.aliasname,
                       static_cast<std::size_t>(std::max<short>(v.aliasname_length, 0)));
        c.type = static_cast<short>(v.sqltype & ~1);
        c.scale = v.sqlscale;
        c.subType = v.sqlsubtype;
        c.length = static_cast<unsigned short>(v.sqllen);
        const std::size_t size =
            static_cast<std::size_t>(v.sqllen) + (c.type == SQL_VARYING ? sizeof(short) : 0);
        outputData[index].assign(std::max<std::size_t>(size, 1), 0);
        v.sqldata = outputData[index].data();
        v.sqltype = static_cast<short>(v.sqltype | 1); // nullable: every column has its indicator
        v.sqlind = &outputNulls[index];
        columns.push_back(std::move(c));
    }
}

void Query::bind(const std::vector<std::string>& parameters)
{
    // Every parameter goes as text; the server converts it to the
    // parameter's own type, or fails with its conversion error. Text for a
    // column of NONE goes as the host's Windows-1251 bytes.
    XSQLDA* input = areaOf(inputArea);
    const short count = input ? input->sqld : 0;
    if (static_cast<std::size_t>(count) != parameters.size())
        throw DatabaseError(name + ": " + std::to_string(count) + " parameters expected, " +
                            std::to_string(parameters.size()) + " given");
    if (count == 0)
        return;
    input->sqln = count;
    inputData.assign(parameters.size(), {});
    for (short i = 0; i < count; ++i) {
        XSQLVAR& v = input->sqlvar[i];
        const auto index = static_cast<std::size_t>(i);
        const short described = static_cast<short>(v.sqltype & ~1);
        short charSet = connectionCharSet();
        if (isText(described) && (v.sqlsubtype & 0xff) <= kCharSetOctets)
            charSet = static_cast<short>(v.sqlsubtype & 0xff);
        inputData[index] =
            crossesAsWindows1251(charSet) ? toWindows1251(parameters[index]) : parameters[index];
        // The descriptor's length is a signed 16-bit number: a longer text
        // would be read by the client past its end. No column of the server
        // holds more than that.
        if (inputData[index].size() > static_cast<std::size_t>(kLongestParameter))
            throw DatabaseError(name + ": parameter " + std::to_string(i + 1) +
                                    " too long: " + std::to_string(inputData[index].size()) +
                                    " bytes, at most " + std::to_string(kLongestParameter),
                                {isc_string_truncation});
        v.sqltype = SQL_TEXT;
        v.sqlsubtype = charSet;
        v.sqlscale = 0;
        v.sqllen = static_cast<short>(inputData[index].size());
        v.sqldata = inputData[index].data();
        v.sqlind = nullptr;
    }
}

void Query::prepareAndBind(const std::vector<std::string>& parameters)
{
    // A statement prepared ahead on this very connection is run as it is; any
    // other text is prepared now.
    if (statement && preparedSql == sql && preparedOn == database.attachmentNumber() &&
        database.connected())
        closeCursor();
    else
        prepare();
    bind(parameters);
}

void Query::fetch()
{
    StatusVector status;
    const ISC_STATUS fetched =
        client.api().fetch(status.get(), &statement, SQLDA_VERSION1, areaOf(outputArea));
    if (fetched == 100) {
        atEnd = true;
        return;
    }
    client.check(status.get());
    atEnd = false;
}

void Query::open(const std::vector<std::string>& parameters)
{
    prepareAndBind(parameters);
    isc_tr_handle* transaction = database.defaultTransaction().startIfIdle(database);
    StatusVector status;
    client.api().execute(status.get(), transaction, &statement, SQLDA_VERSION1, areaOf(inputArea));
    client.check(status.get());
    cursorOpen = true;
    fetch();
}

void Query::next()
{
    if (!cursorOpen || atEnd)
        return;
    fetch();
}

void Query::execSql(const std::vector<std::string>& parameters)
{
    prepareAndBind(parameters);
    isc_tr_handle* transaction = database.defaultTransaction().startIfIdle(database);
    StatusVector status;
    client.api().execute(status.get(), transaction, &statement, SQLDA_VERSION1, areaOf(inputArea));
    client.check(status.get());
}

std::size_t Query::columnIndex(std::string_view wanted) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalsIgnoringAsciiCase(columns[i].alias, wanted))
            return i;
    throw DatabaseError(name + ": Field '" + std::string(wanted) + "' not found");
}

bool Query::isNull(std::size_t index) const
{
    return atEnd || outputNulls[index] != 0;
}

std::string Query::asString(std::string_view wanted) const
{
    const std::size_t index = columnIndex(wanted);
    if (isNull(index))
        return {};
    const Column& c = columns[index];
    const char* data = outputData[index].data();
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        std::string bytes;
        if (c.type == SQL_VARYING) {
            std::uint16_t length = 0;
            std::memcpy(&length, data, sizeof length);
            bytes.assign(data + sizeof length, std::min<std::size_t>(length, c.length));
        } else {
            bytes.assign(data, c.length);
        }
        return crossesAsWindows1251(static_cast<short>(c.subType & 0xff)) ? cp1251ToUtf8(bytes)
                                                                          : bytes;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        std::int64_t value = storedInteger(c.type, data);
        if (c.scale >= 0)
            return std::to_string(value * powerOfTen(c.scale));
        // A scaled number: its digits with the point set in.
        const std::int64_t divisor = powerOfTen(-c.scale);
        const std::uint64_t magnitude =
            value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : std::uint64_t(value);
        std::string fraction = std::to_string(magnitude % static_cast<std::uint64_t>(divisor));
        fraction.insert(0, static_cast<std::size_t>(-c.scale) - fraction.size(), '0');
        return (value < 0 ? "-" : "") +
               std::to_string(magnitude / static_cast<std::uint64_t>(divisor)) + "." + fraction;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        const double value = storedFloat(c.type, data);
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, value);
        return std::string(text, result.ptr);
    }
    default:
        throw DatabaseError(name + ": Field '" + c.alias + "' cannot be read as text");
    }
}

std::size_t Query::textCapacity(std::string_view wanted) const
{
    const Column& c = columns[columnIndex(wanted)];
    if (!isText(c.type))
        return 0;
    // The length is in bytes of the column's character set as it crosses:
    // as stored (NONE, OCTETS: one a character), or the connection's.
    const short charSet = static_cast<short>(c.subType & 0xff);
    const std::size_t widest = charSet == kCharSetUtf8 ? 4 : charSet == kCharSetUnicodeFss ? 3 : 1;
    return c.length / widest;
}

std::int32_t Query::asInteger(std::string_view wanted) const
{
    const std::size_t index = columnIndex(wanted);
    if (isNull(index))
        return 0;
    const Column& c = columns[index];
    const char* data = outputData[index].data();
    const auto inRange = [&](auto value) {
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            throw DatabaseError(name + ": Field '" + c.alias + "': Integer overflow");
        return static_cast<std::int32_t>(value);
    };
    // An identifier with a fraction names no row: it is never rounded to
    // the number of another.
    const auto notWhole = [&] {
        return DatabaseError(name + ": Field '" + c.alias + "': " + asString(wanted) +
                             " is not a whole number");
    };
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        std::int64_t value = storedInteger(c.type, data);
        if (c.scale < 0) {
            const std::int64_t divisor = powerOfTen(-c.scale);
            if (value % divisor != 0)
                throw notWhole();
            return inRange(value / divisor);
        }
        if (c.scale > 0) {
            const std::int64_t factor = powerOfTen(c.scale);
            if (value > std::numeric_limits<std::int32_t>::max() / factor ||
                value < std::numeric_limits<std::int32_t>::min() / factor)
                return inRange(std::numeric_limits<std::int64_t>::max());
            value *= factor;
        }
        return inRange(value);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        const double value = storedFloat(c.type, data);
        if (!std::isfinite(value))
            return inRange(std::numeric_limits<std::int64_t>::max());
        if (std::trunc(value) != value)
            throw notWhole();
        return inRange(value);
    }
    case SQL_TEXT:
    case SQL_VARYING: {
        const std::string text = asString(wanted);
        const auto first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            return 0;
        const auto last = text.find_last_not_of(' ');
        std::int64_t value = 0;
        const char* begin = text.data() + first;
        const char* end = text.data() + last + 1;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || stop != end ||
            value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            throw DatabaseError("'" + text + "' is not a valid integer value");
        return static_cast<std::int32_t>(value);
    }
    default:
        throw DatabaseError(name + ": Field '" + c.alias + "' cannot be read as an integer");
    }
}

} // namespace hostdb
