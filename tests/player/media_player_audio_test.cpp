// The real audio path: the media player with the program's own engine plays through
// a sound server into a null sink, whose monitor is recorded. CTest runs these tests
// once on each sound server it starts (PulseAudio, and PipeWire's PulseAudio service)
// and sets PULSE_SERVER; without it they are skipped. Each test process adds a null
// sink of its own and makes it its default, so that other tests playing at the same
// time are not heard; the tests of the output's lifetime start a server of their own.

#include "player/media_player.h"
#include "support/midi_test_bytes.h"
#include "support/playback_support.h"
#include "support/sink_monitor.h"
#include "support/sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace audio;
using namespace midi;
using namespace player;
using namespace playback;
using testsupport::PrivateSoundServer;
using testsupport::SinkMonitor;

namespace {

using State = TMediaPlayer::State;

constexpr int Rate = SinkMonitor::Rate;

class MediaPlayerAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            GTEST_SKIP() << "PULSE_SERVER is not set: CTest starts a private sound server with "
                            "a null sink for these tests";
        }
        monitor_ = SinkMonitor::OfOwnSink();
        ASSERT_TRUE(monitor_->Start()) << "no null sink of its own, or parec records nothing";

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
        monitor_.reset();
    }

    std::unique_ptr<SinkMonitor> monitor_;
    QTemporaryDir dir_;
    QString previousDir_;
};

TEST_F(MediaPlayerAudio, PlaysARecordingAndAKeyChangeSilencesIt)
{
    SinkMonitor& monitor = *monitor_;
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    ASSERT_NE(player.Engine(), nullptr);
    EXPECT_EQ(player.Engine()->AudioDriver(), "pulseaudio");

    player.PlayButton()->click();
    ASSERT_EQ(player.Mode(), State::Playing);
    ASSERT_GE(monitor.WaitForSound(0, 10000), 0) << "nothing heard on the sink";

    // The key changes: the new recording is opened, which stops the sound. What was
    // already on its way through the server (and the pipe from parec) still arrives,
    // then nothing more: had the sound gone on, the recording would still play for
    // seconds.
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/re maior.MID";
    player.Open();
    EXPECT_EQ(player.Mode(), State::Open);
    const std::int64_t changed = monitor.Frames();
    ASSERT_TRUE(monitor.WaitForFrames(changed + Rate * 4));
    const std::int64_t lastSound = monitor.LastSound(changed);
    RecordProperty("sound_after_key_change_ms",
                   static_cast<int>((lastSound - changed) * 1000 / Rate));
    EXPECT_LT(lastSound, monitor.Frames() - Rate * 3 / 2)
        << "still sounding " << (lastSound - changed) * 1000 / Rate << " ms after the key change";
}

TEST_F(MediaPlayerAudio, PlayIsEnabledAgainWhenTheRecordingHasEnded)
{
    SinkMonitor& monitor = *monitor_;
    TMediaPlayer player;
    player.FileName = "curta.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_GE(monitor.WaitForSound(0, 10000), 0) << "nothing heard on the sink";
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 20000));
    EXPECT_TRUE(player.PlayButton()->isEnabled());
    EXPECT_TRUE(player.Engine()->LastPlayback().ended);

    // And again, from the beginning.
    const std::int64_t before = monitor.Frames();
    player.PlayButton()->click();
    EXPECT_EQ(player.Mode(), State::Playing);
    EXPECT_GE(monitor.WaitForSound(before, 10000), before);
}

// ---- The output's lifetime and recovery, each test on a sound server of its own, of
// the kind the test runs on ----

class OutputLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            GTEST_SKIP() << "no sound server: CTest starts one";
        }
        server_ = std::make_unique<PrivateSoundServer>();
        ASSERT_TRUE(server_->Start()) << "the private sound server did not start";
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        WriteFile("curta.MID", ShortRecordingBytes());
    }
    void TearDown() override
    {
        server_.reset();
        if (!previousDir_.isEmpty()) {
            QDir::setCurrent(previousDir_);
        }
    }

    bool WaitForStreams(int count, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return server_->Streams().size() == count; }, timeoutMs);
    }

    std::unique_ptr<PrivateSoundServer> server_;
    QTemporaryDir dir_;
    QString previousDir_;
};

// Generous against a loaded machine: the grace time is 4 s.
constexpr int PastGraceMs = 12000;

