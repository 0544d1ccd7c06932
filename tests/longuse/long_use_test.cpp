// The real main window under a long stream of random user input: typing into
// and picking from the key list, clicks and double clicks on every cell of both
// grids, arrow keys, radio changes, Play, and now and then a new window. After
// every action what the window shows is checked against what its rules say it
// must show, worked out here from the textbook spellings; an error box must
// appear exactly when a recording fails to open. Resident memory must not grow
// over the run.

#include "support/main_form_driver.h"

#include "audio/midi_engine.h"
#include "harmony/notes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

#include "support/memory_use.h"

#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;
using player::TMediaPlayer;

namespace {

constexpr std::uint32_t Seed = 20261215;
constexpr int ActionCount = 20000;
constexpr int WarmUpActions = 1000;
constexpr long MaxLiveHeapGrowth = 2L * 1024 * 1024;
#ifdef TONIVEL_LIVE_HEAP
// Under the address sanitizer the live heap, counted exactly, is what shows a leak.
// Resident memory also holds the sanitizer's own allocator regions, which creep by a
// few megabytes over the run as threads of the audio output come and go and the cells'
// hints are rewritten, with the live heap flat; it is kept in check more loosely.
constexpr long MaxResidentGrowth = 8L * 1024 * 1024;
#else
constexpr long MaxResidentGrowth = MaxLiveHeapGrowth;
#endif

const QString NoRecordingMessage =
    QStringLiteral("Nenhuma gravação foi escolhida: escolha primeiro uma tonalidade.");

QString ListText(int position)
{
    const std::string_view text = testdata::Keys[static_cast<std::size_t>(position)].listText;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The list position of the item the text names (whatever its case), or -1.
int ItemNamed(const QString& text)
{
    for (int i = 0; i < harmony::KeyCount; ++i)
        if (ListText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The first item in list order that begins with the text (whatever its case), or -1.
int FirstItemBeginningWith(const QString& text)
{
    for (int i = 0; i < harmony::KeyCount; ++i)
        if (ListText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

QtMessageHandler previousHandler = nullptr;

// A double click as a hand makes it: press, release, press, release, the second
// press within the double-click time. When the first click brings up an error box,
// the second lands on the modal box and never reaches the cell.
void DoubleClickCell(TStringGrid* grid, int col, int row, const std::function<bool()>& boxShown)
{
    QWindow* window = grid->window()->windowHandle();
    const QPoint local =
        window->mapFromGlobal(grid->viewport()->mapToGlobal(CellCentre(grid, col, row)));
    const QPointF global = window->mapToGlobal(local);
    const int time = ++QTest::lastMouseTimestamp;
    const auto click = [&] {
        qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, time);
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, time);
        QCoreApplication::processEvents();
    };
    click();
    if (!boxShown())
        click();
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

enum class Action
{
    TypeText,
    Backspace,
    PickWithMouse,
    PickWithKeys,
    ClickChordGrid,
    DoubleClickChordGrid,
    ArrowOnChordGrid,
    ClickSeventhGrid,
    DoubleClickSeventhGrid,
    ArrowOnSeventhGrid,
    ClickTransformation,
    ArrowOnTransformations,
    Play,
    NewWindow,
};

const std::map<Action, const char*> ActionNames = {
    {Action::TypeText, "typing into the key list"},
    {Action::Backspace, "Backspace in the key list"},
    {Action::PickWithMouse, "key picked from the dropped-down list"},
    {Action::PickWithKeys, "Up/Down on the key list"},
    {Action::ClickChordGrid, "click on the chord grid"},
    {Action::DoubleClickChordGrid, "double click on the chord grid"},
    {Action::ArrowOnChordGrid, "arrow key on the chord grid"},
    {Action::ClickSeventhGrid, "click on the seventh-chord grid"},
    {Action::DoubleClickSeventhGrid, "double click on the seventh-chord grid"},
    {Action::ArrowOnSeventhGrid, "arrow key on the seventh-chord grid"},
    {Action::ClickTransformation, "transformation clicked"},
    {Action::ArrowOnTransformations, "Up/Down on the transformations"},
    {Action::Play, "Play clicked"},
    {Action::NewWindow, "window closed and opened again"},
};

// How often each action is drawn, in parts of the total.
const std::vector<std::pair<Action, int>> ActionWeights = {
    {Action::TypeText, 12},
    {Action::Backspace, 5},
    {Action::PickWithMouse, 7},
    {Action::PickWithKeys, 8},
    {Action::ClickChordGrid, 14},
    {Action::DoubleClickChordGrid, 5},
    {Action::ArrowOnChordGrid, 10},
    {Action::ClickSeventhGrid, 10},
    {Action::DoubleClickSeventhGrid, 4},
    {Action::ArrowOnSeventhGrid, 8},
    {Action::ClickTransformation, 8},
    {Action::ArrowOnTransformations, 5},
    {Action::Play, 4},
};
// About one action in this many closes the window and opens a new one, so that
// the time before the first key choice comes back again and again.
constexpr int NewWindowOneIn = 700;

// Texts that begin no item, each typed as a whole.
const std::array<QString, 6> UnknownTexts = {
    QStringLiteral("Xá"),
    QStringLiteral("Lá Menor"),
    QStringLiteral("Do"),
    QStringLiteral("Ré Maior - 2 Bemóis"),
    QStringLiteral("Sol Maior - 8"),
    QStringLiteral("z"),
};

// What the window must show, kept by the rules of the program's handlers from the
// textbook spellings, and what the user's input did to the key list's field.
struct Expected
{
    int key = -1; // list position of the chosen key, -1 before the first choice
    bool dominants = false;
    int transformation = -1;
    Chord seventh{};
    // Set when a key change could not open its recording and so left the small grid
    // as it was, until the small grid is written whole again.
    bool seventhFromBefore = false;
    int chordGridCol = 0; // the current cell is in row 1
    int seventhGridCol = 1;
    QString field = QStringLiteral("Armadura");
    int completedTail = 0; // length of the completed, selected end of the field
    TMediaPlayer::State player = TMediaPlayer::State::Closed;
    QString fileName;
};

} // namespace

class LongUseTest : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<audio::MidiEngine> engine_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<testsupport::ErrorBoxAnswerer> answerer_;
    std::mt19937 random_;
    Expected expected_;
    std::set<QString> unreadable_;
    std::vector<QString> expectedBoxes_; // messages the last input must have shown
    std::deque<QString> recentActions_;
    std::vector<long> resident_; // resident memory every 1000 actions
    std::vector<long> liveHeap_; // under AddressSanitizer: bytes allocated and not freed
    int actionNumber_ = 0;

    // What a run did, for its report.
    struct Counts
    {
        std::map<Action, int> actions;
        std::map<std::pair<int, int>, int> chordGridCells; // (col, row) clicked or double clicked
        std::map<int, int> seventhGridCells;
        std::map<QString, int> failedOpens;
        int keystrokes = 0;
        int handlerRuns = 0;
        int boxes = 0;
        int seventhKeptStates = 0;  // a whole chord of another key
        int seventhMixedStates = 0; // toggled after being kept: a chord of no key
        int playbacks = 0;
    } counts_;

    int Draw(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    bool OneIn(int n) { return Draw(n) == 0; }

    const KeySpelling& ExpectedKey() const
    {
        return testdata::Keys[static_cast<std::size_t>(expected_.key)];
    }

    // --- The rules, step by step as the handlers run them ---

    bool OpenKeyRecording()
    {
        expected_.player = TMediaPlayer::State::Closed;
        if (expected_.key < 0) {
            expectedBoxes_.push_back(NoRecordingMessage);
            return false;
        }
        expected_.fileName = RecordingName(ExpectedKey(), expected_.dominants);
        if (unreadable_.count(expected_.fileName)) {
            expectedBoxes_.push_back(
                QStringLiteral("Não foi possível abrir a gravação \"%1\"").arg(expected_.fileName));
            ++counts_.failedOpens[expected_.fileName];
            return false;
        }
        expected_.player = TMediaPlayer::State::Open;
        return true;
    }

    void ShowTransformationChord()
    {
        if (expected_.key < 0 || expected_.transformation < 0)
            return;
        expected_.seventh = SeventhChord(ExpectedKey(), expected_.transformation, false);
        expected_.seventhFromBefore = false;
    }

    void KeyListChange()
    {
        ++counts_.handlerRuns;
        const int named = ItemNamed(expected_.field);
        if (named >= 0)
            expected_.key = named;
        if (OpenKeyRecording())
            ShowTransformationChord();
        else if (expected_.key >= 0 && expected_.transformation >= 0 &&
                 expected_.seventh != SeventhChord(ExpectedKey(), expected_.transformation, false))
            expected_.seventhFromBefore = true;
    }

    void ChordGridClick()
    {
        ++counts_.handlerRuns;
        expected_.dominants = !expected_.dominants;
        OpenKeyRecording();
    }

    void TransformationChange(int item)
    {
        ++counts_.handlerRuns;
        expected_.transformation = item;
        ShowTransformationChord();
    }

    // Only the label and the one altered tone are written, for the key chosen now.
    void SeventhGridClick()
    {
        ++counts_.handlerRuns;
        if (expected_.key < 0 || expected_.transformation < 0)
            return;
        const int item = expected_.transformation;
        const Chord diatonic = SeventhChord(ExpectedKey(), item, false);
        const Chord altered = SeventhChord(ExpectedKey(), item, true);
        const Chord& now = expected_.seventh[0] == diatonic[0] ? altered : diatonic;
        const auto col = static_cast<std::size_t>(AlteredColumn(item));
        // A grid still showing another key's chord (or none) gets the whole chord.
        for (std::size_t tone = 1; tone <= 4; ++tone)
            if (tone != col && expected_.seventh[tone] != diatonic[tone]) {
                expected_.seventh = now;
                return;
            }
        expected_.seventh[0] = now[0];
        expected_.seventh[col] = now[col];
    }

    // --- Input ---

    void Note(const QString& action)
    {
        recentActions_.push_back(QStringLiteral("#%1 %2").arg(actionNumber_).arg(action));
        if (recentActions_.size() > 12)
            recentActions_.pop_front();
    }

    QString RecentActions() const
    {
        QStringList lines(recentActions_.begin(), recentActions_.end());
        return lines.join(QStringLiteral("\n  "));
    }

    bool BoxShown() const { return !answerer_->Boxes().empty(); }

    // After each input: the boxes shown are the ones expected; after a box the window
    // gets the activation back, as a desktop gives it.
    void Settle()
    {
        const std::vector<ShownBox>& shown = answerer_->Boxes();
        const std::size_t fresh = shown.size();
        QVERIFY2(fresh == expectedBoxes_.size(),
                 qPrintable(QStringLiteral("%1 error boxes, %2 expected; last: %3\n  %4")
                                .arg(fresh)
                                .arg(expectedBoxes_.size())
                                .arg(shown.empty() ? QString() : shown.back().text)
                                .arg(RecentActions())));
        for (std::size_t i = 0; i < fresh; ++i) {
            const QString& text = shown[i].text;
            QVERIFY2(text.startsWith(expectedBoxes_[i]),
                     qPrintable(text + QStringLiteral(" <> ") + expectedBoxes_[i] +
                                QStringLiteral("\n  ") + RecentActions()));
        }
        counts_.boxes += static_cast<int>(fresh);
        answerer_->Forget();
        if (fresh > 0) {
            // The box took the focus from the field: Qt writes an item named in
            // another case over it with the item's own text.
            const int named = ItemNamed(expected_.field);
            if (named >= 0 && expected_.field != ListText(named)) {
                expected_.field = ListText(named);
                expected_.completedTail = 0;
            }
            form_->activateWindow();
            QVERIFY(WaitUntil([this] { return form_->isActiveWindow(); }));
        }
        expectedBoxes_.clear();
    }

    // A field that names an item, whatever the case typed, shows the item as spelt.
    static void ShowItemSpelling(Expected& e)
    {
        if (const int named = ItemNamed(e.field); named >= 0)
            e.field = ListText(named);
    }

    // One key typed into the field: it replaces the selected completion, then the
    // field completes to the first item that begins with what is typed.
    void TypeCharacter(QChar ch)
    {
        Expected& e = expected_;
        e.field = e.field.left(e.field.size() - e.completedTail) + ch;
        e.completedTail = 0;
        const int first = FirstItemBeginningWith(e.field);
        if (first >= 0 && ListText(first).size() > e.field.size()) {
            e.completedTail = static_cast<int>(ListText(first).size() - e.field.size());
            e.field += ListText(first).mid(e.field.size());
        }
        ShowItemSpelling(e);
        KeyListChange();
        TypeText(form_->ComboBox1, QString(ch));
        ++counts_.keystrokes;
        Settle();
    }

    void PressBackspace()
    {
        Expected& e = expected_;
        const bool changes = !e.field.isEmpty();
        if (e.completedTail > 0)
            e.field.chop(e.completedTail);
        else if (changes)
            e.field.chop(1);
        e.completedTail = 0;
        ShowItemSpelling(e);
        if (changes)
            KeyListChange();
        QTest::keyClick(form_->ComboBox1, Qt::Key_Backspace);
        ++counts_.keystrokes;
        Settle();
    }

    QString TextToType()
    {
        const int kind = Draw(10);
        if (kind < 2)
            return UnknownTexts[static_cast<std::size_t>(Draw(UnknownTexts.size()))];
        const QString item = ListText(Draw(harmony::KeyCount));
        QString text = kind == 2 ? item : item.left(1 + Draw(std::min<int>(6, item.size())));
        if (OneIn(5))
            text = text.toLower();
        return text;
    }

    void TypeIntoKeyList()
    {
        const QString text = TextToType();
        const int backspaces = OneIn(3) ? 1 + Draw(3) : 0;
        Note(QStringLiteral("type \"%1\" then %2 Backspace").arg(text).arg(backspaces));
        QTest::mouseClick(form_->ComboBox1->lineEdit(), Qt::LeftButton);
        QTest::keyClick(form_->ComboBox1, Qt::Key_A, Qt::ControlModifier);
        expected_.completedTail = static_cast<int>(expected_.field.size());
        for (const QChar ch : text) {
            TypeCharacter(ch);
            if (QTest::currentTestFailed())
                return;
        }
        for (int i = 0; i < backspaces && !QTest::currentTestFailed(); ++i)
            PressBackspace();
    }

    void BackspaceAtEnd()
    {
        Note(QStringLiteral("Backspace at the end of \"%1\"").arg(expected_.field));
        QTest::mouseClick(form_->ComboBox1->lineEdit(), Qt::LeftButton);
        QTest::keyClick(form_->ComboBox1, Qt::Key_End);
        expected_.completedTail = 0;
        PressBackspace();
    }

    // Choosing the item the field already names changes nothing.
    void ChooseFromList(int position)
    {
        const bool changes = ItemNamed(expected_.field) != position;
        expected_.field = ListText(position);
        expected_.completedTail = 0;
        if (changes)
            KeyListChange();
    }

    void PickWithMouse()
    {
        const int position = Draw(harmony::KeyCount);
        Note(QStringLiteral("pick %1 with the mouse").arg(position));
        ChooseFromList(position);
        PickKeyFromList(position);
        Settle();
    }

    void PickWithKeys()
    {
        const bool down = Draw(2) == 0;
        Note(down ? QStringLiteral("Down on the key list") : QStringLiteral("Up on the key list"));
        const int current = ItemNamed(expected_.field);
        const int next = down ? current + 1 : (current < 0 ? -1 : current - 1);
        if (next >= 0 && next < harmony::KeyCount)
            ChooseFromList(next);
        QTest::keyClick(form_->ComboBox1, down ? Qt::Key_Down : Qt::Key_Up);
        Settle();
    }

    void ClickChordGrid(bool twice)
    {
        const int col = Draw(harmony::HarmonicColCount);
        const int row = Draw(2);
        ++counts_.chordGridCells[{col, row}];
        Note(QStringLiteral("%1 chord grid (%2, %3)")
                 .arg(twice ? QStringLiteral("double click") : QStringLiteral("click"))
                 .arg(col)
                 .arg(row));
        if (row == 1) {
            expected_.chordGridCol = col;
            ChordGridClick();
        }
        if (twice)
            DoubleClickCell(form_->StringGrid1, col, row, [this] { return BoxShown(); });
        else
            ClickCell(form_->StringGrid1, col, row);
        Settle();
    }

    static Qt::Key ArrowKey(int which)
    {
        constexpr std::array<Qt::Key, 4> keys = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                                 Qt::Key_Down};
        return keys[static_cast<std::size_t>(which)];
    }

    // Left and Right move the current cell along the white cells, each move counting
    // as a click; Up and Down have nowhere to go.
    void ArrowOnGrid(TStringGrid* grid, int& col, int firstWhite, int lastWhite,
                     void (LongUseTest::*click)())
    {
        const Qt::Key key = ArrowKey(Draw(4));
        constexpr std::array<const char*, 4> names = {"Left", "Right", "Up", "Down"};
        Note(QStringLiteral("%1 on %2")
                 .arg(names[key == Qt::Key_Left    ? 0
                            : key == Qt::Key_Right ? 1
                            : key == Qt::Key_Up    ? 2
                                                   : 3])
                 .arg(grid->accessibleName()));
        const int next = key == Qt::Key_Left ? col - 1 : key == Qt::Key_Right ? col + 1 : col;
        if (next != col && next >= firstWhite && next <= lastWhite) {
            col = next;
            (this->*click)();
        }
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, key);
        Settle();
    }

    void ClickSeventhGrid(bool twice)
    {
        const int col = Draw(5);
        ++counts_.seventhGridCells[col];
        Note(QStringLiteral("%1 seventh grid (%2, 0)")
                 .arg(twice ? QStringLiteral("double click") : QStringLiteral("click"))
                 .arg(col));
        if (col > 0) {
            expected_.seventhGridCol = col;
            SeventhGridClick();
        }
        if (twice)
            DoubleClickCell(form_->StringGrid2, col, 0, [this] { return BoxShown(); });
        else
            ClickCell(form_->StringGrid2, col, 0);
        Settle();
    }

    void ClickTransformationItem()
    {
        const int item = Draw(4);
        Note(QStringLiteral("click transformation %1").arg(item));
        if (item != expected_.transformation)
            TransformationChange(item);
        ClickTransformation(item);
        Settle();
    }

    // The focus on the selected item (the first when none is), then Up or Down: the
    // selection follows the focus from a selected item only.
    void ArrowOnTransformations()
    {
        const bool down = Draw(2) == 0;
        const int selected = expected_.transformation;
        Note(QStringLiteral("%1 on transformation %2").arg(down ? "Down" : "Up").arg(selected));
        QAbstractButton* focused = form_->RadioGroup1->Item(std::max(selected, 0));
        focused->setFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasFocus());
        const int next = down ? selected + 1 : selected - 1;
        if (selected >= 0 && next >= 0 && next < 4)
            TransformationChange(next);
        QTest::keyClick(focused, down ? Qt::Key_Down : Qt::Key_Up);
        Settle();
    }

    void ClickPlay()
    {
        Note(QStringLiteral("Play"));
        // While playing, Play is disabled and the click does nothing (unless the
        // playback ends meanwhile: then it plays again, and is still playing).
        QTest::mouseClick(form_->MediaPlayer1->PlayButton(), Qt::LeftButton);
        if (expected_.player == TMediaPlayer::State::Open) {
            expected_.player = TMediaPlayer::State::Playing;
            ++counts_.playbacks;
        }
        Settle();
    }

    void OpenWindow()
    {
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        expected_ = Expected{};
    }

    void NewWindow()
    {
        Note(QStringLiteral("close the window and open a new one"));
        form_.reset();
        QCOMPARE(Form1, nullptr);
        QVERIFY(harmony::NoteNames[testdata::DoPosition].empty());
        OpenWindow();
    }

    void Act(Action action)
    {
        ++counts_.actions[action];
        switch (action) {
        case Action::TypeText:
            return TypeIntoKeyList();
        case Action::Backspace:
            return BackspaceAtEnd();
        case Action::PickWithMouse:
            return PickWithMouse();
        case Action::PickWithKeys:
            return PickWithKeys();
        case Action::ClickChordGrid:
            return ClickChordGrid(false);
        case Action::DoubleClickChordGrid:
            return ClickChordGrid(true);
        case Action::ArrowOnChordGrid:
            return ArrowOnGrid(form_->StringGrid1, expected_.chordGridCol, 0, 12,
                               &LongUseTest::ChordGridClick);
        case Action::ClickSeventhGrid:
            return ClickSeventhGrid(false);
        case Action::DoubleClickSeventhGrid:
            return ClickSeventhGrid(true);
        case Action::ArrowOnSeventhGrid:
            return ArrowOnGrid(form_->StringGrid2, expected_.seventhGridCol, 1, 4,
                               &LongUseTest::SeventhGridClick);
        case Action::ClickTransformation:
            return ClickTransformationItem();
        case Action::ArrowOnTransformations:
            return ArrowOnTransformations();
        case Action::Play:
            return ClickPlay();
        case Action::NewWindow:
            return NewWindow();
        }
    }

    Action DrawAction()
    {
        if (OneIn(NewWindowOneIn))
            return Action::NewWindow;
        static const int total = [] {
            int sum = 0;
            for (const auto& [action, weight] : ActionWeights)
                sum += weight;
            return sum;
        }();
        int pick = Draw(total);
        for (const auto& [action, weight] : ActionWeights) {
            if (pick < weight)
                return action;
            pick -= weight;
        }
        return Action::Play;
    }

    // --- The rules checked after every action ---

    void CheckWindow()
    {
        const Expected& e = expected_;
        const QString context = QStringLiteral("\n  ") + RecentActions();
        const QByteArray whereText = context.toUtf8();
        const char* where = whereText.constData();

        // The player's playback may end at any time by itself.
        const TMediaPlayer::State mode = form_->MediaPlayer1->Mode();
        if (e.player == TMediaPlayer::State::Playing && mode == TMediaPlayer::State::Open)
            expected_.player = TMediaPlayer::State::Open;
        QVERIFY2(mode == e.player, where);
        QVERIFY2(form_->MediaPlayer1->PlayButton()->isEnabled() ==
                     (mode == TMediaPlayer::State::Open),
                 where);
        QVERIFY2(form_->MediaPlayer1->FileName == e.fileName, where);

        if (e.key < 0) {
            QVERIFY2(harmony::KeyIndex == harmony::NoKey, where);
            QVERIFY2(ChordRowShown() == Row{}, where);
        } else {
            QVERIFY2(harmony::KeyIndex == ExpectedKey().keyIndex, where);
            QVERIFY2(ChordRowShown() == ChordRow(ExpectedKey(), e.dominants), where);
        }
        QVERIFY2(HeaderShown() == (e.dominants ? DominantsHeader : DiatonicHeader), where);

        const Chord shown = ChordShown();
        QVERIFY2(shown == e.seventh, where);
        const bool empty = shown == Chord{};
        const bool formOfKey = e.key >= 0 && e.transformation >= 0 &&
                               (shown == SeventhChord(ExpectedKey(), e.transformation, false) ||
                                shown == SeventhChord(ExpectedKey(), e.transformation, true));
        // Anything else is only allowed after a key change that could not open its
        // recording, until the small grid is written whole again.
        QVERIFY2(empty || formOfKey || e.seventhFromBefore, where);
        if (!empty && !formOfKey)
            ++(IsWholeChordOfSomeKey(shown) ? counts_.seventhKeptStates
                                            : counts_.seventhMixedStates);

        QVERIFY2(form_->RadioGroup1->ItemIndex() == e.transformation, where);
        QVERIFY2(CurrentCell(form_->StringGrid1) == QPoint(e.chordGridCol, 1), where);
        QVERIFY2(CurrentCell(form_->StringGrid2) == QPoint(e.seventhGridCol, 0), where);
        QVERIFY2(form_->ComboBox1->ItemIndex() == ItemNamed(e.field), where);
        QVERIFY2(QString::fromStdString(form_->ComboBox1->Text()) == e.field,
                 qPrintable(QString::fromStdString(form_->ComboBox1->Text()) +
                            QStringLiteral(" <> ") + e.field + context));
        QVERIFY2(form_->isActiveWindow(), where);
    }

    static bool IsWholeChordOfSomeKey(const Chord& chord)
    {
        for (const KeySpelling& key : testdata::Keys)
            for (int item = 0; item < 4; ++item)
                for (bool altered : {false, true})
                    if (chord == SeventhChord(key, item, altered))
                        return true;
        return false;
    }

    // Copies the recordings into a folder of its own and spoils some of them in the
    // ways a folder gets spoilt.
    void SpoilRecordings(const QTemporaryDir& folder)
    {
        const QDir program(QStringLiteral(TONIVEL_PROGRAM_DIR));
        for (const QString& name : program.entryList({QStringLiteral("*.MID")}, QDir::Files))
            QVERIFY(QFile::copy(program.filePath(name), folder.filePath(name)));
        const auto path = [&](const char* name) {
            return folder.filePath(QString::fromUtf8(name));
        };
        const auto rewrite = [&](const char* name, const QByteArray& bytes) {
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        const auto firstBytes = [&](const char* name, qint64 count) {
            QFile file(path(name));
            return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
        };

        for (const char* name : {"mi maior.MID", "sol dom.MID", "dobem maior.MID"})
            QVERIFY(QFile::remove(path(name)));
        const QByteArray half =
            firstBytes("re maior.MID", QFileInfo(path("re maior.MID")).size() / 2);
        QVERIFY(!half.isEmpty());
        rewrite("re maior.MID", half);
        rewrite("labem dom.MID", firstBytes("labem dom.MID", 22));
        QByteArray garbage(600, '\0');
        std::mt19937 bytes(Seed);
        for (char& byte : garbage)
            byte = static_cast<char>(bytes() & 0xff);
        rewrite("fa maior.MID", garbage);
        rewrite("si dom.MID", QByteArrayLiteral("MThd, but not really a MIDI file.\n"));
        rewrite("dosus dom.MID", QByteArray());
        QVERIFY(QFile::remove(path("la maior.MID")));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("la maior.MID")));

        unreadable_ = {"mi maior.MID", "sol dom.MID",   "dobem maior.MID",
                       "re maior.MID", "labem dom.MID", "fa maior.MID",
                       "si dom.MID",   "dosus dom.MID", "la maior.MID"};
    }

private slots:
    void initTestCase()
    {
        // The headless platform says so each time a popup grabs the keyboard or a
        // window is raised: thousands of times over a run.
        previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (!message.startsWith(QStringLiteral("This plugin does not support")))
                    previousHandler(type, context, message);
            });
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("PULSE_SERVER is not set: run through scripts/test.sh, which starts a private "
                  "sound server");
        // One engine for the whole test: each new window would otherwise load the
        // soundfont again when the previous window let its engine go.
        engine_ = audio::MidiEngine::Shared();
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        form_.reset();
        engine_.reset();
    }

    void randomUse_data()
    {
        QTest::addColumn<bool>("spoilt");
        QTest::newRow("all recordings") << false;
        QTest::newRow("some recordings missing or damaged") << true;
    }

    void randomUse()
    {
        QFETCH(bool, spoilt);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        unreadable_.clear();
        if (spoilt)
            SpoilRecordings(folder);
        const QString previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(spoilt ? folder.path() : QStringLiteral(TONIVEL_PROGRAM_DIR)));

        random_.seed(Seed);
        counts_ = {};
        resident_.clear();
        liveHeap_.clear();
        recentActions_.clear();
        expectedBoxes_.clear();
        answerer_ = std::make_unique<testsupport::ErrorBoxAnswerer>();
        OpenWindow();
        QElapsedTimer clock;
        clock.start();
        long residentAfterWarmUp = 0;
        for (actionNumber_ = 1; actionNumber_ <= ActionCount; ++actionNumber_) {
            Act(DrawAction());
            if (QTest::currentTestFailed())
                break;
            CheckWindow();
            if (QTest::currentTestFailed())
                break;
            if (actionNumber_ % 1000 == 0) {
                resident_.push_back(ResidentBytes());
#ifdef TONIVEL_LIVE_HEAP
                liveHeap_.push_back(static_cast<long>(__sanitizer_get_current_allocated_bytes()));
#endif
            }
            if (actionNumber_ == WarmUpActions)
                residentAfterWarmUp = resident_.back();
        }
        const long residentAtEnd = ResidentBytes();
        const qint64 elapsed = clock.elapsed();
        form_.reset();
        answerer_.reset();
        QVERIFY(QDir::setCurrent(previousFolder));
        if (QTest::currentTestFailed())
            return;

        Report(elapsed, residentAfterWarmUp, residentAtEnd);
        for (int col = 0; col < harmony::HarmonicColCount; ++col)
            for (int row = 0; row < harmony::HarmonicRowCount; ++row)
                QVERIFY((counts_.chordGridCells[{col, row}] > 0));
        for (int col = 0; col < harmony::TransformationColCount; ++col)
            QVERIFY(counts_.seventhGridCells[col] > 0);
        for (const auto& [action, name] : ActionNames)
            QVERIFY2(counts_.actions[action] > 0, name);
        for (const QString& name : unreadable_)
            QVERIFY2(counts_.failedOpens[name] > 0, qPrintable(name));
