#include "controls/string_grid.h"

#include "controls/application.h"
#include "controls/text.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <stdexcept>

namespace {

// The line drawn between cells takes one pixel of each row and column.
constexpr int GridLineWidth = 1;

// Item data: whether the cell is marked.
constexpr int MarkedRole = Qt::UserRole + 1;

// Draws a marked cell as usual and then a thick frame around it: three pixels in the
// palette's text colour with a pixel of the base colour inside. Against a white cell,
// against the current cell's highlight and in a high-contrast palette alike one of
// the two stands out, and the cell's text stays as readable as before.
class MarkDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(MarkedRole).toBool())
            return;
        constexpr int Frame = 3;
        const QRect cell = option.rect;
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(option.palette.color(QPalette::Active, QPalette::Text));
        painter->drawRect(cell.left(), cell.top(), cell.width(), Frame);
        painter->drawRect(cell.left(), cell.bottom() - Frame + 1, cell.width(), Frame);
        painter->drawRect(cell.left(), cell.top(), Frame, cell.height());
        painter->drawRect(cell.right() - Frame + 1, cell.top(), Frame, cell.height());
        painter->setBrush(Qt::NoBrush);
        painter->setPen(option.palette.color(QPalette::Active, QPalette::Base));
        painter->drawRect(cell.adjusted(Frame, Frame, -Frame - 1, -Frame - 1));
        painter->restore();
    }
};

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
    setItemDelegate(new MarkDelegate(this));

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
        if (releaseOnPressedCell_ && !IsFixed(col, row))
            Application->Dispatch([this] { emit Clicked(); });
    });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (movingByKeyboard_ && row >= 0 && col >= 0 && !IsFixed(col, row))
            Application->Dispatch([this] { emit Clicked(); });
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
    CellItem(col, row).setText(ToQString(text));
    emit CellTextChanged();
}

void TStringGrid::SetCellHint(int col, int row, std::string_view hint)
{
    QTableWidgetItem& cell = CellItem(col, row);
    const QString text = ToQString(hint);
    if (cell.data(Qt::AccessibleDescriptionRole).toString() == text)
        return;
    cell.setData(Qt::ToolTipRole, text.isEmpty() ? QVariant() : QVariant(text));
    cell.setData(Qt::AccessibleDescriptionRole, text.isEmpty() ? QVariant() : QVariant(text));
    CellDescriptionChanged(col, row);
}

std::string TStringGrid::CellHint(int col, int row) const
{
    return CellItem(col, row).data(Qt::AccessibleDescriptionRole).toString().toStdString();
}

void TStringGrid::SetCellMarked(int col, int row, bool marked)
{
    QTableWidgetItem& cell = CellItem(col, row);
    if (cell.data(MarkedRole).toBool() != marked)
        cell.setData(MarkedRole, marked ? QVariant(true) : QVariant());
}

bool TStringGrid::CellMarked(int col, int row) const
{
    return CellItem(col, row).data(MarkedRole).toBool();
}

// Tells a screen reader that is listening; the next query reads the new text anyway.
void TStringGrid::CellDescriptionChanged(int col, int row)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* table = grid ? grid->tableInterface() : nullptr;
    if (QAccessibleInterface* cell = table ? table->cellAt(row, col) : nullptr) {
        QAccessibleEvent event(cell, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    setCurrentCell(row, col);
}

bool TStringGrid::IsFixedIndex(const QModelIndex& index) const
{
    return !index.isValid() || IsFixed(index.column(), index.row());
}

// A move that would end on a fixed cell ends on the nearest white cell instead, in
// the row or column the move was heading for: Home in a grid with a fixed column goes
// to its first white cell, and a step towards the fixed cells stays where it is.
QModelIndex TStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
    if (!target.isValid())
        return currentIndex();
    if (!IsFixedIndex(target))
        return target;
    const int row = std::max(target.row(), fixedRows_);
    const int col = std::max(target.column(), fixedCols_);
    if (row >= rowCount() || col >= columnCount())
        return currentIndex();
    return model()->index(row, col);
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && HasCellMenu()) {
        event->accept();
        const QModelIndex current = currentIndex();
        if (current.isValid() && !OpenMenu())
            ShowCellMenu(current.column(), current.row(),
                         viewport()->mapToGlobal(visualRect(current).bottomLeft()), true);
        return;
    }
    if (event->matches(QKeySequence::Copy) && HasCopy()) {
        event->accept();
        Application->Dispatch([this] { emit CopyAsked(); });
        return;
    }
    const bool wasMoving = movingByKeyboard_;
    movingByKeyboard_ = true;
    QTableWidget::keyPressEvent(event);
    movingByKeyboard_ = wasMoving;
}

