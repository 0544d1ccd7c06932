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

#include "support/test_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>

using namespace audio;
using namespace midi;
using namespace player;
using namespace playback;
using testsupport::PrivateSoundServer;
using testsupport::SinkMonitor;

namespace {

using State = TMediaPlayer::State;

constexpr int Rate = SinkMonitor::Rate;

// A temporary working folder holding the short recording "curta.MID", left for the
// folder the test started in when it goes.
class FolderWithShortRecording
{
public:
    bool Enter()
    {
        if (!dir_.isValid())
            return false;
        previous_ = QDir::currentPath();
        if (!QDir::setCurrent(dir_.path()))
            return false;
        WriteFile("curta.MID", ShortRecordingBytes());
        return true;
    }
    ~FolderWithShortRecording()
    {
        if (!previous_.isEmpty())
            QDir::setCurrent(previous_);
    }

private:
    QTemporaryDir dir_;
    QString previous_;
};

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

        ASSERT_TRUE(folder_.Enter()) << "no temporary working folder";
    }
    void TearDown() override { monitor_.reset(); }

    std::unique_ptr<SinkMonitor> monitor_;
    FolderWithShortRecording folder_;
};

TEST_F(MediaPlayerAudio, PlaysARecordingAndAKeyChangeSilencesIt)
{
    SinkMonitor& monitor = *monitor_;
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    ASSERT_NE(player.Engine(), nullptr);

    player.PlayButton()->click();
    ASSERT_EQ(player.Mode(), State::Playing);
    ASSERT_GE(monitor.WaitForSound(0, 10000), 0) << "nothing heard on the sink";
    // Heard, so its driver is open (the first Open's check may still be opening one
    // when Open returns on a busy machine).
    EXPECT_EQ(player.Engine()->AudioDriver(), "pulseaudio");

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
        ASSERT_TRUE(folder_.Enter()) << "no temporary working folder";
    }
    void TearDown() override { server_.reset(); }

    bool WaitForStreams(int count, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return server_->Streams().size() == count; }, timeoutMs);
    }

    // The playback sounds through its own stream (the first Open's check may still be
    // closing its stream on the output's worker).
    static bool WaitUntilSounding(TMediaPlayer& player)
    {
        return QTest::qWaitFor([&] { return player.Engine()->LastPlayback().sounded; }, 10000);
    }

    std::unique_ptr<PrivateSoundServer> server_;
    FolderWithShortRecording folder_;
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
// well before a playback of the recording would have ended, and that the error box says
// why the sound stopped (a new stream was tried and refused).
TEST_F(OutputLifetime, AServerStoppedDuringPlaybackEndsItAndPlayWorksWhenItIsBack)
{
    testsupport::ErrorBoxAnswerer errors;
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_TRUE(WaitUntilSounding(player));
    ASSERT_TRUE(WaitForStreams(1, 5000));

    server_->Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 15000))
        << "Play did not come back when the server stopped";
    EXPECT_TRUE(player.PlayButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.Boxes().empty(); }, 5000)) << "no error box";
    EXPECT_TRUE(errors.Boxes()[0].text.contains(
        QString::fromUtf8("não foi possível conectar ao servidor de som (saída pulseaudio)")))
        << errors.Boxes()[0].text.toStdString();

    ASSERT_TRUE(server_->Start());
    const auto monitor = server_->Monitor();
    ASSERT_TRUE(monitor->Start()) << "parec records nothing";
    player.PlayButton()->click();
    EXPECT_EQ(player.Mode(), State::Playing);
    EXPECT_GE(monitor->WaitForSound(0, 10000), 0) << "nothing heard after the restart";
    EXPECT_EQ(errors.Boxes().size(), 1u);
}

// A server that freezes during a playback: Play comes back without waiting for it, and
// the error box says that it did not answer (a new stream was tried).
TEST_F(OutputLifetime, AServerFrozenDuringPlaybackEndsItAndTheWindowGoesOn)
{
    testsupport::ErrorBoxAnswerer errors;
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_TRUE(WaitUntilSounding(player));
    ASSERT_TRUE(WaitForStreams(1, 5000));
    // Past the time a new stream is given longer patience.
    QTest::qWait(static_cast<int>(YoungOutputFor.count()));

    server_->Freeze();
    const bool back = QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 15000);
    const bool told = QTest::qWaitFor([&] { return !errors.Boxes().empty(); }, 5000);
    server_->Thaw();
    EXPECT_TRUE(back) << "Play waited on the frozen server";
    EXPECT_TRUE(player.PlayButton()->isEnabled());
    ASSERT_TRUE(told) << "no error box";
    EXPECT_TRUE(errors.Boxes()[0].text.contains(QString::fromUtf8("não respondeu")))
        << errors.Boxes()[0].text.toStdString();
}

// The server restarts or freezes while the output waits, open, for the next sound (the
// grace time after a sound): the next sound asked for is heard through a new stream, or
// the error box says why; never silence without a word. A frozen server is said once:
// the sounds asked for again before one is heard add no box.
struct InsideGraceCase
{
    const char* name;
    bool clip;   // "Ouvir" or "Repetir acorde", else Play
    bool freeze; // else a restart
};

