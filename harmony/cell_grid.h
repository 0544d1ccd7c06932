#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harmony {

// A grid of texts addressed by (column, row), both counted from 0.
// The chord grids are written only through this interface, so that the same
// code drives the window's grid controls and a plain grid in memory.
class CellGrid
{
public:
    virtual ~CellGrid() = default;

    virtual std::string GetCell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, std::string_view text) = 0;

    // Reads and writes like a cell text property: grid.Cells(0, 0) = "I";
    class CellRef
    {
    public:
        CellRef(CellGrid& grid, int col, int row) : grid_(grid), col_(col), row_(row) {}
        CellRef& operator=(std::string_view text)
        {
            grid_.SetCell(col_, row_, text);
            return *this;
        }
        operator std::string() const { return grid_.GetCell(col_, row_); }
        friend bool operator==(const CellRef& cell, std::string_view text)
        {
            return cell.grid_.GetCell(cell.col_, cell.row_) == text;
        }

    private:
        CellGrid& grid_;
        int col_;
        int row_;
    };

    CellRef Cells(int col, int row) { return {*this, col, row}; }
    std::string Cells(int col, int row) const { return GetCell(col, row); }
};

// A grid of texts held in memory. A negative size throws std::invalid_argument;
// addressing a cell outside the grid throws std::out_of_range.
class MemoryGrid final : public CellGrid
{
public:
    MemoryGrid(int colCount, int rowCount);

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }

    std::string GetCell(int col, int row) const override;
    void SetCell(int col, int row, std::string_view text) override;

private:
    std::size_t Index(int col, int row) const;

    int colCount_;
    int rowCount_;
    std::vector<std::string> cells_;
};

} // namespace harmony
