// The practice window through real clicks and keys: opened from the main window, a
// question answered right and one answered wrong, the answer marked in the chord row,
// the keyboard, the statistics, and the main window going on as before beside it.

#include "support/practice_driver.h"

#include "harmony/notes.h"

#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QToolButton>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class PracticeWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ErrorBoxAnswerer> errors_;

    static void SelectLevel(PracticeWindow* window, int level)
    {
        window->LevelList->setFocus();
        while (window->LevelList->currentIndex() < level)
            QTest::keyClick(window->LevelList, Qt::Key_Down);
        while (window->LevelList->currentIndex() > level)
            QTest::keyClick(window->LevelList, Qt::Key_Up);
        QTRY_COMPARE(window->Session().LevelIndex(), level);
    }

    // Asks with the button until the question is one of the answers wanted.
    static bool AskUntil(PracticeWindow* window, const std::set<std::string>& wanted)
    {
        for (int i = 0; i < 60; ++i) {
            QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
            if (wanted.count(AskedAnswer(window)))
                return true;
        }
        return false;
    }

    static std::vector<QString> StatisticsRow(PracticeWindow* window, int row)
    {
        std::vector<QString> cells;
        for (int col = 0; col < window->StatisticsTable->columnCount(); ++col)
            cells.push_back(window->StatisticsTable->item(row, col)->text());
        return cells;
    }

    static bool AnswersEnabled(PracticeWindow* window)
    {
        bool all = true, none = true;
        for (QPushButton* button : window->AnswerButtons) {
            if (!button->isVisible())
                continue;
            all = all && button->isEnabled();
            none = none && !button->isEnabled();
        }
        return all && !none;
    }

    // Every cell of the chord row marked, and described as sounding, exactly where it
    // names the chord.
    static void ExpectMarked(const std::vector<int>& columns)
    {
        QCOMPARE(MarkedColumns(), columns);
        for (int col : columns)
            QVERIFY(QString::fromStdString(Form1->StringGrid1->CellHint(col, harmony::ChordRow))
                        .endsWith(QStringLiteral(" (tocando)")));
    }