std::ostream& operator<<(std::ostream& out, const InsideGraceCase& c)
{
    return out << c.name;
}

class InsideGrace : public OutputLifetime, public ::testing::WithParamInterface<InsideGraceCase>
{
};

std::vector<std::uint8_t> ChordClipBytes();

TEST_P(InsideGrace, TheNextSoundIsHeardOrTheErrorBoxSaysWhy)
{
    const InsideGraceCase& c = GetParam();
    testsupport::ErrorBoxAnswerer errors;
    TMediaPlayer player;
    player.FileName = "curta.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_TRUE(WaitUntilSounding(player));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 20000));
    ASSERT_EQ(server_->Streams().size(), 1) << "the output did not wait for the next sound";
    const auto sound = [&] {
        if (c.clip) {
            player.PlayClip(ChordClipBytes());
        } else {
            player.PlayButton()->click();
        }
    };

    if (!c.freeze) {
        server_->Stop();
        ASSERT_TRUE(server_->Start());
        const auto monitor = server_->Monitor();
        ASSERT_TRUE(monitor->Start()) << "parec records nothing";
        sound();
        EXPECT_GE(monitor->WaitForSound(0, 10000), 0) << "silence after the restart";
        EXPECT_TRUE(errors.Boxes().empty()) << errors.Boxes()[0].text.toStdString();
        return;
    }
    server_->Freeze();
    sound();
    const bool told = QTest::qWaitFor([&] { return !errors.Boxes().empty(); }, 15000);
    // Asked again, twice, while still frozen.
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player.Engine()->Playing(); }, 15000));
        sound();
        QTest::qWait(200);
    }
    QTest::qWait(4000); // past the bounded time of an opening
    server_->Thaw();
    ASSERT_TRUE(told) << "a frozen output, and no word";
    EXPECT_TRUE(errors.Boxes()[0].text.contains(
        QString::fromUtf8("não respondeu em 3 segundos (saída pulseaudio)")))
        << errors.Boxes()[0].text.toStdString();
    EXPECT_EQ(errors.Boxes().size(), 1u) << "said again with no sound in between";
}

INSTANTIATE_TEST_SUITE_P(Moments, InsideGrace,
                         ::testing::Values(InsideGraceCase{"PlayAfterARestart", false, false},
                                           InsideGraceCase{"ClipAfterARestart", true, false},
                                           InsideGraceCase{"PlayWhileFrozen", false, true},
                                           InsideGraceCase{"ClipWhileFrozen", true, true}),
                         [](const ::testing::TestParamInfo<InsideGraceCase>& info) {
                             return std::string(info.param.name);
                         });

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

// ---- A frozen sound server never holds the window ----

