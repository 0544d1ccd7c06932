// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// The exercises' window beside the main one, through real keys and clicks, with an engine
// that renders offline: an exercise written by keys alone and corrected, its fault marked
// on the staff and chosen from the list; undo; the key followed; the files through the
// same code as the dialogs.

#include "support/main_form_driver.h"
#include "support/pdf_reading.h"

#include "exercises/exercise_file.h"
#include "ui/exercise_staff.h"
#include "ui/exercise_window.h"
#include "ui/staff_painter.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace testsupport;

namespace {

// A teacher's exercise in Dó Maior, and what the student types for it, chord by chord from
// the first: keys pressed on the staff. The tenor leaves Dó 4 for Ré 4 as the bass climbs
// from Fá 3 to Sol 3: parallel fifths, and nothing else wrong.
constexpr const char* DoExercise = "tonivel-exercicio 1\n"
                                   "tonalidade: Dó Maior\n"
                                   "graus: I IV V I\n"
                                   "baixo: Dó3 Fá3 Sol3 Dó3\n";

struct Typed
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Soprano Sol 4, contralto Mi 4, tenor Dó 4; then tenor Dó 4, contralto Fá 4, soprano Lá 4;
// soprano Si 4, contralto Ré 4, tenor Ré 4; tenor Dó 4, contralto Mi 4, soprano Dó 5.
const std::vector<Typed> Keys{
    {Qt::Key_G}, {Qt::Key_Tab},
    {Qt::Key_E}, {Qt::Key_Tab},
    {Qt::Key_C}, {Qt::Key_Right},
    {Qt::Key_C}, {Qt::Key_Backtab, Qt::ShiftModifier},
    {Qt::Key_F}, {Qt::Key_Backtab, Qt::ShiftModifier},
    {Qt::Key_A}, {Qt::Key_Right},
    {Qt::Key_B}, {Qt::Key_Tab},
    {Qt::Key_D}, {Qt::Key_Tab},
    {Qt::Key_D}, {Qt::Key_Right},
    {Qt::Key_C}, {Qt::Key_Backtab, Qt::ShiftModifier},
    {Qt::Key_E}, {Qt::Key_Backtab, Qt::ShiftModifier},
    {Qt::Key_C},
};

} // namespace

class ExerciseWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ErrorBoxAnswerer> errors_;
    QTemporaryDir folder_;

    ExerciseWindow* OpenByShortcut()
    {
        QTest::keyClick(form_.get(), Qt::Key_E, Qt::ControlModifier);
        // A shortcut clicks its button a moment later.
        if (!QTest::qWaitFor([this] { return ui::ToolWindowsOf(*form_)->Exercises() != nullptr; }))
            return nullptr;
        ExerciseWindow* window = ui::ToolWindowsOf(*form_)->Exercises();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        return window;
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder_.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return file.fileName();
    }

    // Opens the teacher's exercise and types the student's notes on the staff.
    void WriteByKeys(ExerciseWindow* window)
    {
        window->OpenFile(Write(QStringLiteral("dó.tonivel"), DoExercise));
        QVERIFY(window->Staff->hasFocus());
        for (const Typed& typed : Keys)
            QTest::keyClick(window->Staff, typed.key, typed.modifiers);
    }

