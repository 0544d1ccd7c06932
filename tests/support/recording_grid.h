/*
 * Stands in for a harmony::CellGrid, passing reads and writes to a memory grid and logging each
 * SetCell, so callers can check both texts and write order.
 */
#pragma once

#include "harmony/cell_grid.h"

#include <utility>
#include <vector>

namespace testdata {

// A grid in memory that also remembers which cells were written, in order.
class RecordingGrid : public harmony::CellGrid
{
public:
    RecordingGrid(int cols, int rows) : grid_(cols, rows) {}

    std::string GetCell(int col, int row) const override { return grid_.GetCell(col, row); }
    void SetCell(int col, int row, std::string_view text) override
    {
        // Logged without comparing texts, so rewriting a cell unchanged still adds an entry.
        writes.emplace_back(col, row);
        grid_.SetCell(col, row, text);
    }

    std::vector<std::string> Row(int row) const
    {
        std::vector<std::string> texts;
        for (int col = 0; col < grid_.ColCount(); ++col)
            texts.push_back(grid_.GetCell(col, row));
        return texts;
    }

    // Column first, then row; grows until the caller clears it.
    std::vector<std::pair<int, int>> writes;

private:
    harmony::MemoryGrid grid_;
};

} // namespace testdata
