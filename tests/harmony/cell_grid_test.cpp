/*
 * Checks that a MemoryGrid refuses a negative size, and that reading or writing outside its cells
 * throws.
 */
#include "harmony/cell_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <utility>

using harmony::MemoryGrid;

TEST(MemoryGrid, RefusesANegativeSizeBeforeAllocating)
{
    // The product of {-1, -1} is 1 and of {-1, 0} is 0, so a check on the cell count alone would
    // accept both.
    const std::pair<int, int> sizes[] = {{-1, 2}, {2, -1}, {-1, -1}, {INT_MIN, 1}, {-1, 0}};
    for (const auto& [cols, rows] : sizes)
        EXPECT_THROW(MemoryGrid(cols, rows), std::invalid_argument) << cols << " x " << rows;
}

TEST(MemoryGrid, HoldsItsCellsAndRefusesAnyOutside)
{
    MemoryGrid grid(3, 2);
    grid.Cells(2, 1) = "Sol Maior";
    EXPECT_EQ(grid.GetCell(2, 1), "Sol Maior");
    EXPECT_EQ(grid.GetCell(0, 0), "");
    // The last cell is (2, 1): {3, 0} and {0, 2} lie one step past it.
    const std::pair<int, int> outside[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
    for (const auto& [col, row] : outside) {
        EXPECT_THROW(grid.GetCell(col, row), std::out_of_range) << col << ", " << row;
        EXPECT_THROW(grid.SetCell(col, row, "x"), std::out_of_range) << col << ", " << row;
    }

    const MemoryGrid empty(0, 0);
    EXPECT_THROW(empty.GetCell(0, 0), std::out_of_range);
}
