#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The main window as the window's logic sees it, in the window's own terms;
// one implementation a toolkit. Texts are UTF-8.
//
// Every call comes from the user-interface thread, except post(), which any
// thread may call.
class MainView
{
public:
    // The three status panels: host database, registrar, counter window.
    enum class Panel
    {
        StaticText1,
        StaticText2,
        StaticText3,
    };
    enum class Edit
    {
        Edit1, // the counter number
        Edit2, // the serial number to bind; the only one the user may type into
        Edit3, // the database location
        Edit4, // the serial number bound now
    };
    enum class Colour
    {
        Red,   // RGB(255, 0, 0): a problem
        Green, // RGB(0, 128, 0): good news
    };

    virtual ~MainView() = default;

    virtual void centreOnScreen() = 0;
    virtual std::string caption() const = 0;
    virtual void setCaption(const std::string& caption) = 0;

    // A panel's text colour and its text. Callers set the colour first, and
    // the two are seen together.
    virtual void setPanelColour(Panel panel, Colour colour) = 0;
    virtual void setPanelText(Panel panel, const std::string& text) = 0;

    // A panel's hover hint, the reason behind its text (as Edit4 has one);
    // empty for none.
    virtual void setPanelHint(Panel panel, const std::string& hint) = 0;

    virtual void setEditText(Edit edit, const std::string& text) = 0;
    virtual std::string editText(Edit edit) const = 0;
    // The most characters the user may type or paste into an edit. A text
    // the logic sets is shown whole all the same.
    virtual void setEditMaxLength(Edit edit, std::size_t characters) = 0;

    // ComboBox1: its items replaced by `ports`, the first one selected when
    // there is any; and the port selected.
    virtual void setPorts(const std::vector<std::string>& ports) = 0;
    virtual void selectPort(int index) = 0;

    // Which controls the user may use now. The logic decides them all; the
    // view keeps no state of its own about them.
    struct Controls
    {
        bool BitBtn1 = true;      // Replace
        bool SpeedButton3 = true; // refresh the database status
        bool SpeedButton4 = true; // detect the registrar again
        bool Edit2 = true;        // ККМ № may be typed into (read-only otherwise)
        bool operator==(const Controls&) const = default;
    };
    virtual void setControlsEnabled(const Controls& controls) = 0;

    // Closes the window, which ends the program.
    virtual void close() = 0;

    // The message boxes, each titled as its kind wants it.
    virtual void showMessage(const std::string& text) = 0; // title "Vendral", no icon, one OK
    // The error box for an error's message: error icon, title "Vendral", the
    // full-stop rule of Texts::errorBoxText applied.
    virtual void showError(const std::string& message) = 0;
    virtual bool askQuestion(const std::string& text, const std::string& caption) = 0; // Yes/No
    virtual void showWarning(const std::string& text, const std::string& caption) = 0;

    // Makes the window icon available to a desktop launcher; what the
    // launcher names as its icon, or empty.
    virtual std::string launcherIcon() = 0;

    // Runs `task` later on the user-interface thread. Safe from any thread.
    // Whether the task still matters is not the view's business: the
    // logic's steps post through their mailbox (app/BackgroundStep.h), which
    // stops posting before the logic, and so before the view, goes.
    virtual void post(std::function<void()> task) = 0;
};
