#include "HeadStart.h"

#include "hostdb/AliasService.h"
#include "hostdb/AliasStore.h"
#include "workstation/DesktopShortcut.h"
#include "workstation/Files.h"
#include "workstation/HostProgramGuard.h"
#include "workstation/WindowNumber.h"

#include <thread>
#include <utility>

AliasRead readWorkstationAlias(const Settings& settings)
{
    AliasRead read;
    try {
        read.parameters =
            workstationAliasParameters({settings.aliasFile, settings.aliasFileNamed}, "KoravelDB");
    } catch (...) {
        read.error = std::current_exception();
    }
    return read;
}

std::string aliasLocation(const AliasRead& read)
{
    if (read.error || !read.parameters)
        return {};
    try {
        return databasePathFromAlias(*read.parameters);
    } catch (...) {
        return {}; // ReadDatabasePath() meets it again, in its turn
    }
}

std::string launcherToOffer()
{
    const std::string folder = desktopFolder();
    if (folder.empty() || !directoryExists(folder))
        return {};
    std::string launcher = launcherPath(folder);
    return fileExists(launcher) ? std::string() : launcher;
}

struct HeadStart::Shared
{
    Shared(WorkstationLoader loader, BindingStoreFactory factory)
        : loadWorkstation(std::move(loader)), makeStore(std::move(factory))
    {}

    // On the thread: the reads, then the first half. What fails here is left
    // to the start-up sequence, which meets it again in its turn and shows
    // it there; only the workstation's and the host database's errors are
    // kept, for take() and the factory to raise.
    void run()
    {
        try {
            workstation = loadWorkstation();
        } catch (...) {
            workstationError = std::current_exception();
        }
        if (workstation && workstation->settingsProblem.empty()) {
            storeMade = true;
            try {
                store = makeStore(workstation->settings);
            } catch (...) {
                storeError = std::current_exception();
            }
        }
        std::string location;
        alldata facts;
        try {
            if (store && launcherToOffer().empty() &&
                findProcess(kHostProgramImage) == ProcessSearch::NotFound) {
                done.hostProgramAbsent = true;
                DoneAhead::WindowNumber number;
                number.read = ReadWindowNumber(workstation->exeDir, number.windowId);
                done.windowNumber = number;
                if (number.read) {
                    done.alias = readWorkstationAlias(workstation->settings);
                    location = aliasLocation(*done.alias);
                    facts.windowId = number.windowId;
                }
            }
        } catch (...) {
            location.clear();
        }
        // Once `prepared` is ready the shared state is take()'s; whoever then
        // waits for the first half holds the store as long as it needs it.
        std::shared_ptr<BindingStore> beginOn;
        if (!location.empty()) {
            done.begun = begun.get_future().share();
            beginOn = store;
        }
        prepared.set_value();
        if (beginOn) {
            beginOn->BeginWindowBinding(location, facts);
            beginOn.reset();
        }
        begun.set_value();
    }

    const WorkstationLoader loadWorkstation;
    const BindingStoreFactory makeStore;
    std::promise<void> prepared;
    const std::shared_future<void> preparedReady = prepared.get_future().share();
    std::promise<void> begun;
    bool started = false;
    // Written by the thread before `prepared` is ready.
    std::optional<Workstation> workstation;
    std::exception_ptr workstationError;
    bool storeMade = false;
    std::shared_ptr<BindingStore> store;
    std::exception_ptr storeError;
    DoneAhead done;
};

HeadStart::HeadStart(WorkstationLoader loadWorkstation, BindingStoreFactory makeStore)
    : shared(std::make_shared<Shared>(std::move(loadWorkstation), std::move(makeStore)))
{
    try {
        std::thread([shared = shared] { shared->run(); }).detach();
        shared->started = true;
    } catch (...) {
        // No thread: take() does the reads, and the start-up sequence the rest.
    }
}

HeadStart::~HeadStart()
{
    if (taken || !shared->started)
        return;
    // Nobody went on with it: the first half begun is undone.
    shared->preparedReady.wait();
    if (shared->done.begun.valid()) {
        shared->done.begun.wait();
        shared->store->DetachDatabase();
    }
}

HeadStart::Taken HeadStart::take()
{
    taken = true;
    Taken ahead;
    if (!shared->started) {
        ahead.workstation = shared->loadWorkstation();
        ahead.makeStore = shared->makeStore;
        return ahead;
    }
    shared->preparedReady.wait();
    if (shared->workstationError)
        std::rethrow_exception(shared->workstationError);
    ahead.workstation = std::move(*shared->workstation);
    if (shared->storeMade) {
        ahead.makeStore = [store = std::move(shared->store),
                           error = shared->storeError](const Settings&) {
            if (error)
                std::rethrow_exception(error);
            return store;
        };
    } else {
        ahead.makeStore = shared->makeStore;
    }
    ahead.done = std::move(shared->done);
    return ahead;
}
