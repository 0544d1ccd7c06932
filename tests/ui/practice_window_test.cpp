// The practice window through real clicks and keys: opened from the main window, a
// question answered right and one answered wrong, the answer marked in the chord row,
// the keyboard, the statistics, and the main window going on as before beside it.

#include "support/practice_driver.h"

#include "harmony/notes.h"
#include "ui/staff_view.h"
#include "ui/staff_window.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>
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

    // Asks with the button until the question is one of the answers wanted, and hears
    // its chord.
    static bool AskUntil(PracticeWindow* window, const std::set<std::string>& wanted)
    {
        for (int i = 0; i < 60; ++i) {
            QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
            if (wanted.count(AskedAnswer(window)))
                return HearQuestionChord(window);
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

    // Exactly these cells of the chord row marked, and described as the answer.
    static void ExpectMarked(const std::vector<int>& columns)
    {
        QCOMPARE(MarkedColumns(), columns);
        for (int col : columns)
            QVERIFY(QString::fromStdString(Form1->StringGrid1->CellHint(col, harmony::ChordRow))
                        .endsWith(QStringLiteral(" (resposta)")));
    }

private slots:
    // The answers open when the asked chord is heard, so the window plays through a
    // real output.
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
            {window->TempoList, QStringLiteral("Andamento")},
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
        QCOMPARE(window->TempoList->count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window->TempoList->itemText(i),
                     (QStringList{QStringLiteral("lento"), QStringLiteral("moderado"),
                                  QStringLiteral("rápido")}[i]));
        QCOMPARE(window->TempoList->currentText(), QStringLiteral("moderado"));
        // Tab reads the first row, level then tempo, before the boxes below.
        window->LevelList->setFocus();
        QTest::keyClick(window->LevelList, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window->TempoList);
        QTest::keyClick(window->TempoList, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window->RandomKeyBox);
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
        QVERIFY(HearQuestionChord(window));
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

        // The next question takes the mark away: Enter on the button that has the focus.
        window->NewQuestionButton->setFocus();
        QTest::keyClick(window->NewQuestionButton, Qt::Key_Return);
        QVERIFY(window->Session().Waiting());
        ExpectMarked({});
    }

    // A wrong answer at level 3 by the keyboard: no advance, the compare buttons, both
    // buttons marked; the chord grid switched to the view that shows the secondary
    // dominant, which is marked there, and the main window's click still flips the view.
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
                 QString::fromStdString(TriadResult(key, asked, given, true)));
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
        // The view switched as a click switches it, recording included.
        const std::string name = AnswerChordSpelt(key, asked).name;
        QCOMPARE(HeaderShown(), DominantsHeader);
        QCOMPARE(ChordRowShown(), ChordRow(key, true));
        QCOMPARE(form_->MediaPlayer1->FileName, RecordingName(key, true));
        ExpectMarked(ColumnsNamed(key, true, name));

        // The main window's click flips the view as ever; the dominant is marked where
        // the view shows it.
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
                 QString::fromStdString(TriadResult(key, asked, given, true)));
        const int askedRow = asked == "V / V" ? 7 : asked == "V / vi" ? 8 : 9;
        QCOMPARE(StatisticsRow(window, askedRow),
                 (std::vector<QString>{Text(asked), "1", "0", "0%", Text(given)}));
    }

    // Enter and Space press the button that has the focus, whatever its kind, and never
    // drop the question; Enter elsewhere asks, "Nova pergunta" being the default button.
    // Tab reaches every answer in order; R and C sound.
    void enterAndSpacePressTheFocusedButton()
    {
        TypeKey(QStringLiteral("Si b"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        SelectLevel(window, 1);
        QVERIFY(window->NewQuestionButton->isDefault());
        // The level list has the focus and takes no Enter: the window asks.
        QCOMPARE(QApplication::focusWidget(), window->LevelList);
        QTest::keyClick(window->LevelList, Qt::Key_Enter);
        QVERIFY(window->Session().Waiting());
        QVERIFY(HearQuestionChord(window));

        window->RepeatChordButton->setFocus();
        std::vector<std::string> reached;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.push_back(QApplication::focusWidget()->accessibleName().toStdString());
        }
        QCOMPARE(reached, (std::vector<std::string>{"I", "ii", "iii", "IV", "V", "vi", "vii"}));
        // Enter on an answer that is not the one asked: graded and counted as wrong.
        const int asked = window->Session().Current()->answer;
        const int given = (asked + 1) % 7;
        window->AnswerButtons[static_cast<std::size_t>(given)]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!window->Session().Waiting());
        QCOMPARE(window->Session().LastGrade()->given, given);
        QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 0 de 1"));
        QCOMPARE(QApplication::focusWidget(), window->NewQuestionButton);
        const QString result = window->ResultLine->text();

        // Enter or Space on each of the other buttons does what the button does.
        const auto pressPlays = [&](QPushButton* button, Qt::Key key) {
            form_->MediaPlayer1->Engine()->Stop();
            button->setFocus();
            QTest::keyClick(button, key);
            return QTest::qWaitFor([&] { return form_->MediaPlayer1->Engine()->Playing(); });
        };
        for (QPushButton* button : {window->HearRightButton, window->HearMineButton,
                                    window->RepeatChordButton, window->RepeatCadenceButton})
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
                QVERIFY2(pressPlays(button, key), qPrintable(button->text()));
                QVERIFY(!window->Session().Waiting());
                QCOMPARE(window->ResultLine->text(), result);
                QVERIFY(window->HearRightButton->isVisible());
            }
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            QGuiApplication::clipboard()->clear();
            window->CopyButton->setFocus();
            QTest::keyClick(window->CopyButton, key);
            QVERIFY(QGuiApplication::clipboard()->text().startsWith(
                QStringLiteral("Nível 2: os sete graus\n")));
            QCOMPARE(window->ResultLine->text(), result);
        }
        QCOMPARE(window->Session().Stats().TotalAsked(), 1);

        // R and C sound from anywhere in the window.
        window->LevelList->setFocus();
        for (Qt::Key key : {Qt::Key_R, Qt::Key_C}) {
            form_->MediaPlayer1->Engine()->Stop();
            QTest::keyClick(window, key);
            QTRY_VERIFY(form_->MediaPlayer1->Engine()->Playing());
        }
        // Space on "Nova pergunta" asks.
        window->NewQuestionButton->setFocus();
        QTest::keyClick(window->NewQuestionButton, Qt::Key_Space);
        QVERIFY(window->Session().Waiting());
    }

    // Every answer of every level has a key, named in its tooltip; the key answers it.
    void everyAnswerHasItsKey()
    {
        // As a teacher gives them: the degree's digit, Shift with the digit of the degree a
        // secondary dominant leads to.
        const std::map<std::string, std::pair<Qt::Key, bool>> keys = {
            {"I", {Qt::Key_1, false}},      {"ii", {Qt::Key_2, false}},
            {"iii", {Qt::Key_3, false}},    {"IV", {Qt::Key_4, false}},
            {"V", {Qt::Key_5, false}},      {"vi", {Qt::Key_6, false}},
            {"vii", {Qt::Key_7, false}},    {"V / V", {Qt::Key_5, true}},
            {"V / vi", {Qt::Key_6, true}},  {"V / ii", {Qt::Key_2, true}},
            {"I7+", {Qt::Key_1, false}},    {"ii7", {Qt::Key_2, false}},
            {"iii7", {Qt::Key_3, false}},   {"vi7", {Qt::Key_6, false}},
            {"V7", {Qt::Key_5, false}},     {"V7 / IV", {Qt::Key_4, true}},
            {"V7 / V", {Qt::Key_5, true}},  {"V7 / vi", {Qt::Key_6, true}},
            {"V7 / ii", {Qt::Key_2, true}},
        };
        TypeKey(QStringLiteral("Mi b"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        for (int level = 0; level < practice::LevelCount; ++level) {
            SelectLevel(window, level);
            for (const std::string& answer : AnswersShown(window)) {
                const auto key = keys.find(answer);
                QVERIFY2(key != keys.end(), answer.c_str());
                const QString name = QStringLiteral("%1%2")
                                         .arg(key->second.second ? "Shift+" : "")
                                         .arg(key->second.first - Qt::Key_0);
                QVERIFY2(AnswerButton(window, answer)->toolTip().contains(name), answer.c_str());
            }
        }
        // At level 4, each key gives its answer.
        const std::vector<std::string> answers = AnswersShown(window);
        window->LevelList->setFocus();
        for (std::size_t i = 0; i < answers.size(); ++i) {
            QVERIFY(AskAndHear(window));
            const auto [digit, shift] = keys.at(answers[i]);
            QTest::keyClick(window, digit, shift ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY2(window->Session().LastGrade(), answers[i].c_str());
            QCOMPARE(window->Session().LastGrade()->given, static_cast<int>(i));
        }
    }

    void rightAnswersAdvanceWhenAsked()
    {
        TypeKey(QStringLiteral("Lá b"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->AdvanceBox, Qt::LeftButton, {},
                          QPoint(6, window->AdvanceBox->height() / 2));
        QVERIFY(window->AdvanceBox->isChecked());
        QVERIFY(AskAndHear(window));
        QTest::mouseClick(AnswerButton(window, AskedAnswer(window)), Qt::LeftButton);
        QVERIFY(window->AdvancePending());
        QVERIFY(!window->Session().Waiting());
        QTRY_VERIFY_WITH_TIMEOUT(window->Session().Waiting(), 5000);
        QCOMPARE(window->ResultLine->text(),
                 QStringLiteral("Qual é a função deste acorde em Lá b Maior?"));
        QCOMPARE(window->Session().Stats().TotalAsked(), 1);

        // Unticked during the wait, the next question does not come.
        QVERIFY(HearQuestionChord(window));
        QTest::mouseClick(AnswerButton(window, AskedAnswer(window)), Qt::LeftButton);
        QVERIFY(window->AdvancePending());
        window->AdvanceBox->setFocus();
        QTest::keyClick(window->AdvanceBox, Qt::Key_Space);
        QVERIFY(!window->AdvanceBox->isChecked());
        QVERIFY(!window->AdvancePending());
        QTest::qWait(5000); // beyond the longest wait, a dominant's resolution included
        QVERIFY(!window->Session().Waiting());
        QCOMPARE(window->Session().Stats().TotalAsked(), 2);
    }

    // The answers open when the asked chord begins, after the cadence: one given before
    // is neither graded nor counted.
    void theAnswersOpenWhenTheChordSounds()
    {
        TypeKey(QStringLiteral("Dó M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        // From an output closed, as after a pause: the question waits for it to open.
        const auto engine = form_->MediaPlayer1->Engine();
        engine->Stop();
        engine->CloseIdleOutput();
        QTRY_VERIFY(!engine->OutputOpen() && !engine->OutputOpening());
        QElapsedTimer asked;
        asked.start();
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QVERIFY(!AnswersEnabled(window));
        QTest::qWait(400);
        QTest::mouseClick(window->AnswerButtons[0], Qt::LeftButton);
        QTest::keyClick(window, Qt::Key_1);
        QVERIFY(window->Session().Waiting());
        QCOMPARE(window->Session().Stats().TotalAsked(), 0);
        QCOMPARE(window->ResultLine->text(),
                 QStringLiteral("Qual é a função deste acorde em Dó Maior?"));
        // The cadence lasts five beats and a beat of silence, at "moderado" 3/4 s each:
        // 4.5 s.
        QTRY_VERIFY_WITH_TIMEOUT(window->AnswersOpen(), 15000);
        QVERIFY(asked.elapsed() >= 4400);
        QVERIFY(AnswersEnabled(window));
        QTest::keyClick(window, Qt::Key_1);
        QCOMPARE(window->Session().Stats().TotalAsked(), 1);
    }

    // A key change ends the question waiting, ungraded; the next one is in the new key.
    void aKeyChangeEndsTheQuestion()
    {
        TypeKey(QStringLiteral("Dó M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(AskUntil(window, {"I"}));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        TypeKey(QStringLiteral("Sol M"));
        QCOMPARE(window->ResultLine->text(),
                 QStringLiteral("A tonalidade mudou: a pergunta foi encerrada."));
        QVERIFY(!window->Session().Waiting());
        QVERIFY(!AnswersEnabled(window));
        QTest::keyClick(window, Qt::Key_1);
        QCOMPARE(window->Session().Stats().TotalAsked(), 0);
        QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 0 de 0"));
        ExpectMarked({});
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QCOMPARE(window->Session().Current()->keyIndex, Key("Sol Maior - 1 Sustenido").keyIndex);
    }

    void aLevelChangeStopsTheQuestionsSound()
    {
        TypeKey(QStringLiteral("Ré M"));
        PracticeWindow* window = OpenPractice();
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        QTRY_VERIFY(form_->MediaPlayer1->Engine()->Playing());
        SelectLevel(window, 2);
        QVERIFY(!form_->MediaPlayer1->Engine()->Playing());
        QVERIFY(!window->Session().Current());
    }

    // The mark is on the cell of the function asked: only the upper I in the other view,
    // whose first column is V / IV; a seventh chord in the small grid when it shows that
    // very chord; and it goes when the window closes.
    void theMarkIsOnTheFunctionAsked()
    {
        const KeySpelling& key = Key("Fá Maior - 1 Bemol");
        TypeKey(QStringLiteral("Fá M"));
        ClickCell(form_->StringGrid1, 1, 1);
        QCOMPARE(HeaderShown(), DominantsHeader);
        PracticeWindow* window = OpenPractice();
        QVERIFY(AskUntil(window, {"I"}));
        QTest::keyClick(window, Qt::Key_1);
        QCOMPARE(HeaderShown(), DominantsHeader); // I is in this view: no switch
        QCOMPARE(ColumnsNamed(key, true, AnswerChordSpelt(key, "I").name),
                 (std::vector<int>{0, 12}));
        ExpectMarked({12});
        // The staff says it as the answer, of the upper I alone.
        QTest::mouseClick(form_->StaffButton, Qt::LeftButton);
        QVERIFY(ui::ToolWindowsOf(*form_)->Staff());
        const QString staff = ui::ToolWindowsOf(*form_)->Staff()->Staff->Description();
        QCOMPARE(staff.count(QStringLiteral(" (resposta)")), 1);
        QVERIFY(!staff.contains(QStringLiteral("(tocando)")));
        ui::ToolWindowsOf(*form_)->Staff()->close();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        // The small grid showing ii7: marked there as the answer, and described so.
        ClickTransformation(1);
        QCOMPARE(ChordShown()[0], "ii7");
        SelectLevel(window, 3);
        QVERIFY(AskUntil(window, {"ii7"}));
        QTest::keyClick(window, Qt::Key_2);
        QVERIFY(window->Session().LastGrade() && window->Session().LastGrade()->right);
        for (int col = 0; col < harmony::TransformationColCount; ++col)
            QVERIFY(form_->StringGrid2->CellMarked(col, 0));
        QVERIFY(QString::fromStdString(form_->StringGrid2->CellHint(0, 0))
                    .endsWith(QStringLiteral(" (resposta)")));

        // Closing the window takes the marks away.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(!form_->StringGrid2->CellMarked(0, 0));
        ExpectMarked({});
        QVERIFY(!QString::fromStdString(form_->StringGrid2->CellHint(0, 0))
                     .endsWith(QStringLiteral(" (resposta)")));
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

    // With no recordings at all, each key drawn tells once that its recording cannot be
    // opened, however often it is drawn again; the practice goes on with its own sound.
    void aMissingRecordingIsToldOnceForTheKeysDrawn()
    {
        QTemporaryDir folder;
        QVERIFY(QDir::setCurrent(folder.path()));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->RandomKeyBox, Qt::LeftButton, {},
                          QPoint(6, window->RandomKeyBox->height() / 2));
        std::set<std::string> keys;
        // More draws than keys: some key comes again.
        for (int i = 0; i < 20; ++i) {
            QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
            keys.insert(form_->ComboBox1->Text());
            QCOMPARE(window->Session().Current()->keyIndex, Key(form_->ComboBox1->Text()).keyIndex);
            QTRY_COMPARE(errors_->Boxes().size(), keys.size());
        }
        for (const ShownBox& box : errors_->Boxes())
            QVERIFY2(box.text.startsWith(QStringLiteral("Não foi possível abrir a gravação")),
                     qPrintable(box.text));
        errors_->Forget();
    }

    // Each level keeps its statistics; "Copiar" and Ctrl+C give them as text.
    void statisticsStayPerLevelAndCopy()
    {
        TypeKey(QStringLiteral("Mi M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        std::vector<std::string> asked;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(AskAndHear(window));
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

    // The answer's mark goes with a key change and with the main window's own sounds, in
    // the chord row and in the small grid alike.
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
        // The recording's first chord takes the mark's place once it sounds.
        QTest::mouseClick(form_->MediaPlayer1->PlayButton(), Qt::LeftButton);
        QTRY_COMPARE(MarkedColumns(), (std::vector<int>{0, 12}));

        // So does the small grid's mark of a level-4 answer: with "Ouvir" from its menu, and
        // with the recording.
        const auto smallGridMarked = [this] {
            const bool framed = form_->StringGrid2->CellMarked(0, 0);
            const bool described = QString::fromStdString(form_->StringGrid2->CellHint(0, 0))
                                       .endsWith(QStringLiteral(" (resposta)"));
            return framed && described ? 1 : !framed && !described ? 0 : -1;
        };
        ClickTransformation(1);
        SelectLevel(window, 3);
        for (bool byRecording : {false, true}) {
            QVERIFY(AskUntil(window, {"ii7"}));
            QTest::mouseClick(AnswerButton(window, "ii7"), Qt::LeftButton);
            QCOMPARE(smallGridMarked(), 1);
            if (byRecording) {
                QTest::mouseClick(form_->MediaPlayer1->PlayButton(), Qt::LeftButton);
            } else {
                QMenu* menu = OpenMenu(form_->StringGrid2, MenuBy::RightButton, 0, 0);
                QVERIFY(menu);
                QVERIFY(menu->actions()[0]->text().startsWith(QStringLiteral("&Ouvir ")));
                ChooseByKeyboard(menu, 0);
                QTRY_VERIFY(!form_->StringGrid2->OpenMenu());
            }
            QTRY_COMPARE(smallGridMarked(), 0);
        }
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
