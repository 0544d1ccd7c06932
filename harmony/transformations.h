#pragma once

#include "harmony/cell_grid.h"
#include "harmony/notes.h"

#include <array>
#include <string_view>

namespace harmony {

// The seventh-chord grid: the chord label in the fixed column 0, then root, third,
// fifth and seventh in columns 1 to 4, one row.
inline constexpr int TransformationColCount = 5;
inline constexpr int TransformationRowCount = 1;
inline constexpr int LabelColumn = 0;

struct Transformation
{
    std::string_view itemText;
    std::string_view diatonicLabel;
    std::array<FifthsOffset, 4> tones; // root, third, fifth, seventh of the diatonic chord
    std::string_view alteredLabel;
    int alteredColumn; // 2 (third) or 4 (seventh)
    FifthsOffset alteredTone;

    FifthsOffset DiatonicToneAt(int column) const
    {
        return tones[static_cast<std::size_t>(column - 1)];
    }
};

inline constexpr int TransformationCount = 4;

// A diatonic seventh chord turned into a secondary dominant seventh by one tone:
// I7+ lowers its major seventh, the others raise their minor third.
inline constexpr std::array<Transformation, TransformationCount> Transformations{{
    {"I7+ >>>> V7 / IV", "I7+", {0, +4, +1, +5}, "V7 / IV", 4, -2},
    {"ii7 >>>> V7 / V", "ii7", {+2, -1, +3, 0}, "V7 / V", 2, +6},
    {"iii7 >>>> V7 / vi", "iii7", {+4, +1, +5, +2}, "V7 / vi", 2, +8},
    {"vi7 >>> V7 / ii", "vi7", {+3, 0, +4, +1}, "V7 / ii", 2, +7},
}};

// Writes the diatonic chord of the selected transformation for the current key;
// nothing with NoKey or with no transformation selected (itemIndex outside 0 to 3).
void ShowTransformationChord(CellGrid& grid, int itemIndex);

// Switches between the diatonic chord and its altered form, writing only the label
// and the altered column; nothing with NoKey or with no transformation selected.
// If the grid does not hold the current key's chord (a key change whose recording
// failed to open leaves the previous one), the whole chord of the new form is written.
void ToggleTransformation(CellGrid& grid, int itemIndex);

} // namespace harmony
