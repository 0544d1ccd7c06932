/*
 * Drives the main window with simulated keys and clicks and compares what its grids, key list,
 * radio items and player show with expected spellings from the test data. QtTest runs init before
 * a test and cleanup after it, so each test starts with a new window, no key chosen and the
 * diatonic view. A test then chooses a key, flips the view or picks a transformation, and reads
 * the result back from the controls. Error boxes are part of the result: they are answered and
 * recorded while the test runs, and cleanup compares their number with the one the test declared.
 */
#include "support/main_form_driver.h"

#include "harmony/harmonic_field.h"
#include "harmony/notes.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <string>

using namespace testsupport;

class MainFormTest : public QObject
{
    Q_OBJECT

private:
    // Owned here so that cleanup can destroy the window at a chosen moment and then look at what
    // its destruction left behind.
    std::unique_ptr<TForm1> form_;
    // Answers every error box the window shows; each test says how many it expects.
    std::unique_ptr<testsupport::ErrorBoxAnswerer> errors_;
    // Read only in cleanup, so a test may set it after the boxes have already come. A test that
    // leaves it at 0 also asserts that no box was shown.
    std::size_t expectedErrors_ = 0;

    // The program opens its recordings from its working directory.
    static void RunIn(const QString& folder) { QVERIFY(QDir::setCurrent(folder)); }

