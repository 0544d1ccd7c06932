#pragma once

// Real mouse input on the cells of a grid control and where its current cell is, for
// the widget tests and the window tests.

#include "support/test_application.h"

#include "controls/string_grid.h"

#include <QPoint>
#include <QTest>

namespace testsupport {

inline QPoint CurrentCell(const TStringGrid* grid)
{
    return {grid->Col(), grid->Row()};
}

inline QPoint CellCentre(TStringGrid* grid, int col, int row)
{
    return grid->visualItemRect(grid->item(row, col)).center();
}

inline void ClickCell(TStringGrid* grid, int col, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(grid->viewport(), button, {}, CellCentre(grid, col, row));
}

// Presses the left button on one cell and releases it on another.
inline void PressAndReleaseOn(TStringGrid* grid, QPoint pressCell, QPoint releaseCell)
{
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {},
                      CellCentre(grid, pressCell.x(), pressCell.y()));
    QTest::mouseMove(grid->viewport(), CellCentre(grid, releaseCell.x(), releaseCell.y()));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {},
                        CellCentre(grid, releaseCell.x(), releaseCell.y()));
}

} // namespace testsupport
