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
#include <future>
#include <utility>

using Colour = MainView::Colour;
using Edit = MainView::Edit;
using Panel = MainView::Panel;

namespace {

std::string text(std::string_view t)
{
    return std::string(t);
}

std::string inQuotes(const std::string& t)
{
    return "«" + t + "»";
}

// The journal's words for what a lookup found.
std::string lookupFacts(const alldata& data)
{
    std::string facts = "БД: Подключено: окно " + data.windowId;
    if (!data.windowKnown)
        facts += " в БД не найдено";
    else if (data.boundSerial.empty())
        facts += ", к нему не привязана ККМ";
    else
        facts += ", к нему привязана ККМ " + inQuotes(data.boundSerial);
    if (data.kkmSerial.empty())
        return facts + "; заводской № ККМ не определён";
    facts += "; ККМ " + inQuotes(data.kkmSerial);
    return facts + (data.serialKnown
                        ? " есть в БД (REGISTRATOR " + std::to_string(data.registratorId) + ")"
                        : " в БД новая");
}

} // namespace

WindowLogic::WindowLogic(MainView& v, Workstation ws, const BindingStoreFactory& factory)
    : WindowLogic(v, std::move(ws), factory, Options{})
{}

WindowLogic::WindowLogic(MainView& v, Workstation ws, const BindingStoreFactory& factory,
                         Options opts)
    : view(v), workstation(std::move(ws)), options(std::move(opts)),
      fileVersion(ReadFileVersion(workstation.exePath)),
      journal(workstation.journalFolder, fileVersion.value_or("")),
      step(
          v, [this] { showControls(); }, options.startThread)
{
    journal.record("запуск: " + workstation.exePath);
    if (!workstation.settingsProblem.empty())
        showError(workstation.settingsProblem);
    try {
        database = factory(workstation.settings);
    } catch (...) {
        // The entry shows it in the error box, and the program ends.
        journal.record("ошибка: " + errorMessage(std::current_exception()));
        recordEnd("без клиента БД");
        throw;
    }
}

WindowLogic::~WindowLogic()
{
    dropStartupLookup();
    recordEnd("завершение");
}

void WindowLogic::showError(const std::string& message)
{
    journal.record("ошибка: " + message);
    view.showError(message);
}

void WindowLogic::recordEnd(const std::string& how)
{
    if (endRecorded)
        return;
    endRecorded = true;
    journal.record("конец работы: " + how);
}

void WindowLogic::setStatus(Panel panel, Colour colour, const std::string& status)
{
    view.setPanelColour(panel, colour);
    view.setPanelText(panel, status);
}

void WindowLogic::disableReplace()
{
    // Seen at the next showControls(): the end of the handler, or of the step.
    replaceDisabled = true;
}

void WindowLogic::showControls()
{
    // Before the start-up has the counter, the window is as designed.
    if (!data)
        return;
    const BackgroundStep::Kind running = step.running();
    const bool idle = running == BackgroundStep::Kind::None;
    MainView::Controls controls;
    controls.BitBtn1 = idle && !replaceDisabled;
    controls.SpeedButton3 = idle;
    controls.SpeedButton4 = idle;
    // What the user types is never overwritten by a detection's outcome.
    controls.Edit2 = running != BackgroundStep::Kind::Detection;
    if (controls == shownControls)
        return;
    shownControls = controls;
    view.setControlsEnabled(controls);
}

// ---- Start-up ---------------------------------------------------------------

