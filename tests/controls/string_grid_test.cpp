// The grid control's mouse buttons, keyboard moves to the edges, cell hints, marks,
// context menu and copy.

#include "support/test_application.h"

#include "controls/form.h"
#include "controls/string_grid.h"
#include "support/grid_input.h"

#include <QAccessible>
#include <QMenu>
#include <QToolTip>

#include <memory>
#include <stdexcept>

using namespace testsupport;

namespace {

struct MenuRequest
{
    int col;
    int row;
};

// Like the window's two grids: one with a fixed header row, one with a fixed label column.
class GridForm : public TForm
{
public:
    // Both grids count into the same counter, so a test that checks clicks has to know which grid
    // it acts on. Each grid starts on its first white cell, just past the fixed row or column.
    GridForm()
    {
        SetBounds(10, 10, 400, 120);
        HeaderGrid = new TStringGrid(
            this, {.colCount = 4, .rowCount = 2, .fixedCols = 0, .fixedRows = 1, .colWidth = 60});
        HeaderGrid->setGeometry(8, 8, 250, 53);
        HeaderGrid->SetCurrentCell(0, 1);
        LabelGrid = new TStringGrid(
            this, {.colCount = 4, .rowCount = 1, .fixedCols = 1, .fixedRows = 0, .colWidth = 60});
        LabelGrid->setGeometry(8, 70, 250, 28);
        LabelGrid->SetCurrentCell(1, 0);
        connect(HeaderGrid, &TStringGrid::Clicked, this, [this] { ++clicks; });
        connect(LabelGrid, &TStringGrid::Clicked, this, [this] { ++clicks; });
    }

    TStringGrid* HeaderGrid;
    TStringGrid* LabelGrid;
    int clicks = 0;
};

// Polls until the menu's window is exposed, since input sent earlier could be lost. The result of
// the wait is dropped: on a timeout the caller gets the last value of OpenMenu(), which is null
// when no menu opened, so callers check the pointer before they use it.
QMenu* WaitForMenu(TStringGrid* grid)
{
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&] {
        menu = grid->OpenMenu();
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    });
    return menu;
}

// Puts texts and enabled states into one list that a single comparison can check: a disabled
// "Nada" comes out as "Nada (off)".
QStringList Captions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* action : menu->actions())
        captions << action->text() + (action->isEnabled() ? "" : " (off)");
    return captions;
}

} // namespace

class StringGridTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<GridForm> form_;

    // Lets the data tables choose a grid by a plain bool, because the grids themselves do not
    // exist yet when the rows are made.
    TStringGrid* Grid(bool labelGrid) const
    {
        return labelGrid ? form_->LabelGrid : form_->HeaderGrid;
    }