private slots:
    void initTestCase() { TONIVEL_SKIP_WITHOUT_SOUND_SERVER(); }

    void init()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        QVERIFY(ShowMainWindow(form_));
    }

    void cleanup()
    {
        form_.reset();
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));
        errors_.reset();
    }

    // Nothing of the practice exists until its button is pressed; then a window of its
    // own, every control named for a screen reader, and the main window as it was.
    void theButtonOpensThePracticeWindow()
    {
        QCOMPARE(ui::ToolWindowsOf(*form_)->Practice(), nullptr);
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(!dynamic_cast<PracticeWindow*>(window));
        QCOMPARE(form_->PracticeButton->text(), QStringLiteral("Treino de ouvido"));
        QVERIFY(form_->PracticeButton->toolTip().contains(QStringLiteral("Ctrl+T")));

        QTest::keyClick(form_.get(), Qt::Key_T, Qt::ControlModifier);
        QTRY_VERIFY(
            ui::ToolWindowsOf(*form_)->Practice()); // a shortcut clicks its button a moment later
        PracticeWindow* window = ui::ToolWindowsOf(*form_)->Practice();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->isWindow());
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("Treino de ouvido")));
        QCOMPARE(form_->size(), QSize(981, 277));
        QCOMPARE(window->LevelList->count(), 4);
        for (int level = 0; level < 4; ++level)
            QCOMPARE(window->LevelList->itemText(level),
                     Text(PracticeLevels[static_cast<std::size_t>(level)].listText));
        const std::pair<QWidget*, QString> named[] = {
            {window->LevelList, QStringLiteral("Nível")},
            {window->RandomKeyBox, QStringLiteral("Sortear a tonalidade")},
            {window->AdvanceBox, QStringLiteral("Avançar quando acertar")},
            {window->NewQuestionButton, QStringLiteral("Nova pergunta")},
            {window->RepeatCadenceButton, QStringLiteral("Repetir cadência")},
            {window->RepeatChordButton, QStringLiteral("Repetir acorde")},
            {window->HearRightButton, QStringLiteral("Ouvir a resposta certa")},
            {window->HearMineButton, QStringLiteral("Ouvir a minha resposta")},
            {window->StatisticsTable, QStringLiteral("Estatísticas")},
            {window->CopyButton, QStringLiteral("Copiar")},
        };
        for (const auto& [control, name] : named)
            QCOMPARE(control->accessibleName(), name);
        QCOMPARE(window->ResultLine->accessibleDescription(), QStringLiteral("Resultado"));
        QCOMPARE(window->ResultLine->accessibleName(), window->ResultLine->text());
        QCOMPARE(window->ScoreLine->accessibleDescription(), QStringLiteral("Placar"));
        QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 0 de 0"));
        QVERIFY(window->NewQuestionButton->toolTip().contains(QStringLiteral("(Enter)")));
        QVERIFY(window->RepeatCadenceButton->toolTip().contains(QStringLiteral("(C)")));
        QVERIFY(window->RepeatChordButton->toolTip().contains(QStringLiteral("(R)")));
        QCOMPARE(AnswersShown(window), (std::vector<std::string>{"I", "IV", "V"}));
        QVERIFY(AnswerButton(window, "IV")->toolTip().contains(QStringLiteral("(tecla 4)")));
        QVERIFY(!AnswersEnabled(window));

        // A second click shows the same window again.
        window->close();
        QTest::mouseClick(form_->PracticeButton, Qt::LeftButton);
        QCOMPARE(ui::ToolWindowsOf(*form_)->Practice(), window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Tab reaches the button right after the small grid.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        form_->StringGrid2->setFocus();
        QTest::keyClick(form_->StringGrid2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->PracticeButton);
    }

    // Every result the practice can give fits its line, and every answer its button.
    void everyTextFitsItsPlace()
    {
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QLabel* line = window->ResultLine;
        const int room = line->contentsRect().height() - 2 * line->margin();
        int tallest = 0;
        QString longest;
        for (const KeySpelling& key : testdata::Keys)
            for (int level = 0; level < practice::LevelCount; ++level) {
                const auto& answers = practice::Levels[static_cast<std::size_t>(level)].answers;
                for (int asked = 0; asked < static_cast<int>(answers.size()); ++asked) {
                    const practice::Question question{
                        level, asked, key.keyIndex,
                        practice::AnswerChord(key.keyIndex,
                                              answers[static_cast<std::size_t>(asked)])};
                    for (int given = 0; given < static_cast<int>(answers.size()); ++given) {
                        const QString text = QString::fromStdString(practice::ResultText(
                            question, practice::GradeAnswer(question, given), false));
                        const int height =
                            line->fontMetrics()
                                .boundingRect(
                                    QRect(0, 0, line->contentsRect().width() - 2 * line->margin(),
                                          1000),
                                    Qt::TextWordWrap, text)
                                .height();
                        if (height > tallest) {
                            tallest = height;
                            longest = text;
                        }
                    }
                }
            }
        QVERIFY2(tallest <= room, qPrintable(longest));
        for (int level = 0; level < 4; ++level) {
            SelectLevel(window, level);
            for (QPushButton* button : window->AnswerButtons)
                if (button->isVisible())
                    QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 24 <
                                 button->width(),
                             qPrintable(button->text()));
        }
    }

    void noQuestionBeforeAKey()
    {
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QCOMPARE(window->ResultLine->text(),
                 QStringLiteral("Escolha primeiro uma tonalidade na janela principal, ou marque "
                                "\"Sortear a tonalidade\"."));
        QVERIFY(!window->Session().Current());
        QVERIFY(!AnswersEnabled(window));
        QVERIFY(!window->RepeatChordButton->isEnabled());
    }

    // A whole question answered right: the result line, the buttons, the score, the
    // statistics and the chord marked in the main window, whose cells keep their texts.
    void aQuestionAnsweredRight()
    {
        const KeySpelling& key = Key("Ré Maior - 2 Sustenidos");
        TypeKey(QStringLiteral("Ré"));
        const Row row = ChordRowShown();
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);

        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QCOMPARE(window->ResultLine->text(),
                 QStringLiteral("Qual é a função deste acorde em Ré Maior?"));
        QVERIFY(AnswersEnabled(window));
        QVERIFY(window->RepeatChordButton->isEnabled());
        const std::string asked = AskedAnswer(window);
        QPushButton* right = AnswerButton(window, asked);
        QVERIFY(right);

        QTest::mouseClick(right, Qt::LeftButton);

        const QString result = QString::fromStdString(TriadResult(key, asked, asked, true));
        QCOMPARE(window->ResultLine->text(), result);
        // Its text is its name, which Qt tells a screen reader of as it changes.
        QCOMPARE(window->ResultLine->accessibleName(), result);
        QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 1 de 1"));
        QVERIFY(!AnswersEnabled(window));
        QCOMPARE(right->accessibleDescription(), QStringLiteral("Resposta certa, a sua"));
        QVERIFY(!right->icon().isNull());
        QVERIFY(!window->HearRightButton->isVisible());
        QVERIFY(!window->HearMineButton->isVisible());
        const std::string name = AnswerChordSpelt(key, asked).name;
        ExpectMarked(ColumnsNamed(key, false, name));
        QCOMPARE(ChordRowShown(), row);

        // Only the first answer counts.
        QPushButton* other = AnswerButton(window, asked == "I" ? "V" : "I");
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(window->ResultLine->text(), result);
        QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 1 de 1"));
        const int position = asked == "I" ? 0 : asked == "IV" ? 1 : 2;
        QCOMPARE(StatisticsRow(window, position),
                 (std::vector<QString>{Text(asked), "1", "1", "100%", ""}));

        // The next question takes the mark away.
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(window->Session().Waiting());
        ExpectMarked({});
    }

    // A wrong answer at level 3 by the keyboard: no advance, the compare buttons, both
    // buttons marked; a secondary dominant is marked only once the view shows it, and the
    // main window's click still flips the view.
    void aQuestionAnsweredWrong()
    {
        const KeySpelling& key = Key("Dó Maior - Nenhuma Alteração");
        TypeKey(QStringLiteral("Dó M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        SelectLevel(window, 2);
        QCOMPARE(AnswersShown(window), (std::vector<std::string>(PracticeLevels[2].answers.begin(),
                                                                 PracticeLevels[2].answers.end())));
        QVERIFY(AskUntil(window, {"V / V", "V / vi", "V / ii"}));
        const std::string asked = AskedAnswer(window);
        // The degree whose column the dominant stands in: ii for V / V and so on.
        const std::string given = asked == "V / V" ? "ii" : asked == "V / vi" ? "iii" : "vi";
        QTest::keyClick(window, given == "ii" ? Qt::Key_2 : given == "iii" ? Qt::Key_3 : Qt::Key_6);

        QCOMPARE(window->ResultLine->text(),
                 QString::fromStdString(TriadResult(key, asked, given, false)));
        QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 0 de 1"));
        QVERIFY(window->HearRightButton->isVisible());
        QVERIFY(window->HearMineButton->isVisible());
        QCOMPARE(AnswerButton(window, asked)->accessibleDescription(),
                 QStringLiteral("Resposta certa"));
        QCOMPARE(AnswerButton(window, given)->accessibleDescription(),
                 QStringLiteral("Sua resposta, errada"));
        QVERIFY(!AnswerButton(window, asked)->icon().isNull());
        QVERIFY(!AnswerButton(window, given)->icon().isNull());
        QVERIFY(AnswerButton(window, "I")->icon().isNull());
        QCOMPARE(AnswerButton(window, "I")->accessibleDescription(), QString());
        ExpectMarked({}); // the diatonic view has no secondary dominant

        // The main window's click flips the view as ever; the dominant is marked there.
        const std::string name = AnswerChordSpelt(key, asked).name;
        ClickCell(form_->StringGrid1, 1, 1);
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(ChordRowShown(), ChordRow(key, true));
        ExpectMarked(ColumnsNamed(key, true, name));
        ClickCell(form_->StringGrid1, 1, 1);
        QCOMPARE(HeaderShown(), DiatonicHeader);
        ExpectMarked({});
        // So does a keyboard move.
        QTest::keyClick(form_->StringGrid1, Qt::Key_Right);
        QCOMPARE(CurrentCell(form_->StringGrid1), QPoint(2, 1));
        QCOMPARE(HeaderShown(), DominantsHeader);
        ExpectMarked(ColumnsNamed(key, true, name));

        // Each compare button plays; nothing advances by itself.
        QTest::mouseClick(window->HearMineButton, Qt::LeftButton);
        QTest::mouseClick(window->HearRightButton, Qt::LeftButton);
        QVERIFY(!window->AdvancePending());
        QTest::qWait(2000);
        QVERIFY(!window->Session().Waiting());
        QCOMPARE(window->ResultLine->text(),
                 QString::fromStdString(TriadResult(key, asked, given, false)));
        const int askedRow = asked == "V / V" ? 7 : asked == "V / vi" ? 8 : 9;
        QCOMPARE(StatisticsRow(window, askedRow),
                 (std::vector<QString>{Text(asked), "1", "0", "0%", Text(given)}));
    }

    // Tab reaches every answer in order and Space answers; R and C sound; the digits
    // answer the degrees in the levels of triads only.
    void everyAnswerByTheKeyboard()
    {
        TypeKey(QStringLiteral("Si b"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        SelectLevel(window, 1);
        QTest::keyClick(window, Qt::Key_Enter);
        QVERIFY(window->Session().Waiting());

        window->RepeatChordButton->setFocus();
        std::vector<std::string> reached;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.push_back(QApplication::focusWidget()->accessibleName().toStdString());
        }
        QCOMPARE(reached, (std::vector<std::string>{"I", "ii", "iii", "IV", "V", "vi", "vii"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!window->Session().Waiting());
        QCOMPARE(window->Session().LastGrade()->given, 6);
        QCOMPARE(QApplication::focusWidget(), window->NewQuestionButton);

        for (Qt::Key key : {Qt::Key_R, Qt::Key_C}) {
            form_->MediaPlayer1->Engine()->Stop();
            QVERIFY(!form_->MediaPlayer1->Engine()->Playing());
            QTest::keyClick(window, key);
            QTRY_VERIFY(form_->MediaPlayer1->Engine()->Playing());
        }

        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_5);
        QCOMPARE(window->Session().LastGrade()->given, 4); // V

        SelectLevel(window, 3);
        QCOMPARE(AnswersShown(window), (std::vector<std::string>(PracticeLevels[3].answers.begin(),
                                                                 PracticeLevels[3].answers.end())));
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_1);
        QVERIFY(window->Session().Waiting());
        // The secondary dominant sevenths stand under the chords they come from.
        QCOMPARE(AnswerButton(window, "V7 / V")->x(), AnswerButton(window, "ii7")->x());
        QVERIFY(AnswerButton(window, "V7 / V")->y() > AnswerButton(window, "ii7")->y());
    }

    void rightAnswersAdvanceWhenAsked()
    {
        TypeKey(QStringLiteral("Lá b"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->AdvanceBox, Qt::LeftButton, {},
                          QPoint(6, window->AdvanceBox->height() / 2));
        QVERIFY(window->AdvanceBox->isChecked());
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QTest::mouseClick(AnswerButton(window, AskedAnswer(window)), Qt::LeftButton);
        QVERIFY(window->AdvancePending());
        QVERIFY(!window->Session().Waiting());
        QTRY_VERIFY_WITH_TIMEOUT(window->Session().Waiting(), 5000);
        QCOMPARE(window->ResultLine->text(),
                 QStringLiteral("Qual é a função deste acorde em Lá b Maior?"));
        QCOMPARE(window->Session().Stats().TotalAsked(), 1);
    }

    // "Sortear a tonalidade" chooses in the key list itself, so the field always shows
    // the question's key, even before the student has chosen one.
    void aRandomKeyIsChosenInTheKeyList()
    {
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->RandomKeyBox, Qt::LeftButton, {},
                          QPoint(6, window->RandomKeyBox->height() / 2));
        std::set<std::string> keys;
        for (int i = 0; i < 8; ++i) {
            QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
            const std::string listText = form_->ComboBox1->Text();
            const KeySpelling& key = Key(listText);
            keys.insert(listText);
            QCOMPARE(window->Session().Current()->keyIndex, key.keyIndex);
            QCOMPARE(harmony::KeyIndex, key.keyIndex);
            QCOMPARE(ChordRowShown(), ChordRow(key, false));
            QCOMPARE(form_->MediaPlayer1->FileName, RecordingName(key, false));
        }
        QVERIFY(keys.size() > 1);
    }

    // Each level keeps its statistics; "Copiar" and Ctrl+C give them as text.
    void statisticsStayPerLevelAndCopy()
    {
        TypeKey(QStringLiteral("Mi M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        std::vector<std::string> asked;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
            asked.push_back(AskedAnswer(window));
            QTest::mouseClick(AnswerButton(window, "IV"), Qt::LeftButton);
        }
        const int right = static_cast<int>(std::count(asked.begin(), asked.end(), "IV"));
        const QString score = QStringLiteral("Acertos: %1 de 3").arg(right);
        QCOMPARE(window->ScoreLine->text(), score);

        // The expected table, counted by hand from the questions asked.
        std::string expected =
            "Nível 1: I, IV e V\nFunção\tPerguntas\tAcertos\t% de acertos\tTrocado por\n";
        for (std::string_view answer : PracticeLevels[0].answers) {
            const int times = static_cast<int>(std::count(asked.begin(), asked.end(), answer));
            const bool isIV = answer == "IV";
            expected += std::string(answer) + "\t" + std::to_string(times) + "\t" +
                        std::to_string(isIV ? times : 0) + "\t" +
                        (times == 0 ? ""
                         : isIV     ? "100%"
                                    : "0%") +
                        "\t" + (times == 0 || isIV ? "" : "IV") + "\n";
        }
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(window->CopyButton, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));

        SelectLevel(window, 1);
        QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 0 de 0"));
        QCOMPARE(window->StatisticsTable->rowCount(), 7);
        SelectLevel(window, 0);
        QCOMPARE(window->ScoreLine->text(), score);
        QGuiApplication::clipboard()->clear();
        window->StatisticsTable->setFocus();
        QTest::keyClick(window->StatisticsTable, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));
    }

    // The answer's mark goes with a key change and with the main window's own sounds.
    void theMarkGoesWithTheKeyAndTheNextSound()
    {
        const KeySpelling& key = Key("Sol Maior - 1 Sustenido");
        TypeKey(QStringLiteral("Sol M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QVERIFY(AskUntil(window, {"I"}));
        QTest::mouseClick(AnswerButton(window, "I"), Qt::LeftButton);
        ExpectMarked(ColumnsNamed(key, false, AnswerChordSpelt(key, "I").name)); // both I
        // Hearing the question again keeps it.
        QTest::mouseClick(window->RepeatChordButton, Qt::LeftButton);
        ExpectMarked({0, 12});
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        TypeKey(QStringLiteral("Sol b"));
        ExpectMarked({});

        QVERIFY(AskUntil(window, {"IV", "V"}));
        QTest::mouseClick(AnswerButton(window, AskedAnswer(window)), Qt::LeftButton);
        QCOMPARE(MarkedColumns().size(), std::size_t(1));
        // The recording's first chord takes the mark's place.
        QTest::mouseClick(form_->MediaPlayer1->PlayButton(), Qt::LeftButton);
        QTRY_COMPARE(MarkedColumns(), (std::vector<int>{0, 12}));
    }

    void closingStopsItsSoundAndTheMainWindowClosesIt()
    {
        TypeKey(QStringLiteral("Fá M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QTRY_VERIFY(form_->MediaPlayer1->Engine()->Playing());
        window->close();
        QVERIFY(!form_->MediaPlayer1->Engine()->Playing());
        QCOMPARE(form_->MediaPlayer1->Mode(), player::TMediaPlayer::State::Open);

        QTest::mouseClick(form_->PracticeButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        form_->close();
        QVERIFY(!window->isVisible());
    }

    // A chord heard from the main window after the practice's sound is not the
    // practice's to stop.
    void closingLeavesAChordHeardSinceFromTheMainWindow()
    {
        TypeKey(QStringLiteral("Fá M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QTRY_VERIFY(form_->MediaPlayer1->Engine()->Playing());
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The key's own chord, in the first column.
        QMenu* menu = OpenMenu(form_->StringGrid1, MenuBy::RightButton, 0, 0);
        QVERIFY(menu);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&Ouvir Fá Maior"));
        ChooseByKeyboard(menu, 0);
        QTRY_VERIFY(!form_->StringGrid1->OpenMenu());
        window->close();
        QVERIFY2(form_->MediaPlayer1->Engine()->Playing(), "the main window's chord was cut");
    }
};

TONIVEL_QTEST_MAIN(PracticeWindowTest)
#include "practice_window_test.moc"
