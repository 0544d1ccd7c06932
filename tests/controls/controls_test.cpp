/*
 * Drives the grid, combo box, radio group, label and form controls with simulated mouse and
 * keyboard input, and checks both the state they end in and how often they signal it. One window
 * holds the controls; its slots turn signals into counters or recorded entries, so the tests
 * compare exact counts and orders, not just final values. The window is built anew and made active
 * before each test, so counts start from zero and keys reach the control that the test gave the
 * focus. The last tests raise exceptions through Dispatch and sendEvent and read back the message
 * boxes these lead to.
 */
#include "support/grid_input.h"

#include "controls/combo_box.h"
#include "controls/form.h"
#include "controls/label.h"
#include "controls/radio_group.h"
#include "controls/string_grid.h"
#include "support/grid_input.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <memory>
#include <stdexcept>

using testsupport::CellCentre;
using testsupport::ClickCell;
using testsupport::CurrentCell;

namespace {

// A window holding one control of each kind, and a push button to take the focus.
class TestForm : public TForm
{
public:
    TestForm()
    {
        SetCaption("Teste");
        SetBounds(10, 10, 600, 300);
        // Like the chord grid: a fixed header row.
        HeaderGrid = new TStringGrid(
            this, {.colCount = 4, .rowCount = 2, .fixedCols = 0, .fixedRows = 1, .colWidth = 60});
        HeaderGrid->setGeometry(8, 8, 250, 53);
        // Row 0 is fixed here, so the first white cell is column 0, row 1; the tests on this grid
        // count their moves from it.
        HeaderGrid->SetCurrentCell(0, 1);
        // Like the seventh-chord grid: a fixed label column.
        LabelGrid = new TStringGrid(
            this, {.colCount = 3, .rowCount = 1, .fixedCols = 1, .fixedRows = 0, .colWidth = 60});
        LabelGrid->setGeometry(8, 70, 190, 28);
        // Column 0 is fixed here, so the first white cell is column 1, row 0.
        LabelGrid->SetCurrentCell(1, 0);
        Combo = new TComboBox(this);
        Combo->setGeometry(300, 8, 185, 21);
        for (const char* item : {"Dó Maior", "Ré Maior", "Ré b Maior", "Mi Maior"})
            Combo->AddItem(item);
        // This text matches none of the four items, so the field starts filled while ItemIndex()
        // is -1.
        Combo->SetText("Armadura");
        Group = new TRadioGroup(this, "Grupo");
        Group->setGeometry(300, 100, 200, 129);
        for (const char* item : {"um", "dois", "três", "quatro"})
            Group->AddItem(item);
        Other = new TLabel(this, 8, 250, "Rótulo");
        // StrongFocus lets the label take the focus by click and by Tab.
        Other->setFocusPolicy(Qt::StrongFocus);

        connect(HeaderGrid, &TStringGrid::Clicked, this, [this] { ++headerClicks; });
        connect(LabelGrid, &TStringGrid::Clicked, this, [this] { ++labelClicks; });
        // The slot reads text and index at the moment of the signal, so an entry shows what a
        // handler would see then. It records before it throws, so a run that ends in an exception
        // is still counted.
        connect(Combo, &TComboBox::Changed, this, [this] {
            changes.push_back({Combo->Text(), Combo->ItemIndex()});
            if (throwOnChange)
                throw std::runtime_error("Não foi possível abrir «x».");
        });
        connect(Group, &TRadioGroup::Clicked, this,
                [this] { groupClicks.push_back(Group->ItemIndex()); });
        // The tab test relies on this chain: Tab in the header grid has to arrive at the label
        // grid.
        setTabOrder(HeaderGrid, LabelGrid);
        setTabOrder(LabelGrid, Combo);
    }

    TStringGrid* HeaderGrid;
    TStringGrid* LabelGrid;
    TComboBox* Combo;
    TRadioGroup* Group;
    TLabel* Other;

