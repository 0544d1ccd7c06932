// The real audio path: the media player with the program's own engine plays through
// the sound server into a null sink, whose monitor is recorded with parec.
// scripts/test.sh starts a private sound server and sets PULSE_SERVER; without it
// these tests are skipped. Each test process adds a null sink of its own and makes it
// its default (PULSE_SINK), so that other tests playing at the same time are not heard.

#include "support/test_application.h"

#include "audio/media_player.h"
#include "midi_test_bytes.h"
#include "playback_support.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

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

// ---- The output's lifetime and recovery, each test on a sound server of its own ----

// A private sound server with one null sink, which a test may stop, restart or freeze.
class PrivateServer
{
public:
    PrivateServer() { Start(); }
    ~PrivateServer()
    {
        Thaw();
        Stop();
    }

    bool Start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("PULSE_RUNTIME_PATH", dir_.path());
        env.insert("HOME", dir_.path());
        server_.setProcessEnvironment(env);
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                       "--disallow-exit", "--system=no",
                       "--log-target=file:" + dir_.path() + "/pulseaudio.log", "-L",
                       "module-native-protocol-unix socket=" + Socket() + " auth-anonymous=1", "-L",
                       "module-null-sink sink_name=private_null"});
        if (!server_.waitForStarted(10000)) {
            return false;
        }
        // Read by the sound server's client library whenever a stream is opened.
        qputenv("PULSE_SERVER", ("unix:" + Socket()).toUtf8());
        qunsetenv("PULSE_SINK");
        return QTest::qWaitFor([this] { return Pactl({"info"}).has_value(); }, 10000);
    }
    void Stop()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(10000);
        }
    }
    void Freeze() { kill(static_cast<pid_t>(server_.processId()), SIGSTOP); }
    void Thaw()
    {
        if (server_.state() != QProcess::NotRunning) {
            kill(static_cast<pid_t>(server_.processId()), SIGCONT);
        }
    }

    // The indexes of the streams playing into the server.
    QStringList Streams() const
    {
        QStringList streams;
        const auto listed = Pactl({"list", "short", "sink-inputs"});
        for (const QString& line : listed.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
            streams << line.section('\t', 0, 0);
        }
        return streams;
    }

private:
    QString Socket() const { return dir_.path() + "/native"; }

    std::optional<QString> Pactl(const QStringList& args) const
    {
        QProcess pactl;
        pactl.start("pactl", args);
        if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0) {
            return std::nullopt;
        }
        return QString::fromUtf8(pactl.readAllStandardOutput());
    }

    QTemporaryDir dir_;
    QProcess server_;
};

class OutputLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            GTEST_SKIP() << "no private sound server: scripts/test.sh starts one";
        }
        previousServer_ = qgetenv("PULSE_SERVER");
        // A child of the frozen-server test plays into its parent's server.
        if (!qEnvironmentVariableIsSet("TONIVEL_FROZEN_CLOSE_CHILD")) {
            server_ = std::make_unique<PrivateServer>();
        }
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
            qputenv("PULSE_SERVER", previousServer_);
        }
    }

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

    std::unique_ptr<PrivateServer> server_;
    QByteArray previousServer_;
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

TEST_F(OutputLifetime, AServerStoppedDuringPlaybackEndsItAndPlayWorksWhenItIsBack)
{
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_TRUE(WaitUntilSounding(player));
    ASSERT_TRUE(WaitForStreams(1, 5000));

    server_->Stop();
    QElapsedTimer sinceStop;
    sinceStop.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.Mode() == State::Open; }, 5000));
    EXPECT_LE(sinceStop.elapsed(), 1000) << "Play came back only after the server stopped";
    EXPECT_TRUE(player.PlayButton()->isEnabled());

    ASSERT_TRUE(server_->Start());
    MonitorRecording monitor("private_null");
    ASSERT_TRUE(monitor.Started()) << "parec records nothing";
    player.PlayButton()->click();
    EXPECT_EQ(player.Mode(), State::Playing);
    EXPECT_GE(monitor.WaitForSound(AudibleAbove, 10000), 0) << "nothing heard after the restart";
}

TEST_F(OutputLifetime, AServerFrozenDuringPlaybackEndsItAndTheWindowGoesOn)
{
    TMediaPlayer player;
    player.FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player.Open();
    player.PlayButton()->click();
    ASSERT_TRUE(WaitUntilSounding(player));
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
    MonitorRecording monitor("private_null");
    ASSERT_TRUE(monitor.Started()) << "parec records nothing";
    TMediaPlayer player;
    player.FileName = "estranha.MID";
    player.Open();
    player.PlayButton()->click();
    EXPECT_GE(monitor.WaitForSound(AudibleAbove, 10000), 0) << "nothing heard";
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
    EXPECT_LT(actionMs, 100) << "the action held the window";
    EXPECT_LT(longestGap, 100) << "the window did not answer for " << longestGap << " ms";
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

// Run as a child by the test below: opens a recording, plays when told, says so at each
// step, and returns from main (through the window's end) when told to close.
TEST_F(OutputLifetime, ChildPlaysUntilToldToClose)
{
    if (!qEnvironmentVariableIsSet("TONIVEL_FROZEN_CLOSE_CHILD")) {
        GTEST_SKIP() << "run by ClosingWhileTheServerIsFrozenExitsAtOnce";
    }
    auto say = [](const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    };
    auto hear = [] {
        char line[16] = {};
        (void)!fgets(line, sizeof line, stdin);
        return std::string(line);
    };
    auto player = std::make_unique<TMediaPlayer>();
    player->FileName = QString(TONIVEL_PROGRAM_DIR) + "/do maior.MID";
    player->Open();
    // The first Open's check closes its output again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !player->Engine()->OutputOpening() && !player->Engine()->OutputOpen(); },
        10000));
    say("open");
    const std::string told = hear();
    if (told.rfind("play", 0) == 0) {
        player->PlayClick();
        if (told.rfind("play and sound", 0) == 0) {
            ASSERT_TRUE(WaitUntilSounding(*player));
        }
        say("playing");
        (void)hear();
    }
    player.reset(); // the window closes
}

struct ClosingCase
{
    const char* name;
    bool frozenBeforePlay; // else during the playback, its stream open
};

class ClosingWhileFrozen : public OutputLifetime, public ::testing::WithParamInterface<ClosingCase>
{
};

TEST_P(ClosingWhileFrozen, ExitsAtOnce)
{
    if (qEnvironmentVariableIsSet("TONIVEL_FROZEN_CLOSE_CHILD")) {
        GTEST_SKIP();
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TONIVEL_FROZEN_CLOSE_CHILD", "1");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=OutputLifetime.ChildPlaysUntilToldToClose"});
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
    const bool exited = child.waitForFinished(10000);
    const qint64 took = sinceClose.elapsed();
    server_->Thaw();
    ASSERT_TRUE(exited) << "the process waited on the frozen server";
    EXPECT_LE(took, 1000) << "exit took " << took << " ms";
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
