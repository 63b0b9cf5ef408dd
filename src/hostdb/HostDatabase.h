#pragma once

#include "app/alldata.h"

#include <string>

// The host database as the main window uses it: the connection, transaction
// and query objects, and the two operations that run statements.
class HostDatabase
{
public:
    struct Credentials
    {
        std::string user;
        std::string password;
    };
    struct Outcome
    {
        bool ok = false;
        std::string error; // the error's message when !ok
    };

    // Loads the database client library; throws std::runtime_error with the
    // text for the error box when it cannot be loaded.
    explicit HostDatabase(Credentials credentials);
    ~HostDatabase();

    // Reads the counter's binding into `data`; false on any database error.
    bool ReadWindowBinding(const std::string& dbPath, alldata& data);

    // Binds data.kkmSerial's registrar to data.windowId, all or nothing.
    Outcome ReplaceRegistrar(const std::string& dbPath, alldata& data);

private:
    Credentials credentials;
};
