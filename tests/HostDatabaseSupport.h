#pragma once

// What the host database tests share: a private lock directory for the
// embedded engine, and a database of the host tables made from the schema
// fixture, with plain statements to arrange and inspect its rows. The
// database of the host tables is made once a program (and dialect) and
// copied for each test, which still owns its copy.

#include "hostdb/Firebird.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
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

// A database of the host tables (DEFAULT CHARACTER SET WIN1251) at
// `location`: a local file (embedded) or host/port:path (a server on this
// machine, which opens the file at path). It is a copy of a database made
// once, embedded, in this program's temporary directory.
class TestDatabase
{
public:
    TestDatabase(std::string location, std::string user = "SYSDBA",
                 std::string password = "masterkey", unsigned dialect = 3)
        : where(std::move(location)), user(std::move(user)), password(std::move(password)),
          transaction(client), database(client, transaction), query("TestQuery", client, database)
    {
        const QString file = QString::fromStdString(filePart(where));
        if (!QFile::copy(QString::fromStdString(madeOnce(client, dialect)), file) ||
            !QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner))
            qFatal("cannot copy the database of the host tables to %s", qPrintable(file));
    }

    // A database made afresh at `location` (its file created embedded), with
    // this default character set and the tables these statements make.
    TestDatabase(std::string location, const std::string& characterSet, const QStringList& tables,
                 std::string user = "SYSDBA", std::string password = "masterkey")
        : where(std::move(location)), user(std::move(user)), password(std::move(password)),
          transaction(client), database(client, transaction), query("TestQuery", client, database)
    {
        const std::string file = filePart(where);
        createDatabase(client, "create database '" + file +
                                   "' user 'SYSDBA' password 'masterkey' default character set " +
                                   characterSet);
        setPageCache(client, file);
        database.databaseName = file;
        database.params = {"user_name=SYSDBA", "password=masterkey"};
        for (const QString& statement : tables) {
            database.connect();
            query.sql = statement.toStdString();
            query.execSql();
            query.close();
            database.disconnect();
        }
    }

    // A copy of `original`'s database at `location`.
    TestDatabase(std::string location, const TestDatabase& original, std::string user = "SYSDBA",
                 std::string password = "masterkey")
        : where(std::move(location)), user(std::move(user)), password(std::move(password)),
          transaction(client), database(client, transaction), query("TestQuery", client, database)
    {
        const QString file = QString::fromStdString(filePart(where));
        if (!QFile::copy(QString::fromStdString(filePart(original.where)), file) ||
            !QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner))
            qFatal("cannot copy the database to %s", qPrintable(file));
    }

    const std::string& location() const { return where; }
    // The database's file.
    std::string file() const { return filePart(where); }

    // Each row of a query as its columns' text, blanks at the end dropped,
    // joined by a blank.
    QStringList rows(const std::string& sql, const std::vector<std::string>& columns)
    {
        connect();
        query.sql = sql;
        QStringList result;
        for (query.open(); !query.eof(); query.next()) {
            QStringList values;
            for (const std::string& column : columns) {
                std::string text = query.asString(column);
                text.erase(text.find_last_not_of(' ') + 1);
                values << QString::fromStdString(text);
            }
            result << values.join(QLatin1Char(' '));
        }
        query.close();
        database.disconnect();
        return result;
    }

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
    // The file of a location: what follows "host:" or "host/port:", or the
    // location itself.
    static std::string filePart(const std::string& location)
    {
        const auto colon = location.find(':');
        return location.empty() || location[0] == '/' || colon == std::string::npos
                   ? location
                   : location.substr(colon + 1);
    }

    // The database of the host tables in this dialect, made the first time
    // it is asked for in this program.
    static std::string madeOnce(const hostdb::Client& client, unsigned dialect)
    {
        static QTemporaryDir dir;
        static std::map<unsigned, std::string> made;
        if (const auto found = made.find(dialect); found != made.end())
            return found->second;
        if (!dir.isValid())
            qFatal("no temporary directory for the database of the host tables");
        const std::string file =
            dir.filePath(QStringLiteral("host-tables-%1.fdb").arg(dialect)).toStdString();
        create(client, file, dialect);

        hostdb::Transaction transaction(client);
        hostdb::Database database(client, transaction);
        hostdb::Query query("TestQuery", client, database);
        database.databaseName = file;
        database.params = {"user_name=SYSDBA", "password=masterkey"};
        QFile schema(QStringLiteral(VENDRAL_TEST_FIXTURES "/host-schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            qFatal("cannot read the schema fixture");
        QString statements;
        for (const QByteArray& line : schema.readAll().split('\n'))
            if (!line.trimmed().startsWith("--"))
                statements += QString::fromUtf8(line) + QLatin1Char('\n');
        for (const QString& statement : statements.split(QLatin1Char(';'))) {
            if (statement.trimmed().isEmpty())
                continue;
            database.connect();
            query.sql = statement.toStdString();
            query.execSql();
            query.close();
            database.disconnect();
        }
        return made[dialect] = file;
    }

    static void create(const hostdb::Client& client, const std::string& file, unsigned dialect)
    {
        createDatabase(client,
                       "create database '" + file +
                           "' user 'SYSDBA' password 'masterkey' "
                           "default character set WIN1251",
                       dialect);
        setPageCache(client, file);
    }

public:
    // Runs a "create database" statement with the client, then detaches.
    static void createDatabase(const hostdb::Client& client, const std::string& statement,
                               unsigned dialect = 3)
    {
        hostdb::StatusVector status;
        isc_db_handle created = 0;
        isc_tr_handle none = 0;
        client.api().executeImmediate(
            status.get(), &created, &none, static_cast<unsigned short>(statement.size()),
            statement.c_str(), static_cast<unsigned short>(dialect), nullptr);
        client.check(status.get());
        client.api().detach(status.get(), &created);
        client.check(status.get());
    }

    // A page cache of the size a few rows need, kept in the database's
    // header: the engine's default (thousands of pages) is allocated afresh
    // at every first attach, and that was a third of a test's time.
    static void setPageCache(const hostdb::Client& client, const std::string& file)
    {
        std::string dpb{isc_dpb_version1};
        for (const auto& [tag, value] : {std::pair<char, std::string>{isc_dpb_user_name, "SYSDBA"},
                                         {isc_dpb_password, "masterkey"}})
            dpb += tag + std::string(1, static_cast<char>(value.size())) + value;
        dpb += std::string{isc_dpb_set_page_buffers, 4, 100, 0, 0, 0}; // 100 pages
        hostdb::StatusVector status;
        isc_db_handle attached = 0;
        client.api().attach(status.get(), 0, file.c_str(), &attached,
                            static_cast<short>(dpb.size()), dpb.data());
        client.check(status.get());
        client.api().detach(status.get(), &attached);
        client.check(status.get());
    }

private:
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
