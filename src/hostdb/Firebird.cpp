#include "Firebird.h"

#include "hostdb/HostDbError.h"
#include "workstation/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

using namespace Firebird;

namespace hostdb {

namespace {

constexpr unsigned kCharSetUtf8 = 4;
constexpr unsigned kNumberAsTextLength = 64;

using ParameterBlock = Handle<IXpbBuilder>;

// Ends the held object with `end` (its rollback, detach, free or close), which
// releases the object when it succeeds; after a failure it is released here.
// The holder is empty afterwards either way; never raises.
template <typename Interface, typename End>
void endAndLetGo(const Client& client, Handle<Interface>& held, End end) noexcept
{
    if (!held)
        return;
    Status status(client);
    end(held.get(), status.get());
    if (status.failed())
        held.reset();
    else
        held.released();
}

// The error codes of a status vector, in their order: each isc_arg_gds entry,
// the primary error and the ones that detail it.
std::vector<intptr_t> errorCodes(const intptr_t* vector)
{
    std::vector<intptr_t> codes;
    for (const intptr_t* item = vector; item && *item != isc_arg_end;) {
        const intptr_t kind = item[0];
        if (kind == isc_arg_gds)
            codes.push_back(item[1]);
        item += kind == isc_arg_cstring ? 3 : 2; // a counted string has a length and a pointer
    }
    return codes;
}

// The metadata of `described` with its columns turned into UTF-8 varying text
// of the length `lengthOf(column)` gives; a column it gives 0 for keeps its
// own type.
template <typename LengthOf>
IMessageMetadata* asUtf8Text(Status& status, IMessageMetadata* described, LengthOf lengthOf)
{
    const unsigned count = described->getCount(status.get());
    status.check();
    Handle<IMetadataBuilder> builder(described->getBuilder(status.get()));
    status.check();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned length = lengthOf(i);
        if (length == 0)
            continue;
        builder->setType(status.get(), i, SQL_VARYING);
        builder->setLength(status.get(), i, length); // setType keeps the old length
        builder->setSubType(status.get(), i, 0);
        builder->setScale(status.get(), i, 0);
        builder->setCharSet(status.get(), i, kCharSetUtf8);
        status.check();
    }
    IMessageMetadata* metadata = builder->getMetadata(status.get());
    status.check();
    return metadata;
}

} // namespace

bool DatabaseError::has(intptr_t code) const
{
    return std::find(errorCodes.begin(), errorCodes.end(), code) != errorCodes.end();
}

// ---- Client -----------------------------------------------------------------

Client::Client(const std::string& libraryFile) : library(libraryFile)
{
    using MasterFunction = IMaster*(ISC_EXPORT*)();
    const auto getMaster =
        reinterpret_cast<MasterFunction>(library.entryPoint("fb_get_master_interface"));
    interpretFunction = reinterpret_cast<InterpretFunction>(library.entryPoint("fb_interpret"));
    if (!getMaster || !interpretFunction)
        throw HostDbError(HostDbError::Kind::ClientLibraryMissing, kClientLibraryName);
    masterInterface = getMaster();
    if (!masterInterface)
        throw HostDbError(HostDbError::Kind::ClientLibraryMissing, kClientLibraryName);
    dispatcher.reset(masterInterface->getDispatcher());
}

std::string Client::interpret(const intptr_t* errors) const
{
    std::string message;
    const ISC_STATUS* cursor = errors;
    char line[1024];
    while (cursor && interpretFunction(line, sizeof line, &cursor) > 0) {
        if (!message.empty())
            message += '\n';
        message += line;
    }
    while (!message.empty() && (message.back() == '.' || message.back() == '\n'))
        message.pop_back();
    return message;
}

// ---- Status -----------------------------------------------------------------

Status::Status(const Client& client)
    : client(client), status(client.master()->getStatus()), wrapper(status.get())
{}

Status::~Status() = default;

bool Status::failed() const
{
    return (status->getState() & IStatus::STATE_ERRORS) != 0;
}

void Status::check()
{
    if (!failed())
        return;
    const intptr_t* errors = status->getErrors();
    DatabaseError error(client.interpret(errors), errorCodes(errors));
    wrapper.init();
    throw error;
}

// ---- Transaction ------------------------------------------------------------

Transaction::~Transaction()
{
    rollback();
}

ITransaction* Transaction::startIfIdle(IAttachment* attachment)
{
    if (handle)
        return handle.get();
    Status status(client);
    // The server's defaults (concurrency, read and write, wait for a lock),
    // the wait bounded.
    ParameterBlock tpb(client.util()->getXpbBuilder(status.get(), IXpbBuilder::TPB, nullptr, 0));
    status.check();
    tpb->insertTag(status.get(), isc_tpb_concurrency);
    tpb->insertTag(status.get(), isc_tpb_write);
    tpb->insertTag(status.get(), isc_tpb_wait);
    tpb->insertInt(status.get(), isc_tpb_lock_timeout, static_cast<int>(lockTimeout.count()));
    status.check();
    ITransaction* started = attachment->startTransaction(
        status.get(), tpb->getBufferLength(status.get()), tpb->getBuffer(status.get()));
    status.check();
    handle.reset(started);
    return started;
}