bool WindowLogic::FormCreate()
{
    struct StartingUp
    {
        bool& flag;
        explicit StartingUp(bool& f) : flag(f) { flag = true; }
        ~StartingUp() { flag = false; }
    } startingUpNow(startingUp);

    try {
        view.centreOnScreen();
        ShowVersionInCaption();
        // What was found before the window holds unless a question came
        // between; the first half begun then is undone unless a lookup goes
        // on with it.
        DoneAhead ahead = std::exchange(options.ahead, {});
        startupBegun = ahead.begun;
        if (OfferDesktopShortcut()) {
            dropStartupLookup();
            ahead = DoneAhead{};
        }
        if (!ahead.hostProgramAbsent && IsProcessRunning(kHostProgramImage)) {
            journal.record("программа Koravel запущена: ККМ и БД не тронуты");
            view.showMessage(text(Texts::kHostProgramRunning));
            recordEnd("Koravel запущена");
            return false;
        }

        data = std::make_unique<alldata>();
        bool numberRead = false;
        if (ahead.windowNumber) {
            numberRead = ahead.windowNumber->read;
            data->windowId = ahead.windowNumber->windowId;
        } else {
            numberRead = ReadWindowNumber();
        }
        if (ahead.alias)
            startupAlias = std::move(ahead.alias);
        journal.setCounter(data->windowId);
        const std::string hostIni = workstation.exeDir + "koravel.ini";
        if (numberRead) {
            journal.record("№ окна прочитан из " + hostIni);
        } else {
            journal.record(fileExists(hostIni) ? "№ окна не получен из " + hostIni + ": WindowId " +
                                                     inQuotes(data->windowId)
                                               : "№ окна не получен: нет файла " + hostIni);
            disableReplace();
            setStatus(Panel::StaticText3, Colour::Red, text(Texts::kNoWindowNumber));
        }
        view.setEditText(Edit::Edit1, data->windowId);
    } catch (...) {
        // The remaining steps are skipped; the window opens with what was reached.
        dropStartupLookup();
        startupAlias.reset();
        failedStartup(errorMessage(std::current_exception()));
        showControls();
        return true;
    }

    // What waits on the outside world runs while the window is on screen.
    guardedStartup([this] {
        ConnectRegistrar([this](bool connected) {
            guardedStartup([this, connected] {
                view.setEditText(Edit::Edit2, connected ? data->kkmSerial : std::string());
                showDatabaseStatus();
            });
            // The lookup begun during the detection has gone on, or it will
            // not: its first half is undone.
            dropStartupLookup();
            startupAlias.reset();
        });
        // While the registrar is detected, the lookup's first half.
        if (step.running() == BackgroundStep::Kind::Detection)
            prepareLookup();
    });
    showControls();
    return true;
}

void WindowLogic::guardedStartup(const std::function<void()>& startupStep)
{
    try {
        startupStep();
    } catch (...) {
        failedStartup(errorBoxMessage(std::current_exception()));
    }
}

void WindowLogic::failedStartup(const std::string& message)
{
    showError(message);
    // Without the database's location there is nothing Replace could bind to.
    if (dbPath.empty())
        disableReplace();
}

// ---- Handlers ---------------------------------------------------------------

void WindowLogic::guarded(const std::function<void()>& handlerStep)
{
    try {
        handlerStep();
    } catch (...) {
        showError(errorBoxMessage(std::current_exception()));
    }
    showControls();
}

void WindowLogic::SpeedButton3Click()
{
    if (!data || step.running() != BackgroundStep::Kind::None)
        return;
    guarded([this] { showDatabaseStatus(); });
}

void WindowLogic::SpeedButton4Click()
{
    if (!data || step.running() != BackgroundStep::Kind::None)
        return;
    guarded([this] {
        ConnectRegistrar([this](bool) { view.setEditText(Edit::Edit2, data->kkmSerial); });
    });
}

void WindowLogic::BitBtn1Click()
{
    if (!data || step.running() != BackgroundStep::Kind::None || replaceDisabled)
        return;
    guarded([this] { replace(); });
}

void WindowLogic::BitBtn2Click()
{
    switch (requestClose()) {
    case CloseAnswer::Close:
    case CloseAnswer::EndAtOnce:
        view.close();
        break;
    case CloseAnswer::Wait:
        break;
    }
}

