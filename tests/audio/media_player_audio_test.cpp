// The real audio path: the media player with the program's own engine plays through
// the sound server into a null sink, whose monitor is recorded with parec.
// scripts/test.sh starts a private sound server and sets PULSE_SERVER; without it
// these tests are skipped. Each test process adds a null sink of its own and makes it
// its default (PULSE_SINK), so that other tests playing at the same time are not heard.

#include "audio/media_player.h"
#include "playback_support.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace audio;
using namespace playback;

namespace {

using State = TMediaPlayer::State;

constexpr int Rate = 44100;
constexpr int BytesPerFrame = 2 * sizeof(std::int16_t);
// Samples of 16 bits: -60 dBFS and -26 dBFS.
constexpr int SilentBelow = 33;
constexpr int AudibleAbove = 1638;

// Records what the sound server plays, as 16-bit stereo frames.
class MonitorRecording
{
public:
    explicit MonitorRecording(const QString& sink)
    {
        parec_.start("parec", {"--device=" + sink + ".monitor", "--raw", "--format=s16le",
                               "--rate=44100", "--channels=2", "--latency-msec=20"});
    }
    ~MonitorRecording()
    {
        parec_.kill();
        parec_.waitForFinished(5000);
    }

    bool Started() { return parec_.waitForStarted(5000) && WaitForFrames(Rate / 10); }

    // Waits until at least `frames` frames have been recorded in all.
    bool WaitForFrames(qint64 frames, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                data_ += parec_.readAllStandardOutput();
                return Frames() >= frames;
            },
            timeoutMs);
    }

    // Waits until a sample above `level` is recorded; its frame, or -1.
    qint64 WaitForSound(int level, int timeoutMs)
    {
        qint64 found = -1;
        (void)QTest::qWaitFor(
            [&] {
                data_ += parec_.readAllStandardOutput();
                found = FirstAbove(level, scanned_);
                scanned_ = Frames();
                return found >= 0;
            },
            timeoutMs);
        return found;
    }

    qint64 Frames() const { return data_.size() / BytesPerFrame; }

    // The frame of the last sample above `level` from `fromFrame` on, or fromFrame - 1.
    qint64 LastAbove(int level, qint64 fromFrame) const
    {
        for (qint64 i = Frames() * 2 - 1; i >= fromFrame * 2; --i) {
            if (std::abs(static_cast<int>(Sample(i))) > level) {
                return i / 2;
            }
        }
        return fromFrame - 1;
    }

private:
    std::int16_t Sample(qint64 index) const
    {
        std::int16_t value;
        std::memcpy(&value, data_.constData() + index * sizeof value, sizeof value);
        return value;
    }

    qint64 FirstAbove(int level, qint64 fromFrame) const
    {
        for (qint64 i = fromFrame * 2; i < Frames() * 2; ++i) {
            if (std::abs(static_cast<int>(Sample(i))) > level) {
                return i / 2;
            }
        }
        return -1;
    }

    QProcess parec_;
    QByteArray data_;
    qint64 scanned_ = 0;
};

class MediaPlayerAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            GTEST_SKIP() << "PULSE_SERVER is not set: scripts/test.sh starts a private sound "
                            "server with a null sink for these tests";
        }
        sink_ = QString("tonivel_test_%1").arg(QCoreApplication::applicationPid());
        QProcess pactl;
        pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=" + sink_});
        ASSERT_TRUE(pactl.waitForFinished(10000) && pactl.exitCode() == 0)
            << "pactl cannot add a null sink: " << pactl.readAllStandardError().toStdString();
        sinkModule_ = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        // Read by the sound server's client library when the engine connects.
        qputenv("PULSE_SINK", sink_.toUtf8());

        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        WriteFile("curta.MID", ShortRecordingBytes());
    }
    void TearDown() override
    {
        if (!previousDir_.isEmpty()) {
            QDir::setCurrent(previousDir_);
        }
        if (!sinkModule_.isEmpty()) {
            QProcess::execute("pactl", {"unload-module", sinkModule_});
        }
    }

    QString sink_;
    QString sinkModule_;
    QTemporaryDir dir_;
    QString previousDir_;
};

TEST_F(MediaPlayerAudio, PlaysARecordingAndAKeyChangeSilencesIt)
{
    MonitorRecording monitor(sink_);
    ASSERT_TRUE(monitor.Started()) << "parec records nothing";

    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    ASSERT_NE(player.Engine(), nullptr);
    EXPECT_EQ(player.Engine()->AudioDriver(), "pulseaudio");

    player.PlayButton()->click();
    ASSERT_EQ(player.Mode(), State::Playing);
    ASSERT_GE(monitor.WaitForSound(AudibleAbove, 10000), 0) << "nothing heard on the sink";

    // The key changes: the new recording is opened, which stops the sound. What was
    // already on its way through the server (and the pipe from parec) still arrives,
    // then nothing more: had the sound gone on, the recording would still play for
    // seconds.
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/re maior.MID";
    player.Open();
    EXPECT_EQ(player.Mode(), State::Open);
    const qint64 changed = monitor.Frames();
    ASSERT_TRUE(monitor.WaitForFrames(changed + Rate * 4));
    const qint64 lastSound = monitor.LastAbove(SilentBelow, changed);
    RecordProperty("sound_after_key_change_ms",
                   static_cast<int>((lastSound - changed) * 1000 / Rate));
    EXPECT_LT(lastSound, monitor.Frames() - Rate * 3 / 2)
        << "still sounding " << (lastSound - changed) * 1000 / Rate << " ms after the key change";
}

TEST_F(MediaPlayerAudio, PlayIsEnabledAgainWhenTheRecordingHasEnded)
{
    MonitorRecording monitor(sink_);
    ASSERT_TRUE(monitor.Started()) << "parec records nothing";

    TMediaPlayer player;
    player.FileName = "curta.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_GE(monitor.WaitForSound(AudibleAbove, 10000), 0) << "nothing heard on the sink";
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 20000));
    EXPECT_TRUE(player.PlayButton()->isEnabled());
    EXPECT_TRUE(player.Engine()->LastPlayback().ended);

    // And again, from the beginning.
    const qint64 before = monitor.Frames();
    player.PlayButton()->click();
    EXPECT_EQ(player.Mode(), State::Playing);
    EXPECT_GE(monitor.WaitForSound(AudibleAbove, 10000), before);
}

} // namespace