void Transaction::commit()
{
    if (!handle)
        return;
    Status status(client);
    handle->commit(status.get());
    status.check(); // on failure the transaction stays, for rollback()
    handle.released();
}

void Transaction::rollback() noexcept
{
    endAndLetGo(client, handle, [](ITransaction* transaction, CheckStatusWrapper* status) {
        transaction->rollback(status);
    });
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
    Status status(client);
    ParameterBlock dpb(client.util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0));
    status.check();
    for (const std::string& line : params) {
        const auto equals = line.find('=');
        const std::string name = line.substr(0, equals);
        const std::string value =
            equals == std::string::npos ? std::string() : line.substr(equals + 1);
        if (equalsIgnoringAsciiCase(name, "user_name"))
            dpb->insertString(status.get(), isc_dpb_user_name, value.c_str());
        else if (equalsIgnoringAsciiCase(name, "password"))
            dpb->insertString(status.get(), isc_dpb_password, value.c_str());
        status.check();
    }
    dpb->insertString(status.get(), isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
    dpb->insertInt(status.get(), isc_dpb_connect_timeout, static_cast<int>(connectTimeout.count()));
    status.check();

    IAttachment* opened = client.provider()->attachDatabase(status.get(), databaseName.c_str(),
                                                            dpb->getBufferLength(status.get()),
                                                            dpb->getBuffer(status.get()));
    status.check();
    attachment.reset(opened);
    ++attachments;

    // A database of a lower dialect is spoken to in its own, without a word.
    dialect = 3;
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
    unsigned char answer[32] = {};
    attachment->getInfo(status.get(), sizeof items, items, sizeof answer, answer);
    if (!status.failed() && answer[0] == isc_info_db_sql_dialect) {
        const unsigned length = answer[1] | (answer[2] << 8);
        unsigned reported = 0;
        for (unsigned i = 0; i < length && i < 4; ++i)
            reported |= static_cast<unsigned>(answer[3 + i]) << (8 * i);
        if (reported >= 1 && reported < 3)
            dialect = reported;
    }
}

void Database::disconnect()
{
    if (!attachment)
        return;
    transaction.commit();
    detach();
}

void Database::abandon() noexcept
{
    transaction.rollback();
    detach();
}

void Database::detach() noexcept
{
    endAndLetGo(client, attachment,
                [](IAttachment* opened, CheckStatusWrapper* status) { opened->detach(status); });
}

// ---- Query ------------------------------------------------------------------

Query::Query(std::string name, const Client& client, Database& database)
    : name(std::move(name)), client(client), database(database)
{}

Query::~Query()
{
    close();
}

void Query::close() noexcept
{
    endAndLetGo(client, cursor,
                [](IResultSet* open, CheckStatusWrapper* status) { open->close(status); });
    endAndLetGo(client, statement,
                [](IStatement* prepared, CheckStatusWrapper* status) { prepared->free(status); });
    preparedSql.clear();
    describedInput.reset();
    inputMetadata.reset();
    outputMetadata.reset();
    inputBuffer.clear();
    outputBuffer.clear();
    columns.clear();
    atEnd = true;
}

void Query::prepare()
{
    close();
    if (!database.connected())
        throw DatabaseError(name + ": Database not open");
    ITransaction* transaction = database.defaultTransaction().startIfIdle(database.handle());

    Status status(client);
    IStatement* prepared =
        database.handle()->prepare(status.get(), transaction, 0, sql.c_str(), database.sqlDialect(),
                                   IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    statement.reset(prepared);
    preparedSql = sql;
    preparedOn = database.attachmentNumber();

    describedInput.reset(statement->getInputMetadata(status.get()));
    status.check();

    // Text columns come as UTF-8 text; numbers, dates and the like come as
    // the server writes them in text, so every column reads as text or as an
    // integer alike.
    Handle<IMessageMetadata> described(statement->getOutputMetadata(status.get()));
    status.check();
    outputMetadata.reset(asUtf8Text(status, described.get(), [&](unsigned i) {
        const unsigned type = described->getType(status.get(), i) & ~1u;
        status.check();
        if (type == SQL_BLOB || type == SQL_ARRAY)
            return 0u;
        if (type != SQL_TEXT && type != SQL_VARYING)
            return kNumberAsTextLength;
        const unsigned length = described->getLength(status.get(), i);
        status.check();
        return length;
    }));
    outputBuffer.assign(outputMetadata->getMessageLength(status.get()), 0);
    status.check();
    const unsigned count = outputMetadata->getCount(status.get());
    status.check();
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        c.alias = outputMetadata->getAlias(status.get(), i);
        c.type = outputMetadata->getType(status.get(), i) & ~1u;
        c.offset = outputMetadata->getOffset(status.get(), i);
        c.nullOffset = outputMetadata->getNullOffset(status.get(), i);
        status.check();
        columns.push_back(std::move(c));
    }
}

