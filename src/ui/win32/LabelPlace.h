#pragma once

#include "ui/Layout.h"

#include <algorithm>
#include <string_view>

#include <windows.h>

// The place of a control of the layout table in the window's client area at
// `dpi`, each of its numbers scaled as the window scales them.
inline Layout::Rect scaledPlace(std::string_view name, int dpi)
{
    const Layout::Rect place = Layout::inWindow(name);
    return {::MulDiv(place.left, dpi, 96), ::MulDiv(place.top, dpi, 96),
            ::MulDiv(place.width, dpi, 96), ::MulDiv(place.height, dpi, 96)};
}

inline bool isGroupBox(std::string_view name)
{
    return name.starts_with("GroupBox");
}

// A label's place for a caption of `textWidth` × `textHeight` pixels: the
// table's place scaled, grown to its caption as a label sizes itself to its
// text. The table's places fit "MS Sans Serif" at 96 dpi; a bitmap font at a
// larger size, or the TrueType font taken in its stead, is a few pixels wider
// or taller than the scale. A label grows to the right; one that would grow
// into the control below it moves up instead.
inline Layout::Rect labelPlace(std::string_view name, int textWidth, int textHeight, int dpi)
{
    Layout::Rect place = scaledPlace(name, dpi);
    place.width = std::max(place.width, textWidth);
    if (textHeight <= place.height)
        return place;
    const int oldBottom = place.top + place.height;
    place.height = textHeight;
    for (const Layout::Control& other : Layout::kControls) {
        if (other.name == name || other.name == Layout::window().name || isGroupBox(other.name))
            continue;
        const Layout::Rect o = scaledPlace(other.name, dpi);
        const bool sideBySide = o.left < place.left + place.width && place.left < o.left + o.width;
        if (sideBySide && o.top >= oldBottom && o.top < place.top + place.height)
            place.top = o.top - place.height;
    }
    return place;
}
