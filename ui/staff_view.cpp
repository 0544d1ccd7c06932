#include "ui/staff_view.h"

#include "controls/text.h"
#include "harmony/notes.h"
#include "notation/staff_description.h"
#include "ui/staff_painter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// Room round the staff, in pixels.
constexpr double Margin = 6.0;

// Said on the empty staff, between its staves.
const char* const NoKeyNotice = "Escolha uma tonalidade na janela principal.";

// Screen readers meet the staff as a picture, not as an empty pane.
QAccessibleInterface* StaffAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* view = dynamic_cast<TStaffView*>(object))
        return new QAccessibleWidget(view, QAccessible::Graphic);
    return nullptr;
}

} // namespace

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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    SetStaff({harmony::NoKey, {}});
}

void TStaffView::SetStaff(notation::StaffInput input)
{
    input_ = std::move(input);
    layout_ = notation::LayOut(input_, ui::StaffTextMetrics());
    const QString description = ToQString(notation::StaffDescription(input_, layout_));
    if (description != accessibleDescription()) {
        setAccessibleDescription(description);
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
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
    return {static_cast<int>(layout_.width * 11 + 2 * Margin),
            static_cast<int>(layout_.height * 11 + 2 * Margin)};
}

QSize TStaffView::minimumSizeHint() const
{
    return {static_cast<int>(layout_.width * 5 + 2 * Margin),
            static_cast<int>(layout_.height * 5 + 2 * Margin)};
}

void TStaffView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ui::StaffColors colors = ui::ColorsOf(palette());
    painter.fillRect(rect(), colors.paper);
    const double space = Space();
    ui::PaintStaff(painter, layout_, Origin(), space, colors, true);

    if (input_.keyIndex < harmony::LowestKey || input_.keyIndex > harmony::HighestKey) {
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
