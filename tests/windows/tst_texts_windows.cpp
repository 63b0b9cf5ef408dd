// The window's texts in the Win32 view's font: every status text fits its
// panel, and every label's caption its place (a label grown to its caption
// overlapping no other control), as GDI lays them out at 96,
// 120 and 144 dpi, in the font the window takes on this system and in the
// one it falls back to; none of their Russian letters is drawn as a bar.

#include "WindowsTest.h"

#include "app/Texts.h"
#include "ui/Layout.h"
#include "ui/win32/LabelPlace.h"
#include "ui/win32/WindowFont.h"
#include "workstation/WideText_windows.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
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

bool overlap(const Layout::Rect& a, const Layout::Rect& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

bool inside(const Layout::Rect& inner, const Layout::Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

// Every status text in its panel, the places scaled by `dpi` as the window
// scales them; a status panel's text stands inside its sunken frame, one pixel
// each side. Every label's caption on one line in the label's place, which
// overlaps no other control and stays inside its frame.
void checkTextsFit(HDC dc, int dpi)
{
    for (const Texts::PanelText& shown : Texts::allPanelTexts()) {
        const Layout::Rect panel = scaledPlace(panelName(shown.panel), dpi);
        CHECK(fits(dc, shown.text, panel.width - 2, panel.height - 2));
    }
    for (const Layout::Control& label : Layout::kControls) {
        if (!label.name.starts_with("Label"))
            continue;
        const std::wstring text = toWideText(label.text);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        const Layout::Rect place = labelPlace(label.name, size.cx, size.cy, dpi);
        CHECK(fits(dc, std::string(label.text), place.width, place.height));
        CHECK(inside(place, scaledPlace(label.parent, dpi)));
        for (const Layout::Control& other : Layout::kControls) {
            if (other.name == label.name || other.name == Layout::window().name ||
                isGroupBox(other.name))
                continue;
            if (overlap(place, scaledPlace(other.name, dpi))) {
                std::printf("%.*s overlaps %.*s at %d dpi\n", int(label.name.size()),
                            label.name.data(), int(other.name.size()), other.name.data(), dpi);
                CHECK(!"a label overlaps another control");
            }
        }
    }
}

} // namespace

// Optional argument: the system's ANSI code page this run expects (the
// script runs it on a Russian and on a Western system).
int wmain(int argc, wchar_t** argv)
{
    const UINT codePage = ::GetACP();
    std::printf("ANSI code page %u\n", codePage);
    if (argc > 1)
        CHECK(codePage == static_cast<UINT>(std::wcstoul(argv[1], nullptr, 10)));

    const HDC dc = ::CreateCompatibleDC(nullptr);
    // At the display scales a workstation has (100, 125, 150 %): the window's
    // own choice of font, and the system's TrueType dialog font it falls back
    // to where the system lacks a Cyrillic "MS Sans Serif".
    for (const int dpi : {96, 120, 144}) {
        for (const bool designedFont : {true, false}) {
            const WindowFontChoice choice = createWindowFont(dpi, designedFont);
            CHECK(choice.font != nullptr);
            std::printf("%d dpi, %s: %s\n", dpi,
                        designedFont ? "the window's font" : "the fallback",
                        utf8(choice.face).c_str());
            // No Russian letter drawn as a bar.
            CHECK(fontHasGlyphs(choice.font, L"Подключение к БД Koravel ККМ № Тек. Статус"));
            if (designedFont && codePage == 1251)
                CHECK(choice.face == L"MS Sans Serif");
            const HGDIOBJ previous = ::SelectObject(dc, choice.font);
            checkTextsFit(dc, dpi);
            ::SelectObject(dc, previous);
            ::DeleteObject(choice.font);
        }
    }
    ::DeleteDC(dc);
    return finish();
}
