/*
 * Picks the window's font by asking GDI for a face and then checking what the system really gave,
 * since CreateFontW returns a font even where the named face is absent. The designed face is kept
 * only when its name, its character set and its glyphs for a Cyrillic sample all pass. Otherwise
 * its handle is deleted and the fallback is made at the same height, returned without those
 * checks.
 */
#include "WindowFont.h"

#include <vector>

namespace {

HFONT createFont(int height, const wchar_t* face)
{
    return ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, face);
}

// The face and character set the system maps the font to.
std::wstring realisedFace(HFONT font, int& charset)
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    // The mapping can be read only while the font is selected into a device context. The old
    // object goes back before the context is deleted, which leaves the font free for its owner to
    // delete.
    const HGDIOBJ previous = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    charset = ::GetTextCharset(dc);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    return face;
}

// The Russian letters of the window's texts and a few others.
const wchar_t* const kCyrillicSample =
    L"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя№";

} // namespace

int windowFontHeight(int dpi)
{
    // MulDiv rounds to the nearest integer: 120 dpi gives 11 * 120 / 96 = 13.75, so -14.
    return -::MulDiv(11, dpi, 96);
}

WindowFontChoice createWindowFont(int dpi, bool designedFont)
{
    WindowFontChoice choice;
    const int height = windowFontHeight(dpi);
    if (designedFont) {
        choice.font = createFont(height, L"MS Sans Serif");
        int charset = 0;
        choice.face = realisedFace(choice.font, charset);
        if (choice.face == L"MS Sans Serif" && charset == RUSSIAN_CHARSET &&
            fontHasGlyphs(choice.font, kCyrillicSample))
            return choice;
        ::DeleteObject(choice.font);
    }
    choice.font = createFont(height, L"MS Shell Dlg 2");
    int charset = 0;
    choice.face = realisedFace(choice.font, charset);
    return choice;
}

bool fontHasGlyphs(HFONT font, const std::wstring& text)
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    // A failed call returns GDI_ERROR, which differs from the length, so it counts as missing
    // glyphs.
    const bool all =
        ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                           GGI_MARK_NONEXISTING_GLYPHS) == static_cast<DWORD>(text.size());
    bool ok = all;
    for (const WORD glyph : glyphs)
        ok = ok && glyph != 0xFFFF;
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    return ok;
}
