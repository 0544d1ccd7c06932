/*
 * Writes the chord grid's header and chord names for one of two views and the current key. The
 * view has no variable of its own: header cell (0, 0) holds it and is read back when needed.
 * WriteFirstHeader must therefore run first for the grid to start in the diatonic view.
 */
#include "harmony/harmonic_field.h"

#include <string>

namespace harmony {

namespace {

void WriteHeader(CellGrid& grid, HarmonicView view)
{
    for (const auto& column : HarmonicColumns)
        grid.Cells(column.column, HeaderRow) = column.Header(view);
}

void WriteChordRow(CellGrid& grid, HarmonicView view)
{
    for (const auto& column : HarmonicColumns)
        grid.Cells(column.column, ChordRow) =
            NoteAt(column.root) + std::string(column.Suffix(view));
}

} // namespace

HarmonicView ReadHarmonicView(const CellGrid& grid)
{
    return grid.Cells(0, HeaderRow) == HarmonicColumns[0].diatonicHeader
               ? HarmonicView::Diatonic
               : HarmonicView::SecondaryDominants;
}

void WriteFirstHeader(CellGrid& grid)
{
    WriteHeader(grid, HarmonicView::Diatonic);
}

void FillHarmonicRow(CellGrid& grid)
{
    if (!KeyChosen())
        return;
    WriteChordRow(grid, ReadHarmonicView(grid));
}

void ToggleHarmonicView(CellGrid& grid)
{
    // Worked out before WriteHeader overwrites the cell that tells the view.
    const HarmonicView next = ReadHarmonicView(grid) == HarmonicView::Diatonic
                                  ? HarmonicView::SecondaryDominants
                                  : HarmonicView::Diatonic;
    WriteHeader(grid, next);
    if (KeyChosen())
        WriteChordRow(grid, next);
}

} // namespace harmony
