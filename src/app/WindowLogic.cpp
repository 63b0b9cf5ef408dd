#include "WindowLogic.h"

#include "app/Texts.h"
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

using Colour = MainView::Colour;
using Edit = MainView::Edit;
using Panel = MainView::Panel;

namespace {

std::string text(std::string_view t)
{
    return std::string(t);
}

} // namespace

WindowLogic::WindowLogic(MainView& v, Workstation ws, const BindingStoreFactory& makeStore)
    : view(v), workstation(std::move(ws))
{
    if (!workstation.settingsProblem.empty())
        view.showError(workstation.settingsProblem);
    database = makeStore(workstation.settings);
}

WindowLogic::~WindowLogic() = default;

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

        const bool kkmConnected = ConnectRegistrar();
        view.setEditText(Edit::Edit2, kkmConnected ? data->kkmSerial : std::string());

        showDatabaseStatus();
    } catch (const std::exception& e) {
        // The remaining steps are skipped; the window opens with what was reached.
        failedStartup(e.what());
    } catch (...) {
        failedStartup({}); // an error without a message
    }
    return true;
}

void WindowLogic::failedStartup(const std::string& message)
{
    view.showError(message);
    // Without the database's location there is nothing Replace could bind to.
    if (dbPath.empty())
        disableReplace();
}

// ---- Handlers ---------------------------------------------------------------

void WindowLogic::guarded(void (WindowLogic::*handler)())
{
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        view.showError(e.what());
    } catch (...) {
        view.showError({});
    }
}

void WindowLogic::SpeedButton3Click()
{
    guarded(&WindowLogic::refreshDatabaseStatus);
}

void WindowLogic::SpeedButton4Click()
{
    guarded(&WindowLogic::detectAgain);
}

void WindowLogic::BitBtn1Click()
{
    guarded(&WindowLogic::replace);
}

void WindowLogic::BitBtn2Click()
{
    view.close();
}

void WindowLogic::refreshDatabaseStatus()
{
    if (data)
        showDatabaseStatus();
}

void WindowLogic::detectAgain()
{
    if (!data)
        return;
    ConnectRegistrar();
    view.setEditText(Edit::Edit2, data->kkmSerial);
}

void WindowLogic::replace()
{
    if (!data || replaceDisabled)
        return;
    // The serial number bound is the one ККМ № shows now, whether detected or
    // typed, without the blanks around it.
    const std::string serial(trimBlanks(view.editText(Edit::Edit2)));
    if (serial.empty())
        return;
    data->kkmSerial = serial;

    const BindingStore::Outcome outcome = database->ReplaceRegistrar(dbPath, *data);
    if (!outcome.ok) {
        view.setPanelColour(Panel::StaticText1, Colour::Red);
        view.showError(outcome.error);
        view.setPanelText(Panel::StaticText1, text(Texts::kReplaceFailed));
        return;
    }
    view.showMessage(text(Texts::kReplaced));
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

bool WindowLogic::ConnectRegistrar()
{
    FillPortList();
    data->kkmSerial.clear();

    const Detection found =
        DetectRegistrar(ports, workstation.exeDir, workstation.settings.kkmPassword);
    if (found.portIndex >= 0)
        view.selectPort(found.portIndex);
    data->kkmSerial = found.serial;
    setStatus(Panel::StaticText2, found.connected ? Colour::Green : Colour::Red, found.status);
    return found.connected;
}

// ---- Host database ----------------------------------------------------------

bool WindowLogic::ReadDatabasePath()
{
    // A store that cannot be read raises its error to the caller.
    const auto parameters = aliasParameters(workstation.settings.aliasFile, "KoravelDB");
    if (!parameters) {
        view.showMessage(text(Texts::kAliasMissingMessage));
        return false;
    }
    dbPath = databasePathFromAlias(*parameters);
    return true;
}

void WindowLogic::showDatabaseStatus()
{
    if (!ReadDatabasePath()) {
        disableReplace();
        setStatus(Panel::StaticText1, Colour::Red, text(Texts::kAliasMissing));
    } else if (database->ReadWindowBinding(dbPath, *data)) {
        setStatus(Panel::StaticText1, Colour::Green, text(Texts::kConnected));
        view.setEditText(Edit::Edit1, data->windowId);
        view.setEditText(Edit::Edit4, data->boundSerial);
    } else {
        disableReplace();
        setStatus(Panel::StaticText1, Colour::Red, text(Texts::kNotConnected));
    }
    view.setEditText(Edit::Edit3, dbPath);
}
