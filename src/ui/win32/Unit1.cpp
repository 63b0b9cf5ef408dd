#include "Unit1.h"

#include "ControlIds.h"
#include "LabelPlace.h"
#include "Resources.h"
#include "WindowFont.h"

#include "app/Texts.h"
#include "app/WindowLogic.h"
#include "ui/Layout.h"
#include "workstation/WideText_windows.h"

#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

const wchar_t* const kWindowClass = L"TForm1";
// A task posted to the window: its lParam is a heap-allocated function.
const UINT kRunTask = WM_APP + 1;

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 128, 0);

// The drop-down list is as high as its closed field plus its open list.
constexpr int kComboBoxListHeight = 8 * 13;

// How each control of the layout table (ui/Layout.h) is made here.
struct ControlSpec
{
    int id;
    std::string_view name;
    const wchar_t* windowClass;
    DWORD style;
    DWORD extendedStyle;
};

// In the order of the keyboard's tab stops; the group boxes go below all.
const ControlSpec kControls[] = {
    {kGroupBox1, "GroupBox1", L"BUTTON", BS_GROUPBOX, 0},
    {kLabel4, "Label4", L"STATIC", SS_LEFT, 0},
    {kEdit3, "Edit3", L"EDIT", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {kLabel5, "Label5", L"STATIC", SS_LEFT, 0},
    {kStaticText1, "StaticText1", L"STATIC", SS_LEFT | SS_SUNKEN | SS_NOPREFIX | SS_NOTIFY, 0},
    {kSpeedButton3, "SpeedButton3", L"BUTTON", BS_OWNERDRAW, 0},
    {kGroupBox2, "GroupBox2", L"BUTTON", BS_GROUPBOX, 0},
    {kLabel1, "Label1", L"STATIC", SS_LEFT, 0},
    {kComboBox1, "ComboBox1", L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {kLabel2, "Label2", L"STATIC", SS_LEFT, 0},
    {kEdit2, "Edit2", L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {kLabel6, "Label6", L"STATIC", SS_LEFT, 0},
    {kStaticText2, "StaticText2", L"STATIC", SS_LEFT | SS_SUNKEN | SS_NOPREFIX | SS_NOTIFY, 0},
    {kSpeedButton4, "SpeedButton4", L"BUTTON", BS_OWNERDRAW, 0},
    {kGroupBox3, "GroupBox3", L"BUTTON", BS_GROUPBOX, 0},
    {kLabel3, "Label3", L"STATIC", SS_LEFT, 0},
    {kEdit1, "Edit1", L"EDIT", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {kLabel7, "Label7", L"STATIC", SS_LEFT, 0},
    {kEdit4, "Edit4", L"EDIT", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {kLabel8, "Label8", L"STATIC", SS_LEFT, 0},
    {kStaticText3, "StaticText3", L"STATIC", SS_LEFT | SS_SUNKEN | SS_NOPREFIX | SS_NOTIFY, 0},
    {kBitBtn1, "BitBtn1", L"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0},
    {kBitBtn2, "BitBtn2", L"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0},
};

// The place of a status panel in MainView::Panel; -1 for other controls.
int panelIndex(int id)
{
    switch (id) {
    case kStaticText1:
        return 0;
    case kStaticText2:
        return 1;
    case kStaticText3:
        return 2;
    default:
        return -1;
    }
}

bool isReadOnlyEdit(int id)
{
    return id == kEdit1 || id == kEdit3 || id == kEdit4;
}

std::wstring windowText(HWND control)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A picture of the program's resources at the size the dpi asks.
HICON loadPicture(HINSTANCE instance, int id, int size)
{
    return static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

// A hint of the window's tooltip: shown over `control`, a child of `owner`,
// with `text` (which must live as long as the hint does).
TOOLINFOW hintOver(HWND owner, HWND control, wchar_t* text)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    return tool;
}

} // namespace

TForm1::TForm1(HINSTANCE inst) : instance(inst), panelColours{kGreen, kGreen, kGreen}
{
    const HDC screen = ::GetDC(nullptr);
    dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TForm1::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(::LoadImageW(
        instance, MAKEINTRESOURCEW(VENDRAL_ICON), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
        ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(
        instance, MAKEINTRESOURCEW(VENDRAL_ICON), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
        ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);

    // A fixed single border with the system menu and minimise; the maximise
    // button is shown greyed.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const Layout::Control& form = Layout::window();
    RECT frame{0, 0, scaled(form.place.width), scaled(form.place.height)};
    ::AdjustWindowRectEx(&frame, style, FALSE, 0);
    ::CreateWindowExW(0, kWindowClass, toWideText(form.text).c_str(), style,
                      scaled(form.place.left), scaled(form.place.top), frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (!window)
        throw std::runtime_error(std::string(Texts::kWindowNotCreated));
    postTarget = window;
    createControls();
}

TForm1::~TForm1()
{
    postTarget = nullptr;
    // Destroyed from here, the window does not end the message loop: a
    // message box the program shows afterwards would close at once.
    endsLoop = false;
    if (window)
        ::DestroyWindow(window);
    if (font)
        ::DeleteObject(font);
    if (lightFace)
        ::DeleteObject(lightFace);
}

int TForm1::scaled(int pixels) const
{
    return ::MulDiv(pixels, dpi, 96);
}

SIZE TForm1::textSize(const std::wstring& text) const
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    return size;
}

void TForm1::createControls()
{
    // "MS Sans Serif" 8 pt where it draws Cyrillic, scaled by the dpi.
    font = createWindowFont(dpi).font;
    lightFace = ::CreateSolidBrush(::GetSysColor(COLOR_3DLIGHT));

    for (const ControlSpec& spec : kControls) {
        const Layout::Rect place = Layout::inWindow(spec.name);
        // A combo box's closed field stands in the table; its text is its item.
        const bool combo = spec.id == kComboBox1;
        const int height = place.height + (combo ? kComboBoxListHeight : 0);
        const std::wstring text = combo ? L"" : toWideText(Layout::control(spec.name).text);
        Layout::Rect at{scaled(place.left), scaled(place.top), scaled(place.width), scaled(height)};
        if (spec.name.starts_with("Label")) {
            const SIZE caption = textSize(text);
            at = labelPlace(spec.name, caption.cx, caption.cy, dpi);
        }
        const HWND control = ::CreateWindowExW(
            spec.extendedStyle, spec.windowClass, text.c_str(),
            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | spec.style, at.left, at.top, at.width,
            at.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance,
            nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // The frames below everything they hold.
    for (const int group : {kGroupBox1, kGroupBox2, kGroupBox3})
        ::SetWindowPos(control(group), HWND_BOTTOM, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // ComboBox1: its closed field as high as the edits, its items 13 pixels.
    ::SendMessageW(control(kComboBox1), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scaled(15));
    ::SendMessageW(control(kComboBox1), CB_SETITEMHEIGHT, 0, scaled(13));
    const std::wstring firstPort = toWideText(Layout::control("ComboBox1").text);
    ::SendMessageW(control(kComboBox1), CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(firstPort.c_str()));
    ::SendMessageW(control(kComboBox1), CB_SETCURSEL, 0, 0);

    // Edit4's hint: after half a second of rest, for two and a half seconds.
    tooltip =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance, nullptr);
    static std::wstring hint = toWideText(Layout::hint("Edit4").text);
    TOOLINFOW tool = hintOver(window, control(kEdit4), hint.data());
    ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, Layout::hint("Edit4").delayMs);
    ::SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, Layout::hint("Edit4").durationMs);
    // The status panels' hints (the reason behind a red panel), empty until
    // the logic gives one; the panels take the pointer (SS_NOTIFY) for them.
    // A tooltip of their own, since they stay far longer than Edit4's.
    panelTooltip =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance, nullptr);
    // Edit3's hint, the database's location whole, stays as long.
    for (const int id : {kStaticText1, kStaticText2, kStaticText3, kEdit3}) {
        TOOLINFOW panelTool = hintOver(window, control(id), const_cast<wchar_t*>(L""));
        ::SendMessageW(panelTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&panelTool));
    }
    // Lines of a hint break where the hint breaks them, and long ones wrap.
    ::SendMessageW(panelTooltip, TTM_SETMAXTIPWIDTH, 0, scaled(400));
    ::SendMessageW(panelTooltip, TTM_SETDELAYTIME, TTDT_INITIAL,
                   Layout::hint("StaticText1").delayMs);
    ::SendMessageW(panelTooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP,
                   Layout::hint("StaticText1").durationMs);
}

void TForm1::show(int showCommand)
{
    ::ShowWindow(window, showCommand);
    ::UpdateWindow(window);
}

LRESULT CALLBACK TForm1::windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return form->handleMessage(message, wParam, lParam);
}

LRESULT TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DRAWITEM:
        drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_SETCURSOR:
        if (panelHasReason(reinterpret_cast<HWND>(wParam))) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HELP));
            return TRUE;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(
            colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_CTLCOLOREDIT:
        // ComboBox1's closed field asks with this message, the edits too.
        if (reinterpret_cast<HWND>(lParam) != control(kComboBox1))
            return ::DefWindowProcW(window, message, wParam, lParam);
        [[fallthrough]];
    case WM_CTLCOLORLISTBOX:
        // ComboBox1's list and closed field in the light 3-D face colour.
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_3DLIGHT));
        return reinterpret_cast<LRESULT>(lightFace);
    case kRunTask: {
        const std::unique_ptr<std::function<void()>> task(
            reinterpret_cast<std::function<void()>*>(lParam));
        (*task)();
        return 0;
    }
    case WM_CLOSE:
        // While a replacement runs the window waits for its outcome; before
        // the start-up has finished the program ends at once.
        if (!closeAsked(logic))
            return 0;
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        postTarget = nullptr;
        dropPendingTasks();
        if (endsLoop)
            ::PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window = nullptr;
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void TForm1::dropPendingTasks()
{
    MSG message;
    while (::PeekMessageW(&message, window, kRunTask, kRunTask, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
}

void TForm1::onCommand(int id, int code)
{
    if (code != BN_CLICKED || !logic)
        return;
    switch (id) {
    case kSpeedButton3:
        logic->SpeedButton3Click();
        break;
    case kSpeedButton4:
        logic->SpeedButton4Click();
        break;
    case kBitBtn1:
        logic->BitBtn1Click();
        break;
    case kBitBtn2:
        logic->BitBtn2Click();
        break;
    default:
        break;
    }
}

// The status panels' text in their colour, the read-only edits on the light
// 3-D face, everything else on the button face.
HBRUSH TForm1::colourStatic(HDC dc, HWND control)
{
    const int id = ::GetDlgCtrlID(control);
    if (isReadOnlyEdit(id)) {
        ::SetBkColor(dc, ::GetSysColor(COLOR_3DLIGHT));
        return lightFace;
    }
    if (const int index = panelIndex(id); index >= 0)
        ::SetTextColor(dc, panelColours[static_cast<std::size_t>(index)]);
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
}

// The four buttons draw their own pictures: the refresh buttons flat, a
// picture alone, sunk while pressed; Replace and Close a
// push button with the picture left of the text. A disabled button shows the
// grey picture.
void TForm1::drawButton(const DRAWITEMSTRUCT& item)
{
    const int id = static_cast<int>(item.CtlID);
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const HDC dc = item.hDC;
    RECT box = item.rcItem;
    const bool flat = id == kSpeedButton3 || id == kSpeedButton4;

    ::FillRect(dc, &box, ::GetSysColorBrush(COLOR_BTNFACE));
    if (flat) {
        if (pressed)
            ::DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    } else {
        ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }

    int picture = CLOSE_PICTURE;
    if (flat)
        picture = disabled ? REFRESH_DISABLED_PICTURE : REFRESH_PICTURE;
    else if (id == kBitBtn1)
        picture = disabled ? REPLACE_DISABLED_PICTURE : REPLACE_PICTURE;
    const int size = scaled(16);
    const HICON icon = loadPicture(instance, picture, size);
    const int shift = pressed ? 1 : 0;
    const std::wstring text = windowText(item.hwndItem);
    const HGDIOBJ previousFont = ::SelectObject(dc, font);
    SIZE textSize{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &textSize);
    const int gap = text.empty() ? 0 : scaled(4);
    const int width = size + gap + textSize.cx;
    const int left = (box.left + box.right - width) / 2 + shift;
    const int top = (box.top + box.bottom - size) / 2 + shift;
    if (icon) {
        ::DrawIconEx(dc, left, top, icon, size, size, 0, nullptr, DI_NORMAL);
        ::DestroyIcon(icon);
    }
    if (!text.empty()) {
        RECT textBox{left + size + gap, box.top + shift, box.right, box.bottom + shift};
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    ::SelectObject(dc, previousFont);
    if ((item.itemState & ODS_FOCUS) && !flat) {
        RECT focus = box;
        ::InflateRect(&focus, -scaled(4), -scaled(4));
        ::DrawFocusRect(dc, &focus);
    }
}

HWND TForm1::panel(Panel which) const
{
    switch (which) {
    case Panel::StaticText1:
        return control(kStaticText1);
    case Panel::StaticText2:
        return control(kStaticText2);
    case Panel::StaticText3:
        return control(kStaticText3);
    }
    return nullptr;
}

HWND TForm1::edit(Edit which) const
{
    switch (which) {
    case Edit::Edit1:
        return control(kEdit1);
    case Edit::Edit2:
        return control(kEdit2);
    case Edit::Edit3:
        return control(kEdit3);
    case Edit::Edit4:
        return control(kEdit4);
    }
    return nullptr;
}

void TForm1::centreOnScreen()
{
    RECT frame;
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(window, nullptr, ::GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2,
                   ::GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string TForm1::caption() const
{
    return toUtf8(windowText(window));
}

void TForm1::setCaption(const std::string& text)
{
    ::SetWindowTextW(window, toWideText(text).c_str());
}

// The colour is kept for the panel's next painting; the text that follows
// repaints it, so both are seen together.
void TForm1::setPanelColour(Panel which, Colour colour)
{
    panelColours[static_cast<std::size_t>(which)] = colour == Colour::Red ? kRed : kGreen;
}

void TForm1::setPanelText(Panel which, const std::string& text)
{
    const HWND control = panel(which);
    ::SetWindowTextW(control, toWideText(text).c_str());
    ::InvalidateRect(control, nullptr, TRUE);
}

void TForm1::setPanelHint(Panel which, const std::string& hint)
{
    std::wstring& text = panelHints[static_cast<std::size_t>(which)];
    text = toWideText(hint);
    TOOLINFOW tool = hintOver(window, panel(which), text.data());
    ::SendMessageW(panelTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A red panel with a reason behind it shows the help pointer: the reason is
// in its hint.
bool TForm1::panelHasReason(HWND control) const
{
    for (const Panel which : {Panel::StaticText1, Panel::StaticText2, Panel::StaticText3}) {
        const auto index = static_cast<std::size_t>(which);
        if (panel(which) == control)
            return panelColours[index] == kRed && !panelHints[index].empty();
    }
    return false;
}

void TForm1::setEditText(Edit which, const std::string& text)
{
    ::SetWindowTextW(edit(which), toWideText(text).c_str());
    // The database's location, often longer than Edit3 shows: whole in its
    // hint, the server's host and port included.
    if (which == Edit::Edit3) {
        locationHint = toWideText(text);
        TOOLINFOW tool = hintOver(window, edit(which), locationHint.data());
        ::SendMessageW(panelTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::string TForm1::editText(Edit which) const
{
    return toUtf8(windowText(edit(which)));
}

// What the user types or pastes stops there; a text set by the program is
// shown whole (the edit's limit applies to typing alone).
void TForm1::setEditMaxLength(Edit which, std::size_t characters)
{
    ::SendMessageW(edit(which), EM_SETLIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void TForm1::setPorts(const std::vector<std::string>& ports)
{
    const HWND list = control(kComboBox1);
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& port : ports)
        ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWideText(port).c_str()));
    if (!ports.empty())
        ::SendMessageW(list, CB_SETCURSEL, 0, 0);
}

void TForm1::selectPort(int index)
{
    ::SendMessageW(control(kComboBox1), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TForm1::setControlsEnabled(const Controls& controls)
{
    ::EnableWindow(control(kBitBtn1), controls.BitBtn1);
    ::EnableWindow(control(kSpeedButton3), controls.SpeedButton3);
    ::EnableWindow(control(kSpeedButton4), controls.SpeedButton4);
    ::SendMessageW(control(kEdit2), EM_SETREADONLY, controls.Edit2 ? FALSE : TRUE, 0);
}

void TForm1::close()
{
    ::PostMessageW(window, WM_CLOSE, 0, 0);
}

// The modal message: no icon, one OK that Enter and Esc both close; the
// window is disabled while it is open.
void TForm1::showMessage(const std::string& text)
{
    ::MessageBoxW(window, toWideText(text).c_str(), L"Vendral", MB_OK | MB_APPLMODAL);
}

void TForm1::showError(const std::string& message)
{
    showErrorBox(window, message);
}

bool TForm1::askQuestion(const std::string& text, const std::string& caption)
{
    return ::MessageBoxW(window, toWideText(text).c_str(), toWideText(caption).c_str(),
                         MB_YESNO | MB_DEFBUTTON1 | MB_APPLMODAL) == IDYES;
}

void TForm1::showWarning(const std::string& text, const std::string& caption)
{
    ::MessageBoxW(window, toWideText(text).c_str(), toWideText(caption).c_str(),
                  MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

// A shell link shows its target's own icon.
std::string TForm1::launcherIcon()
{
    return {};
}

void TForm1::post(std::function<void()> task)
{
    auto* posted = new std::function<void()>(std::move(task));
    const HWND target = postTarget;
    if (!target || !::PostMessageW(target, kRunTask, 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

void showErrorBox(HWND owner, const std::string& message)
{
    ::MessageBoxW(owner, toWideText(Texts::errorBoxText(message)).c_str(), L"Vendral",
                  MB_OK | MB_ICONERROR);
}
