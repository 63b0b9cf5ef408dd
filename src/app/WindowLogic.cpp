#include "WindowLogic.h"

#include "app/Texts.h"
#include "hostdb/AliasService.h"
#include "hostdb/AliasStore.h"
#include "registrar/Detection.h"
#include "registrar/SerialPorts.h"
#include "workstation/DesktopShortcut.h"
#include "workstation/Files.h"
#include "workstation/HostProgramGuard.h"
#include "workstation/IniText.h"
#include "workstation/Version.h"
#include "workstation/WindowNumber.h"

#include <exception>
#include <mutex>
#include <thread>

using Colour = MainView::Colour;
using Edit = MainView::Edit;
using Panel = MainView::Panel;

namespace {

std::string text(std::string_view t)
{
    return std::string(t);
}

std::string messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {}; // an error without a message
    }
}

} // namespace

// Where a background step delivers its outcome: the view's queue to the
// user-interface thread, for as long as the logic lives. Shared with the
// steps, which may outlive the logic.
struct WindowLogic::Mailbox : std::enable_shared_from_this<Mailbox>
{
    explicit Mailbox(MainView& view) : view(&view) {}

    // From any thread: `task` runs on the user-interface thread unless the
    // logic is gone by then.
    void deliver(std::function<void()> task)
    {
        const std::lock_guard lock(mutex);
        if (!view)
            return;
        view->post([self = shared_from_this(), task = std::move(task)] {
            if (self->open())
                task();
        });
    }

    // On the user-interface thread, as the logic goes.
    void close()
    {
        const std::lock_guard lock(mutex);
        view = nullptr;
    }

    bool open()
    {
        const std::lock_guard lock(mutex);
        return view != nullptr;
    }

    std::mutex mutex;
    MainView* view;
};

WindowLogic::WindowLogic(MainView& v, Workstation ws, const BindingStoreFactory& makeStore)
    : view(v), workstation(std::move(ws)), mailbox(std::make_shared<Mailbox>(v))
{
    if (!workstation.settingsProblem.empty())
        view.showError(workstation.settingsProblem);
    database = makeStore(workstation.settings);
}

WindowLogic::~WindowLogic()
{
    mailbox->close();
}

template <typename Result>
void WindowLogic::inBackground(std::function<Result()> work, std::function<void(Result)> then)
{
    std::thread([mailbox = mailbox, logic = this, work = std::move(work),
                 then = std::move(then)]() mutable {
        std::function<void()> done;
        try {
            done = [then = std::move(then), result = work()]() mutable {
                then(std::move(result));
            };
        } catch (...) {
            done = [logic, message = messageOf(std::current_exception())] {
                logic->stepFailed(message);
            };
        }
        // What the step held (the host database among it) is let go before
        // the logic hears of the outcome: once it has, this thread holds
        // nothing the logic may be ending with.
        work = nullptr;
        mailbox->deliver(std::move(done));
    }).detach();
}

void WindowLogic::setStatus(Panel panel, Colour colour, const std::string& status)
{
    view.setPanelColour(panel, colour);
    view.setPanelText(panel, status);
}

void WindowLogic::disableReplace()
{
    replaceDisabled = true;
    view.disableReplace();
}

void WindowLogic::stepFailed(const std::string& message)
{
    view.showError(message);
    replacing = false;
    endBusy();
    if (closeRequested)
        view.close();
}

void WindowLogic::beginBusy()
{
    running = true;
    view.setBusy(true);
}

void WindowLogic::endBusy()
{
    running = false;
    view.setBusy(false);
}

// ---- Start-up ---------------------------------------------------------------

bool WindowLogic::FormCreate()
{
    try {
        view.centreOnScreen();
        ShowVersionInCaption();
        OfferDesktopShortcut();
        if (IsProcessRunning("KORAVEL.EXE")) {
            view.showMessage(text(Texts::kHostProgramRunning));
            return false;
        }

        data = std::make_unique<alldata>();
        if (!ReadWindowNumber()) {
            disableReplace();
            setStatus(Panel::StaticText3, Colour::Red, text(Texts::kNoWindowNumber));
        }
        view.setEditText(Edit::Edit1, data->windowId);
    } catch (...) {
        // The remaining steps are skipped; the window opens with what was reached.
        failedStartup(messageOf(std::current_exception()));
        return true;
    }

    // What waits on the outside world runs while the window is on screen.
    beginBusy();
    guardedStartup([this] {
        ConnectRegistrar([this](bool connected) {
            guardedStartup([this, connected] {
                view.setEditText(Edit::Edit2, connected ? data->kkmSerial : std::string());
                showDatabaseStatus([this] { endBusy(); });
            });
        });
    });
    return true;
}

void WindowLogic::guardedStartup(const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        failedStartup(messageOf(std::current_exception()));
        endBusy();
    }
}

void WindowLogic::failedStartup(const std::string& message)
{
    view.showError(message);
    // Without the database's location there is nothing Replace could bind to.
    if (dbPath.empty())
        disableReplace();
}

// ---- Handlers ---------------------------------------------------------------

void WindowLogic::guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        view.showError(messageOf(std::current_exception()));
        if (running)
            endBusy();
    }
}

void WindowLogic::SpeedButton3Click()
{
    if (!data || running)
        return;
    beginBusy();
    guarded([this] { showDatabaseStatus([this] { endBusy(); }); });
}

void WindowLogic::SpeedButton4Click()
{
    if (!data || running)
        return;
    beginBusy();
    guarded([this] {
        ConnectRegistrar([this](bool) {
            view.setEditText(Edit::Edit2, data->kkmSerial);
            endBusy();
        });
    });
}

void WindowLogic::BitBtn1Click()
{
    if (!data || running || replaceDisabled)
        return;
    guarded([this] { replace(); });
}

