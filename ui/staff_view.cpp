#include "ui/staff_view.h"

#include "controls/text.h"
#include "harmony/notes.h"
#include "notation/staff_description.h"
#include "ui/staff_painter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>

#include <algorithm>

namespace {

// Room round the staff, in pixels.
constexpr double Margin = 6.0;
// Pixels to a staff space: the size the staff opens at, and the least it is drawn at,
// where the chords' names are still about 10 pixels high and read without effort.
constexpr double WantedSpace = 11.0;
constexpr double LeastSpace = 8.0;

// Said on the empty staff, between its staves.
const char* const NoKeyNotice = "Escolha uma tonalidade na janela principal.";

// Screen readers meet the staff as a picture, not as an empty pane, described as it
// stands now.
class StaffViewAccessible final : public QAccessibleWidget
{
public:
    explicit StaffViewAccessible(TStaffView* view) : QAccessibleWidget(view, QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description)
            return static_cast<const TStaffView*>(widget())->Description();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* StaffAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* view = dynamic_cast<TStaffView*>(object))
        return new StaffViewAccessible(view);
    return nullptr;
}

// Bounds the window it watches to its screen's desktop.
class ScreenBound final : public QObject
{
public:
    explicit ScreenBound(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::Resize ||
             event->type() == QEvent::ScreenChangeInternal))
            Bound();
        return false;
    }

private:
    void Bound()
    {
        const QScreen* screen = window_.screen();
        if (!screen)
            return;
        const QSize most = screen->availableVirtualSize().expandedTo(window_.minimumSize());
        if (window_.maximumSize() != most)
            window_.setMaximumSize(most);
        if (window_.width() > most.width() || window_.height() > most.height())
            window_.resize(window_.size().boundedTo(most));
    }

    QWidget& window_;
};

} // namespace

void KeepWithinScreens(QWidget& window)
{
    new ScreenBound(window);
}

TStaffView::TStaffView(QWidget* parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(StaffAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(QStringLiteral("Pauta"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Every paint fills what it covers: nothing need be drawn under it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    SetStaff({harmony::NoKey, {}});
}

void TStaffView::SetStaff(notation::StaffInput input)
{
    input_ = std::move(input);
    layout_ = notation::LayOut(input_, ui::StaffTextMetrics());
    const QString description = ToQString(notation::StaffDescription(input_, layout_));
    // One change of what the main window shows sets the staff several times over: a
    // screen reader is told once, when the change is over, and only of a new text.
    if (description != description_) {
        description_ = description;
        if (!descriptionPending_) {
            descriptionPending_ = true;
            QTimer::singleShot(0, this, [this] {
                descriptionPending_ = false;
                if (description_ == toldDescription_)
                    return;
                toldDescription_ = description_;
                QAccessibleEvent event(this, QAccessible::DescriptionChanged);
                QAccessible::updateAccessibility(&event);
            });
        }
    }
    update();
}

double TStaffView::Space() const
{
    const double byWidth = (width() - 2 * Margin) / layout_.width;
    const double byHeight = (height() - 2 * Margin) / layout_.height;
    return std::max(1.0, std::min(byWidth, byHeight));
}

QPointF TStaffView::Origin() const
{
    const double space = Space();
    return {(width() - layout_.width * space) / 2, (height() - layout_.height * space) / 2};
}

QPointF TStaffView::ToPixels(double x, double y) const
{
    return Origin() + QPointF(x, y) * Space();
}

QRectF TStaffView::ChordRect(int chord) const
{
    const QRectF band = ui::ChordBand(layout_, layout_.chords.at(static_cast<std::size_t>(chord)));
    return QRectF(ToPixels(band.left(), band.top()), ToPixels(band.right(), band.bottom()));
}

QSize TStaffView::sizeHint() const
{
    return {static_cast<int>(layout_.width * WantedSpace + 2 * Margin),
            static_cast<int>(layout_.height * WantedSpace + 2 * Margin)};
}

QSize TStaffView::minimumSizeHint() const
{
    return {static_cast<int>(layout_.width * LeastSpace + 2 * Margin),
            static_cast<int>(layout_.height * LeastSpace + 2 * Margin)};
}

void TStaffView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const ui::StaffColors colors = ui::ColorsOf(palette());
    // Only what needs painting: the picture is drawn straight at its size on screen, with
    // nothing kept of it between paints.
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), colors.paper);
    const double space = Space();
    ui::PaintStaff(painter, layout_, Origin(), space, colors, true);

    if (!harmony::IsKey(input_.keyIndex)) {
        QFont font = ui::TextFont(notation::TextStyle::Name);
        font.setPixelSize(std::max(11, static_cast<int>(1.2 * space)));
        painter.setFont(font);
        painter.setPen(colors.ink);
        const QPointF centre = ToPixels((layout_.staffLeft + layout_.staffRight) / 2,
                                        (layout_.trebleTop + 4 + layout_.bassTop) / 2);
        const QRectF box(centre.x() - width() / 2.0, centre.y() - 2 * space, width(), 4 * space);
        painter.drawText(box, Qt::AlignCenter, QString::fromUtf8(NoKeyNotice));
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        option.backgroundColor = colors.paper;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TStaffView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}