    // The headless platform has no window manager to give the window back the
    // activation when an error box closes; a desktop does that.
    void Reactivate()
    {
        // Activation is only requested here and arrives through the event loop, so the wait must
        // follow before more keys or clicks are sent.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    // An index past the last box gives a null string, so a box that never came makes the caller's
    // comparison fail instead of reading outside the list.
    QString ErrorShown(std::size_t index) const
    {
        return index < errors_->Boxes().size() ? errors_->Boxes()[index].text : QString();
    }

private slots:

    // The working directory is set first because recordings are opened by relative names, and
    // again for each test because one of them moves it. The answerer is in place before the
    // window, so a box shown during start-up would not wait for a user.
    void init()
    {
        RunIn(QStringLiteral(TONIVEL_PROGRAM_DIR));
        expectedErrors_ = 0;
        errors_ = std::make_unique<testsupport::ErrorBoxAnswerer>();
        QVERIFY(ShowMainWindow(form_, OfflineEngine()));
    }

    // The window goes first, since the next two checks are about what remains once it is
    // destroyed: the global pointer is null and the note names are empty. The answerer goes last
    // because its list of boxes is still needed for the count.
    void cleanup()
    {
        form_.reset();
        QCOMPARE(Form1, nullptr);
        QVERIFY(harmony::NoteNames[testdata::DoPosition].empty()); // released with the window
        QCOMPARE(errors_->Boxes().size(), expectedErrors_);
        errors_.reset();
    }

    // The state that the other tests take as their starting point. Cells are given as column and
    // row, so (0, 1) is the first white cell under the header, and (1, 0) is the small grid's
    // first chord cell, column 0 being its label.
    void startsWithTheDiatonicHeaderAndNothingChosen()
    {
        QCOMPARE(form_->Caption(), std::string("Tonivel - Versão 1.0"));
        QCOMPARE(form_->size(), QSize(981, 277));
        QCOMPARE(QApplication::focusWidget(), form_->StringGrid1);
        QCOMPARE(CurrentCell(form_->StringGrid1), QPoint(0, 1));
        QCOMPARE(CurrentCell(form_->StringGrid2), QPoint(1, 0));
        QCOMPARE(HeaderShown(), DiatonicHeader);
        QCOMPARE(ChordRowShown(), Row{});
        QCOMPARE(ChordShown(), Chord{});
        QCOMPARE(form_->ComboBox1->Text(), std::string("Armadura"));
        // "Armadura" is only a prompt in the text field: no list entry is selected, although the
        // field is not empty.
        QCOMPARE(form_->ComboBox1->ItemIndex(), -1);
        QCOMPARE(form_->ComboBox1->count(), harmony::KeyCount);
        QCOMPARE(form_->RadioGroup1->ItemIndex(), -1);
        QVERIFY(!form_->MediaPlayer1->PlayButton()->isEnabled());
        QCOMPARE(harmony::KeyIndex, harmony::NoKey);
        QCOMPARE(harmony::NoteNames[testdata::DoPosition], std::string("Dó"));
    }

    // Positions are pixels inside the 981 by 277 window. Labels are compared by their top left
    // corner only; whether their text fits is the next test's concern.
    void controlsSitAtTheirDesignPlaces()
    {
        // Each rectangle is x, y, width, height. The large grid, for example, ends at 8 + 965 =
        // 973, which leaves 8 pixels to the window's right edge, the same as on the left.
        const std::pair<QWidget*, QRect> places[] = {
            {form_->StringGrid1, {8, 160, 965, 53}},  {form_->ComboBox1, {72, 16, 185, 21}},
            {form_->MediaPlayer1, {280, 8, 29, 30}},  {form_->RadioGroup1, {328, 16, 473, 129}},
            {form_->StringGrid2, {456, 64, 329, 28}}, {form_->PracticeButton, {816, 64, 150, 25}},
            {form_->StaffButton, {816, 96, 150, 25}},
        };
        for (const auto& [control, place] : places)
            QCOMPARE(control->geometry(), place);
        const std::pair<TLabel*, QPoint> labels[] = {
            {form_->Label1, {712, 232}}, {form_->Label2, {88, 56}},  {form_->Label3, {88, 80}},
            {form_->Label4, {88, 104}},  {form_->Label5, {808, 40}}, {form_->Label6, {720, 256}},
        };
        for (const auto& [label, place] : labels)
            QCOMPARE(label->pos(), place);
        QCOMPARE(form_->Label2->text(), QStringLiteral("Escolha o campo harmônico"));
        QCOMPARE(form_->Label3->text(), QStringLiteral("Aperte o play"));
        QCOMPARE(form_->Label4->text(), QStringLiteral("Clique em um retângulo branco"));
        QCOMPARE(form_->Label5->text(), QStringLiteral("Software didático e livre"));
        QVERIFY(form_->Label6->text().startsWith(QStringLiteral("Comentários e sugestões: ")));
        QCOMPARE(form_->RadioGroup1->title(), QStringLiteral("Transformações"));
        const char* items[] = {"I7+ >>>> V7 / IV", "ii7 >>>> V7 / V", "iii7 >>>> V7 / vi",
                               "vi7 >>> V7 / ii"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(form_->RadioGroup1->Item(i)->text(), QString::fromUtf8(items[i]));

        // Every control can be named by a screen reader.
        for (QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
    }

    // Every text is drawn whole: labels inside the window, radio items clear of the
    // small grid, the longest key in the list's field, chord names inside their cells.
    void everyTextFitsItsControl()
    {
        // QFontInfo tells which font was really matched, where QFont would only repeat the one
        // asked for. The widths measured below mean little with a substitute font, so this is
        // checked first.
        const QFontInfo font(form_->font());
        QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(font.pixelSize(), 11);
        for (TLabel* label : form_->findChildren<TLabel*>()) {
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
            QVERIFY2(form_->rect().contains(label->geometry()), qPrintable(label->text()));
        }
        // The small grid lies over the right part of this group, so a long radio text could run
        // beneath it.
        TRadioGroup* group = form_->RadioGroup1;
        for (int i = 0; i < group->ItemCount(); ++i) {
            QAbstractButton* item = group->Item(i);
            // An item's x counts from the group's edge, so the group's own x is added to compare
            // with the grid in window coordinates. With the group at 328 and the grid at 456, an
            // item's offset and its natural width together must stay under 128 pixels.
            const int right = group->x() + item->x() + item->sizeHint().width();
            QVERIFY2(right < form_->StringGrid2->x(), qPrintable(item->text()));
            QVERIFY(group->contentsRect().contains(item->geometry()));
        }
        const QLineEdit* field = form_->ComboBox1->lineEdit();
        for (const harmony::KeyEntry& key : harmony::KeyTable) {
            // The length is passed along with the data, so the conversion does not depend on a
            // terminating zero.
            const QString text = QString::fromUtf8(key.listText.data(), key.listText.size());
            QVERIFY2(field->fontMetrics().horizontalAdvance(text) < field->width(),
                     qPrintable(text));
        }
        // Measures the expected spellings rather than the grid's contents, which covers both views
        // of each key in the test data without choosing them one by one. Each text must leave more
        // than 4 pixels of the column free.
        const QFontMetrics cellFont = form_->StringGrid1->fontMetrics();
        for (const KeySpelling& key : testdata::Keys)
            for (bool dominants : {false, true})
                for (const std::string& chord : ChordRow(key, dominants))
                    QVERIFY(cellFont.horizontalAdvance(QString::fromStdString(chord)) + 4 <
                            form_->StringGrid1->columnWidth(0));
        // The same measure for the small grid: four transformations for each key, each with its
        // plain and its altered chord.
        for (const KeySpelling& key : testdata::Keys)
            for (int item = 0; item < 4; ++item)
                for (bool altered : {false, true})
                    for (const std::string& text : SeventhChord(key, item, altered))
                        QVERIFY(cellFont.horizontalAdvance(QString::fromStdString(text)) + 4 <
                                form_->StringGrid2->columnWidth(0));
    }

    // Follows the focus through one full round, back to the large grid. The radio group takes a
    // single stop: from its first item the next Tab goes on to the small grid.
    void tabVisitsTheControlsInOrder()
    {
        QTest::keyClick(form_->StringGrid1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->ComboBox1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // Play is disabled
        QCOMPARE(QApplication::focusWidget(), form_->RadioGroup1->Item(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->StringGrid2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->PracticeButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->StaffButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->ExercisesButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->StringGrid1);
        // Passing through must change nothing: arriving at the large grid does not flip the view,
        // and focusing the first radio item does not choose it.
        QCOMPARE(HeaderShown(), DiatonicHeader);
        QCOMPARE(form_->RadioGroup1->ItemIndex(), -1);
    }

    // Each row holds what is typed and the full list text of the key it must lead to.
    void typingChoosesTheKey_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::newRow("Ré") << "Ré"
                            << "Ré Maior - 2 Sustenidos";
        QTest::newRow("lower case") << "dó #"
                                    << "Dó # Maior - 7 Sustenidos";
        // Both "Fá # Maior" and "Fá Maior" begin with F; the one that stands first in the list
        // wins. Other tests therefore type "Fá M" to reach Fá Maior.
        QTest::newRow("first of several") << "F"
                                          << "Fá # Maior - 6 Sustenidos";
        QTest::newRow("flats") << "Dó b"
                               << "Dó b Maior - 7 Bemóis";
        QTest::newRow("whole text") << "Si b Maior - 2 Bemóis"
                                    << "Si b Maior - 2 Bemóis";
    }

    // The key is judged by the chord row it produces, not by the text in the field, so a completed
    // text without its chords would fail.
    void typingChoosesTheKey()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        TypeKey(typed);
        QCOMPARE(ChordRowShown(), ChordRow(Key(key.toStdString()), false));
        QCOMPARE(HeaderShown(), DiatonicHeader);
    }

    void pickingFromTheListChoosesTheKey()
    {
        PickKeyFromList(14);
        QCOMPARE(form_->ComboBox1->Text(), std::string("Dó b Maior - 7 Bemóis"));
        QCOMPARE(ChordRowShown(), ChordRow(Key("Dó b Maior - 7 Bemóis"), false));

        // The arrow moves from entry 14 to entry 13, so stepping through the list by keyboard
        // chooses a key just as picking one does.
        QTest::keyClick(form_->ComboBox1, Qt::Key_Up);
        QCOMPARE(ChordRowShown(), ChordRow(Key("Sol b Maior - 6 Bemóis"), false));
    }

    void rightArrowAtStartFlipsTheView()
    {
        // None of these keys may move the current cell: there is nothing to the left or below, and
        // the header row above cannot be entered.
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down})
            QTest::keyClick(form_->StringGrid1, key);
        QCOMPARE(HeaderShown(), DiatonicHeader);
        QCOMPARE(CurrentCell(form_->StringGrid1), QPoint(0, 1));

        // A flip without a key would have shown a box, so an empty list confirms that the three
        // arrows flipped nothing.
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));

