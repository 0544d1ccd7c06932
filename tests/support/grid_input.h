#pragma once

// Real mouse input on the cells of a grid control and where its current cell is, for
// the widget tests and the window tests.

#include "support/test_application.h"

#include "controls/string_grid.h"

#include <QMenu>
#include <QPoint>
#include <QTest>
#include <QWindow>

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

enum class MenuBy
{
    RightButton,
    MenuKey,
    ShiftF10
};

// Opens a grid's context menu for a cell: by the right button on it, or by the
// keyboard for the current cell.
inline QMenu* OpenMenu(TStringGrid* grid, MenuBy how, int col = 0, int row = 0)
{
    if (how == MenuBy::RightButton) {
        ClickCell(grid, col, row, Qt::RightButton);
    } else {
        grid->setFocus();
        if (how == MenuBy::MenuKey)
            QTest::keyClick(grid, Qt::Key_Menu);
        else
            QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
    }
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&] {
        menu = grid->OpenMenu();
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    });
    return menu;
}

// Chooses a menu item with the keyboard, as a user without a mouse does: down from
// the active item (a menu opened from the keyboard starts on its first enabled one).
inline void ChooseByKeyboard(QMenu* menu, int item)
{
    QAction* target = menu->actions().value(item);
    for (int step = 0; menu->activeAction() != target && step <= menu->actions().size(); ++step)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
}

inline void CloseMenu(TStringGrid* grid)
{
    if (QMenu* menu = grid->OpenMenu())
        QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([grid] { return !grid->OpenMenu(); }));
}

} // namespace testsupport
