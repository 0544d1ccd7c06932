#include "ui/window_places.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

placement::Rect ToRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

// The main window's frame round its client area: the tool windows get the same.
QMargins Decorations(const QWidget& main)
{
    const QRect frame = main.frameGeometry();
    const QRect client = main.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

} // namespace

QRect AvailableArea(const QWidget& window)
{
    const QScreen* screen = window.isVisible() ? window.screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : window.frameGeometry();
}

void KeepOnScreen(QWidget& main)
{
    const QRect frame = main.frameGeometry();
    const placement::Rect fitted = placement::FitInside(ToRect(AvailableArea(main)), ToRect(frame));
    if (fitted.left != frame.left() || fitted.top != frame.top())
        main.move(fitted.left, fitted.top);
}

placement::ToolFrame ToolFrameOf(QWidget& window, const QWidget& main)
{
    // The layout sets a fixed window's size only once activated: a window not yet shown
    // still has its default size.
    if (QLayout* layout = window.layout())
        layout->activate();
    const QMargins decorations = Decorations(main);
    const int across = decorations.left() + decorations.right();
    const int down = decorations.top() + decorations.bottom();
    const QSize hint = window.sizeHint().expandedTo(window.minimumSize());
    if (window.minimumSize() == window.maximumSize())
        return {hint.width() + across, hint.height() + down, hint.height() + down};
    const int width =
        std::min(std::max(main.width(), hint.width()), AvailableArea(main).width() - across);
    const int least = std::max(window.minimumSizeHint().height(), window.minimumHeight());
    return {width + across, hint.height() + down, std::min(least, hint.height()) + down};
}

void PlaceToolWindow(QWidget& window, const QWidget& main, const QRect& grids,
                     const QRect& chordGrid, const QWidget* other,
                     const std::optional<placement::ToolFrame>& next)
{
    const placement::ToolFrame frame = ToolFrameOf(window, main);
    placement::Scene scene{ToRect(AvailableArea(main)), ToRect(main.frameGeometry()), ToRect(grids),
                           ToRect(chordGrid), std::nullopt};
    const bool otherShowing = other && other->isVisible();
    if (otherShowing)
        scene.other = ToRect(other->frameGeometry());
    const placement::Rect place =
        placement::PlaceToolWindow(scene, frame, otherShowing ? std::nullopt : next);
    const QMargins decorations = Decorations(main);
    if (window.minimumSize() != window.maximumSize())
        window.resize(place.width - decorations.left() - decorations.right(),
                      place.height - decorations.top() - decorations.bottom());
    window.move(place.left, place.top);
}

} // namespace ui
