// The window on a system with no sound output at all: choosing a key shows the error
// box that says so, hearing a chord from a grid's menu too, each once until a sound has
// been heard, and the window goes on working and closes cleanly (the sanitizers watch
// the menus' memory).

#include "support/main_form_driver.h"

#include "ui/practice_window.h"

#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

#include <vector>

using namespace testsupport;

namespace {

// Notes, as each message box comes on screen, whether a menu is still there.
class MenuAtBoxShow : public QObject
{
public:
    explicit MenuAtBoxShow(const QPointer<QMenu>& menu) : menu_(menu)
    {
        qApp->installEventFilter(this);
    }
    ~MenuAtBoxShow() override { qApp->removeEventFilter(this); }
    std::vector<bool> menuAlive;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched))
            menuAlive.push_back(!menu_.isNull());
        return false;
    }

private:
    const QPointer<QMenu>& menu_;
};

} // namespace

class NoOutputWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // No sound server answers here, and this machine has no sound card.
        qputenv("PULSE_SERVER", "unix:/nonexistent/tonivel-no-sound-server");
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
    }

    void aKeyChoiceShowsTheErrorBoxAndTheWindowGoesOn()
    {
        ErrorBoxAnswerer errors;
        std::unique_ptr<TForm1> form;
        QVERIFY(ShowMainWindow(form));

        const struct
        {
            const char* key;
            const char* recording;
        } choices[] = {{"Si b Maior - 2 Bemóis", "sibem maior.MID"},
                       {"Mi b Maior - 3 Bemóis", "mibem maior.MID"}};
        bool first = true;
        for (const auto& choice : choices) {
            errors.Forget();
            PickKeyFromList(form->ComboBox1->findText(QString::fromUtf8(choice.key)));
            QCOMPARE(ChordRowShown(), ChordRow(Key(choice.key), false));
            QVERIFY(!form->MediaPlayer1->PlayButton()->isEnabled());
            if (!first) {
                // Said already: Play stays disabled, with no box more.
                QTest::qWait(500);
                QVERIFY(errors.Boxes().empty());
                continue;
            }
            first = false;
            QVERIFY(WaitUntil([&] { return errors.Boxes().size() == 1; }));
            const QString expected = QStringLiteral("Não foi possível abrir a gravação \"%1\": "
                                                    "nenhuma saída de áudio está disponível: "
                                                    "não foi possível conectar ao servidor de "
                                                    "som (saída pulseaudio)")
                                         .arg(QString::fromUtf8(choice.recording));
            QVERIFY2(errors.Boxes()[0].text.startsWith(expected),
                     qPrintable(errors.Boxes()[0].text));
            // No window manager gives the window back the activation here.
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
        }
        form.reset();
    }

    // The menu has closed and gone before the box about its failed "Ouvir" is shown,
    // by mouse and by keyboard, again and again.
    void aFailingOuvirFromAMenuShowsTheBoxAfterTheMenuHasGone()
    {
        ErrorBoxAnswerer errors;
        std::unique_ptr<TForm1> form;
        QVERIFY(ShowMainWindow(form));
        PickKeyFromList(form->ComboBox1->findText(QStringLiteral("Dó Maior - Nenhuma Alteração")));
        QVERIFY(WaitUntil([&] { return errors.Boxes().size() == 1; }));

        // The first "Ouvir" says why it is not heard; those after it, with no sound
        // heard in between, add no box.
        bool first = true;
        for (const MenuBy how :
             {MenuBy::RightButton, MenuBy::MenuKey, MenuBy::RightButton, MenuBy::ShiftF10}) {
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            errors.Forget();
            QMenu* menu = OpenMenu(form->StringGrid1, how, 2, 1);
            QVERIFY(menu);
            QPointer<QMenu> shown = menu;
            MenuAtBoxShow atBox(shown);
            if (how == MenuBy::RightButton) {
                QAction* hear = menu->actions()[0];
                QCOMPARE(hear->text(), QStringLiteral("&Ouvir Ré Menor"));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hear).center());
            } else {
                QTest::keyClick(menu, Qt::Key_Return); // the first item is active
            }
            if (!first) {
                QVERIFY(WaitUntil([&] { return shown.isNull(); }));
                QTest::qWait(500);
                QVERIFY(errors.Boxes().empty());
                QVERIFY(!form->StringGrid1->OpenMenu());
                continue;
            }
            first = false;
            QVERIFY(WaitUntil([&] { return errors.Boxes().size() == 1; }));
            QVERIFY2(errors.Boxes()[0].text.startsWith(
                         QStringLiteral("Não foi possível tocar o trecho musical")),
                     qPrintable(errors.Boxes()[0].text));
            QCOMPARE(atBox.menuAlive, std::vector<bool>{false});
            QVERIFY(!form->StringGrid1->OpenMenu());
        }
        QCOMPARE(ChordRowShown(), ChordRow(Key("Dó Maior - Nenhuma Alteração"), false));
        form->close();
        form.reset();
    }

    // A question that cannot sound is not asked: the box says why, the answers stay
    // closed, and nothing is graded or counted, by button or by key.
    void noSoundNoQuestion()
    {
        ErrorBoxAnswerer errors;
        std::unique_ptr<TForm1> form;
        QVERIFY(ShowMainWindow(form));
        PickKeyFromList(form->ComboBox1->findText(QStringLiteral("Ré Maior - 2 Sustenidos")));
        QVERIFY(WaitUntil([&] { return errors.Boxes().size() == 1; }));
        QTest::mouseClick(form->PracticeButton, Qt::LeftButton);
        PracticeWindow* window = ui::ToolWindowsOf(*form)->Practice();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        for (int attempt = 0; attempt < 2; ++attempt) {
            errors.Forget();
            QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
            if (attempt == 0) {
                QVERIFY(WaitUntil([&] { return errors.Boxes().size() == 1; }));
                QVERIFY2(errors.Boxes()[0].text.startsWith(
                             QStringLiteral("Não foi possível tocar o trecho musical")),
                         qPrintable(errors.Boxes()[0].text));
            }
            // Beyond the cadence: the chord never sounded. The failure was told once,
            // and is not told again before a sound has been heard.
            QTest::qWait(3500);
            if (attempt > 0)
                QVERIFY(errors.Boxes().empty());
            QVERIFY(!window->AnswersOpen());
            QVERIFY(!window->Session().Waiting());
            for (QPushButton* answer : window->AnswerButtons)
                QVERIFY(!answer->isEnabled());
            QTest::mouseClick(window->AnswerButtons[0], Qt::LeftButton);
            QTest::keyClick(window, Qt::Key_1);
            QCOMPARE(window->Session().Stats().TotalAsked(), 0);
            QCOMPARE(window->ScoreLine->text(), QStringLiteral("Acertos: 0 de 0"));
            QVERIFY(!window->ResultLine->text().startsWith(QStringLiteral("Qual")));
        }
        form.reset();
    }
};

TONIVEL_QTEST_MAIN(NoOutputWindowTest)
#include "no_output_window_test.moc"