private slots:
    // A fresh window for each data row brings the counter back to zero and the current cell to its
    // start. It must be active before a grid in it can have the keyboard focus.
    void init()
    {
        form_ = std::make_unique<GridForm>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup() { form_.reset(); }

    // The right and middle buttons neither move the current cell nor click, on white
    // and fixed cells, also right after a left click on the same cell.
    void otherButtonsMoveNothing_data()
    {
        // Cells travel through the tables as QPoint with x as the column and y as the row, the
        // order that CurrentCell() returns.
        QTest::addColumn<bool>("labelGrid");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<Qt::MouseButton>("button");
        // Two buttons with four cells each give eight rows, and each grid is tried on a white and
        // on a fixed cell.
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            const char* name = button == Qt::RightButton ? "right" : "middle";
            QTest::addRow("%s, white cell", name) << false << QPoint(2, 1) << button;
            QTest::addRow("%s, header cell", name) << false << QPoint(2, 0) << button;
            QTest::addRow("%s, label grid", name) << true << QPoint(3, 0) << button;
            QTest::addRow("%s, label cell", name) << true << QPoint(0, 0) << button;
        }
    }

    void otherButtonsMoveNothing()
    {
        QFETCH(bool, labelGrid);
        QFETCH(QPoint, cell);
        QFETCH(Qt::MouseButton, button);
        TStringGrid* grid = Grid(labelGrid);
        const QPoint start = CurrentCell(grid);
        ClickCell(grid, cell.x(), cell.y(), button);
        // The double click is sent on its own as well, because Qt delivers it as a separate event
        // that could slip past a check made only on presses.
        QTest::mouseDClick(grid->viewport(), button, {}, CellCentre(grid, cell.x(), cell.y()));
        QCOMPARE(CurrentCell(grid), start);
        QCOMPARE(form_->clicks, 0);

        // The left click on the start cell counts one. The other button on that same cell must
        // then not be taken for a repeat of it, so the count stays at 1.
        ClickCell(grid, start.x(), start.y());
        QCOMPARE(form_->clicks, 1);
        ClickCell(grid, start.x(), start.y(), button);
        QCOMPARE(form_->clicks, 1);
        QCOMPARE(CurrentCell(grid), start);
    }

    // A click needs the press and the release on one white cell, whatever was clicked before.
    void pressAndReleaseOnDifferentCellsIsNoClick_data()
    {
        QTest::addColumn<bool>("labelGrid");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        // In this row and the label row the release lands on the cell that the test clicked first.
        // A grid that compared the release with the last clicked cell, and not with the last
        // pressed one, would count a click here.
        QTest::newRow("header, then the white cell clicked before")
            << false << QPoint(2, 0) << QPoint(2, 1);
        QTest::newRow("white, then another white") << false << QPoint(1, 1) << QPoint(2, 1);
        QTest::newRow("white, then the header") << false << QPoint(2, 1) << QPoint(2, 0);
        QTest::newRow("label, then the white cell clicked before")
            << true << QPoint(0, 0) << QPoint(2, 0);
    }

    void pressAndReleaseOnDifferentCellsIsNoClick()
    {
        QFETCH(bool, labelGrid);
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        TStringGrid* grid = Grid(labelGrid);
        // This click leaves column 2 current and remembered as clicked: row 0 in the label grid,
        // row 1 in the header grid.
        ClickCell(grid, 2, labelGrid ? 0 : 1);
        QCOMPARE(form_->clicks, 1);
        PressAndReleaseOn(grid, press, release);
        QCOMPARE(form_->clicks, 1);
        ClickCell(grid, release.x(), release.y()); // and a click after it counts as ever
        // For the release on header cell (2, 0) the count stays at 1, as a fixed cell never
        // clicks; for a white cell such as (2, 1) it goes from 1 to 2.
        QCOMPARE(form_->clicks, grid->IsFixed(release.x(), release.y()) ? 1 : 2);
    }

    // Moves towards the fixed cells stop at the first white cell; every move that
    // changes the current cell counts as one click.
    void keysToTheEdgesStayOnWhiteCells_data()
    {
        QTest::addColumn<bool>("labelGrid");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QPoint>("end");
        // Column 0 holds the labels, so Home from column 3 has to end at column 1.
        QTest::newRow("label grid, Home")
            << true << QPoint(3, 0) << int(Qt::Key_Home) << false << QPoint(1, 0);
        QTest::newRow("label grid, Ctrl+Home")
            << true << QPoint(3, 0) << int(Qt::Key_Home) << true << QPoint(1, 0);
        // The start is the end already, so the test expects no click for this row.
        QTest::newRow("label grid, Home on the first white cell")
            << true << QPoint(1, 0) << int(Qt::Key_Home) << false << QPoint(1, 0);
        QTest::newRow("label grid, End")
            << true << QPoint(1, 0) << int(Qt::Key_End) << false << QPoint(3, 0);
        QTest::newRow("label grid, Ctrl+End")
            << true << QPoint(1, 0) << int(Qt::Key_End) << true << QPoint(3, 0);
        // A single row leaves the page keys nowhere to go, so the current cell must stay in its
        // column too.
        QTest::newRow("label grid, Page Up")
            << true << QPoint(2, 0) << int(Qt::Key_PageUp) << false << QPoint(2, 0);
        QTest::newRow("label grid, Page Down")
            << true << QPoint(2, 0) << int(Qt::Key_PageDown) << false << QPoint(2, 0);
        QTest::newRow("header grid, Home")
            << false << QPoint(2, 1) << int(Qt::Key_Home) << false << QPoint(0, 1);
        QTest::newRow("header grid, Ctrl+Home")
            << false << QPoint(2, 1) << int(Qt::Key_Home) << true << QPoint(0, 1);
        // Ctrl+End goes to the last column and last row, (3, 1) in a grid of four columns and two
        // rows.
        QTest::newRow("header grid, Ctrl+End")
            << false << QPoint(0, 1) << int(Qt::Key_End) << true << QPoint(3, 1);
        // The header grid has just one white row, and Page Up must not climb into the header above
        // it.
        QTest::newRow("header grid, Page Up")
            << false << QPoint(2, 1) << int(Qt::Key_PageUp) << false << QPoint(2, 1);
        QTest::newRow("header grid, Page Down")
            << false << QPoint(2, 1) << int(Qt::Key_PageDown) << false << QPoint(2, 1);
    }

    void keysToTheEdgesStayOnWhiteCells()
    {
        QFETCH(bool, labelGrid);
        QFETCH(QPoint, start);
        QFETCH(int, key);
        QFETCH(bool, control);
        QFETCH(QPoint, end);
        TStringGrid* grid = Grid(labelGrid);
        // Setting the cell from code must not count as a click, or the exact counts below would be
        // one too high.
        grid->SetCurrentCell(start.x(), start.y());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key(key), control ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(CurrentCell(grid), end);
        // A move of several columns is still one click: End from column 1 to 3 gives 1, not 2.
        QCOMPARE(form_->clicks, end == start ? 0 : 1);
    }

    // A hint is the cell's tooltip and what a screen reader reads as its description.
    void hintsAreTooltipsAndAccessibleDescriptions()
    {
        TStringGrid* grid = form_->HeaderGrid;
        grid->Cells(1, 1) = "Ré Menor";
        grid->SetCellHint(1, 1, "Ré Menor: Ré – Fá – Lá");
        QCOMPARE(grid->CellHint(1, 1), std::string("Ré Menor: Ré – Fá – Lá"));

        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(table && table->tableInterface());
        // The accessibility interface takes the row first and then the column, the reverse of the
        // grid's own methods. It makes no difference for (1, 1).
        QAccessibleInterface* cell = table->tableInterface()->cellAt(1, 1);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Ré Menor"));
        QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Ré Menor: Ré – Fá – Lá"));
        // Row 1, column 2: the neighbouring cell, which was given no hint and so must have no
        // description.
        QCOMPARE(table->tableInterface()->cellAt(1, 2)->text(QAccessible::Description), QString());

        const QPoint at = CellCentre(grid, 1, 1);
        // Sending the help event directly to the viewport asks for the tooltip at once, without a
        // resting mouse and Qt's delay. The event needs the position both in the viewport and on
        // the screen.
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Ré Menor: Ré – Fá – Lá"));
        // The tooltip is a window of its own and would otherwise stay up while the test goes on.
        QToolTip::hideText();

        grid->SetCellHint(1, 1, "");
        QCOMPARE(cell->text(QAccessible::Description), QString());
        QVERIFY(!grid->item(1, 1)->data(Qt::ToolTipRole).isValid());
    }

    // The mark differs from a white cell and from the current cell's highlight, in
    // the usual palette and in a high-contrast one, and leaves the text's background.
    void markIsDrawnAsAFrame_data()
    {
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("usual palette") << false;
        QTest::newRow("high contrast") << true;
    }

    void markIsDrawnAsAFrame()
    {
        QFETCH(bool, highContrast);
        TStringGrid* grid = form_->HeaderGrid;
        if (highContrast) {
            QPalette palette = grid->palette();
            // White text on black, with black on yellow for the current cell: a frame in a fixed
            // dark colour would vanish on this background.
            palette.setColor(QPalette::Base, Qt::black);
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Highlight, Qt::yellow);
            palette.setColor(QPalette::HighlightedText, Qt::black);
            grid->setPalette(palette);
        }
        // The focus and the current cell are set before the first picture, so that the marks are
        // the only difference between the pictures taken before and after.
        grid->setFocus();
        grid->SetCurrentCell(1, 1);
        const auto cellImage = [grid](int col) {
            // Grabs only the rectangle of one cell in row 1 out of the viewport, as it is drawn at
            // that moment.
            return grid->viewport()->grab(grid->visualItemRect(grid->item(1, col))).toImage();
        };
        // Column 2 stands for a plain white cell, column 1 for the highlighted current one. Both
        // pictures have to be taken before any mark is set.
        const QImage white = cellImage(2);
        const QImage current = cellImage(1);
        grid->SetCellMarked(2, 1, true);
        grid->SetCellMarked(1, 1, true);
        QVERIFY(grid->CellMarked(2, 1));
        const QImage markedWhite = cellImage(2);
        const QImage markedCurrent = cellImage(1);
        for (const auto& [before, after] :
             {std::pair{white, markedWhite}, {current, markedCurrent}}) {
            // One pixel in from the left edge at half height lies on the frame, while the middle
            // of the cell lies well inside it. The first must change and the second must not.
            const QPoint edge(1, after.height() / 2);
            const QPoint middle(after.width() / 2, after.height() / 2);
            QVERIFY(before.pixel(edge) != after.pixel(edge));
            QCOMPARE(after.pixel(middle), before.pixel(middle));
            // The frame takes the palette's text colour, which is white in the high-contrast row,
            // on the white cell and on the current one alike.
            QCOMPARE(QColor(after.pixel(edge)), grid->palette().color(QPalette::Text));
        }
        grid->SetCellMarked(2, 1, false);
        // Taking the mark away has to restore the cell pixel for pixel.
        QCOMPARE(cellImage(2), white);
    }

    // The context menu asks for the cell under the right button, or for the current
    // cell from the Menu key and Shift+F10; an item chosen runs its handler.
    void contextMenuFromMouseAndKeyboard_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("right button") << 0;
        QTest::newRow("Menu key") << 1;
        QTest::newRow("Shift+F10") << 2;
    }

    void contextMenuFromMouseAndKeyboard()
    {
        QFETCH(int, how);
        TStringGrid* grid = form_->HeaderGrid;
        std::vector<QPoint> asked;
        int chosen = 0;
        // The connection ends when this object is destroyed. It is declared after the variables
        // that the lambda refers to, so it goes first and the lambda cannot run on dead
        // references.
        const QObject context;
        QObject::connect(grid, &TStringGrid::CellMenuAsked, &context,
                         [&](int col, int row, std::vector<TGridMenuItem>& items) {
                             asked.emplace_back(col, row);
                             // The handlers add 1 and 10, so the sum tells which one ran: 1 for
                             // "Ouvir", 10 for "Copiar".
                             items = {{"Ouvir", [&] { ++chosen; }},
                                      {"Nada", [] {}, false},
                                      {"Copiar", [&] { chosen += 10; }, true, QKeySequence::Copy}};
                         });
        grid->setFocus();
        // The current cell differs from the cell right-clicked below, so the request shows which
        // of the two the menu was opened for.
        grid->SetCurrentCell(1, 1);
        if (how == 0)
            ClickCell(grid, 3, 1, Qt::RightButton);
        else if (how == 1)
            QTest::keyClick(grid, Qt::Key_Menu);
        else
            QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = WaitForMenu(grid);
        QVERIFY(menu);
        // Comparing the whole vector also proves that the signal came exactly once.
        QCOMPARE(asked, (std::vector<QPoint>{how == 0 ? QPoint(3, 1) : QPoint(1, 1)}));
        QCOMPARE(Captions(menu), (QStringList{"Ouvir", "Nada (off)", "Copiar"}));
        // The right click on column 3 has opened the menu without moving the current cell there.
        QCOMPARE(CurrentCell(grid), QPoint(1, 1));

        if (how == 0) {
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(menu->actions()[0]).center());
        } else {
            // Opened from the keyboard, the first item is active already.
            QCOMPARE(menu->activeAction(), menu->actions()[0]);
            // One Down from the first item passes the disabled second one and reaches "Copiar",
            // which Return then chooses.
            QTest::keyClick(menu, Qt::Key_Down); // over the disabled one
            QTest::keyClick(menu, Qt::Key_Return);
        }
        // The menu closes through the event loop, so the test waits until OpenMenu() returns null.
        QTRY_VERIFY(!grid->OpenMenu());
        QCOMPARE(chosen, how == 0 ? 1 : 10);
        QCOMPARE(CurrentCell(grid), QPoint(1, 1));
        QCOMPARE(form_->clicks, 0);
    }

    void noItemsNoMenuAndHandlersFailIntoTheErrorBox()
    {
        TStringGrid* grid = form_->LabelGrid;
        testsupport::ErrorBoxAnswerer answerer;
        // The handler's connection lives as long as this object, so that the test can end it by
        // replacing the object.
        auto context = std::make_unique<QObject>();
        QObject::connect(grid, &TStringGrid::CellMenuAsked, context.get(),
                         [](int, int, std::vector<TGridMenuItem>&) {});
        // The handler leaves the list empty, and without items no menu may open.
        ClickCell(grid, 2, 0, Qt::RightButton);
        QVERIFY(!grid->OpenMenu());

        // Destroying the first object disconnects the handler that adds nothing, so only the next
        // one fills the menu.
        context = std::make_unique<QObject>();
        QObject::connect(
            grid, &TStringGrid::CellMenuAsked, context.get(),
            [](int, int, std::vector<TGridMenuItem>& items) {
                items = {{"Ouvir", [] { throw std::runtime_error("Não foi possível tocar."); }}};
            });
        ClickCell(grid, 2, 0, Qt::RightButton);
        QMenu* menu = WaitForMenu(grid);
        QVERIFY(menu);
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions()[0]).center());
        // The handler may run only after the click has been processed, so the box is waited for
        // rather than checked at once.
        QTRY_COMPARE(answerer.Boxes().size(), std::size_t(1));
        QCOMPARE(answerer.Boxes()[0].text, QStringLiteral("Não foi possível tocar."));
    }

    void controlCAsksForACopy()
    {
        TStringGrid* grid = form_->HeaderGrid;
        int copies = 0;
        const QObject context;
        QObject::connect(grid, &TStringGrid::CopyAsked, &context, [&] { ++copies; });
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copies, 1);
        // Ctrl+C must not act as a typed letter or a move: the current cell stays at its start and
        // no click is counted.
        QCOMPARE(CurrentCell(grid), QPoint(0, 1));
        QCOMPARE(form_->clicks, 0);
    }
};

TONIVEL_QTEST_MAIN(StringGridTest)
#include "string_grid_test.moc"