WindowLogic::CloseAnswer WindowLogic::requestClose()
{
    if (startingUp) {
        recordEnd("окно закрыто до конца запуска");
        return CloseAnswer::EndAtOnce;
    }
    if (step.running() != BackgroundStep::Kind::Replacement) {
        recordEnd("окно закрыто");
        return CloseAnswer::Close;
    }
    closeRequested = true;
    return CloseAnswer::Wait;
}

WindowLogic::CloseAnswer WindowLogic::requestStop()
{
    if (step.running() != BackgroundStep::Kind::Replacement) {
        recordEnd("сигнал остановки");
        return CloseAnswer::EndAtOnce;
    }
    stopRequested = closeRequested = true;
    return CloseAnswer::Wait;
}

void WindowLogic::replace()
{
    // The serial number bound is the one ККМ № shows now, whether detected or
    // typed, without the blanks around it.
    const std::string serial(trimBlanks(view.editText(Edit::Edit2)));
    if (serial.empty()) {
        journal.record("замена не начата: ККМ № пусто");
        view.showMessage(text(Texts::kNoSerialToBind));
        return;
    }
    data->kkmSerial = serial;
    serialTyped = serial != detectedSerial;

    step.start(
        BackgroundStep::Kind::Replacement,
        [this, store = database, path = dbPath, facts = *data]() mutable {
            BindingStore::Outcome outcome = store->ReplaceRegistrar(path, facts);
            return std::function<void()>(
                [this, outcome = std::move(outcome), facts = std::move(facts)] {
                    if (outcome.timedOut) {
                        replacementTimedOut(outcome.leftBehind);
                        return;
                    }
                    *data = facts;
                    showReplacement(outcome);
                });
        },
        [this](const std::string& message) {
            BindingStore::Outcome failed;
            failed.error = message;
            showReplacement(failed);
        });
}

void WindowLogic::showReplacement(const BindingStore::Outcome& outcome)
{
    // The counter, the registrar before and after, whether it was new, known
    // or taken from another counter, and the outcome.
    std::string line = "замена: было " + inQuotes(data->boundSerial);
    if (outcome.ok && outcome.boundBefore != 0)
        line += " (REGISTRATOR " + std::to_string(outcome.boundBefore) + ")";
    line += ", стало " + inQuotes(data->kkmSerial) + " (" + serialSource();
    if (outcome.ok)
        line += ", REGISTRATOR " + std::to_string(data->registratorId);
    line += ")";
    if (outcome.ok) {
        line += ", ККМ ";
        if (!data->serialKnown) {
            line += "новая";
        } else if (outcome.takenFrom.empty()) {
            line += "уже была в БД";
        } else {
            line += "уже была в БД, снята с окна";
            for (std::size_t i = 0; i < outcome.takenFrom.size(); ++i)
                line += (i == 0 ? " " : ", ") + outcome.takenFrom[i];
        }
        line += "; записано";
    } else if (outcome.outcomeUnknown) {
        journal.record(
            line + "; исход неизвестен: ответ сервера БД на запись не получен: " + outcome.error);
        showOutcomeUnknown(Texts::replacementCommitUnknown(outcome.error));
        return;
    } else {
        line += "; не записано, в БД ничего не изменено: " + outcome.error;
    }
    journal.record(line);

    if (stopRequested) {
        recordEnd("сигнал остановки");
        view.close();
        return;
    }
    if (outcome.ok) {
        view.showMessage(text(Texts::kReplaced));
        recordEnd("после замены");
        view.close();
        return;
    }
    view.setPanelColour(Panel::StaticText1, Colour::Red);
    view.setPanelHint(Panel::StaticText1, Texts::replacementFailure(outcome.error));
    showError(Texts::replacementNotWrittenBox(outcome.error));
    view.setPanelText(Panel::StaticText1, text(Texts::kReplaceFailed));
    // The user asked to close while it ran: now that the outcome is shown.
    if (closeRequested) {
        recordEnd("окно закрыто после исхода замены");
        view.close();
    }
}

