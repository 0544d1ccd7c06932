#include "ui/staff_painter.h"

#include "controls/application.h"
#include "controls/text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ui {

namespace {

// A SMuFL font's em is four staff spaces.
constexpr double SpacesPerEm = 4.0;

// The frame round the chord that sounds, in staff spaces.
constexpr double FrameWidth = 0.3;

// An accidental sign in a text: the music font's glyph at this many times the text's
// size, a little apart from the letters, a sharp or a natural centred on the capitals'
// middle, a flat standing on the baseline, a double sharp centred on the lower case's
// middle; in ems of the text. The double sharp, a small glyph on the staff, is drawn
// larger, to read beside letters.
constexpr double SignSize = 1.2;
constexpr double DoubleSharpSize = 1.6;
constexpr double SignGap = 0.05;
constexpr double CapitalMiddle = 0.36;
constexpr double LowerCaseMiddle = 0.27;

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

// A sign's glyph in the music font, for the signs a text may hold.
std::optional<notation::Glyph> SignGlyph(char32_t c)
{
    switch (c) {
    case U'\u266F':
        return notation::Glyph::AccidentalSharp;
    case U'\u266D':
        return notation::Glyph::AccidentalFlat;
    case U'\u266E':
        return notation::Glyph::AccidentalNatural;
    case U'\U0001D12A':
        return notation::Glyph::AccidentalDoubleSharp;
    case U'\U0001D12B':
        return notation::Glyph::AccidentalDoubleFlat;
    default:
        return std::nullopt;
    }
}

// A text cut where its signs are: letters in the text's font, each sign on its own.
struct TextRun
{
    QString text;
    std::optional<notation::Glyph> sign;
};

std::vector<TextRun> Runs(const QString& text)
{
    std::vector<TextRun> runs;
    for (const char32_t c : text.toUcs4()) {
        const QString piece = QString::fromUcs4(&c, 1);
        const auto sign = SignGlyph(c);
        if (sign || runs.empty() || runs.back().sign)
            runs.push_back({piece, sign});
        else
            runs.back().text += piece;
    }
    return runs;
}

// The music font's pixel size for a sign in a text whose em is em pixels.
int SignPixelSize(notation::Glyph sign, double em)
{
    const double size = sign == notation::Glyph::AccidentalDoubleSharp ? DoubleSharpSize : SignSize;
    return std::max(1, static_cast<int>(std::lround(em * size)));
}

// The advance of letters in the text font at a size of ReferenceEm pixels, measured once
// for each text: the font is drawn unhinted, so that its advances grow with its size, and
// shaping a text is what laying a staff out would otherwise spend its time on. Guarded,
// for a handout composed away from the user-interface thread. The size is the screen's
// labels', whose fonts the staff window draws with anyway.
constexpr double ReferenceEm = 135;

double ReferenceAdvance(const QString& letters, bool bold)
{
    static std::mutex guard;
    static std::map<std::pair<bool, QString>, double> advances;
    const std::lock_guard lock(guard);
    const auto [at, added] = advances.try_emplace({bold, letters}, 0.0);
    if (added) {
        QFont font(TextFontFamily());
        font.setStyleHint(QFont::SansSerif);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setPixelSize(static_cast<int>(ReferenceEm));
        font.setBold(bold);
        at->second = QFontMetricsF(font).horizontalAdvance(letters);
    }
    return at->second;
}

// Where a run starts after the one before, and how far it reaches, in a font of em pixels:
// a sign keeps a gap from the letters on either side.
double RunAdvance(const TextRun& run, const QFont& font, bool first, bool last)
{
    const double em = font.pixelSize();
    if (!run.sign)
        return ReferenceAdvance(run.text, font.bold()) * em / ReferenceEm;
    const double space = SignPixelSize(*run.sign, em) / SpacesPerEm;
    return notation::MetricsOf(*run.sign).advance * space + (first ? 0 : SignGap * em) +
           (last ? 0 : SignGap * em);
}

double TextWidth(const std::vector<TextRun>& runs, const QFont& font)
{
    double width = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
        width += RunAdvance(runs[i], font, i == 0, i + 1 == runs.size());
    return width;
}

// A whole text's width at ReferenceEm, signs included, measured once for each text: a
// staff's layout asks for the same texts' widths many times.
double ReferenceWidth(std::string_view text, bool bold)
{
    static std::mutex guard;
    static std::array<std::map<std::string, double, std::less<>>, 2> widths;
    const std::lock_guard lock(guard);
    auto& cache = widths[bold ? 1 : 0];
    if (const auto found = cache.find(text); found != cache.end())
        return found->second;
    QFont font;
    font.setPixelSize(static_cast<int>(ReferenceEm));
    font.setBold(bold);
    const double width = TextWidth(Runs(ToQString(text)), font);
    cache.emplace(std::string(text), width);
    return width;
}

// Draws a sign from x on a text's baseline.
void DrawSign(QPainter& painter, QPointF at, notation::Glyph glyph, const QString& text, double em)
{
    // The staff's own music font, scaled: no font of another size is loaded for the signs.
    const QFont sign = MusicFont();
    const double scale = SignPixelSize(glyph, em) / static_cast<double>(sign.pixelSize());
    const double space = SignPixelSize(glyph, em) / SpacesPerEm;
    // The glyph's box, y upwards from its origin, in the font's staff spaces.
    const notation::bravura::GlyphMetrics& m = notation::MetricsOf(glyph);
    double y = 0;
    if (glyph == notation::Glyph::AccidentalFlat ||
        glyph == notation::Glyph::AccidentalDoubleFlat) {
        y = at.y() + m.bottom * space;
    } else {
        const double middle =
            glyph == notation::Glyph::AccidentalDoubleSharp ? LowerCaseMiddle : CapitalMiddle;
        y = at.y() - middle * em + (m.bottom + m.top) / 2 * space;
    }
    painter.save();
    painter.translate(at.x(), y);
    painter.scale(scale, scale);
    painter.setFont(sign);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
}

// Draws a text's runs from its baseline's left end.
void DrawText(QPainter& painter, QPointF at, const std::vector<TextRun>& runs, const QFont& font)
{
    const double em = font.pixelSize();
    double x = at.x();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        const bool first = i == 0;
        if (run.sign) {
            DrawSign(painter, QPointF(x + (first ? 0 : SignGap * em), at.y()), *run.sign, run.text,
                     em);
        } else {
            painter.setFont(font);
            painter.drawText(QPointF(x, at.y()), run.text);
        }
        x += RunAdvance(run, font, first, i + 1 == runs.size());
    }
    painter.setFont(font);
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
    // Above the highest chord's ink by the frame and room to spare, alike for every chord.
    const double top = std::min(staff.trebleTop - 1.5, staff.chordsTop - FrameWidth - 0.2);
    return QRectF(QPointF(chord.left, top), QPointF(chord.right, staff.height - 0.2));
}