void WindowLogic::BitBtn2Click()
{
    if (requestClose())
        view.close();
}

bool WindowLogic::requestClose()
{
    if (!replacing)
        return true;
    closeRequested = true;
    return false;
}

void WindowLogic::replace()
{
    // The serial number bound is the one ККМ № shows now, whether detected or
    // typed, without the blanks around it.
    const std::string serial(trimBlanks(view.editText(Edit::Edit2)));
    if (serial.empty())
        return;
    data->kkmSerial = serial;

    beginBusy();
    replacing = true;
    struct Replaced
    {
        BindingStore::Outcome outcome;
        alldata data;
    };
    inBackground<Replaced>(
        [store = database, path = dbPath, facts = *data]() mutable {
            BindingStore::Outcome outcome = store->ReplaceRegistrar(path, facts);
            return Replaced{std::move(outcome), std::move(facts)};
        },
        [this](Replaced replaced) {
            *data = std::move(replaced.data);
            replacing = false;
            endBusy();
            showReplacement(replaced.outcome);
        });
}

void WindowLogic::showReplacement(const BindingStore::Outcome& outcome)
{
    if (outcome.ok) {
        view.showMessage(text(Texts::kReplaced));
        view.close();
        return;
    }
    view.setPanelColour(Panel::StaticText1, Colour::Red);
    view.showError(outcome.error);
    view.setPanelText(Panel::StaticText1, text(Texts::kReplaceFailed));
    // The user asked to close while it ran: now that the outcome is shown.
    if (closeRequested)
        view.close();
}

// ---- Workstation environment ------------------------------------------------

void WindowLogic::ShowVersionInCaption()
{
    if (const auto version = ReadFileVersion(workstation.exePath))
        view.setCaption(view.caption() + " " + *version);
}

void WindowLogic::OfferDesktopShortcut()
{
    const std::string folder = desktopFolder();
    if (folder.empty() || !directoryExists(folder))
        return;
    const std::string launcher = launcherPath(folder);
    if (fileExists(launcher))
        return;
    if (!view.askQuestion(text(Texts::kShortcutQuestion), text(Texts::kShortcutCaption)))
        return;
    writeLauncher(launcher, workstation.exePath, workstation.exeDir, view.launcherIcon());
}

bool WindowLogic::IsProcessRunning(const std::string& name)
{
    const ProcessSearch found = findProcess(name);
    if (found == ProcessSearch::SnapshotFailed) {
        view.showWarning(text(Texts::kOblom), text(Texts::kOblom));
        return false;
    }
    return found == ProcessSearch::Found;
}

bool WindowLogic::ReadWindowNumber()
{
    return ::ReadWindowNumber(workstation.exeDir, data->windowId);
}

// ---- Registrar --------------------------------------------------------------

void WindowLogic::FillPortList()
{
    ports =
        workstation.settings.serialPorts ? *workstation.settings.serialPorts : listSerialPorts();
    view.setPorts(ports);
}

void WindowLogic::ConnectRegistrar(std::function<void(bool connected)> next)
{
    FillPortList();
    data->kkmSerial.clear();

    // One thread loads the driver, makes all of this detection's calls and
    // unloads it; it says which port it tries.
    auto trying = [mailbox = mailbox, logic = this, ports = ports](std::size_t index) {
        const std::string status = Texts::searchingPort(ports[index], index + 1, ports.size());
        mailbox->deliver(
            [logic, status] { logic->setStatus(Panel::StaticText2, Colour::Green, status); });
    };
    inBackground<Detection>(
        [ports = ports, exeDir = workstation.exeDir, password = workstation.settings.kkmPassword,
         trying] { return DetectRegistrar(ports, exeDir, password, trying); },
        [this, next = std::move(next)](Detection found) {
            if (found.portIndex >= 0)
                view.selectPort(found.portIndex);
            data->kkmSerial = found.serial;
            setStatus(Panel::StaticText2, found.connected ? Colour::Green : Colour::Red,
                      found.status);
            next(found.connected);
        });
}

// ---- Host database ----------------------------------------------------------

bool WindowLogic::ReadDatabasePath()
{
    // A store that cannot be read raises its error to the caller.
    const auto parameters = workstationAliasParameters(
        {workstation.settings.aliasFile, workstation.settings.aliasFileNamed}, "KoravelDB");
    if (!parameters) {
        view.showMessage(text(Texts::kAliasMissingMessage));
        return false;
    }
    dbPath = databasePathFromAlias(*parameters);
    return true;
}

void WindowLogic::showDatabaseStatus(std::function<void()> next)
{
    if (!ReadDatabasePath()) {
        disableReplace();
        setStatus(Panel::StaticText1, Colour::Red, text(Texts::kAliasMissing));
        view.setEditText(Edit::Edit3, dbPath);
        next();
        return;
    }
    setStatus(Panel::StaticText1, Colour::Green, text(Texts::kConnecting));
    struct Lookup
    {
        bool ok;
        alldata data;
    };
    inBackground<Lookup>(
        [store = database, path = dbPath, facts = *data]() mutable {
            const bool ok = store->ReadWindowBinding(path, facts);
            return Lookup{ok, std::move(facts)};
        },
        [this, next = std::move(next)](Lookup lookup) {
            *data = std::move(lookup.data);
            if (lookup.ok) {
                setStatus(Panel::StaticText1, Colour::Green, text(Texts::kConnected));
                view.setEditText(Edit::Edit1, data->windowId);
                view.setEditText(Edit::Edit4, data->boundSerial);
            } else {
                disableReplace();
                setStatus(Panel::StaticText1, Colour::Red, text(Texts::kNotConnected));
            }
            view.setEditText(Edit::Edit3, dbPath);
            next();
        });
}
