#pragma once

#include <string_view>

// The main window's layout, read from its table (Layout.def): what both
// views, the window tests and the scripts take the window's places and
// captions from. Plain C++, for the Qt and the Win32 view alike.
namespace Layout {

struct Rect
{
    int left, top, width, height;
};

struct Control
{
    std::string_view name;
    std::string_view parent; // "Form1" for the window's own controls
    Rect place;              // in the parent, at 96 dpi
    std::string_view text;   // UTF-8
};

inline constexpr Control kControls[] = {
#define LAYOUT_CONTROL(name, parent, left, top, width, height, text)                               \
    {#name, #parent, {left, top, width, height}, text},
#define LAYOUT_HINT(name, delay, duration, text)
#include "ui/Layout.def"
#undef LAYOUT_CONTROL
#undef LAYOUT_HINT
};

struct Hint
{
    std::string_view name;
    int delayMs, durationMs;
    std::string_view text;
};

inline constexpr Hint kHints[] = {
#define LAYOUT_CONTROL(name, parent, left, top, width, height, text)
#define LAYOUT_HINT(name, delay, duration, text) {#name, delay, duration, text},
#include "ui/Layout.def"
#undef LAYOUT_CONTROL
#undef LAYOUT_HINT
};

// The control of that name; the table's first row (the window) for a name
// the table lacks, which a test of the table rules out.
constexpr const Control& control(std::string_view name)
{
    for (const Control& c : kControls)
        if (c.name == name)
            return c;
    return kControls[0];
}

constexpr const Control& window()
{
    return kControls[0];
}

// The control's place in the window's client area.
constexpr Rect inWindow(std::string_view name)
{
    const Control& c = control(name);
    if (c.name == window().name)
        return {0, 0, c.place.width, c.place.height};
    if (c.parent == window().name)
        return c.place;
    const Rect parent = inWindow(c.parent);
    return {parent.left + c.place.left, parent.top + c.place.top, c.place.width, c.place.height};
}

constexpr const Hint& hint(std::string_view name)
{
    for (const Hint& h : kHints)
        if (h.name == name)
            return h;
    return kHints[0];
}

} // namespace Layout
