#pragma once

#include "harmony/cell_grid.h"

#include <string>

namespace harmony {

// The chord grid as plain text for the clipboard, one line per row ending in a line
// feed and the used columns separated by tabs, so that it pastes into a spreadsheet
// as a table and reads in a text editor: the current key's list text, the header and
// the chord row. With no key chosen, only the header.
std::string HarmonicFieldText(const CellGrid& grid);

// The seventh-chord grid for a transformation item: the current key's list text, then
// its five texts separated by tabs, or an empty text while it shows nothing. A chord
// of another key (still showing after a key change whose recording failed) has no
// key line.
std::string SeventhChordText(const CellGrid& grid, int itemIndex);

} // namespace harmony
