#pragma once

#include "harmony/cell_grid.h"

#include <QKeySequence>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TGridLayout
{
    int colCount;
    int rowCount;
    int fixedCols;
    int fixedRows;
    int colWidth;       // width of a cell, without the line between cells
    int rowHeight = 24; // height of a cell, without the line between cells
};

// One entry of a cell's context menu.
struct TGridMenuItem
{
    std::string caption;
    std::function<void()> onClick;
    bool enabled = true;
    QKeySequence shortcut = {}; // shown beside the caption
};

// A grid of texts addressed as (column, row) from 0, with leading fixed rows and
// columns drawn in the button face colour. Fixed cells cannot be selected; no cell
// can be edited; the current white cell is marked.
//
// Clicked is emitted once for each left-button click pressed and released on the same
// white cell (also when it is already the current cell; a double click counts once)
// and once for each keyboard move of the current cell. Clicks on fixed cells and
// clicks of the other buttons raise nothing and move nothing, and the keyboard
// never moves the current cell onto a fixed cell: a move towards the fixed cells
// (Home, Page Up) stops at the first white cell. Tab leaves the grid.
//
// Each cell can carry a hint, shown as its tooltip and given to screen readers as
// its accessible description, and a mark, drawn as a thick frame that differs from
// the current cell's highlight.
class TStringGrid : public QTableWidget, public harmony::CellGrid
{
    Q_OBJECT

public:
    TStringGrid(QWidget* parent, const TGridLayout& layout);

    using harmony::CellGrid::Cells;
    std::string GetCell(int col, int row) const override;
    void SetCell(int col, int row, std::string_view text) override;

    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount(); }
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    bool IsFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }

    // The current cell.
    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    void SetCurrentCell(int col, int row);

    // The cell's tooltip and accessible description; an empty text removes both.
    void SetCellHint(int col, int row, std::string_view hint);
    std::string CellHint(int col, int row) const;

    void SetCellMarked(int col, int row, bool marked);
    bool CellMarked(int col, int row) const;

    // The context menu while it is open, else null.
    QMenu* OpenMenu() const;

signals:
    // Each signal is emitted through Application->Dispatch: what a slot throws ends in
    // the error box.
    void Clicked();
    // Emitted by SetCell after it has written a cell's text.
    void CellTextChanged();
    // Asks for the items of a cell's context menu when the right button is pressed on
    // the cell, or the Menu key or Shift+F10 is pressed (for the current cell): the
    // slot appends them. Not connected, or no items, no menu. A chosen item's onClick
    // runs through Application->Dispatch.
    void CellMenuAsked(int col, int row, std::vector<TGridMenuItem>& items);
    // Emitted by Ctrl+C; not connected, Ctrl+C copies the current cell's text.
    void CopyAsked();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTableWidgetItem& CellItem(int col, int row) const;
    bool TakesPress(QMouseEvent* event);
    bool IsFixedIndex(const QModelIndex& index) const;
    void ShowCellMenu(int col, int row, const QPoint& globalPos, bool fromKeyboard);
    void CellDescriptionChanged(int col, int row);
    bool HasCellMenu() const;
    bool HasCopy() const;

    int fixedCols_;
    int fixedRows_;
    bool movingByKeyboard_ = false;
    // The white cell the left button was pressed on, and whether the release that
    // is being handled ends a click on it.
    QPersistentModelIndex pressedCell_;
    bool releaseOnPressedCell_ = false;
    QPointer<QMenu> menu_;
};
