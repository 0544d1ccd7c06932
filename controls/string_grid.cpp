#include "controls/string_grid.h"

#include "controls/application.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <stdexcept>

namespace {

// The line drawn between cells takes one pixel of each row and column.
constexpr int GridLineWidth = 1;

} // namespace

TStringGrid::TStringGrid(QWidget* parent, const TGridLayout& layout)
    : QTableWidget(layout.rowCount, layout.colCount, parent), fixedCols_(layout.fixedCols),
      fixedRows_(layout.fixedRows)
{
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(layout.colWidth + GridLineWidth);
    verticalHeader()->setDefaultSectionSize(layout.rowHeight + GridLineWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAutoScroll(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);

    const QBrush face = palette().button();
    for (int row = 0; row < layout.rowCount; ++row) {
        for (int col = 0; col < layout.colCount; ++col) {
            auto* item = new QTableWidgetItem;
            if (IsFixed(col, row)) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(face);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            setItem(row, col, item);
        }
    }

    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (!IsFixed(col, row))
            Application->Dispatch(OnClick);
    });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (movingByKeyboard_ && row >= 0 && col >= 0 && !IsFixed(col, row))
            Application->Dispatch(OnClick);
    });
}

QTableWidgetItem& TStringGrid::CellItem(int col, int row) const
{
    QTableWidgetItem* cell = item(row, col);
    if (!cell)
        throw std::out_of_range("TStringGrid: cell (" + std::to_string(col) + ", " +
                                std::to_string(row) + ") is outside the grid");
    return *cell;
}

std::string TStringGrid::GetCell(int col, int row) const
{
    return CellItem(col, row).text().toStdString();
}

void TStringGrid::SetCell(int col, int row, std::string_view text)
{
    CellItem(col, row).setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    setCurrentCell(row, col);
}

bool TStringGrid::IsFixedIndex(const QModelIndex& index) const
{
    return !index.isValid() || IsFixed(index.column(), index.row());
}

QModelIndex TStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
    return IsFixedIndex(target) ? currentIndex() : target;
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    const bool wasMoving = movingByKeyboard_;
    movingByKeyboard_ = true;
    QTableWidget::keyPressEvent(event);
    movingByKeyboard_ = wasMoving;
}

// Typing letters does not look for a cell by its text.
void TStringGrid::keyboardSearch(const QString&) {}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    if (IsFixedIndex(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

// Dragging with a button held does not move the current cell.
void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableWidget::mouseMoveEvent(event);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (IsFixedIndex(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}
