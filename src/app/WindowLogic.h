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
class WindowLogic
{
public:
    // Makes the host database; throws std::runtime_error with the text for
    // the error box when the database client cannot be loaded.
    using BindingStoreFactory = std::function<std::unique_ptr<BindingStore>(const Settings&)>;

    // Shows the workstation's settings problem, if any, then makes the host
    // database (which may throw, see above).
    WindowLogic(MainView& view, Workstation workstation, const BindingStoreFactory& makeStore);
    ~WindowLogic();
    WindowLogic(const WindowLogic&) = delete;
    WindowLogic& operator=(const WindowLogic&) = delete;

    // The start-up sequence; false when the host program guard asked the
    // program to end, before the window is shown.
    bool FormCreate();

    // The buttons: refresh the database status, detect the registrar again,
    // Replace, Close. An error that escapes one is shown in the error box and
    // the program goes on.
    void SpeedButton3Click();
    void SpeedButton4Click();
    void BitBtn1Click();
    void BitBtn2Click();

    const alldata* state() const { return data.get(); }
    const std::string& databasePath() const { return dbPath; }

    // The operations.
    void ShowVersionInCaption();
    void OfferDesktopShortcut();
    bool IsProcessRunning(const std::string& name);
    bool ReadWindowNumber();
    void FillPortList();
    bool ConnectRegistrar();
    bool ReadDatabasePath();

private:
    // What the buttons run, inside guarded().
    void refreshDatabaseStatus();
    void detectAgain();
    void replace();

    // An error that ended the start-up early: shown, and Replace disabled
    // when the database's location is not known.
    void failedStartup(const std::string& message);
    void setStatus(MainView::Panel panel, MainView::Colour colour, const std::string& text);
    void disableReplace();
    // Start-up steps 9 and 10, and the refresh button.
    void showDatabaseStatus();
    // Runs a handler, showing an error that escapes it.
    void guarded(void (WindowLogic::*handler)());

    MainView& view;
    Workstation workstation;
    std::unique_ptr<BindingStore> database; // IBDatabase1, IBTransaction1, IBQuery1
    std::string dbPath;
    std::unique_ptr<alldata> data;
    std::vector<std::string> ports; // ComboBox1's items
    bool replaceDisabled = false;
};
