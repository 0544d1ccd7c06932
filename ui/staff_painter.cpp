#include "ui/staff_painter.h"

#include "controls/application.h"
#include "controls/text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <stdexcept>

namespace ui {

namespace {

// A SMuFL font's em is four staff spaces.
constexpr double SpacesPerEm = 4.0;

// Text sizes in staff spaces.
constexpr double LabelSize = 1.35;
constexpr double ToneSize = 1.2;

// The frame round the chord that sounds, and the ring round a changed notehead, in
// staff spaces.
constexpr double FrameWidth = 0.3;
constexpr double RingWidth = 0.15;
constexpr double RingMargin = 0.28;

QString& LoadedFamily()
{
    static QString family;
    return family;
}

QFont MusicFont()
{
    QFont font(MusicFontFamily());
    font.setPixelSize(static_cast<int>(SpacesPerEm * UnitsPerSpace));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return font;
}

// A line of the layout as a rectangle, in the painter's coordinates.
QRectF LineRect(const notation::PlacedLine& line)
{
    const double half = line.thickness / 2;
    if (line.y1 == line.y2)
        return QRectF(QPointF(line.x1, line.y1 - half), QPointF(line.x2, line.y2 + half));
    return QRectF(QPointF(line.x1 - half, line.y1), QPointF(line.x2 + half, line.y2));
}

void FillLine(QPainter& painter, const QRectF& rect, const QColor& color, bool snap)
{
    if (!snap) {
        painter.fillRect(rect, color);
        return;
    }
    // On whole device pixels, at least one thick, every line of a kind equally thick:
    // the thickness rounded once, the line's centre placed on the pixel grid. The
    // painter's coordinates after the world transform are logical pixels, each
    // devicePixelRatio device pixels wide.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF logical = painter.transform().mapRect(rect);
    const bool horizontal = rect.width() > rect.height();
    const auto snapAcross = [ratio](double from, double to) {
        const double thickness = std::max(1.0, std::round((to - from) * ratio));
        const double start = std::round((from + to) / 2 * ratio - thickness / 2);
        return std::pair{start / ratio, (start + thickness) / ratio};
    };
    const auto snapAlong = [ratio](double from, double to) {
        return std::pair{std::round(from * ratio) / ratio, std::round(to * ratio) / ratio};
    };
    const auto [top, bottom] = horizontal ? snapAcross(logical.top(), logical.bottom())
                                          : snapAlong(logical.top(), logical.bottom());
    const auto [left, right] = horizontal ? snapAlong(logical.left(), logical.right())
                                          : snapAcross(logical.left(), logical.right());
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)), color);
    painter.restore();
}

} // namespace

StaffColors ColorsOf(const QPalette& palette)
{
    QColor current = palette.color(QPalette::Active, QPalette::Highlight);
    current.setAlpha(70);
    return {palette.color(QPalette::Active, QPalette::Base),
            palette.color(QPalette::Active, QPalette::Text), current,
            palette.color(QPalette::Active, QPalette::Text),
            palette.color(QPalette::Active, QPalette::Highlight)};
}

StaffColors PrintColors()
{
    return {Qt::white, Qt::black, QColor(0, 0, 0, 30), Qt::black, QColor(0xB0, 0x10, 0x10)};
}

QString MusicFontFamily()
{
    QString& family = LoadedFamily();
    if (family.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/bravura/bravura.otf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty())
            throw std::runtime_error("Não foi possível carregar a fonte musical Bravura dos "
                                     "recursos do programa.");
        family = families.front();
    }
    return family;
}

bool MusicFontLoaded()
{
    return !LoadedFamily().isEmpty();
}

QRectF ChordBand(const notation::GrandStaff& staff, const notation::PlacedChord& chord)
{
    return QRectF(QPointF(chord.left, staff.trebleTop - 1.5),
                  QPointF(chord.right, staff.height - 0.2));
}

QFont TextFont(notation::TextStyle style, bool marked)
{
    QFont font(TextFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    const double size = style == notation::TextStyle::Tone ? ToneSize : LabelSize;
    font.setPixelSize(static_cast<int>(size * UnitsPerSpace));
    font.setBold(style == notation::TextStyle::Degree || marked);
    return font;
}

double StaffTextMetrics::Width(std::string_view text, notation::TextStyle style) const
{
    // The marked form is bold, and so the wider.
    return QFontMetricsF(TextFont(style, true)).horizontalAdvance(ToQString(text)) / UnitsPerSpace;
}

double StaffTextMetrics::LineHeight(notation::TextStyle style) const
{
    return QFontMetricsF(TextFont(style)).lineSpacing() / UnitsPerSpace;
}

void PaintStaff(QPainter& painter, const notation::GrandStaff& staff, QPointF origin, double space,
                const StaffColors& colors, bool snapLines)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(origin);
    painter.scale(space / UnitsPerSpace, space / UnitsPerSpace);
    const double u = UnitsPerSpace;

    // Behind everything: the band of the current chord and the frame of the one sounding.
    for (const notation::PlacedChord& chord : staff.chords) {
        const QRectF spaces = ChordBand(staff, chord);
        const QRectF band(spaces.topLeft() * u, spaces.bottomRight() * u);
        if (chord.current)
            painter.fillRect(band, colors.current);
        if (chord.sounding) {
            const double w = FrameWidth * u;
            painter.setPen(QPen(colors.frame, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(band.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        }
    }

    for (const notation::PlacedLine& line : staff.lines) {
        const QRectF rect = LineRect(line);
        FillLine(painter, QRectF(rect.topLeft() * u, rect.bottomRight() * u), colors.ink,
                 snapLines);
    }

    const QFont music = MusicFont();
    painter.setFont(music);
    for (const notation::PlacedGlyph& glyph : staff.glyphs) {
        painter.setPen(glyph.marked ? colors.mark : colors.ink);
        const QString text(QChar(notation::InfoOf(glyph.glyph).codepoint));
        if (glyph.scale == 1.0) {
            painter.drawText(QPointF(glyph.x * u, glyph.y * u), text);
        } else {
            painter.save();
            painter.translate(glyph.x * u, glyph.y * u);
            painter.scale(glyph.scale, glyph.scale);
            painter.drawText(QPointF(0, 0), text);
            painter.restore();
        }
    }

    // A ring round each changed notehead, so that the mark shows without colour too.
    const double noteWidth = notation::MetricsOf(notation::Glyph::NoteheadWhole).advance;
    painter.setPen(QPen(colors.mark, RingWidth * u));
    painter.setBrush(Qt::NoBrush);
    for (const notation::PlacedChord& chord : staff.chords)
        for (const notation::PlacedNote& note : chord.notes)
            if (note.marked)
                painter.drawEllipse(QPointF((note.x + noteWidth / 2) * u, note.y * u),
                                    (noteWidth / 2 + RingMargin) * u, (0.5 + RingMargin) * u);

    for (const notation::PlacedText& text : staff.texts) {
        const QFont font = TextFont(text.style, text.marked);
        painter.setFont(font);
        painter.setPen(text.marked ? colors.mark : colors.ink);
        const QString shown = ToQString(text.text);
        const double width = QFontMetricsF(font).horizontalAdvance(shown);
        painter.drawText(QPointF(text.x * u - width / 2, text.y * u), shown);
    }
    painter.restore();
}

} // namespace ui
