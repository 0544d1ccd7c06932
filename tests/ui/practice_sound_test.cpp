// The practice's sound on the engine, heard at the private sound server's null sink: a
// question is the cadence, a silence and the chord; "Repetir acorde" is the chord
// alone; an answer to a secondary dominant sounds the chord and then its resolution.

#include "support/practice_driver.h"
#include "support/sink_monitor.h"

#include <QDir>

#include <memory>
#include <string>

using namespace testsupport;

namespace {

constexpr qint64 Rate = SinkMonitor::Rate;

qint64 Ms(qint64 milliseconds)
{
    return Rate * milliseconds / 1000;
}

} // namespace

class PracticeSoundTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SinkMonitor> monitor_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ErrorBoxAnswerer> errors_;
    PracticeWindow* window_ = nullptr;

    // Waits until nothing has sounded for half a second.
    void WaitForSilence()
    {
        QVERIFY(QTest::qWaitFor(
            [&] {
                const qint64 now = monitor_->Frames();
                return now > Ms(500) &&
                       monitor_->PeakBetween(now - Ms(500), now) <= SinkMonitor::SilentBelow;
            },
            15000));
    }

    // Presses a button and returns the frame at which its sound starts, or -1.
    qint64 PressAndHear(QAbstractButton* button)
    {
        WaitForSilence();
        const qint64 pressed = monitor_->Frames();
        QTest::mouseClick(button, Qt::LeftButton);
        return monitor_->WaitForSound(SinkMonitor::AudibleAbove, pressed, 5000);
    }

    // The loudest sample of a stretch of the sound, in ms from its start.
    int Peak(qint64 start, qint64 fromMs, qint64 toMs)
    {
        return monitor_->PeakBetween(start + Ms(fromMs), start + Ms(toMs));
    }

    // How long the sound lasts from its start until it falls silent for good.
    qint64 LastingMs(qint64 start, qint64 waitMs)
    {
        if (!monitor_->WaitForFrames(start + Ms(waitMs)))
            return -1;
        return (monitor_->LastAbove(SinkMonitor::SilentBelow, start) - start) * 1000 / Rate;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("PULSE_SERVER is not set: run through scripts/test.sh, which starts a private "
                  "sound server");
        monitor_ = std::make_unique<SinkMonitor>();
        QVERIFY2(monitor_->Start(), "no null sink to listen to, or parec records nothing");
    }

    void cleanupTestCase() { monitor_.reset(); }

    void init()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        TypeKey(QStringLiteral("Dó M"));
        window_ = OpenPractice();
        QVERIFY(window_);
    }

    void cleanup()
    {
        form_.reset();
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));
        errors_.reset();
    }

    // Four chords of the cadence in two and a half seconds, then half a second of
    // silence, then the chord for a second and a half, and then nothing.
    void aQuestionSoundsTheCadenceThenTheChord()
    {
        const qint64 start = PressAndHear(window_->NewQuestionButton);
        QVERIFY2(start >= 0, "the question is not heard");
        const qint64 lasting = LastingMs(start, 6500);
        const int cadence = Peak(start, 0, 2400);
        const int silence = Peak(start, 2750, 2950);
        const int chord = Peak(start, 3050, 4300);
        qInfo("cadence peak %d, silence peak %d, chord peak %d, sound for %lld ms", cadence,
              silence, chord, lasting);
        QVERIFY(cadence > SinkMonitor::AudibleAbove);
        QVERIFY(chord > SinkMonitor::AudibleAbove);
        QVERIFY2(silence * 8 < chord, "no silence between the cadence and the chord");
        // The chord comes in after the silence, within a block or two of three seconds.
        const qint64 chordStart =
            monitor_->WaitForSound(SinkMonitor::AudibleAbove, start + Ms(2950), 1000);
        QVERIFY(chordStart > 0);
        QVERIFY2(std::abs((chordStart - start) * 1000 / Rate - 3000) < 150,
                 qPrintable(QStringLiteral("the chord starts %1 ms after the cadence")
                                .arg((chordStart - start) * 1000 / Rate)));
        QVERIFY(lasting > 4300);
        QVERIFY(lasting < 5600);
    }

    // "Repetir acorde" is the chord alone, held without a break.
    void repeatingTheChordSoundsItAlone()
    {
        QVERIFY(PressAndHear(window_->NewQuestionButton) >= 0);
        const qint64 start = PressAndHear(window_->RepeatChordButton);
        QVERIFY2(start >= 0, "the chord is not heard");
        const qint64 lasting = LastingMs(start, 3500);
        qInfo("the chord alone sounds for %lld ms", lasting);
        QVERIFY(lasting > 1300);
        QVERIFY(lasting < 2500);
        // The piano fades, but never falls silent while the chord is held.
        for (qint64 ms = 0; ms < 1300; ms += 100)
            QVERIFY2(Peak(start, ms, ms + 100) > SinkMonitor::SilentBelow,
                     qPrintable(QStringLiteral("a break at %1 ms").arg(ms)));
    }

    // Answering a secondary dominant sounds it and then the chord it resolves to: a
    // second and a half more than the chord alone.
    void theResolutionFollowsASecondaryDominant()
    {
        window_->LevelList->setCurrentIndex(2);
        QTRY_COMPARE(window_->Session().LevelIndex(), 2);
        bool dominant = false;
        for (int i = 0; i < 60 && !dominant; ++i) {
            QTest::mouseClick(window_->NewQuestionButton, Qt::LeftButton);
            dominant = AskedAnswer(window_).rfind("V / ", 0) == 0;
        }
        QVERIFY(dominant);
        const qint64 start = PressAndHear(AnswerButton(window_, "I"));
        QVERIFY2(start >= 0, "the answer sounds nothing");
        const qint64 lasting = LastingMs(start, 5000);
        qInfo("the secondary dominant and its resolution sound for %lld ms", lasting);
        QVERIFY(lasting > 2800);
        QVERIFY(lasting < 4000);
        QVERIFY(Peak(start, 1550, 2800) > SinkMonitor::AudibleAbove);
        // Hearing it again after the answer plays the resolution too.
        const qint64 again = PressAndHear(window_->RepeatChordButton);
        QVERIFY(LastingMs(again, 5000) > 2800);
        // The compare buttons play the chords alone.
        const qint64 mine = PressAndHear(window_->HearMineButton);
        QVERIFY(LastingMs(mine, 3500) < 2500);
    }
};

TONIVEL_QTEST_MAIN(PracticeSoundTest)
#include "practice_sound_test.moc"
