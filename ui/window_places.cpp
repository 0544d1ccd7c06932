#include "ui/window_places.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace ui {

namespace {

placement::Rect ToRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

// A window's frame round its client area: none until its window manager has framed it.
QMargins Decorations(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// A tool window's frame in the given decorations.
placement::ToolFrame FrameOf(QWidget& window, const QWidget& main, const QMargins& decorations)
{
    // The layout sets a fixed window's size only once activated: a window not yet shown
    // still has its default size.
    if (QLayout* layout = window.layout())
        layout->activate();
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

void Place(QWidget& window, const QWidget& main, const QMargins& decorations, const QRect& grids,
           const QRect& chordGrid, const QWidget* other,
           const std::optional<placement::ToolFrame>& next)
{
    const placement::ToolFrame frame = FrameOf(window, main, decorations);
    placement::Scene scene{ToRect(AvailableArea(main)), ToRect(main.frameGeometry()), ToRect(grids),
                           ToRect(chordGrid), std::nullopt};
    const bool otherShowing = other && other->isVisible();
    if (otherShowing)
        scene.other = ToRect(other->frameGeometry());
    const placement::Rect place =
        placement::PlaceToolWindow(scene, frame, otherShowing ? std::nullopt : next);
    if (window.minimumSize() != window.maximumSize())
        window.resize(place.width - decorations.left() - decorations.right(),
                      place.height - decorations.top() - decorations.bottom());
    window.move(place.left, place.top);
}

// Places a tool window again once its window manager has framed it otherwise than the main
// window, whose frame was all there was to go by: a manager may frame a window that can be
// resized otherwise (openbox adds a grip along its bottom). The frame comes with a move or a
// resize, or by the first activation; a move or a resize the user makes later is the user's.
class PlaceWhenFramed final : public QObject
{
public:
    PlaceWhenFramed(QWidget& window, const QMargins& assumed,
                    std::function<void(const QMargins&)> place)
        : QObject(&window), window_(window), assumed_(assumed), place_(std::move(place))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != &window_ || done_ ||
            (type != QEvent::Move && type != QEvent::Resize && type != QEvent::WindowActivate))
            return false;
        const QMargins framed = Decorations(window_);
        if (!framed.isNull() && framed != assumed_) {
            done_ = true;
            place_(framed);
        }
        if (done_ || type == QEvent::WindowActivate) {
            done_ = true;
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
    const QMargins assumed_;
    const std::function<void(const QMargins&)> place_;
    bool done_ = false;
};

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
    return FrameOf(window, main, Decorations(main));
}

void PlaceToolWindow(QWidget& window, const QWidget& main, const QRect& grids,
                     const QRect& chordGrid, const QWidget* other,
                     const std::optional<placement::ToolFrame>& next)
{
    const QMargins decorations = Decorations(main);
    Place(window, main, decorations, grids, chordGrid, other, next);
    new PlaceWhenFramed(window, decorations,
                        [&window, &main, grids, chordGrid, other = QPointer<const QWidget>(other),
                         next](const QMargins& framed) {
                            Place(window, main, framed, grids, chordGrid, other.data(), next);
                        });
}

} // namespace ui