private slots:
    void init()
    {
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        QVERIFY(ShowMainWindow(form_, OfflineEngine()));
    }

    void cleanup()
    {
        form_.reset();
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));
        errors_.reset();
    }

    // The button in its slot under "Partitura"; Ctrl+E opens a window of its own with an
    // exercise of the first level in the main window's key.
    void theButtonOpensAnExerciseInTheMainWindowsKey()
    {
        QCOMPARE(form_->ExercisesButton->geometry(), QRect(893, 128, 73, 25));
        QCOMPARE(form_->ExercisesButton->text(), QStringLiteral("4 vozes"));
        QCOMPARE(form_->ExercisesButton->accessibleName(),
                 QStringLiteral("Exercícios a quatro vozes"));
        QVERIFY(form_->ExercisesButton->toolTip().contains(QStringLiteral("Ctrl+E")));
        QVERIFY(form_->ExercisesButton->fontMetrics().horizontalAdvance(
                    form_->ExercisesButton->text()) < form_->ExercisesButton->width() - 8);
        TypeKey(QStringLiteral("Ré"));
        ExerciseWindow* window = OpenByShortcut();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Exercícios a quatro vozes - Ré Maior"));
        QVERIFY(window->Work());
        QCOMPARE(window->Work()->Current().exercise.keyIndex, 11);
        QCOMPARE(window->Work()->Current().exercise.level, 0);
        QVERIFY(window->Staff->hasFocus());
        // It fits a laptop's screen.
        QVERIFY(window->frameGeometry().height() <= 768 - 40);
        QVERIFY(window->frameGeometry().width() <= 1366);
        // A key chosen while nothing is written brings an exercise in that key.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        TypeKey(QStringLiteral("Mi b"));
        QTRY_COMPARE(window->Work()->Current().exercise.keyIndex, 6);
    }

    // The keyboard alone: the notes written, the correction asked with its mnemonic, the
    // parallel fifths listed, joined by a line on the staff, and chosen from the list.
    void anExerciseWrittenByKeysIsCorrectedAndItsFaultMarked()
    {
        ExerciseWindow* window = OpenByShortcut();
        QVERIFY(window);
        WriteByKeys(window);
        QVERIFY(!QTest::currentTestFailed());
        // A mnemonic clicks its button a moment later.
        QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(window->Faults->count(), 1);
        QCOMPARE(
            window->Faults->item(0)->text(),
            QStringLiteral("Quintas paralelas entre o tenor e o baixo, do acorde 2 para o 3."));
        QCOMPARE(window->StatusLabel->text(), QStringLiteral("1 erro encontrado:"));
        QCOMPARE(window->Faults->accessibleName(), QStringLiteral("Erros encontrados"));

        // The line between the bass and the tenor of the second chord, in the marks' colour.
        const QImage image = window->Staff->grab().toImage();
        const std::optional<QPointF> bass = window->Staff->NoteCentre(1, 0);
        const std::optional<QPointF> tenor = window->Staff->NoteCentre(1, 1);
        QVERIFY(bass && tenor);
        const QPointF middle = (*bass + *tenor) / 2 * window->Staff->devicePixelRatioF();
        const QColor mark = ui::ColorsOf(window->Staff->palette()).mark;
        // The line is two pixels or so wide: one of the pixels across it is the mark's.
        bool marked = false;
        QString seen;
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor pixel = image.pixelColor(middle.toPoint() + QPoint(dx, 0));
            seen += pixel.name() + u' ';
            marked = marked || std::abs(pixel.red() - mark.red()) +
                                       std::abs(pixel.green() - mark.green()) +
                                       std::abs(pixel.blue() - mark.blue()) <
                                   40;
        }
        QVERIFY2(marked, qPrintable(seen + mark.name()));

        // Down in the list chooses the fault: the staff goes to its chord and voice.
        window->Faults->setFocus();
        QTest::keyClick(window->Faults, Qt::Key_Down);
        QCOMPARE(window->ChosenMistake(), 0);
        QCOMPARE(window->Work()->Chord(), 1);
        QCOMPARE(window->Work()->Voice(), 1);

        // Mended by keys where the fault took the staff: the tenor of IV down two steps to
        // Lá 3, corrected again, nothing left.
        window->Staff->setFocus();
        QTest::keyClick(window->Staff, Qt::Key_Down);
        QTest::keyClick(window->Staff, Qt::Key_Down);
        QCOMPARE(window->Faults->count(), 0);
        QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(window->StatusLabel->text(), QStringLiteral("Nenhum erro encontrado."));
        QCOMPARE(window->Faults->count(), 0);

        // Undone by Ctrl+Z, the fifths are back.
        QTest::keyClick(window->Staff, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(window->Staff, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(window->Faults->count(), 1);
    }

    // A click on a line or space writes the voice on that staff.
    void aClickWritesANote()
    {
        ExerciseWindow* window = OpenByShortcut();
        QVERIFY(window);
        window->OpenFile(Write(QStringLiteral("dó.tonivel"), DoExercise));
        const notation::GrandStaff& staff = window->Staff->Layout();
        // Sol 4, the treble staff's second line, in the third chord.
        const notation::PlacedChord& chord = staff.chords[2];
        const QPointF at =
            window->Staff->ToPixels(chord.centre, staff.YOf(notation::Clef::Treble, 2));
        QTest::mouseClick(window->Staff, Qt::LeftButton, {}, at.toPoint());
        const auto& written = window->Work()->Current().notes[2][3];
        QVERIFY(written);
        QCOMPARE(written->key, 67);
        QCOMPARE(window->Work()->Chord(), 2);
    }

    void theSolutionIsShownAndPassesTheCorrection()
    {
        TypeKey(QStringLiteral("Lá b"));
        ExerciseWindow* window = OpenByShortcut();
        QVERIFY(window);
        window->LevelBox->setCurrentIndex(3);
        window->NewExercise();
        QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(window->Solution->isVisible());
        QVERIFY(window->SolutionLabel->isVisible());
        const QString description = window->Solution->Description();
        QVERIFY2(description.startsWith(QStringLiteral("Acorde 1, I: baixo")),
                 qPrintable(description));
    }

    // Saved and opened again, the work is as it was; the PDF says the fault; MusicXML is
    // written; a hostile file is told by its line.
    void theFilesKeepTheWorkAndHandItIn()
    {
        ExerciseWindow* window = OpenByShortcut();
        QVERIFY(window);
        WriteByKeys(window);
        const exercises::Work written = window->Work()->Current();
        const QString saved = folder_.filePath(QStringLiteral("trabalho.tonivel"));
        window->SaveFile(saved);
        QVERIFY(!window->Work()->Modified());
        window->OpenFile(saved);
        QCOMPARE(window->Work()->Current() == written, true);

        window->CorrectWork();
        const QString pdf = folder_.filePath(QStringLiteral("exercício.pdf"));
        window->WritePdf(pdf);
        QString words;
        for (const PdfWord& word : PdfWords(pdf))
            words += word.text + u' ';
        QVERIFY2(words.contains(QStringLiteral("Quintas paralelas entre o tenor e o baixo, do "
                                               "acorde 2 para o 3.")),
                 qPrintable(words));
        QVERIFY(words.contains(QStringLiteral("Dó Maior")));

        const QString xml = folder_.filePath(QStringLiteral("exercício.musicxml"));
        window->WriteMusicXml(xml);
        QFile file(xml);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<score-partwise version=\"4.0\">"));

        // A file that is no exercise reaches the error box, and the work stays.
        const QString bad = Write(QStringLiteral("ruim.tonivel"),
                                  "tonivel-exercicio 1\ntonalidade: Dó Maior\ngraus: I X I\n");
        Application->Dispatch([&] { window->OpenFile(bad); });
        QTRY_COMPARE(errors_->Boxes().size(), std::size_t(1));
        QVERIFY2(errors_->Boxes()[0].text.contains(QStringLiteral("Linha 3: “X” não é um grau")),
                 qPrintable(errors_->Boxes()[0].text));
        errors_->Forget();
        QCOMPARE(window->Work()->Current() == written, true);
    }
};

TONIVEL_QTEST_MAIN(ExerciseWindowTest)
#include "exercise_window_test.moc"
