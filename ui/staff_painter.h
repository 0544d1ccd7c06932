#pragma once

#include "notation/grand_staff.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QString>

#include <vector>

class QPainter;

namespace ui {

// The colours a staff is drawn in.
struct StaffColors
{
    QColor paper;   // behind the staff
    QColor ink;     // lines, glyphs and texts
    QColor current; // the band behind the chord the user is on
    QColor frame;   // the frame round the chord that sounds
    QColor mark;    // the tone that changed: its ring, notehead and text
};

// From a palette, so that a high-contrast palette gives a high-contrast staff.
StaffColors ColorsOf(const QPalette& palette);
// Black on white for paper, the marks in a dark red that prints grey.
StaffColors PrintColors();

// The music font's family, loaded from the program's resources the first time it is
// asked for. Throws std::runtime_error if the font cannot be loaded.
QString MusicFontFamily();
// Whether the music font has been loaded yet.
bool MusicFontLoaded();

// The texts' sizes (their ems), in staff spaces: on screen they scale with the staff;
// on paper they have sizes of their own.
struct TextSizes
{
    double degree = 1.35; // bold
    double name = 1.35;
    double tone = 1.2;
};

// The texts' widths and line heights, in staff spaces, in the fonts PaintStaff draws
// them with at the same sizes.
class StaffTextMetrics final : public notation::TextMetrics
{
public:
    explicit StaffTextMetrics(const TextSizes& sizes = {});
    double Width(std::string_view text, notation::TextStyle style) const override;
    double LineHeight(notation::TextStyle style) const override;

private:
    // Each style's font as Width measures it, and its line height.
    struct Measured
    {
        QFont font;
        double lineHeight;
    };
    std::vector<Measured> styles_;
};

// The font of a text style at the painter's working scale (1/UnitsPerSpace staff space).
QFont TextFont(notation::TextStyle style, bool marked = false, const TextSizes& sizes = {});
inline constexpr double UnitsPerSpace = 100.0;

// The band behind a chord, in staff spaces: from above the treble staff, and above the
// highest note of any chord with room for the frame, to below the texts. Filled for the
// current chord, framed for the one sounding, and the chord's place for a screen reader.
QRectF ChordBand(const notation::GrandStaff& staff, const notation::PlacedChord& chord);

// Draws a line of text centred on a point of its baseline, its accidental signs (♯ ♭ 𝄪
// 𝄫) in the music font as the staff's texts have them.
void DrawCentredText(QPainter& painter, QPointF centre, const QString& text, const QFont& font);

// Paints a grand staff with its layout's top left corner at origin, space being the
// size of a staff space in the painter's coordinates, the texts at the sizes they were
// laid out at. With snapLines, lines fall on whole device pixels and are never thinner than one
// (for the screen). A text's accidental signs are drawn in the music font.
void PaintStaff(QPainter& painter, const notation::GrandStaff& staff, QPointF origin, double space,
                const StaffColors& colors, bool snapLines, const TextSizes& sizes = {});

} // namespace ui
