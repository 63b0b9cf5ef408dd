#pragma once

#include "app/alldata.h"
#include "hostdb/BindingStore.h"
#include "hostdb/Firebird.h"

#include <string>

// The host database over the Firebird client: the connection, transaction
// and query objects, and the two operations that run statements. No database
// error leaves these operations: they report a flag or an Outcome.
class HostDatabase : public BindingStore
{
public:
    struct Credentials
    {
        std::string user;
        std::string password;
    };
    // Loads the database client library; throws std::runtime_error with the
    // text for the error box when it cannot be loaded.
    explicit HostDatabase(Credentials credentials,
                          const std::string& clientLibrary = kClientLibraryName);
    ~HostDatabase() override;
    HostDatabase(const HostDatabase&) = delete;
    HostDatabase& operator=(const HostDatabase&) = delete;

    // Reads the counter's binding into `data`: whether the window row exists,
    // the serial number bound to it, whether the registrar to bind is known
    // and its id. False on any database error; what was read before the error
    // stays in `data`.
    bool ReadWindowBinding(const std::string& dbPath, alldata& data) override;

    // Binds data.kkmSerial's registrar to data.windowId, all or nothing: the
    // facts are read again in the replacement's own transaction, and on any
    // error that transaction is rolled back before the error is reported.
    Outcome ReplaceRegistrar(const std::string& dbPath, alldata& data) override;

private:
    // Connects IBDatabase1 to dbPath with the user and password.
    void connect(const std::string& dbPath);
    // Closes the query, commits and disconnects.
    void finish();
    // Closes the query, rolls back and disconnects; never raises.
    void abandon() noexcept;
    // The window row and the registrar row of `data`, read into `data`.
    void readSerialFacts(alldata& data);

    Credentials credentials;
    hostdb::Client client;
    hostdb::Transaction IBTransaction1;
    hostdb::Database IBDatabase1;
    hostdb::Query IBQuery1;
};
