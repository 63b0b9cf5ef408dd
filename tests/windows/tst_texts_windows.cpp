// The window's texts in the Win32 view's font: every status text fits its
// panel, and every caption of the layout table its control, as GDI lays
// them out at 96 dpi.

#include "WindowsTest.h"

#include "app/Texts.h"
#include "ui/Layout.h"
#include "workstation/WideText_windows.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

using namespace windows_test;

namespace {

const char* panelName(MainView::Panel panel)
{
    switch (panel) {
    case MainView::Panel::StaticText1:
        return "StaticText1";
    case MainView::Panel::StaticText2:
        return "StaticText2";
    case MainView::Panel::StaticText3:
        return "StaticText3";
    }
    return "?";
}

// The room a text takes in the view's font, word-wrapped within `width`.
SIZE laidOut(HDC dc, const std::string& text, int width)
{
    const std::wstring wide = toWideText(text);
    RECT room{0, 0, width, 0};
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &room,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return {room.right - room.left, room.bottom - room.top};
}

bool fits(HDC dc, const std::string& text, int width, int height)
{
    const SIZE needed = laidOut(dc, text, width);
    const bool ok = needed.cx <= width && needed.cy <= height;
    if (!ok)
        std::printf("needs %ldx%ld of %dx%d: %s\n", needed.cx, needed.cy, width, height,
                    text.c_str());
    return ok;
}

} // namespace

int wmain()
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    // The view's font at 96 dpi ("MS Sans Serif" 8 pt, win32/Unit1.cpp).
    const HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    CHECK(font != nullptr);
    const HGDIOBJ previous = ::SelectObject(dc, font);

    // Only the font itself measures as the workstation shows: Wine's stand-in
    // for it has no Cyrillic letters, and what it draws them with is wider.
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    WORD glyphs[2] = {};
    const bool cyrillic =
        ::GetGlyphIndicesW(dc, L"Сс", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 2 &&
        glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF;
    if (std::wstring_view(face) != L"MS Sans Serif" || !cyrillic) {
        std::printf("SKIP: the font here (%s) is not MS Sans Serif with Cyrillic letters\n",
                    utf8(std::wstring(face)).c_str());
        return 77;
    }

    // A status panel's text inside its sunken frame, one pixel each side.
    for (const Texts::PanelText& shown : Texts::allPanelTexts()) {
        const Layout::Rect panel = Layout::control(panelName(shown.panel)).place;
        CHECK(fits(dc, shown.text, panel.width - 2, panel.height - 2));
    }
    // The labels' captions on one line within their places.
    for (const Layout::Control& control : Layout::kControls)
        if (std::string_view(control.name).starts_with("Label"))
            CHECK(fits(dc, std::string(control.text), control.place.width, control.place.height));

    ::SelectObject(dc, previous);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    return finish();
}