int ThreadCount()
{
    return static_cast<int>(
        QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST_F(OutputLifetime, AStreamOnlyWhileSoundingAndForAGraceTimeAfter)
{
    const int threadsBefore = ThreadCount();
    TMediaPlayer player;
    player.FileName = "curta.MID";
    player.Open();
    // The first Open checks that an output opens, and closes it at once.
    EXPECT_TRUE(WaitForStreams(0, 3000)) << "a stream before the first Play";
    QTest::qWait(500);
    EXPECT_TRUE(server_->Streams().isEmpty()) << "a stream before the first Play";

    player.PlayButton()->click();
    ASSERT_TRUE(WaitForStreams(1, 5000)) << "no stream while playing";
    const QStringList playing = server_->Streams();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 20000));

    // A quick replay, within the grace time, plays into the same stream.
    EXPECT_EQ(server_->Streams(), playing);
    player.PlayButton()->click();
    EXPECT_EQ(server_->Streams(), playing) << "the replay opened another stream";
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 20000));

    EXPECT_TRUE(WaitForStreams(0, PastGraceMs)) << "the stream outlived the grace time";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ThreadCount() <= threadsBefore; }, 5000))
        << ThreadCount() << " threads while idle, " << threadsBefore << " before the first Open";

    // Close waits out the grace time too.
    player.PlayButton()->click();
    ASSERT_TRUE(WaitForStreams(1, 5000));
    player.Close();
    EXPECT_TRUE(WaitForStreams(0, PastGraceMs)) << "the stream outlived Close's grace time";
}

// How long Play takes to come back is measured by the benchmark; here only that it does,
// well before a playback of the recording would have ended.
TEST_F(OutputLifetime, AServerStoppedDuringPlaybackEndsItAndPlayWorksWhenItIsBack)
{
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_TRUE(WaitForStreams(1, 5000));

    server_->Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 5000))
        << "Play did not come back when the server stopped";
    EXPECT_TRUE(player.PlayButton()->isEnabled());

    ASSERT_TRUE(server_->Start());
    const auto monitor = server_->Monitor();
    ASSERT_TRUE(monitor->Start()) << "parec records nothing";
    player.PlayButton()->click();
    EXPECT_EQ(player.Mode(), State::Playing);
    EXPECT_GE(monitor->WaitForSound(0, 10000), 0) << "nothing heard after the restart";
}

TEST_F(OutputLifetime, AServerFrozenDuringPlaybackEndsItAndTheWindowGoesOn)
{
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_TRUE(WaitForStreams(1, 5000));
    QTest::qWait(2000); // past the longer patience given to a new stream

    server_->Freeze();
    // The driver stops rendering: Play comes back without waiting for the server.
    const bool back = QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 5000);
    server_->Thaw();
    EXPECT_TRUE(back) << "Play waited on the frozen server";
    EXPECT_TRUE(player.PlayButton()->isEnabled());
}

// Files the synthesizer's own reader would not play as they are: each plays and is heard.
TEST_F(OutputLifetime, ALongHeaderAndUnknownChunksPlayAndAreHeard)
{
    using namespace testdata;
    const Bytes track = ShortRecordingBytes();
    // The track chunk of a file made by the writer starts after its 14-byte header.
    const Bytes body(track.begin() + 14, track.end());
    WriteFile("estranha.MID", Bytes{'M', 'T', 'h', 'd'} + Be(10, 4) + Be(1, 2) + Be(1, 2) +
                                  Be(480, 2) + Bytes{0, 0, 0, 0} + Chunk("XTRA", Bytes{1, 2}) +
                                  body + Chunk("XTRA", Bytes{3}));
    const auto monitor = server_->Monitor();
    ASSERT_TRUE(monitor->Start()) << "parec records nothing";
    TMediaPlayer player;
    player.FileName = "estranha.MID";
    player.Open();
    player.PlayButton()->click();
    EXPECT_GE(monitor->WaitForSound(0, 10000), 0) << "nothing heard";
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 20000));
}

// The program started on its own (play_until_closed), playing when its server freezes,
// is closed: it ends by the real way out, its window gone and main returned, without
// waiting on the server. The benchmark measures how soon; here the bound is one a
// slow, loaded machine meets, where a wait on the server would never end.
TEST_F(OutputLifetime, ClosingWhileTheServerIsFrozenExitsAtOnce)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A driver stuck on the frozen server is left to the process's end, on purpose.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(TONIVEL_PLAY_UNTIL_CLOSED),
                {QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID"});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += child.readAllStandardOutput();
            return said.contains("playing") || child.state() == QProcess::NotRunning;
        },
        20000))
        << "the child did not start playing";
    ASSERT_TRUE(said.contains("playing")) << child.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitForStreams(1, 5000));

    server_->Freeze();
    QTest::qWait(300);
    child.write("close\n");
    QElapsedTimer sinceClose;
    sinceClose.start();
    const bool exited = child.waitForFinished(5000);
    const qint64 took = sinceClose.elapsed();
    server_->Thaw();
    ASSERT_TRUE(exited) << "the process waited on the frozen server";
    RecordProperty("exit_ms", static_cast<int>(took));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

} // namespace
