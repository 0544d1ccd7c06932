#pragma once

#include "placement/window_placement.h"

#include <QRect>

#include <optional>

class QWidget;

namespace ui {

// The screen area a window may use: the available geometry of the screen it is on.
QRect AvailableArea(const QWidget& window);

// Moves the main window, at its design place, just enough for its frame to lie inside
// its screen's available area; where it lies inside already, it stays.
void KeepOnScreen(QWidget& main);

// A tool window's frame as it will open beside the main window, with the main window's
// decorations round the size its layout gives it; a resizable window as wide as the main
// one, or as its layout wants, and as low as its layout allows.
placement::ToolFrame ToolFrameOf(QWidget& window, const QWidget& main);

// Opens a tool window's frame where placement::PlaceToolWindow puts it, among the main
// window, its grids (in global pixels) and the other tool window when it is showing;
// next is the other tool window's frame when it is not. Placed in the main window's frame
// at first, it is placed again in its own once its window manager frames it otherwise.
void PlaceToolWindow(QWidget& window, const QWidget& main, const QRect& grids,
                     const QRect& chordGrid, const QWidget* other,
                     const std::optional<placement::ToolFrame>& next);

} // namespace ui
