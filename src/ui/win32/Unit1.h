#pragma once

#include "app/Program.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

class WindowLogic;

// The main window as a plain Win32 window: the controls of the layout table
// at 96 dpi, scaled by the system's dpi (the labels grown to their captions),
// in a font that draws Cyrillic whatever the code page (WindowFont.h), and the
// system's message boxes. The clicks go to the window's logic.
class TForm1 : public ProgramWindow
{
public:
    // Creates the window and its controls, hidden.
    explicit TForm1(HINSTANCE instance);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Where the clicks and the close box go; none until set.
    void bind(WindowLogic* logic) override { this->logic = logic; }
    // Shows the window as the program was asked to (WinMain's showCommand).
    void showWindow() override { show(showCommand); }
    void show(int showCommand);
    int showCommand = SW_SHOWNORMAL;
    HWND handle() const { return window; }

    void centreOnScreen() override;
    std::string caption() const override;
    void setCaption(const std::string& caption) override;
    void setPanelColour(Panel panel, Colour colour) override;
    void setPanelText(Panel panel, const std::string& text) override;
    void setPanelHint(Panel panel, const std::string& hint) override;
    void setEditText(Edit edit, const std::string& text) override;
    std::string editText(Edit edit) const override;
    void setEditMaxLength(Edit edit, std::size_t characters) override;
    void setPorts(const std::vector<std::string>& ports) override;
    void selectPort(int index) override;
    void setControlsEnabled(const Controls& controls) override;
    void close() override;
    void showMessage(const std::string& text) override;
    void showError(const std::string& message) override;
    bool askQuestion(const std::string& text, const std::string& caption) override;
    void showWarning(const std::string& text, const std::string& caption) override;
    std::string launcherIcon() override;
    void post(std::function<void()> task) override;

private:
    static LRESULT CALLBACK windowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    HWND control(int id) const { return ::GetDlgItem(window, id); }
    HWND panel(Panel panel) const;
    HWND edit(Edit edit) const;
    int scaled(int pixels) const;
    // The room a line of text takes in the window's font.
    SIZE textSize(const std::wstring& text) const;
    void onCommand(int id, int code);
    void drawButton(const DRAWITEMSTRUCT& item);
    HBRUSH colourStatic(HDC dc, HWND control);
    bool panelHasReason(HWND control) const;
    void dropPendingTasks();

    HINSTANCE instance;
    HWND window = nullptr;
    std::atomic<HWND> postTarget{nullptr};
    HWND tooltip = nullptr;      // Edit4's hint
    HWND panelTooltip = nullptr; // the status panels' hints
    HFONT font = nullptr;
    HBRUSH lightFace = nullptr;
    int dpi = 96;
    std::array<COLORREF, 3> panelColours;
    std::array<std::wstring, 3> panelHints; // the panels' hints, as the tooltip shows them
    std::wstring locationHint;              // Edit3's
    bool endsLoop = true;                   // closing the window ends the message loop
    WindowLogic* logic = nullptr;
};

// The error box without a window: the one the entry shows when the program
// cannot start. The full-stop rule applies.
void showErrorBox(HWND owner, const std::string& message);