    int headerClicks = 0;
    int labelClicks = 0;
    // The defaulted comparison lets a test compare whole vectors of changes, and so their order
    // and number at once.
    struct Change
    {
        std::string text;
        int itemIndex;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> changes;
    bool throwOnChange = false;
    std::vector<int> groupClicks;
};

// Clicks a radio item on its round button, as a user does.
void ClickItem(TRadioGroup* group, int index)
{
    // Six pixels from the left edge at half height lies on the round button, not on the caption
    // beside it.
    QAbstractButton* item = group->Item(index);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
}

} // namespace

class ControlsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestForm> form_;

private slots:
    // The wait matters because widgets have the keyboard focus only in an active window. If it
    // fails, QTest marks the test as failed without running its body.
    void init()
    {
        form_ = std::make_unique<TestForm>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup() { form_.reset(); }

    // Fixed cells must neither signal nor take the current cell, so after a click on one both the
    // counter and the position are checked.
    void gridClicksEmitClickedOnlyOnWhiteCells()
    {
        TStringGrid* grid = form_->HeaderGrid;
        ClickCell(grid, 2, 0); // fixed header cell
        QCOMPARE(form_->headerClicks, 0);
        QCOMPARE(CurrentCell(grid), QPoint(0, 1));

        ClickCell(grid, 2, 1);
        QCOMPARE(form_->headerClicks, 1);
        QCOMPARE(CurrentCell(grid), QPoint(2, 1));
        // A click counts even when the cell is current already, unlike a key press, which counts
        // only when it moves.
        ClickCell(grid, 2, 1); // already current
        QCOMPARE(form_->headerClicks, 2);

        TStringGrid* labels = form_->LabelGrid;
        ClickCell(labels, 0, 0); // fixed label cell
        QCOMPARE(form_->labelClicks, 0);
        QCOMPARE(CurrentCell(labels), QPoint(1, 0));
        ClickCell(labels, 2, 0);
        QCOMPARE(form_->labelClicks, 1);
    }

    // The whole double click must count as one click on a white cell, and as none on the header
    // cell above it, which also leaves the current cell at column 3, row 1.
    void gridDoubleClickEmitsClickedOnce()
    {
        TStringGrid* grid = form_->HeaderGrid;
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 1));
        QCOMPARE(form_->headerClicks, 1);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 0));
        QCOMPARE(form_->headerClicks, 1);
        QCOMPARE(CurrentCell(grid), QPoint(3, 1));
    }

    void gridKeyboardMovesEmitClickedOncePerMove()
    {
        TStringGrid* grid = form_->HeaderGrid;
        grid->setFocus();
        // Qt's item views jump to a cell whose text starts with the typed letter. With "Abc" in
        // column 3, such a search on the A key would move the current cell and add a click.
        grid->Cells(3, 1) = "Abc"; // typing does not search the cells
        // From column 0, row 1 none of these keys has a white cell to go to: the left edge, the
        // header above and the last row below stop them.
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_A})
            QTest::keyClick(grid, key);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(form_->headerClicks, 0);
        QCOMPARE(CurrentCell(grid), QPoint(0, 1));

        // Two moves, 0 to 1 to 2, make two clicks; End then jumps from 2 to 3 and adds just one.
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(form_->headerClicks, 2);
        QCOMPARE(CurrentCell(grid), QPoint(2, 1));
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(form_->headerClicks, 3);
        QCOMPARE(CurrentCell(grid), QPoint(3, 1));
        QTest::keyClick(grid, Qt::Key_Right); // last column: no move
        QCOMPARE(form_->headerClicks, 3);

        TStringGrid* labels = form_->LabelGrid;
        labels->setFocus();
        QTest::keyClick(labels, Qt::Key_Left); // onto the fixed column: no move
        QCOMPARE(CurrentCell(labels), QPoint(1, 0));
        QTest::keyClick(labels, Qt::Key_Right);
        QCOMPARE(CurrentCell(labels), QPoint(2, 0));
        QCOMPARE(form_->labelClicks, 1);
    }

    // In a Qt table Tab would by default step to the next cell. Here it has to pass the focus on,
    // with the current cell unmoved and no click signalled.
    void tabLeavesTheGrid()
    {
        form_->HeaderGrid->setFocus();
        QTest::keyClick(form_->HeaderGrid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->LabelGrid);
        QCOMPARE(CurrentCell(form_->HeaderGrid), QPoint(0, 1));
        QCOMPARE(form_->headerClicks, 0);
    }

    void gridCellsReadBackAndRefuseAddressesOutsideTheGrid()
    {
        TStringGrid* grid = form_->HeaderGrid;
        // Cells() can be assigned to, and the text written through it must show up both in
        // GetCell() and in the underlying table item.
        grid->Cells(1, 1) = "Fá # Menor";
        QCOMPARE(grid->GetCell(1, 1), std::string("Fá # Menor"));
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("Fá # Menor"));
        // The grid has 4 columns and 2 rows, so column 4 and row 2 are the first addresses past
        // each edge; reading and writing must both throw there.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid->GetCell(4, 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid->SetCell(0, 2, "x"));
        QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsSelectable));
        QVERIFY(!(grid->item(1, 1)->flags() & Qt::ItemIsEditable));
    }

    void comboStartsWithItsTextAndNoItem()
    {
        QCOMPARE(form_->Combo->Text(), std::string("Armadura"));
        QCOMPARE(form_->Combo->ItemIndex(), -1);
        QCOMPARE(form_->Combo->count(), 4);
        QCOMPARE(form_->Combo->maxVisibleItems(), 15);
    }

    // Each key typed emits one Changed, seeing the field already completed.
    void comboTypingCompletesBeforeChanged()
    {
        // Ctrl+A selects the starting text, so the first key typed replaces it.
        TComboBox* combo = form_->Combo;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        testsupport::TypeText(combo, QStringLiteral("ré b"));
        using C = TestForm::Change;
        // "r", "ré" and "ré " all complete to the first item that starts so, index 1, whatever the
        // case of the letters. Only the "b" rules that item out and moves on to index 2.
        const std::vector<C> expected{
            {"Ré Maior", 1}, {"Ré Maior", 1}, {"Ré Maior", 1}, {"Ré b Maior", 2}};
        QCOMPARE(form_->changes, expected);

        // The completed part " Maior" is selected, so Backspace deletes just that and leaves "Ré
        // b". Nothing is completed after a deletion, or the user could never shorten the text;
        // hence index -1.
        QTest::keyClick(combo, Qt::Key_Backspace); // removes the completed part only
        QCOMPARE(form_->changes.size(), std::size_t(5));
        QCOMPARE(form_->changes.back(), (C{"Ré b", -1}));

        // No item starts with "Ré bx", so the text stays as typed.
        testsupport::TypeText(combo, QStringLiteral("x"));
        QCOMPARE(form_->changes.back(), (C{"Ré bx", -1}));
        QCOMPARE(form_->changes.size(), std::size_t(6));
    }

    // The completion leaves the typed part as typed and selects the completed
    // part, so the next key typed replaces it; the arrow keys go on from the item
    // the field holds.
    void comboArrowKeysGoOnFromTheCompletedItem()
    {
        TComboBox* combo = form_->Combo;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        testsupport::TypeText(combo, QStringLiteral("ré"));
        QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Ré Maior")); // the item as spelt
        QCOMPARE(combo->lineEdit()->selectedText(), QStringLiteral(" Maior"));
        // The cursor stands before the selection, at position 2 behind the two typed letters.
        QCOMPARE(combo->lineEdit()->cursorPosition(), 2);
        QTest::keyClick(combo, Qt::Key_Down);
        using C = TestForm::Change;
        // Down goes from the completed index 1 to 2. That is the third change, after the two typed
        // letters.
        QCOMPARE(form_->changes.back(), (C{"Ré b Maior", 2}));
        QCOMPARE(form_->changes.size(), std::size_t(3));
    }

    // Return and leaving the field report the text again in Qt; that raises
    // nothing, and Return adds no item.
    void comboReturnAndFocusOutRaiseNothing()
    {
        // An editable Qt combo box may by its insert policy add the typed text as a new item on
        // Return, which is why count() is checked along with the number of changes.
        TComboBox* combo = form_->Combo;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        testsupport::TypeText(combo, QStringLiteral("mi"));
        QCOMPARE(form_->changes.size(), std::size_t(2));
        QTest::keyClick(combo, Qt::Key_Return);
        QTest::keyClick(combo, Qt::Key_Tab);
        QVERIFY(!combo->hasFocus());
        QCOMPARE(form_->changes.size(), std::size_t(2));
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->ItemIndex(), 3);

        // A text matching no item, left with Return: still no item added.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        testsupport::TypeText(combo, QStringLiteral("zz"));
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->ItemIndex(), -1);
        // The two letters of "zz" add two changes to the two from "mi"; Return adds none.
        QCOMPARE(form_->changes.size(), std::size_t(4));
    }

    void comboChoiceFromTheListEmitsChangedOnce()
    {
        TComboBox* combo = form_->Combo;
        combo->setFocus();
        // With no item chosen, at index -1, the first Down goes to item 0 and the second to item
        // 1.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        using C = TestForm::Change;
        QCOMPARE(form_->changes, (std::vector<C>{{"Dó Maior", 0}, {"Ré Maior", 1}}));

        combo->showPopup();
        QAbstractItemView* list = combo->view();
        // The list opens in a window of its own, and a click sent before that window is exposed
        // could be lost.
        QTRY_VERIFY(list->window()->windowHandle() && list->window()->windowHandle()->isExposed());
        const QRect item = list->visualRect(list->model()->index(3, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(form_->changes.back(), (C{"Mi Maior", 3}));
        QCOMPARE(form_->changes.size(), std::size_t(3));
    }

    // A modal box opened by a Changed slot takes the focus from the field; Qt reports
    // the field's text again then, which must not run the handler a second time.
    void comboChangedRunsOnceWhenItsSlotOpensAnErrorBox()
    {
        TComboBox* combo = form_->Combo;
        form_->throwOnChange = true;
        // The answerer has to exist before the key is typed, because a modal box holds up the test
        // in its own event loop until something closes it.
        testsupport::ErrorBoxAnswerer answerer;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        // The one letter completes to "Dó Maior", so the index is 0 at the end, although the slot
        // threw.
        testsupport::TypeText(combo, QStringLiteral("D"));
        QCOMPARE(form_->changes.size(), std::size_t(1));
        QCOMPARE(answerer.Boxes().size(), std::size_t(1));
        QTest::keyClick(combo, Qt::Key_Tab);
        QCOMPARE(form_->changes.size(), std::size_t(1));
        QCOMPARE(answerer.Boxes().size(), std::size_t(1));
        QCOMPARE(combo->ItemIndex(), 0);
    }

    void radioGroupEmitsClickedOnlyWhenTheSelectionChanges()
    {
        TRadioGroup* group = form_->Group;
        QCOMPARE(group->ItemIndex(), -1);
        ClickItem(group, 1);
        // The second click finds the item selected already, so only one entry is recorded.
        ClickItem(group, 1);
        QCOMPARE(form_->groupClicks, std::vector<int>{1});
        QTest::keyClick(group->Item(1), Qt::Key_Down);
        QCOMPARE(group->ItemIndex(), 2);
        QTest::keyClick(group->Item(2), Qt::Key_Up);
        QTest::keyClick(group->Item(1), Qt::Key_Up);
        // The clicked item 1, then Down to 2, Up to 1 and Up to 0: the arrow keys select as they
        // move, with one signal for each step.
        QCOMPARE(form_->groupClicks, (std::vector<int>{1, 2, 1, 0}));
        QCOMPARE(group->Item(0)->text(), QStringLiteral("um"));
    }

    void formIsAFixedSizeWindowThatEscapeDoesNotClose()
    {
        QCOMPARE(form_->size(), QSize(600, 300));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        const Qt::WindowFlags flags = form_->windowFlags();
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // Escape closes a Qt dialog by default; this window has to stay visible.
        QTest::keyClick(form_.get(), Qt::Key_Escape);
        QVERIFY(form_->isVisible());
    }

    void labelIsSizedToItsText()
    {
        TLabel* label = form_->Other;
        label->SetCaption("Um texto bem mais comprido");
        // The new caption is longer than the first, so this holds only if SetCaption() also
        // resizes the label.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        QCOMPARE(label->Caption(), std::string("Um texto bem mais comprido"));
        QCOMPARE(label->accessibleName(), label->text());
    }

    void escapingExceptionsAreShownInTheErrorBox()
    {
        testsupport::ErrorBoxAnswerer answerer;
        Application->Dispatch([] { throw std::runtime_error("Não foi possível abrir «x»."); });
        // An int is no std::exception and has no message to show, so the box must fall back on a
        // general text.
        Application->Dispatch([] { throw 42; });
        QCOMPARE(answerer.Boxes().size(), std::size_t(2));
        const testsupport::ShownBox& box = answerer.Boxes()[0];
        QCOMPARE(box.title, QStringLiteral("Tonivel"));
        QCOMPARE(box.text, QStringLiteral("Não foi possível abrir «x»."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(answerer.Boxes()[1].text, QStringLiteral("Ocorreu um erro desconhecido."));
    }

    // The last resort: an exception thrown straight from a Qt event handler.
    void exceptionsFromEventHandlersStopAtTheEventLoop()
    {
        class Throwing : public QObject
        {
        public:
            // Throws for whatever event it gets, so the exception passes through Qt's own delivery
            // rather than through Dispatch().
            bool event(QEvent*) override { throw std::logic_error("falha no evento"); }
        } receiver;
        testsupport::ErrorBoxAnswerer answerer;
        QEvent event(QEvent::User);
        // sendEvent() has to come back with false rather than let the exception out into the test.
        QVERIFY(!QCoreApplication::sendEvent(&receiver, &event));
        QCOMPARE(answerer.Boxes().size(), std::size_t(1));
        QCOMPARE(answerer.Boxes()[0].text, QStringLiteral("falha no evento"));
    }
};

TONIVEL_QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
