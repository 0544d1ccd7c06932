#pragma once

// Real mouse input on a grid control and where its current cell is, for the widget
// tests and the window tests.

#include "support/test_application.h"

#include "controls/string_grid.h"

namespace testsupport {

inline QPoint CurrentCell(const TStringGrid* grid)
{
    return {grid->Col(), grid->Row()};
}

inline QPoint CellCentre(TStringGrid* grid, int col, int row)
{
    return grid->visualItemRect(grid->item(row, col)).center();
}

inline void ClickCell(TStringGrid* grid, int col, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, col, row));
}

} // namespace testsupport
