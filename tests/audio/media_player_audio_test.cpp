// The real audio path: the media player with the program's own engine plays through
// the sound server into a null sink, whose monitor is recorded with parec.
// scripts/test.sh starts a private sound server and sets PULSE_SERVER; without it
// these tests are skipped.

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
    MonitorRecording()
    {
        parec_.start("parec", {"--device=@DEFAULT_MONITOR@", "--raw", "--format=s16le",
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

    int PeakFrom(qint64 frame) const
    {
        int peak = 0;
        for (qint64 i = frame * 2; i < Frames() * 2; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(Sample(i))));
        }
        return peak;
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
    }

    QTemporaryDir dir_;
    QString previousDir_;
};

TEST_F(MediaPlayerAudio, PlaysARecordingAndAKeyChangeSilencesIt)
{
    MonitorRecording monitor;
    ASSERT_TRUE(monitor.Started()) << "parec records nothing";

    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    ASSERT_NE(player.Engine(), nullptr);
    EXPECT_EQ(player.Engine()->AudioDriver(), "pulseaudio");

    player.PlayButton()->click();
    ASSERT_EQ(player.Mode(), State::Playing);
    ASSERT_GE(monitor.WaitForSound(AudibleAbove, 10000), 0) << "nothing heard on the sink";

    // The key changes: the new recording is opened, which stops the sound.
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/re maior.MID";
    player.Open();
    EXPECT_EQ(player.Mode(), State::Open);
    const qint64 changed = monitor.Frames();
    // What was already on its way to the sink may still arrive; after half a second
    // nothing may sound any more.
    ASSERT_TRUE(monitor.WaitForFrames(changed + Rate * 3 / 2));
    EXPECT_LT(monitor.PeakFrom(changed + Rate / 2), SilentBelow);
}

TEST_F(MediaPlayerAudio, PlayIsEnabledAgainWhenTheRecordingHasEnded)
{
    MonitorRecording monitor;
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