// The longest time the event loop went without running, measured by a timer of 5 ms.
class LoopWatch
{
public:
    LoopWatch()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    qint64 LongestGapMs() const { return std::max(longest_, clock_.elapsed() - last_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

std::vector<std::uint8_t> ChordClipBytes()
{
    MidiFileWriter writer(480);
    MidiTrackWriter& track = writer.AddTrack();
    for (int key : {50, 62, 65, 69}) {
        track.Note(0, 960, 0, key, 90);
    }
    return writer.Bytes(0);
}

struct FrozenCase
{
    const char* name;
    bool openedBefore; // the recording was opened while the server still answered
    std::function<void(TMediaPlayer&)> act;
    const char* message;
    State after;
};

std::ostream& operator<<(std::ostream& out, const FrozenCase& c)
{
    return out << c.name;
}

class FrozenServer : public OutputLifetime, public ::testing::WithParamInterface<FrozenCase>
{
};

// The server is stopped (SIGSTOP) with no stream open: the action returns at once and
// the window goes on answering; within the engine's bounded time (3 s) the error box
// says that the server did not answer, and the player is as the action left it.
TEST_P(FrozenServer, TheWindowGoesOnAnsweringAndTheErrorBoxSaysSo)
{
    const FrozenCase& c = GetParam();
    testsupport::ErrorBoxAnswerer errors;
    // The synthesizer and its soundfont are made first: that is file work, not the
    // sound server's, and the player's first Open takes this engine over.
    const std::shared_ptr<MidiEngine> engine = MidiEngine::Shared();
    TMediaPlayer player;
    player.FileName = "curta.MID";
    if (c.openedBefore) {
        player.Open();
        // The first Open's check closes its output again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !player.Engine()->OutputOpening() && !player.Engine()->OutputOpen(); },
            10000));
        ASSERT_TRUE(WaitForStreams(0, 5000));
    }
    server_->Freeze();
    LoopWatch loop;
    QElapsedTimer sinceAction;
    sinceAction.start();
    c.act(player);
    const qint64 actionMs = sinceAction.elapsed();
    const bool boxShown = QTest::qWaitFor([&] { return !errors.Boxes().empty(); }, 15000);
    const qint64 boxMs = sinceAction.elapsed();
    const qint64 longestGap = loop.LongestGapMs();
    server_->Thaw();
    RecordProperty("action_ms", static_cast<int>(actionMs));
    RecordProperty("error_box_ms", static_cast<int>(boxMs));
    RecordProperty("longest_event_loop_gap_ms", static_cast<int>(longestGap));
    // A wait on the frozen server would hold the window for the engine's whole bounded
    // time (3 s) or for good; a busy machine alone holds it for a few hundred ms at
    // most. The benchmark measures the real figures.
    EXPECT_LT(actionMs, 1000) << "the action held the window";
    EXPECT_LT(longestGap, 1000) << "the window did not answer for " << longestGap << " ms";
    ASSERT_TRUE(boxShown) << "no error box";
    // Within the bounded time, with room for a slow machine.
    EXPECT_GE(boxMs, 3000);
    EXPECT_LE(boxMs, 8000);
    ASSERT_EQ(errors.Boxes().size(), 1u);
    EXPECT_EQ(errors.Boxes()[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(player.Mode(), c.after);
    EXPECT_EQ(player.PlayButton()->isEnabled(), c.after == State::Open);
}

#define NO_ANSWER                                                                                  \
    "nenhuma saída de áudio está disponível: o servidor de som não respondeu em 3 segundos "  \
    "(saída pulseaudio)."

INSTANTIATE_TEST_SUITE_P(
    Actions, FrozenServer,
    ::testing::Values(
        FrozenCase{"FirstOpen", false, [](TMediaPlayer& player) { player.Open(); },
                   "Não foi possível abrir a gravação \"curta.MID\": " NO_ANSWER, State::Closed},
        FrozenCase{"Play", true, [](TMediaPlayer& player) { player.PlayButton()->click(); },
                   "Não foi possível tocar a gravação \"curta.MID\": " NO_ANSWER, State::Open},
        FrozenCase{"Ouvir", true, [](TMediaPlayer& player) { player.PlayClip(ChordClipBytes()); },
                   "Não foi possível tocar o trecho musical: " NO_ANSWER, State::Open}),
    [](const ::testing::TestParamInfo<FrozenCase>& info) { return std::string(info.param.name); });

// With no sound server at all the program's own message reaches standard error, and
// nothing of the libraries' (the ALSA library alone printed eight lines an attempt).
TEST(NoSoundServer, TheLibrariesKeepOutOfStandardError)
{
    QTemporaryDir runtime; // private, so that Qt has nothing to say either
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_SERVER", "unix:/nonexistent/tonivel-no-sound-server");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(TONIVEL_PLAY_UNTIL_CLOSED),
                {QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID"});
    // The first Open's refusal ends the program with its message; on a busy machine it
    // may come after Open has returned, in an error box that nobody answers here.
    if (!child.waitForFinished(15000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    QStringList lines =
        QString::fromUtf8(child.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    // The error box, where it comes, makes the test's window-less platform say what it
    // cannot do for a window; a desktop's platform says nothing of it.
    lines.removeIf([](const QString& line) {
        return line.startsWith(QStringLiteral("This plugin does not support"));
    });
    EXPECT_LE(lines.size(), 1) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QString::fromUtf8("Não foi possível abrir a gravação")))
            << line.toStdString();
}

struct ClosingCase
{
    const char* name;
    bool frozenBeforePlay; // else during the playback, its stream open
};

std::ostream& operator<<(std::ostream& out, const ClosingCase& c)
{
    return out << c.name;
}

class ClosingWhileFrozen : public OutputLifetime, public ::testing::WithParamInterface<ClosingCase>
{
};

// The program started on its own (play_until_closed), playing or starting to play when
// its server freezes, is closed: it ends by the real way out, its window gone and main
// returned, without waiting on the server. The benchmark measures how soon; here the
// bound is one a slow, loaded machine meets, where a wait on the server never ends.
TEST_P(ClosingWhileFrozen, ExitsAtOnce)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A driver stuck on the frozen server is left to the process's end, on purpose.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(TONIVEL_PLAY_UNTIL_CLOSED),
                {QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID"});
    QByteArray said;
    auto waitFor = [&](const char* word) {
        return QTest::qWaitFor(
            [&] {
                said += child.readAllStandardOutput();
                return said.contains(word);
            },
            20000);
    };
    ASSERT_TRUE(waitFor("open")) << said.toStdString();
    if (GetParam().frozenBeforePlay) {
        ASSERT_TRUE(WaitForStreams(0, 5000));
        server_->Freeze();
        child.write("play\n");
        ASSERT_TRUE(waitFor("playing")) << said.toStdString();
    } else {
        child.write("play and sound\n");
        ASSERT_TRUE(waitFor("playing")) << said.toStdString();
        ASSERT_TRUE(WaitForStreams(1, 5000));
        server_->Freeze();
    }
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

INSTANTIATE_TEST_SUITE_P(Moments, ClosingWhileFrozen,
                         ::testing::Values(ClosingCase{"DuringPlayback", false},
                                           ClosingCase{"WhileTheOutputOpens", true}),
                         [](const ::testing::TestParamInfo<ClosingCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
