#pragma once

#include "harmony/cell_grid.h"

#include <QTableWidget>

#include <functional>
#include <string>
#include <string_view>

struct TGridLayout
{
    int colCount;
    int rowCount;
    int fixedCols;
    int fixedRows;
    int colWidth;       // width of a cell, without the line between cells
    int rowHeight = 24; // height of a cell, without the line between cells
};

// A grid of texts addressed as (column, row) from 0, with leading fixed rows and
// columns drawn in the button face colour. Fixed cells cannot be selected; no cell
// can be edited; the current white cell is marked.
//
// OnClick is raised once for each mouse click released on a white cell (also
// when it is already the current cell; a double click counts once) and once for
// each keyboard move of the current cell. Clicks on fixed cells raise nothing and
// the keyboard never moves the current cell onto a fixed cell. Tab leaves the grid.
class TStringGrid : public QTableWidget, public harmony::CellGrid
{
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

    std::function<void()> OnClick;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QTableWidgetItem& CellItem(int col, int row) const;
    bool IsFixedIndex(const QModelIndex& index) const;

    int fixedCols_;
    int fixedRows_;
    bool movingByKeyboard_ = false;
};
