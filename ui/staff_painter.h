#pragma once

#include "notation/grand_staff.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QString>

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

// The texts' widths and line heights, in staff spaces, in the fonts PaintStaff draws
// them with.
class StaffTextMetrics final : public notation::TextMetrics
{
public:
    double Width(std::string_view text, notation::TextStyle style) const override;
    double LineHeight(notation::TextStyle style) const override;
};

// The font of a text style at the painter's working scale (1/UnitsPerSpace staff space).
QFont TextFont(notation::TextStyle style, bool marked = false);
inline constexpr double UnitsPerSpace = 100.0;

// The band behind a chord, in staff spaces: from above the treble staff to below the
// texts. Filled for the current chord, framed for the one sounding, and the chord's
// place for a screen reader.
QRectF ChordBand(const notation::GrandStaff& staff, const notation::PlacedChord& chord);

// Paints a grand staff with its layout's top left corner at origin, space being the
// size of a staff space in the painter's coordinates. With snapLines, lines fall on
// whole device pixels and are never thinner than one (for the screen).
void PaintStaff(QPainter& painter, const notation::GrandStaff& staff, QPointF origin, double space,
                const StaffColors& colors, bool snapLines);

} // namespace ui
