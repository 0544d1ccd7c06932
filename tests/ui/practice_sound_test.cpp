// The practice's sound on the engine, heard at the private sound server's null sink: a
// question is the cadence, a silence and the chord; "Repetir acorde" is the chord
// alone; an answer to a secondary dominant sounds the chord and then its resolution.

#include "support/practice_driver.h"
#include "support/sink_monitor.h"

#include <QDir>

#include <algorithm>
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
        return monitor_->WaitForSound(pressed, 5000);
    }

    // The sound from its start until it has been silent for a second, in 10 ms
    // windows: true where the window sounds. On a loaded machine the sound server may
    // put gaps of silence into it where the engine was late; the sound itself is all
    // there, so the tests count the time it sounds rather than its span.
    std::vector<bool> Heard(qint64 start)
    {
        const bool ended = QTest::qWaitFor(
            [&] {
                const qint64 now = monitor_->Frames();
                return now > start + Ms(1500) &&
                       monitor_->PeakBetween(now - Ms(1000), now) <= SinkMonitor::SilentBelow;
            },
            20000);
        std::vector<bool> windows;
        if (!ended)
            return windows;
        const qint64 last = monitor_->LastSound(start);
        for (qint64 at = start; at <= last; at += Ms(Window))
            windows.push_back(monitor_->PeakBetween(at, at + Ms(Window)) >
                              SinkMonitor::SilentBelow);
        return windows;
    }

    static qint64 SoundingMs(const std::vector<bool>& windows, std::size_t from, std::size_t to)
    {
        return std::count(windows.begin() + static_cast<std::ptrdiff_t>(from),
                          windows.begin() + static_cast<std::ptrdiff_t>(to), true) *
               Window;
    }

    // The silent stretches of at least `ms`: where each begins and ends, in windows.
    static std::vector<std::pair<std::size_t, std::size_t>>
    Silences(const std::vector<bool>& windows, qint64 ms)
    {
        std::vector<std::pair<std::size_t, std::size_t>> silences;
        for (std::size_t i = 0; i < windows.size();) {
            std::size_t end = i;
            while (end < windows.size() && !windows[end])
                ++end;
            if (static_cast<qint64>(end - i) * Window >= ms)
                silences.emplace_back(i, end);
            i = end + 1;
        }
        return silences;
    }

    static constexpr qint64 Window = 10;

private slots:
    void initTestCase()
    {
        TONIVEL_SKIP_WITHOUT_SOUND_SERVER();
        monitor_ = SinkMonitor::OfOwnSink();
        QVERIFY2(monitor_->Start(), "no null sink to listen to, or parec records nothing");
    }

    void cleanupTestCase() { monitor_.reset(); }

    void init()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        QVERIFY(ShowMainWindow(form_));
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

    // At the default tempo, moderado (0.75 s a beat): four chords of the cadence for
    // about three and three quarter seconds, then 0.75 s of silence, then the chord for
    // about two and a quarter seconds.
    void aQuestionSoundsTheCadenceThenTheChord()
    {
        const qint64 start = PressAndHear(window_->NewQuestionButton);
        QVERIFY2(start >= 0, "the question is not heard");
        const std::vector<bool> heard = Heard(start);
        QVERIFY(!heard.empty());
        const qint64 sounding = SoundingMs(heard, 0, heard.size());
        qInfo("the question sounds for %lld ms over %lld ms", sounding,
              static_cast<qint64>(heard.size()) * Window);
        QVERIFY(sounding > 5250);
        QVERIFY(sounding < 7500);
        // A silence of some 450 ms or more (the rest, less the cadence's fading) has the
        // cadence before it and the chord after it.
        bool found = false;
        for (const auto& [from, to] : Silences(heard, 450)) {
            const qint64 before = SoundingMs(heard, 0, from);
            const qint64 after = SoundingMs(heard, to, heard.size());
            qInfo("silence after %lld ms of sound, with %lld ms after it", before, after);
            found = found || (before > 3150 && before < 4500 && after > 1800 && after < 3150);
        }
        QVERIFY2(found, "no silence between the cadence and the chord");
    }

    // "Repetir acorde" is the chord alone.
    void repeatingTheChordSoundsItAlone()
    {
        QVERIFY(PressAndHear(window_->NewQuestionButton) >= 0);
        const qint64 start = PressAndHear(window_->RepeatChordButton);
        QVERIFY2(start >= 0, "the chord is not heard");
        const std::vector<bool> heard = Heard(start);
        const qint64 sounding = SoundingMs(heard, 0, heard.size());
        qInfo("the chord alone sounds for %lld ms", sounding);
        QVERIFY(sounding > 1950);
        QVERIFY(sounding < 3450);
    }

    // Answering a secondary dominant sounds it and then the chord it resolves to: three
    // beats more than the chord alone.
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
        const std::vector<bool> heard = Heard(start);
        const qint64 sounding = SoundingMs(heard, 0, heard.size());
        qInfo("the secondary dominant and its resolution sound for %lld ms", sounding);
        QVERIFY(sounding > 4200);
        QVERIFY(sounding < 5700);
        // Hearing it again after the answer plays the resolution too; the compare
        // buttons play the chords alone.
        const std::vector<bool> again = Heard(PressAndHear(window_->RepeatChordButton));
        QVERIFY(SoundingMs(again, 0, again.size()) > 4200);
        const std::vector<bool> mine = Heard(PressAndHear(window_->HearMineButton));
        QVERIFY(SoundingMs(mine, 0, mine.size()) < 3450);
    }
};

TONIVEL_QTEST_MAIN(PracticeSoundTest)
#include "practice_sound_test.moc"