        // Moves the current cell from column 0 to column 1, and that move is what flips the view.
        QTest::keyClick(form_->StringGrid1, Qt::Key_Right);
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(CurrentCell(form_->StringGrid1), QPoint(1, 1));
        QCOMPARE(ChordRowShown(), Row{});
        // No key yet, so no recording to open: the flip is done and the failure shown.
        expectedErrors_ = 1;
        QCOMPARE(
            ErrorShown(0),
            QStringLiteral("Nenhuma gravação foi escolhida: escolha primeiro uma tonalidade."));
        QVERIFY(!form_->MediaPlayer1->PlayButton()->isEnabled());
    }

    void clicksOnWhiteCellsFlipTheViewAndHeaderClicksDoNothing()
    {
        TypeKey(QStringLiteral("Mi b"));
        const KeySpelling& key = Key("Mi b Maior - 3 Bemóis");
        ClickCell(form_->StringGrid1, 4, 0);
        QCOMPARE(HeaderShown(), DiatonicHeader);
        QCOMPARE(CurrentCell(form_->StringGrid1), QPoint(0, 1));

        ClickCell(form_->StringGrid1, 3, 1); // an empty white cell
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(ChordRowShown(), ChordRow(key, true));
        // The cell is already the current one, so this flip comes from the click itself and not
        // from a change of cell.
        ClickCell(form_->StringGrid1, 3, 1);
        QCOMPARE(HeaderShown(), DiatonicHeader);
        QCOMPARE(ChordRowShown(), ChordRow(key, false));

        // A double click counts as one flip: the view was diatonic before it and shows the
        // dominants after it. The item is taken by row 1 and column 7, the reverse of ClickCell's
        // order, and its rectangle is in viewport coordinates, so the event goes to the viewport.
        QTest::mouseDClick(
            form_->StringGrid1->viewport(), Qt::LeftButton, {},
            form_->StringGrid1->visualItemRect(form_->StringGrid1->item(1, 7)).center());
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(ChordRowShown(), ChordRow(key, true));
    }

    // The view is flipped before there is a key, so the row stays empty; the key chosen afterwards
    // must fill it with the dominants and not return to the diatonic chords.
    void keyChoiceKeepsTheViewShowing()
    {
        ClickCell(form_->StringGrid1, 5, 1);
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(ChordRowShown(), Row{});
        expectedErrors_ = 1; // no key yet: nothing to open
        Reactivate();
        TypeKey(QStringLiteral("Lá"));
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(ChordRowShown(), ChordRow(Key("Lá Maior - 3 Sustenidos"), true));
    }

    // The item is the radio button's index from 0 to 3. The last two rows reach double
    // accidentals: lowering the seventh of Dó b, Si b, gives Si bb, and raising the third of Mi #,
    // Sol #, gives Sol ##.
    void transformationsShowAndToggle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("item");
        QTest::newRow("Dó, I7+") << "Dó M"
                                 << "Dó Maior - Nenhuma Alteração" << 0;
        QTest::newRow("Ré, ii7") << "Ré"
                                 << "Ré Maior - 2 Sustenidos" << 1;
        QTest::newRow("Lá b, iii7") << "Lá b"
                                    << "Lá b Maior - 4 Bemóis" << 2;
        QTest::newRow("Si, vi7") << "Si M"
                                 << "Si Maior - 5 Sustenidos" << 3;
        QTest::newRow("Dó b, I7+ gives Si bb") << "Dó b"
                                               << "Dó b Maior - 7 Bemóis" << 0;
        QTest::newRow("Dó #, iii7 gives Sol ##") << "Dó #"
                                                 << "Dó # Maior - 7 Sustenidos" << 2;
    }

    // Starts from the plain chord and toggles it: cell 3 gives the altered one, the label in
    // column 0 changes nothing, cell 1 gives the plain one again, and the right arrow, moving on
    // to cell 2, the altered one.
    void transformationsShowAndToggle()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(int, item);
        const KeySpelling& spelling = Key(key.toStdString());
        TypeKey(typed);
        ClickTransformation(item);
        QCOMPARE(ChordShown(), SeventhChord(spelling, item, false));
        ClickCell(form_->StringGrid2, 3, 0);
        QCOMPARE(ChordShown(), SeventhChord(spelling, item, true));
        ClickCell(form_->StringGrid2, 0, 0); // the label cell
        QCOMPARE(ChordShown(), SeventhChord(spelling, item, true));
        ClickCell(form_->StringGrid2, 1, 0);
        QCOMPARE(ChordShown(), SeventhChord(spelling, item, false));
        QTest::keyClick(form_->StringGrid2, Qt::Key_Right);
        QCOMPARE(ChordShown(), SeventhChord(spelling, item, true));
    }

    void keyChangeResetsTheAlteredChordButReclickingTheItemDoesNot()
    {
        TypeKey(QStringLiteral("Sol M"));
        ClickTransformation(1);
        ClickCell(form_->StringGrid2, 2, 0);
        // Choosing the item that is already chosen must not count as a new choice, so the altered
        // chord stays.
        ClickTransformation(1);
        QCOMPARE(ChordShown(), SeventhChord(Key("Sol Maior - 1 Sustenido"), 1, true));

        // The transformation survives the change of key but the alteration does not: item 1 is
        // shown again, in its plain form.
        TypeKey(QStringLiteral("Mi M"));
        QCOMPARE(ChordShown(), SeventhChord(Key("Mi Maior - 4 Sustenidos"), 1, false));
        ClickTransformation(3);
        QCOMPARE(ChordShown(), SeventhChord(Key("Mi Maior - 4 Sustenidos"), 3, false));
    }

    // The choice of item 2 is remembered while the grid stays empty. The clicks made before the
    // key must leave no alteration behind, so the chord first appears plain. No box is expected
    // either, as neither the items nor the small grid open a recording.
    void transformationBeforeAnyKeyWaitsForTheKey()
    {
        ClickCell(form_->StringGrid2, 1, 0); // nothing chosen at all
        ClickTransformation(2);
        ClickCell(form_->StringGrid2, 1, 0);
        QCOMPARE(ChordShown(), Chord{});
        PickKeyFromList(4);
        QCOMPARE(ChordShown(), SeventhChord(Key("Mi Maior - 4 Sustenidos"), 2, false));
    }

    // A key alone gives the small grid nothing to show, and a click on a chord cell must not make
    // a chord appear.
    void keyWithoutTransformationLeavesTheSmallGridAlone()
    {
        TypeKey(QStringLiteral("Ré b"));
        ClickCell(form_->StringGrid2, 2, 0);
        QCOMPARE(ChordShown(), Chord{});
    }

    void textMatchingNoKeyWithoutAKeyWritesNothing()
    {
        ClickTransformation(0);
        TypeKey(QStringLiteral("Xá"));
        QCOMPARE(form_->ComboBox1->Text(), std::string("Xá"));
        QCOMPARE(ChordRowShown(), Row{});
        QCOMPARE(ChordShown(), Chord{});
        QCOMPARE(HeaderShown(), DiatonicHeader);
        // Each edit tries to open the recording and, with no key, reports it.
        expectedErrors_ = 2;
        // "X" and "á" are two edits, so the box at index 1 is the one for the second character.
        QVERIFY(ErrorShown(1).startsWith(QStringLiteral("Nenhuma gravação foi escolhida")));
    }

    // "Fá M" is the last part of "Fá Menor" that still matches an entry, so Fá Maior stays the key
    // while the list has no selection. The view and the transformation stay too; only the
    // alteration is dropped.
    void textMatchingNoKeyKeepsTheKeyAndResetsTheSmallGrid()
    {
        const KeySpelling& key = Key("Fá Maior - 1 Bemol");
        TypeKey(QStringLiteral("Fá M"));
        ClickCell(form_->StringGrid1, 0, 1);
        ClickTransformation(3);
        ClickCell(form_->StringGrid2, 4, 0);
        QCOMPARE(ChordShown(), SeventhChord(key, 3, true));

        TypeKey(QStringLiteral("Fá Menor"));
        QCOMPARE(form_->ComboBox1->ItemIndex(), -1);
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(ChordRowShown(), ChordRow(key, true));
        QCOMPARE(ChordShown(), SeventhChord(key, 3, false));
    }

    // Each key choice and each flip opens the recording of that key and view.
    void keyChoicesAndFlipsOpenTheirRecording()
    {
        // A file name joins a part for the key and a part for the view: "do" with "maior" for the
        // diatonic chords or with "dom" for the dominants. The steps below change one part at a
        // time, and the other must stay as it was.
        QVERIFY(form_->MediaPlayer1->FileName.isEmpty());
        TypeKey(QStringLiteral("Dó M"));
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("do maior.MID"));
        QCOMPARE(form_->MediaPlayer1->Mode(), player::TMediaPlayer::State::Open);
        QVERIFY(form_->MediaPlayer1->PlayButton()->isEnabled());
        ClickCell(form_->StringGrid1, 0, 1);
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("do dom.MID"));
        TypeKey(QStringLiteral("Dó #"));
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("dosus dom.MID"));
        ClickCell(form_->StringGrid1, 0, 1);
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("dosus maior.MID"));
        PickKeyFromList(14);
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("dobem maior.MID"));
        QCOMPARE(form_->MediaPlayer1->Mode(), player::TMediaPlayer::State::Open);
    }

    // Play starts the recording; a key choice during playback stops it and the new
    // recording waits for Play.
    void keyChoiceDuringPlaybackStopsIt()
    {
        TypeKey(QStringLiteral("Sol"));
        QTest::mouseClick(form_->MediaPlayer1->PlayButton(), Qt::LeftButton);
        QCOMPARE(form_->MediaPlayer1->Mode(), player::TMediaPlayer::State::Playing);
        QVERIFY(!form_->MediaPlayer1->PlayButton()->isEnabled());
        // The player's mode changes at once, but the engine may need a moment to start, so this is
        // polled instead of being checked once.
        QTRY_VERIFY(form_->MediaPlayer1->Engine()->Playing());

        TypeKey(QStringLiteral("Lá b"));
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("labem maior.MID"));
        QCOMPARE(form_->MediaPlayer1->Mode(), player::TMediaPlayer::State::Open);
        // Checked without waiting: the engine must already have stopped when the key choice
        // returns.
        QVERIFY(!form_->MediaPlayer1->Engine()->Playing());
        QVERIFY(form_->MediaPlayer1->PlayButton()->isEnabled());
    }

    // A recording that cannot be opened ends its handler: the new key is shown, the
    // error box says which file, the small grid keeps what it showed, and the window
    // goes on working.
    void aMissingRecordingIsReportedAndTheWindowGoesOn()
    {
        // A copy of the program's recordings without "mi maior.MID", so that exactly one
        // combination of key and view fails to open: Mi Maior in the diatonic view.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& name : QDir(QStringLiteral(TONIVEL_PROGRAM_DIR)).entryList({"*.MID"}))
            if (name != QStringLiteral("mi maior.MID"))
                QVERIFY(QFile::copy(QStringLiteral(TONIVEL_PROGRAM_DIR "/") + name,
                                    folder.filePath(name)));
        // Must come before the first key is typed, since the names are looked up in the working
        // directory at the moment of opening.
        RunIn(folder.path());

        TypeKey(QStringLiteral("Dó M"));
        ClickTransformation(0);
        ClickCell(form_->StringGrid2, 1, 0);
        const Chord altered = SeventhChord(Key("Dó Maior - Nenhuma Alteração"), 0, true);
        QCOMPARE(ChordShown(), altered);
        int changes = 0;
        // The connection lives as long as this object. It is declared after the count, so it is
        // destroyed first and the lambda cannot touch a count that is gone.
        const QObject counter;
        QObject::connect(form_->ComboBox1, &TComboBox::Changed, &counter, [&] { ++changes; });

        // One letter makes one edit, and the first entry it matches is Mi Maior, whose recording
        // is not in the folder.
        TypeKey(QStringLiteral("M"));
        QCOMPARE(changes, 1);
        expectedErrors_ = 1;
        QCOMPARE(errors_->Boxes().size(), std::size_t(1));
        const testsupport::ShownBox& box = errors_->Boxes()[0];
        QCOMPARE(box.title, QStringLiteral("Tonivel"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(box.text.startsWith(
                     QStringLiteral("Não foi possível abrir a gravação \"mi maior.MID\"")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("não existe")), qPrintable(box.text));
        // The failure strikes between two updates: the large grid already has Mi Maior's chords,
        // while the small one still shows the altered chord of Dó Maior.
        QCOMPARE(ChordRowShown(), ChordRow(Key("Mi Maior - 4 Sustenidos"), false));
        QCOMPARE(ChordShown(), altered);
        QCOMPARE(form_->MediaPlayer1->Mode(), player::TMediaPlayer::State::Closed);
        QVERIFY(!form_->MediaPlayer1->PlayButton()->isEnabled());
        // A click on the small grid then shows the new key's chord, never a mix.
        Reactivate();
        ClickCell(form_->StringGrid2, 2, 0);
        // The alteration was still on from before the failure, so this click turns it off and the
        // plain chord of Mi Maior appears.
        QCOMPARE(ChordShown(), SeventhChord(Key("Mi Maior - 4 Sustenidos"), 0, false));

        // The focus leaving the key list reports nothing again.
        ClickCell(form_->StringGrid1, 1, 1);
        QCOMPARE(changes, 1);
        QCOMPARE(errors_->Boxes().size(), std::size_t(1));
        QCOMPARE(HeaderShown(), DominantsHeader);
        // The click also flipped the view, and "mi dom.MID" is in the folder, so the player
        // recovers from Closed to Open without a second box.
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("mi dom.MID"));
        QCOMPARE(form_->MediaPlayer1->Mode(), player::TMediaPlayer::State::Open);

        Reactivate();
        TypeKey(QStringLiteral("Si b"));
        QCOMPARE(ChordRowShown(), ChordRow(Key("Si b Maior - 2 Bemóis"), true));
        QCOMPARE(ChordShown(), SeventhChord(Key("Si b Maior - 2 Bemóis"), 0, false));
        // The temporary folder is deleted when this test returns, so the working directory is
        // moved out of it first.
        RunIn(QStringLiteral(TONIVEL_PROGRAM_DIR));
    }
};

// The test class is declared in a source file, so the code that moc generates for it has to be
// included after the class, at the end.
TONIVEL_QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
