#include "harmony/grid_text.h"

#include "harmony/chord_tones.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "harmony/transformations.h"

namespace harmony {

namespace {

std::string UsedColumns(const CellGrid& grid, int row)
{
    std::string line;
    for (const HarmonicColumn& column : HarmonicColumns) {
        if (!line.empty())
            line += '\t';
        line += grid.Cells(column.column, row);
    }
    return line + '\n';
}

// The current key's list text as a line; empty with no key chosen.
std::string KeyLine()
{
    for (const KeyEntry& key : KeyTable)
        if (KeyChosen() && key.keyIndex == KeyIndex)
            return std::string(key.listText) + '\n';
    return {};
}

} // namespace

std::string HarmonicFieldText(const CellGrid& grid)
{
    if (!KeyChosen())
        return UsedColumns(grid, HeaderRow);
    return KeyLine() + UsedColumns(grid, HeaderRow) + UsedColumns(grid, ChordRow);
}

std::string SeventhChordText(const CellGrid& grid, int itemIndex)
{
    if (grid.Cells(LabelColumn, 0).empty())
        return {};
    // A chord left from another key (its recording could not be opened) is copied
    // as it stands, under no key.
    const std::string key = SeventhChordShowing(grid, itemIndex) ? KeyLine() : std::string();
    std::string line;
    for (int column = 0; column < TransformationColCount; ++column) {
        if (column > 0)
            line += '\t';
        line += grid.Cells(column, 0);
    }
    return key + line + '\n';
}

} // namespace harmony
