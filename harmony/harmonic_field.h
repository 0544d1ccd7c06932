#pragma once

#include "harmony/cell_grid.h"
#include "harmony/notes.h"

#include <array>
#include <string_view>

namespace harmony {

// The chord grid: 13 columns, one per semitone above the tonic up to the octave,
// by 2 rows (row 0 the degree header, row 1 the chord names).
inline constexpr int HarmonicColCount = 13;
inline constexpr int HarmonicRowCount = 2;
inline constexpr int HeaderRow = 0;
inline constexpr int ChordRow = 1;

enum class HarmonicView
{
    Diatonic,
    SecondaryDominants
};

struct HarmonicColumn
{
    int column;
    std::string_view diatonicHeader;
    std::string_view dominantsHeader;
    FifthsOffset root;
    std::string_view diatonicSuffix;
    std::string_view dominantsSuffix;

    std::string_view Header(HarmonicView view) const
    {
        return view == HarmonicView::Diatonic ? diatonicHeader : dominantsHeader;
    }
    std::string_view Suffix(HarmonicView view) const
    {
        return view == HarmonicView::Diatonic ? diatonicSuffix : dominantsSuffix;
    }
};

// The used columns, in the order they are written: the major scale and the octave.
// Columns 1, 3, 6, 8 and 10 are never written.
inline constexpr std::array<HarmonicColumn, 8> HarmonicColumns{{
    {0, "I", "V / IV", 0, " Maior", " Maior"},
    {2, "ii", "V / V", +2, " Menor", " Maior"},
    {4, "iii", "V / vi", +4, " Menor", " Maior"},
    {5, "IV", "IV", -1, " Maior", " Maior"},
    {7, "V", "V", +1, " Maior", " Maior"},
    {9, "vi", "V / ii", +3, " Menor", " Maior"},
    {11, "vii", "vii", +5, " Dim.", " Dim."},
    {12, "I", "I", 0, " Maior", " Maior"},
}};

// Where each secondary dominant of the other view resolves: to the diatonic chord whose
// root lies a fifth below its own, as the diatonic row shows it. V / IV to IV, V / V to
// V, V / vi to vi, V / ii to ii.
struct SecondaryResolution
{
    int dominantColumn;
    int targetColumn;
};
inline constexpr std::array<SecondaryResolution, 4> SecondaryResolutions{{
    {0, 5},
    {2, 7},
    {4, 9},
    {9, 2},
}};

// The diatonic row's column that the secondary dominant in a column of the other view
// resolves to; -1 for a column that holds none.
constexpr int ResolutionColumn(int dominantColumn)
{
    for (const SecondaryResolution& resolution : SecondaryResolutions)
        if (resolution.dominantColumn == dominantColumn)
            return resolution.targetColumn;
    return -1;
}

// Diatonic when cell (0, 0) holds exactly "I"; any other text means SecondaryDominants.
HarmonicView ReadHarmonicView(const CellGrid& grid);

// Writes the Diatonic header into row 0; row 1 is left as it is.
void WriteFirstHeader(CellGrid& grid);

// Writes row 1 for the view showing and the current key; nothing with NoKey.
void FillHarmonicRow(CellGrid& grid);

// Switches to the other view: header first, then row 1 unless no key is chosen.
void ToggleHarmonicView(CellGrid& grid);

} // namespace harmony
