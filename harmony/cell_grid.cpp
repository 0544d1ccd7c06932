#include "harmony/cell_grid.h"

#include <stdexcept>

namespace harmony {

namespace {

// Checked before anything is allocated: a negative size would otherwise wrap to a
// huge count and fail in the allocator first.
std::size_t CellCount(int colCount, int rowCount)
{
    if (colCount < 0 || rowCount < 0)
        throw std::invalid_argument("MemoryGrid: negative size");
    return static_cast<std::size_t>(colCount) * static_cast<std::size_t>(rowCount);
}

} // namespace

MemoryGrid::MemoryGrid(int colCount, int rowCount)
    : colCount_(colCount), rowCount_(rowCount), cells_(CellCount(colCount, rowCount))
{
}

std::size_t MemoryGrid::Index(int col, int row) const
{
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        throw std::out_of_range("MemoryGrid: cell (" + std::to_string(col) + ", " +
                                std::to_string(row) + ") is outside the grid");
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
           static_cast<std::size_t>(col);
}

std::string MemoryGrid::GetCell(int col, int row) const
{
    return cells_[Index(col, row)];
}

void MemoryGrid::SetCell(int col, int row, std::string_view text)
{
    cells_[Index(col, row)] = std::string(text);
}

} // namespace harmony