QFont TextFont(notation::TextStyle style, bool marked, const TextSizes& sizes)
{
    QFont font(TextFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    const double size = style == notation::TextStyle::Tone   ? sizes.tone
                        : style == notation::TextStyle::Name ? sizes.name
                                                             : sizes.degree;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * UnitsPerSpace))));
    font.setBold(style == notation::TextStyle::Degree || marked);
    return font;
}

StaffTextMetrics::StaffTextMetrics(const TextSizes& sizes)
{
    for (const auto style :
         {notation::TextStyle::Degree, notation::TextStyle::Name, notation::TextStyle::Tone}) {
        // A tone may be marked, and the marked form is bold, and so the wider.
        styles_.push_back({TextFont(style, style == notation::TextStyle::Tone, sizes),
                           QFontMetricsF(TextFont(style, false, sizes)).lineSpacing()});
    }
}

double StaffTextMetrics::Width(std::string_view text, notation::TextStyle style) const
{
    const Measured& measured = styles_.at(static_cast<std::size_t>(style));
    return ReferenceWidth(text, measured.font.bold()) * measured.font.pixelSize() / ReferenceEm /
           UnitsPerSpace;
}

double StaffTextMetrics::LineHeight(notation::TextStyle style) const
{
    return styles_.at(static_cast<std::size_t>(style)).lineHeight / UnitsPerSpace;
}

void DrawCentredText(QPainter& painter, QPointF centre, const QString& text, const QFont& font)
{
    const std::vector<TextRun> runs = Runs(text);
    DrawText(painter, QPointF(centre.x() - TextWidth(runs, font) / 2, centre.y()), runs, font);
}

void PaintStaff(QPainter& painter, const notation::GrandStaff& staff, QPointF origin, double space,
                const StaffColors& colors, bool snapLines, const TextSizes& sizes)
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
    painter.setBrush(Qt::NoBrush);
    for (const notation::PlacedRing& ring : staff.rings) {
        painter.setPen(QPen(colors.mark, ring.thickness * u));
        painter.drawEllipse(QPointF(ring.x * u, ring.y * u), ring.radiusX * u, ring.radiusY * u);
    }

    for (const notation::PlacedText& text : staff.texts) {
        const QFont font = TextFont(text.style, text.marked, sizes);
        painter.setPen(text.marked ? colors.mark : colors.ink);
        DrawCentredText(painter, QPointF(text.x * u, text.y * u), ToQString(text.text), font);
    }
    painter.restore();
}

} // namespace ui
