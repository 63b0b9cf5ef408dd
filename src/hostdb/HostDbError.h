#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// A failure of the database layer that the user is told of. It says what
// happened and its particulars, not its wording: the window's logic words it
// (app/Texts.h). what() names the failure for a log.
class HostDbError : public std::runtime_error
{
public:
    enum class Kind
    {
        ClientLibraryMissing,          // subject: the client library's file name
        AliasStoreUnreadable,          // subject: the store's path; reason: the system's words
        AliasStoreOpenToOthers,        // subject: the store's path; reason: the fix command
        EngineNotStarted,              // subject: the alias engine's code, as "$2C08"
        EngineConfigurationUnreadable, // subject: the alias engine's code
    };

    HostDbError(Kind kind, std::string subject, std::string reason = {})
        : std::runtime_error("database layer failure: " + subject +
                             (reason.empty() ? std::string() : " (" + reason + ")")),
          kind(kind), subject(std::move(subject)), reason(std::move(reason))
    {}

    Kind kind;
    std::string subject;
    std::string reason;
};