#ifdef TONIVEL_LIVE_HEAP
        QVERIFY2(liveHeap_.back() - liveHeap_[WarmUpActions / 1000 - 1] <= MaxLiveHeapGrowth,
                 "the live heap grew");
#endif
        QVERIFY2(residentAtEnd - residentAfterWarmUp <= MaxResidentGrowth,
                 qPrintable(QStringLiteral("resident memory grew by %1 bytes")
                                .arg(residentAtEnd - residentAfterWarmUp)));
    }

private:
    void Report(qint64 elapsed, long before, long after)
    {
        qInfo("seed %u, %d actions in %.1f s (%d keystrokes, %d handler runs, %d error boxes, "
              "%d playbacks started; small grid after a key change that failed to open: %d states "
              "with the previous whole chord, %d with a toggled chord of no key)",
              Seed, ActionCount, static_cast<double>(elapsed) / 1000.0, counts_.keystrokes,
              counts_.handlerRuns, counts_.boxes, counts_.playbacks, counts_.seventhKeptStates,
              counts_.seventhMixedStates);
        for (const auto& [action, count] : counts_.actions)
            qInfo("  %6d %s", count, ActionNames.at(action));
        for (const auto& [name, count] : counts_.failedOpens)
            qInfo("  %6d failed opens of \"%s\"", count, qPrintable(name));
        qInfo("resident memory after %d actions: %.2f MB, at the end: %.2f MB (growth %+.2f MB)",
              WarmUpActions, before / 1048576.0, after / 1048576.0, (after - before) / 1048576.0);
        QStringList series;
        for (const long bytes : resident_)
            series << QString::number(bytes / 1048576.0, 'f', 1);
        qInfo("resident memory every 1000 actions (MB): %s",
              qPrintable(series.join(QLatin1Char(' '))));
        series.clear();
        for (const long bytes : liveHeap_)
            series << QString::number(bytes / 1048576.0, 'f', 2);
        if (!series.isEmpty())
            qInfo("live heap every 1000 actions (MB): %s",
                  qPrintable(series.join(QLatin1Char(' '))));
    }
};

TONIVEL_QTEST_MAIN(LongUseTest)
#include "long_use_test.moc"