// Whence the serial number a replacement binds: read from the registrar, or
// typed into ККМ № (an undo by the old serial number reads so).
std::string WindowLogic::serialSource() const
{
    return serialTyped ? "№ введён вручную" : "№ прочитан из ККМ";
}

void WindowLogic::replacementTimedOut(bool leftBehind)
{
    journal.record("замена: было " + inQuotes(data->boundSerial) + ", стало " +
                   inQuotes(data->kkmSerial) + " (" + serialSource() +
                   "); исход неизвестен: сервер БД не ответил за " +
                   std::to_string(BindingStore::kReplacementBound.count()) +
                   " мс, замена прервана, записана ли она, неизвестно");
    // A call left behind may still be under way at the server: no second
    // replacement starts beside it, for the rest of the run.
    if (leftBehind)
        disableReplace();
    showOutcomeUnknown(text(Texts::kReplacementOutcomeUnknown));
}

void WindowLogic::showOutcomeUnknown(const std::string& message)
{
    if (stopRequested) {
        recordEnd("сигнал остановки");
        view.close();
        return;
    }
    view.setPanelColour(Panel::StaticText1, Colour::Red);
    view.setPanelHint(Panel::StaticText1, message);
    showError(message);
    view.setPanelText(Panel::StaticText1, text(Texts::kReplaceFailed));
    if (closeRequested) {
        recordEnd("окно закрыто после исхода замены");
        view.close();
        return;
    }
    // Тек. № ККМ shows what the database holds now, and the journal what
    // the lookup found.
    guarded([this] { showDatabaseStatus(); });
}

// ---- Workstation environment ------------------------------------------------

void WindowLogic::ShowVersionInCaption()
{
    if (fileVersion)
        view.setCaption(view.caption() + " " + *fileVersion);
}

bool WindowLogic::OfferDesktopShortcut()
{
    const std::string launcher = launcherToOffer();
    if (launcher.empty())
        return false;
    if (view.askQuestion(text(Texts::kShortcutQuestion), text(Texts::kShortcutCaption)))
        writeLauncher(launcher, workstation.exePath, workstation.exeDir, view.launcherIcon());
    return true;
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
    auto trying = [send = step.sender(), logic = this, ports = ports](std::size_t index) {
        const std::string status = Texts::searchingPort(ports[index], index + 1, ports.size());
        send([logic, status] { logic->setStatus(Panel::StaticText2, Colour::Green, status); });
    };
    step.start(
        BackgroundStep::Kind::Detection,
        [this, ports = ports, exeDir = workstation.exeDir,
         password = workstation.settings.kkmPassword, trying, next] {
            Detection found = DetectRegistrar(ports, exeDir, password, trying);
            return std::function<void()>([this, found = std::move(found), ports, next] {
                if (found.portIndex >= 0)
                    view.selectPort(found.portIndex);
                data->kkmSerial = found.serial;
                detectedSerial = found.connected() ? found.serial : std::string();
                const std::string status = Texts::registrarStatus(found.outcome, found.code);
                const std::string tried = Texts::portsTried(ports, found.answers);
                setStatus(Panel::StaticText2, found.connected() ? Colour::Green : Colour::Red,
                          status);
                view.setPanelHint(Panel::StaticText2, tried);
                journal.record("ККМ: " + status + "; " + tried +
                               (found.connected() ? "; заводской № " + inQuotes(found.serial)
                                                  : std::string()));
                next(found.connected());
            });
        },
        [this, next](const std::string& message) {
            showError(message);
            next(false);
        });
}

// ---- Host database ----------------------------------------------------------

