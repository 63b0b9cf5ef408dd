#pragma once

#include "app/MainView.h"
#include "app/Workstation.h"
#include "app/alldata.h"
#include "hostdb/BindingStore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The logic of the main window, apart from any toolkit: the start-up
// sequence, the four buttons' handlers and the operations they run. It owns
// `alldata`, the database location and the host database; it shows what it
// learns through the view, which forwards the clicks here.
//
// The steps that wait on the outside world (the registrar detection, the
// database lookup and the replacement) run on a thread of their own, one
// step at a time, so that the window never freezes; the logic stays on the
// user-interface thread, the one owner of `alldata` and of the view, and a
// step's outcome comes back to it through the view's post(). While a step
// runs the view is busy: Replace and the refresh buttons do nothing.
class WindowLogic
{
public:
    // Makes the host database; throws std::runtime_error with the text for
    // the error box when the database client cannot be loaded.
    using BindingStoreFactory = std::function<std::unique_ptr<BindingStore>(const Settings&)>;

    // Shows the workstation's settings problem, if any, then makes the host
    // database (which may throw, see above).
    WindowLogic(MainView& view, Workstation workstation, const BindingStoreFactory& makeStore);
    // A step still running is left to end on its own; its outcome is dropped.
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

    // Whether the window may close now. While a replacement runs it may not:
    // the window closes once its outcome has been shown.
    bool requestClose();

    // Whether a step runs in the background.
    bool busy() const { return running; }

    const alldata* state() const { return data.get(); }
    const std::string& databasePath() const { return dbPath; }

    // The operations that run on the user-interface thread.
    void ShowVersionInCaption();
    void OfferDesktopShortcut();
    bool IsProcessRunning(const std::string& name);
    bool ReadWindowNumber();
    void FillPortList();
    bool ReadDatabasePath();

private:
    struct Mailbox;

    // The slow steps: each runs in the background and then calls `next` on
    // the user-interface thread.
    void ConnectRegistrar(std::function<void(bool connected)> next);
    // Start-up steps 9 and 10, and the refresh button's work: the location,
    // then the binding lookup in the background.
    void showDatabaseStatus(std::function<void()> next);
    void replace();
    void showReplacement(const BindingStore::Outcome& outcome);

    // Runs `work` on a thread of its own and `then` on the user-interface
    // thread afterwards, unless the logic is gone by then. An error that
    // escapes `work` goes to stepFailed().
    template <typename Result>
    void inBackground(std::function<Result()> work, std::function<void(Result)> then);

    // A step that failed in the background: its error shown, the busy state
    // ended, and a close asked for meanwhile carried out.
    void stepFailed(const std::string& message);
    void beginBusy();
    void endBusy();
    // Runs a step of a handler or of the start-up; an error that escapes it
    // is shown in the error box and ends the busy state.
    void guarded(const std::function<void()>& step);
    // The same for a step of the start-up, as failedStartup() shows it.
    void guardedStartup(const std::function<void()>& step);
    // An error that ended the start-up early: shown, and Replace disabled
    // when the database's location is not known.
    void failedStartup(const std::string& message);
    void setStatus(MainView::Panel panel, MainView::Colour colour, const std::string& text);
    void disableReplace();

    MainView& view;
    Workstation workstation;
    std::shared_ptr<BindingStore> database; // IBDatabase1, IBTransaction1, IBQuery1
    std::shared_ptr<Mailbox> mailbox;
    std::string dbPath;
    std::unique_ptr<alldata> data;
    std::vector<std::string> ports; // ComboBox1's items
    bool replaceDisabled = false;
    bool running = false;
    bool replacing = false;
    bool closeRequested = false;
};
