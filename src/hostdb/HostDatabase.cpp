#include "HostDatabase.h"

#include <limits>

using hostdb::DatabaseError;

namespace {

// The name a new registrar row gets.
const std::string kNewRegistrarName = "Прим07к новый";

// Blanks and control characters removed at both ends.
std::string trimmed(const std::string& text)
{
    const auto isBlank = [](char c) {
        return static_cast<unsigned char>(c) <= ' ';
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

HostDatabase::HostDatabase(Credentials c, const std::string& clientLibrary)
    : credentials(std::move(c)), client(clientLibrary), IBTransaction1(client),
      IBDatabase1(client, IBTransaction1), IBQuery1("IBQuery1", client, IBDatabase1)
{}

HostDatabase::~HostDatabase() = default;

void HostDatabase::connect(const std::string& dbPath)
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
}

void HostDatabase::finish()
{
    IBQuery1.close();
    IBDatabase1.disconnect();
}

void HostDatabase::abandon() noexcept
{
    IBQuery1.close();
    IBDatabase1.abandon();
}

bool HostDatabase::ReadWindowBinding(const std::string& dbPath, alldata& data)
{
    try {
        connect(dbPath);

        IBQuery1.sql = "select * from window where ID = ?";
        IBQuery1.open({data.windowId});
        if (!IBQuery1.eof()) {
            data.windowKnown = true;
            const std::int32_t bound = IBQuery1.asInteger("REGISTRATORID");
            IBQuery1.sql = "select * from REGISTRATOR where id=" + std::to_string(bound);
            IBQuery1.open();
            data.boundSerial =
                IBQuery1.eof() ? std::string() : trimmed(IBQuery1.asString("SERIALNO"));
        } else {
            data.windowKnown = false;
        }

        IBQuery1.sql = "select * from REGISTRATOR where SERIALNO = ?";
        IBQuery1.open({data.kkmSerial});
        if (!IBQuery1.eof()) {
            data.serialKnown = true;
            data.registratorId = IBQuery1.asInteger("ID");
        } else {
            data.serialKnown = false;
        }

        finish();
        return true;
    } catch (const DatabaseError&) {
        abandon();
        return false;
    }
}

void HostDatabase::readSerialFacts(alldata& data)
{
    IBQuery1.sql = "select * from REGISTRATOR where SERIALNO = ?";
    IBQuery1.open({data.kkmSerial});
    data.serialKnown = !IBQuery1.eof();
    if (data.serialKnown)
        data.registratorId = IBQuery1.asInteger("ID");

    IBQuery1.sql = "select * from window where ID = ?";
    IBQuery1.open({data.windowId});
    data.windowKnown = !IBQuery1.eof();
}

HostDatabase::Outcome HostDatabase::ReplaceRegistrar(const std::string& dbPath, alldata& data)
{
    try {
        connect(dbPath);

        // The decision rests on what the database holds now, in this very
        // transaction, not on what an earlier lookup saw.
        readSerialFacts(data);

        if (data.serialKnown) {
            IBQuery1.sql = "update window set REGISTRATORID=null where REGISTRATORID=" +
                           std::to_string(data.registratorId);
            IBQuery1.execSql();
        } else {
            IBQuery1.sql = "select max(id) as maxid from registrator";
            IBQuery1.open();
            const std::int64_t next = std::int64_t{IBQuery1.asInteger("maxid")} + 1;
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

        finish();
        return {true, {}};
    } catch (const DatabaseError& e) {
        abandon();
        return {false, e.what()};
    }
}
