#pragma once

// What the host database tests share: a private lock directory for the
// embedded engine, and a database of the host tables made from the schema
// fixture, with plain statements to arrange and inspect its rows.

#include "hostdb/Firebird.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

// The embedded engine of this process (and of the processes it starts) keeps
// its lock and temporary files in a directory of its own, never the system's.
inline void usePrivateFirebirdDirectories(const QTemporaryDir& dir)
{
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("lock"))));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
}

// The query layer on its own, connected to a test database: the objects the
// main window holds. A server asks for the user and password lines.
struct QuerySession
{
    explicit QuerySession(const std::string& location, std::vector<std::string> params = {})
    {
        database.databaseName = location;
        database.params = std::move(params);
        database.connect();
    }

    hostdb::Client client;
    hostdb::Transaction transaction{client};
    hostdb::Database database{client, transaction};
    hostdb::Query IBQuery1{"IBQuery1", client, database};
};

// A database of the host tables (DEFAULT CHARACTER SET WIN1251), created at
// `location`: a local file (embedded) or host/port:path (a server).
class TestDatabase
{
public:
    TestDatabase(std::string location, std::string user = "SYSDBA",
                 std::string password = "masterkey", unsigned dialect = 3)
        : where(std::move(location)), user(std::move(user)), password(std::move(password)),
          transaction(client), database(client, transaction), query("TestQuery", client, database)
    {
        create(dialect);
        QFile schema(QStringLiteral(VENDRAL_TEST_FIXTURES "/host-schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            qFatal("cannot read the schema fixture");
        QString statements;
        for (const QByteArray& line : schema.readAll().split('\n'))
            if (!line.trimmed().startsWith("--"))
                statements += QString::fromUtf8(line) + QLatin1Char('\n');
        for (const QString& statement : statements.split(QLatin1Char(';')))
            if (!statement.trimmed().isEmpty())
                run(statement.toStdString());
    }

    const std::string& location() const { return where; }

    // Runs one statement in a connection of its own and commits it.
    void run(const std::string& sql, const std::vector<std::string>& parameters = {})
    {
        connect();
        query.sql = sql;
        query.execSql(parameters);
        query.close();
        database.disconnect();
    }

    // The column LINE of every row of a query.
    QStringList lines(const std::string& sql)
    {
        connect();
        query.sql = sql;
        QStringList result;
        for (query.open(); !query.eof(); query.next())
            result << QString::fromStdString(query.asString("LINE"));
        query.close();
        database.disconnect();
        return result;
    }

    // Every row of both host tables, one a line, nulls as "-".
    QStringList snapshot()
    {
        return lines("select 'window ' || ID || ' ' || coalesce(NAME, '-') || ' ' || "
                     "coalesce(cast(REGISTRATORID as varchar(11)), '-') || ' ' || "
                     "coalesce(cast(DISPLAYBOARDNAME as varchar(11)), '-') as line "
                     "from window order by ID") +
               lines("select 'REGISTRATOR ' || ID || ' ' || coalesce(NAME, '-') || ' [' || "
                     "coalesce(SERIALNO, '-') || ']' as line from REGISTRATOR order by ID");
    }

private:
    void create(unsigned dialect)
    {
        auto quoted = [](const std::string& text) {
            std::string result = "'";
            for (char c : text)
                result += c == '\'' ? std::string("''") : std::string(1, c);
            return result + "'";
        };
        const std::string statement = "create database " + quoted(where) + " user " + quoted(user) +
                                      " password " + quoted(password) +
                                      " default character set WIN1251";
        hostdb::Status status(client);
        FB_BOOLEAN isCreateDatabase = false;
        Firebird::IAttachment* created = client.util()->executeCreateDatabase(
            status.get(), static_cast<unsigned>(statement.size()), statement.c_str(), dialect,
            &isCreateDatabase);
        status.check();
        created->detach(status.get());
        status.check();
    }

    void connect()
    {
        database.databaseName = where;
        database.params = {"user_name=" + user, "password=" + password};
        database.connect();
    }

    std::string where;
    std::string user;
    std::string password;
    hostdb::Client client;
    hostdb::Transaction transaction;
    hostdb::Database database;
    hostdb::Query query;
};
