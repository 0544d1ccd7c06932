#include "harmony/grid_text.h"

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

} // namespace

std::string HarmonicFieldText(const CellGrid& grid)
{
    if (!KeyChosen())
        return UsedColumns(grid, HeaderRow);
    std::string text;
    for (const KeyEntry& key : KeyTable)
        if (key.keyIndex == KeyIndex)
            text = std::string(key.listText) + '\n';
    return text + UsedColumns(grid, HeaderRow) + UsedColumns(grid, ChordRow);
}

std::string SeventhChordText(const CellGrid& grid)
{
    if (grid.Cells(LabelColumn, 0).empty())
        return {};
    std::string line;
    for (int column = 0; column < TransformationColCount; ++column) {
        if (column > 0)
            line += '\t';
        line += grid.Cells(column, 0);
    }
    return line + '\n';
}

} // namespace harmony
