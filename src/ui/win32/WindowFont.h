#pragma once

#include <windows.h>

#include <string>

// The window's font: "MS Sans Serif" 8 pt (height -11 at 96 dpi), scaled by
// the system's dpi as the window's places are.
//
// "MS Sans Serif" is a bitmap font of one code page: on a system whose ANSI
// code page is not the Cyrillic one (a Western or Baltic Windows) the face of
// that name draws Russian letters as bars. So the font is asked for with the
// Cyrillic character set, and taken where the system has that face in it;
// otherwise the system's TrueType dialog font ("MS Shell Dlg 2") is taken,
// which draws Cyrillic whatever the code page.

// The font made and the face the system gave for it.
struct WindowFontChoice
{
    HFONT font = nullptr; // the caller deletes it
    std::wstring face;    // the face the system gave
};

// The height of the font in pixels at `dpi` (negative: the character height).
int windowFontHeight(int dpi);

// The window's font at `dpi`; `designedFont` false skips the font the window
// was designed with, "MS Sans Serif" (for the test that measures the other).
WindowFontChoice createWindowFont(int dpi, bool designedFont = true);

// Whether the font draws every character of `text` with a glyph of its own.
bool fontHasGlyphs(HFONT font, const std::wstring& text);
