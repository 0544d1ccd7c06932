// The window on a system with no sound output at all: choosing a key shows the error
// box that says so, and the window goes on working.

#include "support/main_form_driver.h"

#include <QDir>
#include <QToolButton>

using namespace testsupport;

class NoOutputWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void aKeyChoiceShowsTheErrorBoxAndTheWindowGoesOn()
    {
        // No sound server answers here, and this machine has no sound card.
        qputenv("PULSE_SERVER", "unix:/nonexistent/tonivel-no-sound-server");
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        ErrorBoxAnswerer errors;
        auto form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        const struct
        {
            const char* key;
            const char* recording;
        } choices[] = {{"Si b Maior - 2 Bemóis", "sibem maior.MID"},
                       {"Mi b Maior - 3 Bemóis", "mibem maior.MID"}};
        for (const auto& choice : choices) {
            errors.Forget();
            PickKeyFromList(form->ComboBox1->findText(QString::fromUtf8(choice.key)));
            QVERIFY(WaitUntil([&] { return errors.Boxes().size() == 1; }));
            const QString expected = QStringLiteral("Não foi possível abrir a gravação \"%1\": "
                                                    "nenhuma saída de áudio está disponível: "
                                                    "não foi possível conectar ao servidor de "
                                                    "som (saída pulseaudio)")
                                         .arg(QString::fromUtf8(choice.recording));
            QVERIFY2(errors.Boxes()[0].text.startsWith(expected),
                     qPrintable(errors.Boxes()[0].text));
            QCOMPARE(ChordRowShown(), ChordRow(Key(choice.key), false));
            QVERIFY(!form->MediaPlayer1->PlayButton()->isEnabled());
            // No window manager gives the window back the activation here.
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
        }
        form.reset();
    }
};

TONIVEL_QTEST_MAIN(NoOutputWindowTest)
#include "no_output_window_test.moc"