void Query::bind(const std::vector<std::string>& parameters)
{
    // Every parameter goes as text in UTF-8; the server converts it to the
    // parameter's own type, or fails with its conversion error.
    Status status(client);
    const unsigned count = describedInput->getCount(status.get());
    status.check();
    if (count != parameters.size())
        throw DatabaseError(name + ": " + std::to_string(count) + " parameters expected, " +
                            std::to_string(parameters.size()) + " given");
    for (const std::string& parameter : parameters)
        if (parameter.size() > std::numeric_limits<std::uint16_t>::max() - 2)
            throw DatabaseError(name + ": parameter too long");
    inputMetadata.reset(asUtf8Text(status, describedInput.get(), [&](unsigned i) {
        return static_cast<unsigned>(std::max<std::size_t>(parameters[i].size(), 1));
    }));
    inputBuffer.assign(inputMetadata->getMessageLength(status.get()), 0);
    status.check();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned offset = inputMetadata->getOffset(status.get(), i);
        const unsigned nullOffset = inputMetadata->getNullOffset(status.get(), i);
        status.check();
        const auto size = static_cast<std::uint16_t>(parameters[i].size());
        std::memcpy(&inputBuffer[offset], &size, sizeof size);
        std::memcpy(&inputBuffer[offset + sizeof size], parameters[i].data(), size);
        const std::int16_t notNull = 0;
        std::memcpy(&inputBuffer[nullOffset], &notNull, sizeof notNull);
    }
}

void Query::prepareAndBind(const std::vector<std::string>& parameters)
{
    // A statement prepared ahead on this very connection is run as it is; any
    // other text is prepared now.
    if (statement && preparedSql == sql && preparedOn == database.attachmentNumber() &&
        database.connected()) {
        endAndLetGo(client, cursor,
                    [](IResultSet* open, CheckStatusWrapper* status) { open->close(status); });
        atEnd = true;
    } else {
        prepare();
    }
    bind(parameters);
}

void Query::open(const std::vector<std::string>& parameters)
{
    prepareAndBind(parameters);
    Status status(client);
    ITransaction* transaction = database.defaultTransaction().startIfIdle(database.handle());
    cursor.reset(statement->openCursor(status.get(), transaction, inputMetadata.get(),
                                       inputBuffer.data(), outputMetadata.get(), 0));
    status.check();
    const int fetched = cursor->fetchNext(status.get(), outputBuffer.data());
    status.check();
    atEnd = fetched != IStatus::RESULT_OK;
}

void Query::next()
{
    if (!cursor || atEnd)
        return;
    Status status(client);
    const int fetched = cursor->fetchNext(status.get(), outputBuffer.data());
    status.check();
    atEnd = fetched != IStatus::RESULT_OK;
}

void Query::execSql(const std::vector<std::string>& parameters)
{
    prepareAndBind(parameters);
    Status status(client);
    ITransaction* transaction = database.defaultTransaction().startIfIdle(database.handle());
    statement->execute(status.get(), transaction, inputMetadata.get(), inputBuffer.data(),
                       outputMetadata.get(), outputBuffer.data());
    status.check();
}

const Query::Column& Query::column(std::string_view wanted) const
{
    for (const Column& c : columns)
        if (equalsIgnoringAsciiCase(c.alias, wanted))
            return c;
    throw DatabaseError(name + ": Field '" + std::string(wanted) + "' not found");
}

bool Query::isNull(const Column& c) const
{
    if (atEnd)
        return true;
    std::int16_t indicator = 0;
    std::memcpy(&indicator, &outputBuffer[c.nullOffset], sizeof indicator);
    return indicator != 0;
}

std::string Query::asString(std::string_view wanted) const
{
    const Column& c = column(wanted);
    if (isNull(c))
        return {};
    if (c.type != SQL_VARYING)
        throw DatabaseError(name + ": Field '" + c.alias + "' cannot be read as text");
    std::uint16_t length = 0;
    std::memcpy(&length, &outputBuffer[c.offset], sizeof length);
    return std::string(reinterpret_cast<const char*>(&outputBuffer[c.offset + sizeof length]),
                       length);
}

std::int32_t Query::asInteger(std::string_view wanted) const
{
    const std::string text = asString(wanted);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    const auto last = text.find_last_not_of(' ');
    std::int64_t value = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw DatabaseError("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

} // namespace hostdb
