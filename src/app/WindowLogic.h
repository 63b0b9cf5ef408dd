#pragma once

#include "app/BackgroundStep.h"
#include "app/HeadStart.h"
#include "app/Journal.h"
#include "app/MainView.h"
#include "app/Workstation.h"
#include "hostdb/BindingStore.h"
#include "hostdb/alldata.h"

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The logic of the main window, apart from any toolkit: the start-up
// sequence, the four buttons' handlers and the operations they run. It owns
// `alldata`, the database location and the host database; it shows what it
// learns through the view, which forwards the clicks here, and it decides
// what the user may use at any moment (the view keeps no state of its own).
//
// The steps that wait on the outside world (the registrar detection, the
// database lookup and the replacement) run off the window's thread, one at a
// time, through BackgroundStep (app/BackgroundStep.h, which says who owns
// what and which thread runs what), so that the window never freezes; each
// ends within the bounds of the calls it makes (the host database's:
// BindingStore). While one runs, Replace and the refresh buttons are
// disabled and do nothing, and during a detection ККМ № is read-only. At
// start-up the lookup's first half (what does not need the detected serial
// number) runs before the window is built (app/HeadStart.h) or else beside
// the detection; the lookup, once the detection's outcome is shown, waits
// for it and runs its second half. A lookup's
// outcome is shown once its transaction has committed; the connection ends
// after that, in the background.
class WindowLogic
{
public:
    using BindingStoreFactory = ::BindingStoreFactory; // app/HeadStart.h

    struct Options
    {
        BackgroundStep::ThreadStarter startThread = &BackgroundStep::startThread;
        // What the start-up found before the window existed (app/HeadStart.h):
        // taken by FormCreate when no question of its came first.
        DoneAhead ahead;
    };

    // Shows the workstation's settings problem, if any, then makes the host
    // database (which may throw, see above).
    WindowLogic(MainView& view, Workstation workstation, const BindingStoreFactory& makeStore);
    WindowLogic(MainView& view, Workstation workstation, const BindingStoreFactory& makeStore,
                Options options);
    // A step still running is left to end on its own; its outcome is dropped.
    // (The host database's calls that report nothing, a lookup's detach and
    // the undoing of a first half nobody finished, are waited for: see
    // BackgroundStep.)
    ~WindowLogic();
    WindowLogic(const WindowLogic&) = delete;
    WindowLogic& operator=(const WindowLogic&) = delete;

    // The start-up sequence up to the window's showing; false when the host
    // program guard asked the program to end. The registrar detection and
    // the database steps follow in the background.
    bool FormCreate();

    // The buttons: refresh the database status, detect the registrar again,
    // Replace, Close. An error that escapes one is shown in the error box and
    // the program goes on.
    void SpeedButton3Click();
    void SpeedButton4Click();
    void BitBtn1Click();
    void BitBtn2Click();

    // What a close asked for now comes to (the Close button, the close box, a
    // stop signal):
    enum class CloseAnswer
    {
        Close,     // the window closes now
        Wait,      // a replacement runs: the window closes once its outcome,
                   // which its bound makes come, has been shown
        EndAtOnce, // the start-up sequence has not finished (one of its
                   // boxes is open): the program ends at once, nothing
                   // of the start-up after it done
    };
    CloseAnswer requestClose();
    // A stop signal: EndAtOnce unless a replacement runs; then Wait, and
    // once its outcome is known the window closes without a box (nobody may
    // be there to answer one).
    CloseAnswer requestStop();

    // The step running in the background, if any.
    BackgroundStep::Kind stepRunning() const { return step.running(); }
    // Anything still runs in the background: a step, the start-up lookup's
    // first half, a lookup's detach, a database call left behind.
    bool backgroundRunning() const { return step.busy() || database->callsUnderWay(); }

    const alldata* state() const { return data.get(); }
    const std::string& databasePath() const { return dbPath; }

    // The operations that run on the user-interface thread.
    void ShowVersionInCaption();
    // True when it asked.
    bool OfferDesktopShortcut();
    bool IsProcessRunning(const std::string& name);
    bool ReadWindowNumber();
    void FillPortList();
    bool ReadDatabasePath();

private:
    // The slow steps: each runs in the background and then calls `next` on
    // the user-interface thread.
    void ConnectRegistrar(std::function<void(bool connected)> next);
    // Start-up steps 9 and 10, and the refresh button's work: the location,
    // then the binding lookup in the background.
    void showDatabaseStatus();
    // At start-up, while the registrar is detected: the location read
    // without showing anything, and the lookup's first half started on it
    // (unless both were done before the window).
    void prepareLookup();
    // The first half begun at start-up, when no lookup went on with it:
    // undone beside the steps.
    void dropStartupLookup();
    void replace();
    void showReplacement(const BindingStore::Outcome& outcome);
    // A replacement that may or may not have been written: said in the box
    // and the panel's hint, and the binding read again.
    void showOutcomeUnknown(const std::string& message);
    // A replacement cut at its bound: its outcome is not known.
    void replacementTimedOut(bool leftBehind);
    std::string serialSource() const;

    // Runs a step of a handler; an error that escapes it is shown in the
    // error box.
    void guarded(const std::function<void()>& step);
    // The same for a step of the start-up, as failedStartup() shows it.
    void guardedStartup(const std::function<void()>& step);
    // An error that ended the start-up early: shown, and Replace disabled
    // when the database's location is not known.
    void failedStartup(const std::string& message);
    void setStatus(MainView::Panel panel, MainView::Colour colour, const std::string& text);
    // The error box, its message kept in the journal too.
    void showError(const std::string& message);
    // The journal's line for the program's end, once.
    void recordEnd(const std::string& how);
    void disableReplace();
    // Tells the view what may be used now, when that changed.
    void showControls();

    MainView& view;
    Workstation workstation;
    Options options;
    // The executable's version, read once: for the journal and the caption.
    const std::optional<std::string> fileVersion;
    Journal journal;
    bool endRecorded = false;
    std::string aliasService;               // where the alias was looked up, for the journal
    std::shared_ptr<BindingStore> database; // IBDatabase1, IBTransaction1, IBQuery1
    std::string dbPath;
    // The alias as prepareLookup() (or the head start) read it, for the
    // start-up's own ReadDatabasePath().
    std::optional<AliasRead> startupAlias;
    // The end of the lookup's first half begun at start-up, until a lookup
    // goes on with it or it is undone.
    std::shared_future<void> startupBegun;
    std::unique_ptr<alldata> data;
    std::vector<std::string> ports; // ComboBox1's items
    // The serial number the last detection read (empty when it read none),
    // and whether the one a replacement binds was typed rather than read.
    std::string detectedSerial;
    bool serialTyped = false;
    MainView::Controls shownControls;
    bool replaceDisabled = false;
    bool startingUp = false;
    bool closeRequested = false;
    bool stopRequested = false;
    BackgroundStep step; // last: it goes first, and nothing of a step arrives after
};
