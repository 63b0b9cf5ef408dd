#pragma once

// A main window without a toolkit, for the tests of the window's logic: it
// keeps what the logic showed, logs every call in order, and answers the
// message boxes from preset answers.

#include "app/MainView.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RecordingView : public MainView
{
public:
    struct PanelState
    {
        Colour colour = Colour::Green; // the panels' design colour
        std::string text;
    };

    RecordingView() { panels[Panel::StaticText2].text = "StaticText1"; }

    // The answers of the question boxes, in order; Yes once they run out.
    std::deque<bool> answers;

    // Every call in order, for example "StaticText1 red",
    // "StaticText1 'Нет подключения'", "enabled: SpeedButton3 SpeedButton4
    // Edit2" (the controls the user may use; "enabled: none"), "message: …".
    std::vector<std::string> log;

    // What the window shows now.
    std::string currentCaption = "Vendral";
    std::map<Panel, PanelState> panels;
    // The panels' hints as last set; not logged, as they change nothing
    // the user sees until the pointer rests on a panel.
    std::map<Panel, std::string> hints;
    std::map<Edit, std::string> edits;
    // The edits' maximum lengths as last set; not logged, as they change
    // nothing the user sees.
    std::map<Edit, std::size_t> maxLengths;
    std::vector<std::string> ports{"Com1"};
    int selectedPort = 0;
    Controls controls;
    bool replaceEnabled = true; // controls.BitBtn1
    bool closed = false;

    // A step runs in the background: the refresh buttons wait for it.
    bool busy() const { return !controls.SpeedButton3; }

    // The boxes shown, as "kind: text".
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> shown;
        for (const std::string& line : log)
            for (const char* kind : {"message: ", "error: ", "question: ", "warning: "})
                if (line.rfind(kind, 0) == 0)
                    shown.push_back(line);
        return shown;
    }

    // Runs what is posted to the user-interface thread, as it comes, until
    // the logic is idle (no step in the background) and nothing is left to
    // run; false when that takes longer than `limit`.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex);
        for (;;) {
            if (posted.empty() && !busy())
                return true;
            if (!arrived.wait_until(lock, deadline, [this] { return !posted.empty(); }))
                return false;
            auto task = std::move(posted.front());
            posted.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    static const char* name(Panel p)
    {
        switch (p) {
        case Panel::StaticText1:
            return "StaticText1";
        case Panel::StaticText2:
            return "StaticText2";
        case Panel::StaticText3:
            return "StaticText3";
        }
        return "?";
    }
    static const char* name(Edit e)
    {
        switch (e) {
        case Edit::Edit1:
            return "Edit1";
        case Edit::Edit2:
            return "Edit2";
        case Edit::Edit3:
            return "Edit3";
        case Edit::Edit4:
            return "Edit4";
        }
        return "?";
    }

    void centreOnScreen() override { log.push_back("centre"); }
    std::string caption() const override { return currentCaption; }
    void setCaption(const std::string& caption) override
    {
        currentCaption = caption;
        log.push_back("caption '" + caption + "'");
    }
    void setPanelColour(Panel p, Colour colour) override
    {
        panels[p].colour = colour;
        log.push_back(std::string(name(p)) + (colour == Colour::Red ? " red" : " green"));
    }
    void setPanelText(Panel p, const std::string& text) override
    {
        panels[p].text = text;
        log.push_back(std::string(name(p)) + " '" + text + "'");
    }
    void setPanelHint(Panel p, const std::string& hint) override { hints[p] = hint; }
    void setEditText(Edit e, const std::string& text) override
    {
        edits[e] = text;
        log.push_back(std::string(name(e)) + " '" + text + "'");
    }
    std::string editText(Edit e) const override
    {
        const auto found = edits.find(e);
        return found == edits.end() ? std::string() : found->second;
    }
    void setEditMaxLength(Edit e, std::size_t characters) override { maxLengths[e] = characters; }
    void setPorts(const std::vector<std::string>& list) override
    {
        ports = list;
        selectedPort = ports.empty() ? -1 : 0;
        std::string line = "ports";
        for (const std::string& port : ports)
            line += " " + port;
        log.push_back(line);
    }
    void selectPort(int index) override
    {
        selectedPort = index;
        log.push_back("port " + std::to_string(index));
    }
    void setControlsEnabled(const Controls& c) override
    {
        controls = c;
        replaceEnabled = c.BitBtn1;
        std::string line = "enabled:";
        for (const auto& [enabled, name] :
             {std::pair{c.BitBtn1, "BitBtn1"}, std::pair{c.SpeedButton3, "SpeedButton3"},
              std::pair{c.SpeedButton4, "SpeedButton4"}, std::pair{c.Edit2, "Edit2"}})
            if (enabled)
                line += std::string(" ") + name;
        log.push_back(line == "enabled:" ? "enabled: none" : line);
    }
    void close() override
    {
        closed = true;
        log.push_back("close");
    }
    void showMessage(const std::string& text) override { log.push_back("message: " + text); }
    void showError(const std::string& message) override { log.push_back("error: " + message); }
    bool askQuestion(const std::string& text, const std::string& caption) override
    {
        log.push_back("question: " + caption + ": " + text);
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showWarning(const std::string& text, const std::string& caption) override
    {
        log.push_back("warning: " + caption + ": " + text);
    }
    std::string launcherIcon() override
    {
        log.push_back("launcher icon");
        return "vendral";
    }
    void post(std::function<void()> task) override
    {
        const std::lock_guard lock(mutex);
        posted.push_back(std::move(task));
        arrived.notify_one();
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> posted;
};

#include "app/WindowLogic.h"
#include "hostdb/HostDatabase.h"

#include <QtGlobal>

// The real host database, as the program makes it.
inline std::unique_ptr<BindingStore> firebirdStore(const Settings& settings)
{
    return std::make_unique<HostDatabase>(
        HostDatabase::Credentials{settings.dbUser, settings.dbPassword});
}

// The window's logic over a recording view and the real host database.
struct LogicUnderTest
{
    explicit LogicUnderTest(const Workstation& workstation, std::deque<bool> answers = {},
                            const WindowLogic::BindingStoreFactory& makeStore = firebirdStore,
                            WindowLogic::Options options = WindowLogic::Options())
        : logic(view, workstation, makeStore, std::move(options))
    {
        view.answers = std::move(answers);
    }

    // The start-up sequence to its end, the background steps included.
    bool start()
    {
        const bool goesOn = logic.FormCreate();
        if (!view.settle())
            qFatal("the start-up did not finish");
        return goesOn;
    }

    // A handler and what it runs in the background.
    void click(void (WindowLogic::*handler)())
    {
        (logic.*handler)();
        if (!view.settle())
            qFatal("the handler did not finish");
    }

    RecordingView view;
    WindowLogic logic;
};
