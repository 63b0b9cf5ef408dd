#pragma once

#include "app/Workstation.h"
#include "hostdb/BindingStore.h"

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Makes the host database for the settings; throws std::runtime_error with
// the text for the error box when the database client cannot be loaded.
using BindingStoreFactory = std::function<std::shared_ptr<BindingStore>(const Settings&)>;

// The alias KoravelDB as read from the workstation's alias service: its
// parameters (none when the alias is missing), or the error reading it raised.
struct AliasRead
{
    std::optional<std::vector<std::string>> parameters;
    std::exception_ptr error;
};

// Reads the alias from the workstation's alias service; never throws.
AliasRead readWorkstationAlias(const Settings& settings);
// The database's location in the alias read; empty when it cannot be told.
std::string aliasLocation(const AliasRead& read);

// Where the start-up offers to make the desktop shortcut: the launcher's path
// when the desktop folder exists and holds none; empty when nothing is
// offered.
std::string launcherToOffer();

// What the start-up sequence found before the window existed, for
// WindowLogic::FormCreate to take instead of asking again; a part left unset
// is done by the sequence itself, in its turn.
struct DoneAhead
{
    // The host program guard found no host program running.
    bool hostProgramAbsent = false;
    // The counter number as ReadWindowNumber read it.
    struct WindowNumber
    {
        bool read = false;
        std::string windowId;
    };
    std::optional<WindowNumber> windowNumber;
    // The alias, and the lookup's first half begun on its location (ready
    // once it has returned).
    std::optional<AliasRead> alias;
    std::shared_future<void> begun;
};

// The start-up's reads and the lookup's first half, begun before the toolkit
// and the window are built, on a thread of its own, so that they overlap
// with the building: the workstation's settings, the host database, and,
// where no box of the start-up would come before them (a settings problem,
// the shortcut question, the host program running, a process list that
// cannot be read), the guard, the counter number, the alias and the first
// half. Nothing it does is shown or journaled: the start-up sequence does
// that in its own order, so that the window, its boxes and the journal are
// the same as when the sequence does it all itself. The first half writes
// nothing; an ahead start nobody takes is undone by the destructor.
class HeadStart
{
public:
    // Loads the workstation (for the program, LoadWorkstation beside its
    // executable: app/LoadWorkstation.h); throws what the start-up's error
    // box shows.
    using WorkstationLoader = std::function<Workstation()>;

    // Starts at once. (The entry protects the process's memory first: the
    // settings hold passwords, app/Program.h.)
    HeadStart(WorkstationLoader loadWorkstation, BindingStoreFactory makeStore);
    ~HeadStart();
    HeadStart(const HeadStart&) = delete;
    HeadStart& operator=(const HeadStart&) = delete;

    struct Taken
    {
        Workstation workstation;
        // Returns the host database made ahead, or throws the error making it
        // raised; makes it itself when it was not made ahead.
        BindingStoreFactory makeStore;
        DoneAhead done;
    };
    // Waits for the reads (not for the first half, which goes on) and hands
    // them over, once; the workstation's loading error is thrown here.
    Taken take();

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    bool taken = false;
};