bool WindowLogic::ReadDatabasePath()
{
    // A store that cannot be read raises its error to the caller; at
    // start-up it was read during the detection.
    std::optional<std::vector<std::string>> parameters;
    if (startupAlias) {
        AliasRead read = std::move(*startupAlias);
        startupAlias.reset();
        if (read.error)
            std::rethrow_exception(read.error);
        parameters = std::move(read.parameters);
    } else {
        parameters = workstationAliasParameters(
            {workstation.settings.aliasFile, workstation.settings.aliasFileNamed}, "KoravelDB");
    }
    aliasService = workstationAliasService(
        {workstation.settings.aliasFile, workstation.settings.aliasFileNamed});
    if (!parameters) {
        journal.record("БД: псевдоним KoravelDB не найден в " + aliasService);
        view.showMessage(text(Texts::kAliasMissingMessage));
        return false;
    }
    dbPath = databasePathFromAlias(*parameters);
    // The location alone: never the alias's other parameters.
    journal.record("БД: псевдоним KoravelDB в " + aliasService + ": " + inQuotes(dbPath));
    return true;
}

void WindowLogic::showDatabaseStatus()
{
    if (!ReadDatabasePath()) {
        disableReplace();
        view.setPanelHint(Panel::StaticText1, "Псевдоним KoravelDB не найден в " + aliasService);
        setStatus(Panel::StaticText1, Colour::Red, text(Texts::kAliasMissing));
        view.setEditText(Edit::Edit3, dbPath);
        return;
    }
    view.setPanelHint(Panel::StaticText1, std::string());
    setStatus(Panel::StaticText1, Colour::Green, text(Texts::kConnecting));
    // Where the database is being reached, while it is.
    view.setEditText(Edit::Edit3, dbPath);
    // The reason goes to the panel's hint and the journal in the same words.
    auto notConnected = [this](const std::string& reason) {
        disableReplace();
        journal.record("БД: " + text(Texts::kNotConnected) + ": " + reason);
        view.setPanelHint(Panel::StaticText1, reason);
        setStatus(Panel::StaticText1, Colour::Red, text(Texts::kNotConnected));
        view.setEditText(Edit::Edit3, dbPath);
    };
    // At start-up, the first half begun during the detection goes on.
    step.start(
        BackgroundStep::Kind::Lookup,
        [this, store = database, path = dbPath, facts = *data, notConnected,
         begun = startupBegun]() mutable {
            if (begun.valid())
                begun.wait(); // within the store's own bound
            const bool ok = store->FinishWindowBinding(path, facts);
            const BindingStore::Failure failure =
                ok ? BindingStore::Failure{} : store->lastFailure();
            return std::function<void()>(
                [this, ok, failure, facts = std::move(facts), notConnected] {
                    *data = facts;
                    if (!ok) {
                        notConnected(Texts::lookupFailure(failure.kind, failure.message,
                                                          isCounterNumber(data->windowId)));
                        return;
                    }
                    journal.record(lookupFacts(*data));
                    setStatus(Panel::StaticText1, Colour::Green, text(Texts::kConnected));
                    view.setEditText(Edit::Edit1, data->windowId);
                    view.setEditText(Edit::Edit4, data->boundSerial);
                    view.setEditText(Edit::Edit3, dbPath);
                    // No more than the serial number's column holds.
                    view.setEditMaxLength(Edit::Edit2, data->serialCapacity);
                });
        },
        [this, notConnected](const std::string& message) {
            showError(message);
            notConnected(message);
        },
        // Once the outcome is on its way to the window.
        [store = database] { store->DetachDatabase(); });
    // A lookup that did not start leaves it to be undone as the start-up goes on.
    if (step.running() == BackgroundStep::Kind::Lookup)
        startupBegun = {};
}

void WindowLogic::prepareLookup()
{
    if (startupAlias)
        return; // read, and the first half begun, before the window
    AliasRead read = readWorkstationAlias(workstation.settings);
    const std::string path = aliasLocation(read);
    startupAlias = std::move(read);
    if (path.empty())
        return; // shown, in its turn, after the detection
    startupBegun = step.beside(
        [store = database, path, facts = *data] { store->BeginWindowBinding(path, facts); });
}

void WindowLogic::dropStartupLookup()
{
    std::shared_future<void> begun = std::exchange(startupBegun, {});
    if (!begun.valid())
        return;
    step.beside([store = database, begun] {
        begun.wait();
        store->DetachDatabase();
    });
}
