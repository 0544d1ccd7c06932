#pragma once

#include <optional>

namespace placement {

// A rectangle in screen pixels; right and bottom are one past its last pixel.
struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr int Right() const { return left + width; }
    constexpr int Bottom() const { return top + height; }
    constexpr bool Contains(const Rect& other) const
    {
        return other.left >= left && other.top >= top && other.Right() <= Right() &&
               other.Bottom() <= Bottom();
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The pixels two rectangles share.
long long Overlap(const Rect& a, const Rect& b);

// Between a window's frame and the frames beside it.
inline constexpr int WindowGap = 8;

// The main window's frame where it opens: its design place wherever that lies inside the
// screen's available area, else moved just enough to lie inside it (to the area's left or
// top edge where the frame is wider or taller than the area).
Rect FitInside(const Rect& area, const Rect& frame);

// What a tool window is placed among, all in screen pixels: the screen's available area,
// the main window's frame, its grids (which no tool window covers where the screen has
// room), the chord grid among them (kept visible above all), and the other tool window's
// frame while it is open.
struct Scene
{
    Rect area;
    Rect mainFrame;
    Rect grids;
    Rect chordGrid;
    std::optional<Rect> other;
};

// A tool window's frame: the size it wants, and the least height it can be given (its
// wanted height for a window of fixed size).
struct ToolFrame
{
    int width = 0;
    int height = 0;
    int leastHeight = 0;
};

// Where a tool window's frame opens, wholly inside the area when it is not larger: beside
// the main window (below it first, then beside or above it) where that covers neither the
// main window nor the other tool window; else over the main window's lower part below its
// grids, never over its controls above them; else, where the screen has no room for both tool
// windows, over the other one, covering as little of it as it can. A resizable window is made lower
// only to avoid covering something. Of equal places, the one nearest below the main window wins.
//
// The chord grid is never covered: a window too tall for the room above the grid and for the
// room below it (the practice on an 800x600 screen) opens below the grids all the same, and
// its lower part runs past the area's bottom edge.
//
// Opened while the other tool window is closed, given that window's frame as next, it
// leaves room for it where the screen has room for both, even over the main window's
// lower part, so that the two need not cover each other once both are open.
Rect PlaceToolWindow(const Scene& scene, const ToolFrame& window,
                     const std::optional<ToolFrame>& next = std::nullopt);

} // namespace placement