// Typing letters does not look for a cell by its text.
void TStringGrid::keyboardSearch(const QString&) {}

// Only the left button selects; the right one opens the context menu (the window
// system sends that apart), the others do nothing.
void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    if (TakesPress(event))
        QTableWidget::mousePressEvent(event);
}

// A press of the left button on a white cell goes on to select it, and the cell is
// kept for the release; any other press is swallowed.
bool TStringGrid::TakesPress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return false;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (IsFixedIndex(index)) {
        pressedCell_ = QPersistentModelIndex();
        event->accept();
        return false;
    }
    pressedCell_ = index;
    return true;
}

// A click is a press and a release on the same white cell.
void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    releaseOnPressedCell_ =
        pressedCell_.isValid() && indexAt(event->position().toPoint()) == pressedCell_;
    pressedCell_ = QPersistentModelIndex();
    QTableWidget::mouseReleaseEvent(event);
    releaseOnPressedCell_ = false;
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
    if (TakesPress(event))
        QTableWidget::mouseDoubleClickEvent(event);
}

// From the right button over a cell, or from the keyboard for the current cell (the
// window system sends one for the Menu key besides the key itself).
void TStringGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (!HasCellMenu()) {
        event->ignore();
        return;
    }
    event->accept();
    if (OpenMenu())
        return;
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (index.isValid())
            ShowCellMenu(index.column(), index.row(), event->globalPos(), false);
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid())
        ShowCellMenu(current.column(), current.row(),
                     viewport()->mapToGlobal(visualRect(current).bottomLeft()), true);
}

// A menu opened from the keyboard starts on its first enabled item, so that Enter
// chooses it and a screen reader names it at once.
void TStringGrid::ShowCellMenu(int col, int row, const QPoint& globalPos, bool fromKeyboard)
{
    std::vector<TGridMenuItem> items;
    Application->Dispatch([&] { emit CellMenuAsked(col, row, items); });
    if (items.empty())
        return;
    auto* menu = new QMenu(this);
    for (const TGridMenuItem& item : items) {
        QAction* action = menu->addAction(ToQString(item.caption));
        action->setEnabled(item.enabled);
        action->setShortcut(item.shortcut);
        connect(action, &QAction::triggered, this,
                [onClick = item.onClick] { Application->Dispatch(onClick); });
    }
    // Deleted once the event that closed it has been handled in full (an item's
    // handler runs within that event).
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu_ = menu;
    menu->popup(globalPos);
    if (fromKeyboard) {
        const QList<QAction*> actions = menu->actions();
        const auto first = std::find_if(actions.begin(), actions.end(),
                                        [](const QAction* action) { return action->isEnabled(); });
        if (first != actions.end())
            menu->setActiveAction(*first);
    }
}

QMenu* TStringGrid::OpenMenu() const
{
    return menu_ && menu_->isVisible() ? menu_.data() : nullptr;
}

bool TStringGrid::HasCellMenu() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TStringGrid::CellMenuAsked));
}

bool TStringGrid::HasCopy() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TStringGrid::CopyAsked));
}
