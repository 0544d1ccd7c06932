// Speed and memory of the media player on its real audio path, next to the
// synthesizer's command-line renderer. Run by scripts/bench.sh, which builds it in
// Release and starts a private sound server with a null sink; it runs in the program
// folder, beside the thirty recordings. Play to the first sound at the sink's monitor
// and what happens when the server stops or freezes are measured on PulseAudio and
// on PipeWire's PulseAudio service side by side, each started privately here.
//
//   tonivel_bench [--runs N] [--full-plays N] [--verbose 1]   the whole report
//   tonivel_bench servers [RUNS]                only the figures on each sound server
//   tonivel_bench markers [PASSES]              only the marks and the end of a sound as
//                                               the window hears of them
//   tonivel_bench first-open FILE               one first Open in this fresh process
//   tonivel_bench large-file [BYTES]            memory around the largest recording
//   tonivel_bench offline-render FILE           engine start and an offline render
//   tonivel_bench first-play-mark FILE          the first Play of a fresh process: its
//                                               first mark against its first sample
//   tonivel_bench startup N PROGRAM...          exec to window mapped on $DISPLAY, the
//                                               programs taken in turn, N rounds

#include "bench/bench_support.h"
#include "midi/midi_writer.h"
#include "player/media_player.h"
#include "practice/levels.h"
#include "practice/sound.h"
#include "recordings/recording_names.h"
#include "support/large_recording.h"
#include "support/sink_monitor.h"
#include "support/sound_server.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using bench::Clock;
using bench::Milliseconds;
using bench::PrintRow;
using bench::PrintTableHeader;
using bench::Summarise;
using bench::Summary;
using bench::WaitFor;
using player::TMediaPlayer;
using testsupport::PrivateSoundServer;
using testsupport::SinkMonitor;

// The sound servers compared, as scripts/pulse-null-sink.sh names them.
const char* const SoundServers[] = {"pulseaudio", "pipewire"};

// Resident and peak resident memory of this process, in MB.
double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtod(line.c_str() + std::strlen(field) + 1, nullptr) / 1024.0;
        }
    }
    return 0;
}

struct ChildRun
{
    int status = -1;
    double wallMs = 0;
    double maxRssMb = 0;
    std::string output;
};

// Runs a program to its end; its standard output is kept, its peak memory measured.
ChildRun RunChild(const std::vector<std::string>& argv)
{
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    struct rusage usage
    {
    };
    wait4(pid, &run.status, 0, &usage);
    run.wallMs = Milliseconds(Clock::now() - start);
    run.maxRssMb = usage.ru_maxrss / 1024.0;
    return run;
}

// Notes the moment the Play button becomes enabled.
class EnabledWatch : public QObject
{
public:
    std::optional<Clock::time_point> enabledAt;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(object)->isEnabled()) {
            enabledAt = Clock::now();
        }
        return false;
    }
};

std::vector<std::string> RecordingNames()
{
    std::vector<std::string> names;
    for (std::int32_t key = harmony::LowestKey; key <= harmony::HighestKey; ++key) {
        for (harmony::HarmonicView view :
             {harmony::HarmonicView::Diatonic, harmony::HarmonicView::SecondaryDominants}) {
            names.push_back(recordings::KeyRecordingFileName(key, view));
        }
    }
    return names;
}

// A recording of sixteen chords of half a second, each named by a marker.
std::string WriteMarkedRecording()
{
    midi::MidiFileWriter writer(480);
    midi::MidiTrackWriter& track = writer.AddTrack();
    track.Tempo(0, 500000);
    for (int chord = 0; chord < 16; ++chord) {
        const auto tick = static_cast<std::uint32_t>(chord * 480);
        track.Marker(tick, "Acorde " + std::to_string(chord + 1));
        for (int step : {0, 4, 7}) {
            track.Note(tick, tick + 480, 0, 55 + chord % 5 + step, 90);
        }
    }
    const std::vector<std::uint8_t> bytes = writer.Bytes(0);
    const std::string path = "/tmp/tonivel-bench-marked-" + std::to_string(getpid()) + ".MID";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A chord as the window's "Ouvir" would make it.
std::vector<std::uint8_t> ChordClip()
{
    midi::MidiFileWriter writer(480);
    midi::MidiTrackWriter& track = writer.AddTrack();
    track.Tempo(0, 500000);
    for (int key : {50, 62, 65, 69}) {
        track.Note(0, 1920, 0, key, 90);
    }
    return writer.Bytes(0);
}

// CPU time of the whole process so far, in ms, and its context switches.
struct Usage
{
    double cpuMs = 0;
    long switches = 0;
};

Usage ProcessUsage()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    Usage result;
    result.cpuMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
                   usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    result.switches = usage.ru_nvcsw + usage.ru_nivcsw;
    return result;
}

int ThreadCount()
{
    int count = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            count = std::atoi(line.c_str() + 8);
        }
    }
    return count;
}

// Exec to the first top-level window mapped on the X display, in ms; the program is
// ended once mapped. "PROGRAM|LIBRARY" starts PROGRAM with LIBRARY preloaded.
double TimeToMapped(xcb_connection_t* connection, const std::string& run)
{
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection)) {
        free(stale);
    }
    const std::string program = run.substr(0, run.find('|'));
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envText.emplace_back(*entry);
    }
    if (run.find('|') != std::string::npos) {
        envText.push_back("LD_PRELOAD=" + run.substr(run.find('|') + 1));
    }
    std::vector<char*> envp;
    for (std::string& entry : envText) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const char* argv[] = {program.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv),
                    envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    double ms = -1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped) {
            ms = Milliseconds(Clock::now() - start);
            break;
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return ms;
}

int Startup(int rounds, const std::vector<std::string>& programs)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    std::vector<std::vector<double>> times(programs.size());
    // One run of each first, not counted: the files are then in the page cache.
    for (const std::string& program : programs) {
        TimeToMapped(connection, program);
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            times[i].push_back(TimeToMapped(connection, programs[i]));
        }
    }
    xcb_disconnect(connection);
    const Summary first = Summarise(times[0]);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Summary s = Summarise(times[i]);
        std::string name = programs[i];
        const std::size_t bar = name.find('|');
        const std::string preload =
            bar == std::string::npos ? "" : " + " + name.substr(name.rfind('/') + 1);
        name = name.substr(0, bar);
        name = name.substr(name.rfind('/') + 1) + preload;
        std::printf("  %-46s %9.2f %9.2f %9.2f %4zu  ms  ratio %.2f\n", name.c_str(), s.median,
                    s.min, s.max, s.count, s.median / first.median);
    }
    return 0;
}

// The first Play of a fresh process, on a recording whose first chord is marked at its
// first tick: from the mark on this thread to the first sample rendered (negative when
// the mark comes before the sound), and from Play to that sample.
int FirstPlayMark(const char* file)
{
    TMediaPlayer player;
    player.FileName = QString::fromUtf8(file);
    player.Open();
    std::optional<Clock::time_point> marked;
    QObject::connect(&player, &TMediaPlayer::MarkerReached, &player, [&](const QString& text) {
        if (!text.isEmpty() && !marked) {
            marked = Clock::now();
        }
    });
    // As a student would: some time passes between the key choice and Play.
    WaitFor([] { return false; }, 1000);
    const Clock::time_point start = Clock::now();
    player.PlayClick();
    if (!WaitFor([&] { return marked && player.Engine()->LastPlayback().sounded; }, 10000)) {
        std::fprintf(stderr, "no mark or no sound\n");
        return 1;
    }
    const audio::PlaybackTimes times = player.Engine()->LastPlayback();
    std::printf("%.3f %.3f\n", Milliseconds(*marked - times.firstSound),
                Milliseconds(times.firstSound - start));
    return 0;
}

int FirstOpen(const char* file)
{
    TMediaPlayer player;
    player.FileName = QString::fromUtf8(file);
    const Clock::time_point start = Clock::now();
    player.Open();
    const double ms = Milliseconds(Clock::now() - start);
    std::printf("%.3f %s %s\n", ms, player.Engine()->AudioDriver().c_str(),
                player.Engine()->Soundfont().c_str());
    return 0;
}

int OfflineRender(const char* file)
{
    const Clock::time_point start = Clock::now();
    audio::EngineOptions options;
    options.output = audio::EngineOutput::Offline;
    audio::MidiEngine engine(options);
    engine.Load(midi::LoadMidiFile(file));
    engine.Play();
    std::vector<float> left(4096), right(4096);
    double seconds = 0;
    while (engine.Playing() && seconds < 120) {
        engine.Render(left, right);
        seconds += left.size() / engine.SampleRate();
    }
    std::printf("%.3f %.3f\n", Milliseconds(Clock::now() - start), seconds);
    return 0;
}

// What one sound server does with the program, measured on a private instance.
struct ServerFigures
{
    std::vector<double> warm; // Play to the first sound at the monitor, stream open
    std::vector<double> cold; // the same with the driver made at Play
    // Each of them in two: Play to the first sounding block rendered, and from there on
    // through the server to its sink's monitor.
    std::vector<double> warmRendered, warmOnward, coldRendered, coldOnward;
    std::vector<double> stopToPlay;     // the server stopped while playing, to Play enabled
    std::vector<double> restartToSound; // the first Play after it is back, to the monitor
    std::vector<double> frozenExit;     // a close with the server frozen, to the process's end
};

// Play to the first sound at the monitor on each server, the servers and the cold and
// warm cases taken in turn, so that the machine's load falls on all alike. A stream has
// woken each sink before (a null sink takes its first block of about two seconds).
bool PlayToMonitor(TMediaPlayer& player, const std::vector<std::string>& names, int runs,
                   std::vector<std::unique_ptr<PrivateSoundServer>>& servers,
                   std::vector<ServerFigures>& figures)
{
    bench::RandomPause pause;
    std::vector<std::unique_ptr<SinkMonitor>> monitors;
    for (const auto& server : servers) {
        monitors.push_back(server->Monitor());
        if (!monitors.back()->Start()) {
            std::fprintf(stderr, "parec records nothing\n");
            return false;
        }
    }
    for (int i = -1; i < runs; ++i) {
        for (std::size_t s = 0; s < servers.size(); ++s) {
            for (const bool cold : {true, false}) {
                player.FileName =
                    QString::fromStdString(names[static_cast<std::size_t>(i + 1) % names.size()]);
                player.Open();
                // The next output opens on this server.
                player.Engine()->CloseIdleOutput();
                qputenv("PULSE_SERVER", servers[s]->Address().toUtf8());
                if (!monitors[s]->WaitQuiet(300, 10000)) {
                    std::fprintf(stderr, "the monitor never falls silent\n");
                    return false;
                }
                if (!cold) {
                    player.Engine()->OpenOutput();
                    WaitFor([&] { return player.Engine()->OutputOpen(); }, 5000);
                    WaitFor([] { return false; }, 300);
                }
                pause.Wait();
                const std::int64_t from = monitors[s]->Frames();
                const Clock::time_point start = Clock::now();
                player.PlayClick();
                const auto reached =
                    monitors[s]->WaitForSoundSince(start, from, i < 0 ? 10000 : 5000);
                if (!reached) {
                    std::fprintf(stderr, "nothing heard at the monitor of %s\n", SoundServers[s]);
                    return false;
                }
                if (i >= 0) {
                    const Clock::time_point rendered = player.Engine()->LastPlayback().firstSound;
                    (cold ? figures[s].cold : figures[s].warm)
                        .push_back(Milliseconds(*reached - start));
                    (cold ? figures[s].coldRendered : figures[s].warmRendered)
                        .push_back(Milliseconds(rendered - start));
                    (cold ? figures[s].coldOnward : figures[s].warmOnward)
                        .push_back(Milliseconds(*reached - rendered));
                }
                WaitFor([] { return false; }, 200);
                monitors[s]->Forget();
            }
        }
    }
    player.Open();
    player.Engine()->CloseIdleOutput();
    return true;
}

// The server stops during a playback: from then to Play enabled again.
bool MeasureStopToPlay(const char* kind, PrivateSoundServer& server, TMediaPlayer& player,
                       ServerFigures& figures)
{
    player.FileName = "do maior.MID";
    player.Open();
    player.PlayClick();
    if (!WaitFor([&] { return player.Engine()->LastPlayback().sounded; }, 5000)) {
        std::fprintf(stderr, "no sound on %s\n", kind);
        return false;
    }
    WaitFor([] { return false; }, 500);
    server.Terminate();
    const Clock::time_point stopped = Clock::now();
    if (!WaitFor([&] { return player.Mode() == TMediaPlayer::State::Open; }, 10000)) {
        std::fprintf(stderr, "Play did not come back when %s stopped\n", kind);
        return false;
    }
    figures.stopToPlay.push_back(Milliseconds(Clock::now() - stopped));
    server.Stop();
    return true;
}

// The server is back: the first Play to its first sound at the monitor.
bool MeasureRestartToSound(const char* kind, PrivateSoundServer& server, TMediaPlayer& player,
                           ServerFigures& figures)
{
    if (!server.Start()) {
        std::fprintf(stderr, "the %s server did not start again\n", kind);
        return false;
    }
    const auto monitor = server.Monitor();
    if (!monitor->Start()) {
        std::fprintf(stderr, "parec records nothing\n");
        return false;
    }
    const std::int64_t from = monitor->Frames();
    const Clock::time_point start = Clock::now();
    player.PlayClick();
    const auto reached = monitor->WaitForSoundSince(start, from, 10000);
    if (!reached) {
        std::fprintf(stderr, "nothing heard after %s restarted\n", kind);
        return false;
    }
    figures.restartToSound.push_back(Milliseconds(*reached - start));
    return true;
}

// A process closed while its server is frozen, to its end.
bool MeasureFrozenExit(const char* kind, PrivateSoundServer& server, ServerFigures& figures)
{
    QProcess child;
    child.start(QStringLiteral(TONIVEL_PLAY_UNTIL_CLOSED), {"do maior.MID"});
    auto said = [&](const char* word) {
        return WaitFor([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; },
                       20000) &&
               child.readLine().startsWith(word);
    };
    if (!said("open") || child.write("play and sound\n") < 0 || !said("playing")) {
        std::fprintf(stderr, "play_until_closed did not play on %s\n", kind);
        return false;
    }
    WaitFor([] { return false; }, 500);
    server.Freeze();
    WaitFor([] { return false; }, 300);
    child.write("close\n");
    child.waitForBytesWritten(1000);
    const Clock::time_point closed = Clock::now();
    const bool exited = child.waitForFinished(10000);
    figures.frozenExit.push_back(exited ? Milliseconds(Clock::now() - closed) : 10000.0);
    server.Thaw();
    if (!exited) {
        child.kill();
        child.waitForFinished(5000);
    }
    return true;
}

// What the program does when its server stops during a playback and comes back, and
// when it is closed while its server is frozen; each run on a new private server.
bool ServerFailures(const char* kind, int runs, ServerFigures& figures)
{
    for (int i = 0; i < runs; ++i) {
        PrivateSoundServer server(QString::fromUtf8(kind));
        if (!server.Start()) {
            std::fprintf(stderr, "the %s server did not start\n", kind);
            return false;
        }
        // An engine of its own, as a program started on this server has.
        TMediaPlayer player([] { return std::make_shared<audio::MidiEngine>(); });
        if (!MeasureStopToPlay(kind, server, player, figures) ||
            !MeasureRestartToSound(kind, server, player, figures)) {
            return false;
        }
        player.Close();
        if (!MeasureFrozenExit(kind, server, figures)) {
            return false;
        }
    }
    return true;
}

// Resident memory around the largest recording the reader accepts: before it (another
// recording opened and played), once open, while it plays, and once another key's
// recording has replaced it. In a fresh process.
int LargeFile(std::size_t size)
{
    const std::vector<std::uint8_t> bytes = testsupport::LargestRecordingBytes(size);
    const std::string path = "/tmp/tonivel-bench-large-" + std::to_string(getpid()) + ".MID";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    TMediaPlayer player;
    const auto playFor = [&](int ms) {
        player.PlayClick();
        if (!WaitFor([&] { return player.Engine()->LastPlayback().sounded; }, 10000)) {
            return false;
        }
        WaitFor([] { return false; }, ms);
        return true;
    };
    player.FileName = "do maior.MID";
    player.Open();
    if (!playFor(1000)) {
        std::fprintf(stderr, "no sound\n");
        return 1;
    }
    player.FileName = "re maior.MID";
    player.Open();
    WaitFor([] { return false; }, 500);
    const double before = StatusMegabytes("VmRSS:");
    player.FileName = QString::fromStdString(path);
    player.Open();
    const double open = StatusMegabytes("VmRSS:");
    if (!playFor(3000)) {
        std::fprintf(stderr, "no sound from the large recording\n");
        return 1;
    }
    const double playing = StatusMegabytes("VmRSS:");
    player.FileName = "do maior.MID";
    player.Open();
    WaitFor([] { return false; }, 500);
    const double after = StatusMegabytes("VmRSS:");
    std::remove(path.c_str());
    std::printf("%.2f %.2f %.2f %.2f %.2f %zu\n", before, open, playing, after,
                StatusMegabytes("VmHWM:"), bytes.size());
    return 0;
}

// The engine of a measurement on one sound server: the program's own, its audio
// driver's period in frames changed by TONIVEL_BENCH_PERIOD to compare buffer sizes,
// and its thread's real-time priority by TONIVEL_BENCH_RTPRIO (0: none, as a user
// gets where the desktop grants none; this benchmark runs as root, which gets any).
std::shared_ptr<audio::MidiEngine> BenchEngine()
{
    audio::EngineOptions options;
    if (const int period = qEnvironmentVariableIntValue("TONIVEL_BENCH_PERIOD"); period > 0) {
        options.periodFrames = period;
    }
    bool set = false;
    if (const int priority = qEnvironmentVariableIntValue("TONIVEL_BENCH_RTPRIO", &set); set) {
        options.realtimePriority = priority;
    }
    return std::make_shared<audio::MidiEngine>(options);
}

// Answers every error box at once, as a user would, so that a measurement that provokes
// one goes on.
class BoxCloser : public QObject
{
public:
    BoxCloser() { qApp->installEventFilter(this); }
    ~BoxCloser() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
            }
        }
        return false;
    }
};

// Cut-offs of at least 5 ms, in what one server's monitor recorded.
constexpr std::int64_t DropoutFrames = SinkMonitor::Rate * 5 / 1000;

struct DropoutFigures
{
    double recordingSeconds = 0; // of recordings played whole
    std::vector<std::int64_t> recordingDropouts;
    int questions = 0;
    int questionsCut = 0; // questions with at least one cut-off
    std::vector<std::int64_t> questionDropouts;
};

double DropoutMilliseconds(const std::vector<std::int64_t>& dropouts)
{
    double frames = 0;
    for (std::int64_t length : dropouts) {
        frames += static_cast<double>(length);
    }
    return frames * 1000.0 / SinkMonitor::Rate;
}

// Plays on one server, started privately: recordings one after another until `seconds`
// of them have played, then `questions` practice questions (cadence, pause, chord), each
// to its end, counting the cut-offs at the sink's monitor.
bool MeasureDropouts(const char* kind, double seconds, int questions, DropoutFigures& figures)
{
    PrivateSoundServer server(QString::fromUtf8(kind));
    if (!server.Start()) {
        std::fprintf(stderr, "the %s server did not start\n", kind);
        return false;
    }
    const auto monitor = server.Monitor();
    if (!monitor->Start()) {
        std::fprintf(stderr, "parec records nothing\n");
        return false;
    }
    TMediaPlayer player(&BenchEngine);
    const std::vector<std::string> names = RecordingNames();
    for (std::size_t i = 0; figures.recordingSeconds < seconds; ++i) {
        player.FileName = QString::fromStdString(names[i % names.size()]);
        player.Open();
        const std::int64_t from = monitor->Frames();
        player.PlayClick();
        if (!WaitFor([&] { return player.Mode() == TMediaPlayer::State::Open; }, 60000)) {
            std::fprintf(stderr, "a recording never ended on %s\n", kind);
            return false;
        }
        WaitFor([] { return false; }, 300); // what is on its way to the monitor
        const std::int64_t to = monitor->Frames();
        const std::vector<std::int64_t> cut = monitor->Dropouts(from, to, DropoutFrames);
        figures.recordingDropouts.insert(figures.recordingDropouts.end(), cut.begin(), cut.end());
        figures.recordingSeconds += static_cast<double>(to - from) / SinkMonitor::Rate;
        monitor->Forget();
    }
    std::mt19937 random(2026);
    const practice::Level& level = practice::LevelAt(2);
    for (int q = 0; q < questions; ++q) {
        const auto key = static_cast<std::int32_t>(
            std::uniform_int_distribution(harmony::LowestKey, harmony::HighestKey)(random));
        const practice::Answer& answer = level.answers[std::uniform_int_distribution<std::size_t>(
            0, level.answers.size() - 1)(random)];
        const std::int64_t from = monitor->Frames();
        player.PlayClip(practice::QuestionSound(key, practice::AnswerChord(key, answer)).bytes);
        if (!WaitFor([&] { return !player.Engine()->Playing(); }, 60000)) {
            std::fprintf(stderr, "a question never ended on %s\n", kind);
            return false;
        }
        WaitFor([] { return false; }, 300);
        const std::vector<std::int64_t> cut =
            monitor->Dropouts(from, monitor->Frames(), DropoutFrames);
        ++figures.questions;
        figures.questionsCut += cut.empty() ? 0 : 1;
        figures.questionDropouts.insert(figures.questionDropouts.end(), cut.begin(), cut.end());
        monitor->Forget();
    }
    return true;
}

// Dropouts on both servers, the machine loaded by `load` workers of stress-ng spinning
// on the cores this process may use (run under taskset to choose them).
int DropoutsReport(double seconds, int questions, int load)
{
    BoxCloser boxes;
    QProcess stress;
    if (load > 0) {
        stress.start("stress-ng", {"--cpu", QString::number(load), "--quiet"});
        if (!stress.waitForStarted(5000)) {
            std::fprintf(stderr, "stress-ng did not start (Debian's stress-ng)\n");
            return 1;
        }
        WaitFor([] { return false; }, 1000);
    }
    cpu_set_t cpus;
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    std::vector<DropoutFigures> figures(std::size(SoundServers));
    for (std::size_t s = 0; s < figures.size(); ++s) {
        if (!MeasureDropouts(SoundServers[s], seconds, questions, figures[s])) {
            return 1;
        }
    }
    if (load > 0) {
        stress.terminate();
        stress.waitForFinished(5000);
    }
    std::printf("\nCut-offs (5 ms or more of exact silence right after a heard sample) on %d "
                "cores, with stress-ng --cpu %d beside:\n",
                cores, load);
    std::printf("  %-46s", "");
    for (const char* kind : SoundServers) {
        std::printf(" %16s", kind);
    }
    std::printf("  target\n");
    std::printf("  %-46s", "recordings: cut-offs (ms of silence)");
    for (const DropoutFigures& f : figures) {
        std::printf(" %6zu (%7.1f)", f.recordingDropouts.size(),
                    DropoutMilliseconds(f.recordingDropouts));
    }
    std::printf("  0 in %.0f s\n", figures[0].recordingSeconds);
    std::printf("  %-46s", "questions cut, of those played");
    for (const DropoutFigures& f : figures) {
        std::printf(" %9d of %3d", f.questionsCut, f.questions);
    }
    std::printf("  0\n");
    std::printf("  %-46s", "questions: cut-offs (ms of silence)");
    for (const DropoutFigures& f : figures) {
        std::printf(" %6zu (%7.1f)", f.questionDropouts.size(),
                    DropoutMilliseconds(f.questionDropouts));
    }
    std::printf("\n");
    return 0;
}

bool verbose = false;

void PrintValues(const char* what, const std::vector<double>& values)
{
    if (!verbose) {
        return;
    }
    std::printf("%s:", what);
    for (double value : values) {
        std::printf(" %.2f", value);
    }
    std::printf("\n");
}

// The label column of this benchmark's table.
constexpr int LabelWidth = 46;

bool MeasureServers(TMediaPlayer& player, const std::vector<std::string>& names, int runs,
                    std::vector<ServerFigures>& servers)
{
    // A server stopped during a playback ends it with an error box.
    BoxCloser boxes;
    servers.assign(std::size(SoundServers), {});
    {
        const QByteArray defaultServer = qgetenv("PULSE_SERVER");
        std::vector<std::unique_ptr<PrivateSoundServer>> started;
        for (const char* kind : SoundServers) {
            started.push_back(std::make_unique<PrivateSoundServer>(QString::fromUtf8(kind)));
            if (!started.back()->Start()) {
                std::fprintf(stderr, "the %s server did not start\n", kind);
                return false;
            }
        }
        const bool played = PlayToMonitor(player, names, runs, started, servers);
        started.clear();
        qputenv("PULSE_SERVER", defaultServer);
        if (!played) {
            return false;
        }
    }
    for (std::size_t s = 0; s < servers.size(); ++s) {
        if (!ServerFailures(SoundServers[s], std::max(3, runs / 3), servers[s])) {
            return false;
        }
    }
    return true;
}

void PrintServers(const std::vector<ServerFigures>& servers)
{
    std::printf("\nOn each sound server, started privately (medians; ms):\n");
    std::printf("  %-46s", "");
    for (const char* kind : SoundServers) {
        std::printf(" %10s", kind);
    }
    std::printf("  target\n");
    const auto serverRow = [&](const char* what, std::vector<double> ServerFigures::*values,
                               const char* target) {
        std::printf("  %-46s", what);
        for (const ServerFigures& figures : servers) {
            std::printf(" %10.2f", Summarise(figures.*values).median);
        }
        std::printf("  %s\n", target);
    };
    serverRow("Play to first sound at the monitor, cold", &ServerFigures::cold,
              "<= 60 ms; PipeWire within 10 ms of PulseAudio");
    serverRow("  of which Play to the first sound rendered", &ServerFigures::coldRendered, "");
    serverRow("  and from there to the monitor", &ServerFigures::coldOnward, "");
    serverRow("Play to first sound at the monitor, warm", &ServerFigures::warm, "<= 60 ms");
    serverRow("  of which Play to the first sound rendered", &ServerFigures::warmRendered, "");
    serverRow("  and from there to the monitor", &ServerFigures::warmOnward, "");
    serverRow("server stopped while playing to Play enabled", &ServerFigures::stopToPlay,
              "<= 1000 ms");
    serverRow("server back: first Play to sound at the monitor", &ServerFigures::restartToSound,
              "within the cold Play's");
    serverRow("close with the server frozen to process end", &ServerFigures::frozenExit,
              "<= 1000 ms");
    std::printf("  (%zu runs of each Play, %zu of each failure)\n", servers[0].cold.size(),
                servers[0].stopToPlay.size());
}

// Only the figures on each sound server.
int ServersReport(int runs)
{
    TMediaPlayer player(&BenchEngine);
    std::vector<ServerFigures> servers;
    if (!MeasureServers(player, RecordingNames(), runs, servers)) {
        return 1;
    }
    for (std::size_t s = 0; s < servers.size(); ++s) {
        const std::string name = SoundServers[s];
        PrintValues(("Play to monitor, warm, " + name).c_str(), servers[s].warm);
        PrintValues(("Play to monitor, cold, " + name).c_str(), servers[s].cold);
    }
    PrintServers(servers);
    return 0;
}

// Every figure of the full report.
struct ReportFigures
{
    std::string driver, soundfont;
    std::vector<double> firstOpens, firstOpenRss;      // fresh processes
    std::vector<double> markToSound, firstPlayToSound; // a fresh process's first Play
    std::vector<double> laterOpens, playToSound;
    double rssAfterAll = 0;
    std::vector<double> endToEnabled;
    std::vector<double> clipToSound, markerDelays;
    // From the engine's position seen past a marker to MarkerReached.
    std::vector<double> markerAfterTick;
    bool outputOpenWhenIdle = false;
    int idleThreads = 0;
    Usage idleBefore, idleAfter;
    double peakRss = 0;
    std::vector<ServerFigures> servers;
    double large[5] = {};
    std::size_t largeSize = 0;
    std::vector<double> cliMs, cliRss, oursMs, oursRss;
};

// 1. The first Open of a process: synthesizer, soundfont and audio driver included.
bool MeasureFirstOpens(const char* self, const std::string& sample, int runs, ReportFigures& f)
{
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = RunChild({self, "first-open", sample});
        char driverName[64] = {}, soundfontName[512] = {};
        double ms = 0;
        if (run.status != 0 || std::sscanf(run.output.c_str(), "%lf %63s %511s", &ms, driverName,
                                           soundfontName) != 3) {
            std::fprintf(stderr, "first-open failed: %s\n", run.output.c_str());
            return false;
        }
        f.firstOpens.push_back(ms);
        f.firstOpenRss.push_back(run.maxRssMb);
        f.driver = driverName;
        f.soundfont = soundfontName;
    }
    return true;
}

// 11. The first Play of a fresh process: its first mark against its first sample.
bool MeasureFirstPlayMarks(const char* self, int runs, ReportFigures& f)
{
    const std::string marked = WriteMarkedRecording();
    for (int i = 0; i < runs; ++i) {
        const ChildRun mark = RunChild({self, "first-play-mark", marked});
        double early = 0, toSound = 0;
        if (mark.status != 0 ||
            std::sscanf(mark.output.c_str(), "%lf %lf", &early, &toSound) != 2) {
            std::fprintf(stderr, "first-play-mark failed: %s\n", mark.output.c_str());
            std::remove(marked.c_str());
            return false;
        }
        f.markToSound.push_back(early);
        f.firstPlayToSound.push_back(toSound);
    }
    std::remove(marked.c_str());
    return true;
}

// 2. Later Opens, 3. Play to the first sound, 6. memory: one player, all thirty.
bool MeasureOpensAndPlays(TMediaPlayer& player, const std::vector<std::string>& names,
                          ReportFigures& f)
{
    for (int round = 0; round < 10; ++round) {
        for (const std::string& name : names) {
            player.FileName = QString::fromStdString(name);
            const Clock::time_point start = Clock::now();
            player.Open();
            f.laterOpens.push_back(Milliseconds(Clock::now() - start));
        }
    }
    // A null sink takes its first block of about two seconds before it asks for more:
    // a student's first Play comes later than that anyway.
    WaitFor([] { return false; }, 2500);
    for (const std::string& name : names) {
        player.FileName = QString::fromStdString(name);
        player.Open();
        const Clock::time_point start = Clock::now();
        player.PlayClick();
        if (!WaitFor([&] { return player.Engine()->LastPlayback().sounded; }, 5000)) {
            std::fprintf(stderr, "no sound from %s\n", name.c_str());
            return false;
        }
        f.playToSound.push_back(Milliseconds(player.Engine()->LastPlayback().firstSound - start));
        // Let it sound a little, as a student would before choosing another key.
        WaitFor([] { return false; }, 300);
    }
    player.Close();
    f.rssAfterAll = StatusMegabytes("VmRSS:");
    return true;
}

// 4. From the end of the sound (last voice died, as rendered) to Play enabled.
bool MeasureEndToEnabled(TMediaPlayer& player, const std::vector<std::string>& names, int fullPlays,
                         ReportFigures& f)
{
    EnabledWatch watch;
    player.PlayButton()->installEventFilter(&watch);
    for (int i = 0; i < fullPlays; ++i) {
        player.FileName =
            QString::fromStdString(names[static_cast<std::size_t>(2 * i) % names.size()]);
        player.Open();
        watch.enabledAt.reset();
        player.PlayClick();
        if (!WaitFor([&] { return watch.enabledAt.has_value(); }, 60000)) {
            std::fprintf(stderr, "Play not enabled again\n");
            player.PlayButton()->removeEventFilter(&watch);
            return false;
        }
        const audio::PlaybackTimes times = player.Engine()->LastPlayback();
        f.endToEnabled.push_back(Milliseconds(*watch.enabledAt - times.end));
    }
    player.PlayButton()->removeEventFilter(&watch);
    return true;
}

// 8. A chord clip ("Ouvir") to its first sound rendered, the stream open.
bool MeasureClips(TMediaPlayer& player, int runs, ReportFigures& f)
{
    SinkMonitor monitor(QStringLiteral("tonivel_null"));
    if (!monitor.Start()) {
        std::fprintf(stderr, "parec records nothing from the sink tonivel_null\n");
        return false;
    }
    const std::vector<std::uint8_t> clip = ChordClip();
    for (int i = 0; i < runs; ++i) {
        player.Open();
        monitor.WaitQuiet(300, 10000);
        player.Engine()->OpenOutput();
        WaitFor([&] { return player.Engine()->OutputOpen(); }, 5000);
        const Clock::time_point start = Clock::now();
        player.PlayClip(clip);
        if (!WaitFor([&] { return player.Engine()->LastPlayback().sounded; }, 5000)) {
            std::fprintf(stderr, "the clip made no sound\n");
            return false;
        }
        f.clipToSound.push_back(Milliseconds(player.Engine()->LastPlayback().firstSound - start));
    }
    return true;
}

// 9. From a marker's time in the file (counted from the first sound rendered) to
// MarkerReached on this thread, over a whole recording played `passes` times.
void MeasureMarkers(TMediaPlayer& player, ReportFigures& f, int passes = 2)
{
    const std::string marked = WriteMarkedRecording();
    const midi::MidiSummary summary = midi::LoadMidiFile(marked).summary;
    std::vector<Clock::time_point> raised;
    const QMetaObject::Connection marking =
        QObject::connect(&player, &TMediaPlayer::MarkerReached, &player, [&](const QString& text) {
            if (!text.isEmpty()) {
                raised.push_back(Clock::now());
            }
        });
    for (int i = 0; i < passes; ++i) {
        player.FileName = QString::fromStdString(marked);
        player.Open();
        raised.clear();
        // When the engine's position is first seen past each marker, looked at between
        // events.
        std::vector<Clock::time_point> passed;
        player.PlayClick();
        WaitFor(
            [&] {
                const int tick = player.Engine()->PlaybackTick();
                while (passed.size() < summary.markers.size() &&
                       tick >= static_cast<int>(summary.markers[passed.size()].tick)) {
                    passed.push_back(Clock::now());
                }
                return player.Mode() == TMediaPlayer::State::Open;
            },
            30000);
        const audio::PlaybackTimes times = player.Engine()->LastPlayback();
        for (std::size_t m = 0; m < raised.size() && m < summary.markers.size(); ++m) {
            const auto due =
                times.firstSound + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(summary.markers[m].seconds));
            f.markerDelays.push_back(Milliseconds(raised[m] - due));
            if (m < passed.size()) {
                f.markerAfterTick.push_back(Milliseconds(raised[m] - passed[m]));
            }
        }
    }
    QObject::disconnect(marking);
    std::remove(marked.c_str());
}

// 10. Idle: a key chosen, nothing played, the grace time over; 10 s of nothing.
void MeasureIdle(TMediaPlayer& player, const std::string& sample, ReportFigures& f)
{
    player.FileName = QString::fromStdString(sample);
    player.Open();
    WaitFor([] { return false; }, 5000);
    f.outputOpenWhenIdle = player.Engine()->OutputOpen();
    f.idleThreads = ThreadCount();
    f.idleBefore = ProcessUsage();
    {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    f.idleAfter = ProcessUsage();
    f.peakRss = StatusMegabytes("VmHWM:");
}

// 11. Memory around the largest recording the reader accepts, in a fresh process.
bool MeasureLargeRecording(const char* self, ReportFigures& f)
{
    const ChildRun run = RunChild({self, "large-file"});
    if (run.status != 0 ||
        std::sscanf(run.output.c_str(), "%lf %lf %lf %lf %lf %zu", &f.large[0], &f.large[1],
                    &f.large[2], &f.large[3], &f.large[4], &f.largeSize) != 6) {
        std::fprintf(stderr, "large-file failed: %s\n", run.output.c_str());
        return false;
    }
    return true;
}

// 5. The reference: the command-line renderer on the same file and soundfont, beside
// this engine rendering offline in a fresh process.
bool MeasureReference(const char* self, const std::string& sample, int runs, ReportFigures& f)
{
    const std::string wav = "/tmp/tonivel-bench-" + std::to_string(getpid()) + ".wav";
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
        const ChildRun cli = RunChild({"fluidsynth", "-ni", "-F", wav, f.soundfont, sample});
        if (cli.status != 0) {
            std::fprintf(stderr, "fluidsynth failed (status %d)\n", cli.status);
            return false;
        }
        f.cliMs.push_back(cli.wallMs);
        f.cliRss.push_back(cli.maxRssMb);
        const ChildRun ours = RunChild({self, "offline-render", sample});
        f.oursMs.push_back(ours.wallMs);
        f.oursRss.push_back(ours.maxRssMb);
    }
    std::remove(wav.c_str());
    return true;
}

void PrintAllValues(const ReportFigures& f)
{
    PrintValues("first Open", f.firstOpens);
    PrintValues("Play to first sound", f.playToSound);
    PrintValues("end to Play enabled", f.endToEnabled);
    for (std::size_t s = 0; s < f.servers.size(); ++s) {
        const std::string name = SoundServers[s];
        PrintValues(("Play to monitor, warm, " + name).c_str(), f.servers[s].warm);
        PrintValues(("Play to monitor, cold, " + name).c_str(), f.servers[s].cold);
    }
    PrintValues("marker delays", f.markerDelays);
    PrintValues("first Play: mark to first sample", f.markToSound);
}

void PrintPlayerTable(const ReportFigures& f)
{
    std::printf("Audio driver: %s; soundfont: %s\n\n", f.driver.c_str(), f.soundfont.c_str());
    PrintTableHeader(LabelWidth);
    PrintRow(LabelWidth, "first Open (fresh process, soundfont loaded)", Summarise(f.firstOpens),
             "ms", "<= 150 ms");
    PrintRow(LabelWidth, "later Open", Summarise(f.laterOpens), "ms", "<= 2 ms");
    PrintRow(LabelWidth, "Play to first non-silent sample rendered", Summarise(f.playToSound), "ms",
             "");
    PrintRow(LabelWidth, "end of sound to Play enabled", Summarise(f.endToEnabled), "ms",
             "<= 100 ms");
    PrintRow(LabelWidth, "PlayClip to first sound rendered", Summarise(f.clipToSound), "ms",
             "<= 30 ms");
    PrintRow(LabelWidth, "marker time to MarkerReached (whole recording)",
             Summarise(f.markerDelays), "ms", "<= 50 ms");
    PrintRow(LabelWidth, "engine past a marker to MarkerReached", Summarise(f.markerAfterTick),
             "ms", "");
    PrintRow(LabelWidth, "first Play of a process: mark to first sample", Summarise(f.markToSound),
             "ms", "0 to 20 ms");
    PrintRow(LabelWidth, "first Play of a process: Play to first sample",
             Summarise(f.firstPlayToSound), "ms", "");
    const double cpu = f.idleAfter.cpuMs - f.idleBefore.cpuMs;
    PrintRow(LabelWidth, "idle 10 s: CPU time of the process", Summary{cpu, cpu, cpu, 1}, "ms",
             "0 (the bench's one 10 s timer aside)");
    const double switches = static_cast<double>(f.idleAfter.switches - f.idleBefore.switches);
    PrintRow(LabelWidth, "idle 10 s: context switches of the process",
             Summary{switches, switches, switches, 1}, "", "");
    std::printf("  idle: %d threads, audio output %s\n", f.idleThreads,
                f.outputOpenWhenIdle ? "OPEN" : "closed");
}

void PrintMemoryTable(const ReportFigures& f)
{
    const auto one = [](double value) { return Summary{value, value, value, 1}; };
    PrintRow(LabelWidth, "resident memory after all thirty played", one(f.rssAfterAll), "MB",
             "<= 80 MB");
    PrintRow(LabelWidth, "peak resident memory of the run", one(f.peakRss), "MB", "");
    PrintRow(LabelWidth, "peak memory of a first-open process", Summarise(f.firstOpenRss), "MB",
             "");
    std::printf("\nResident memory around the largest recording accepted (%zu bytes, %zu notes "
                "of a tick):\n",
                f.largeSize, (f.largeSize - 30) / 6 + 1);
    PrintRow(LabelWidth, "before it (another key's opened and played)", one(f.large[0]), "MB", "");
    PrintRow(LabelWidth, "once it is open", one(f.large[1]), "MB", "");
    PrintRow(LabelWidth, "while it plays", one(f.large[2]), "MB", "<= 80 MB");
    PrintRow(LabelWidth, "once another key's recording replaced it", one(f.large[3]), "MB",
             "within 5 MB of before");
}

void PrintReferenceTable(const ReportFigures& f, const std::string& sample)
{
    std::printf("Reference, rendering \"%s\" to a file (fresh process each time):\n",
                sample.c_str());
    PrintRow(LabelWidth, "fluidsynth -ni -F OUT.wav SOUNDFONT FILE", Summarise(f.cliMs), "ms", "");
    PrintRow(LabelWidth, "  its peak memory", Summarise(f.cliRss), "MB", "");
    PrintRow(LabelWidth, "this engine, start and offline render", Summarise(f.oursMs), "ms", "");
    PrintRow(LabelWidth, "  its peak memory", Summarise(f.oursRss), "MB", "");
}

// The figures that depend on how soon the player hears what the engine does: each
// marker, and the end of a sound, to this thread.
int MarkersReport(int passes)
{
    TMediaPlayer player;
    player.FileName = QStringLiteral("do maior.MID");
    player.Open();
    // A null sink takes its first block of about two seconds before it asks for more.
    WaitFor([] { return false; }, 2500);
    ReportFigures f;
    MeasureMarkers(player, f, passes);
    if (!MeasureEndToEnabled(player, RecordingNames(), passes, f)) {
        return 1;
    }
    PrintValues("marker delays", f.markerDelays);
    PrintValues("engine past a marker to MarkerReached", f.markerAfterTick);
    PrintValues("end to Play enabled", f.endToEnabled);
    PrintTableHeader(LabelWidth);
    PrintRow(LabelWidth, "marker time to MarkerReached (whole recording)",
             Summarise(f.markerDelays), "ms", "<= 50 ms");
    PrintRow(LabelWidth, "engine past a marker to MarkerReached", Summarise(f.markerAfterTick),
             "ms", "");
    PrintRow(LabelWidth, "end of sound to Play enabled", Summarise(f.endToEnabled), "ms",
             "<= 100 ms");
    return 0;
}

int Report(const char* self, int runs, int fullPlays)
{
    const std::vector<std::string> names = RecordingNames();
    const std::string sample = "do maior.MID";
    std::printf("Tonivel media player benchmark (medians; Release; sound server: %s)\n\n",
                std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "default");
    ReportFigures f;
    if (!MeasureFirstOpens(self, sample, runs, f) || !MeasureFirstPlayMarks(self, runs, f)) {
        return 1;
    }
    TMediaPlayer player;
    player.FileName = QString::fromStdString(sample);
    player.Open();
    if (!MeasureOpensAndPlays(player, names, f) ||
        !MeasureEndToEnabled(player, names, fullPlays, f) || !MeasureClips(player, runs, f)) {
        return 1;
    }
    MeasureMarkers(player, f);
    MeasureIdle(player, sample, f);
    // 7. Play to the first sound at the sink's monitor, cold and warm, and the server's
    // failures, on each server.
    if (!MeasureServers(player, names, runs, f.servers) || !MeasureLargeRecording(self, f) ||
        !MeasureReference(self, sample, runs, f)) {
        return 1;
    }
    PrintAllValues(f);
    PrintPlayerTable(f);
    PrintMemoryTable(f);
    PrintServers(f.servers);
    PrintReferenceTable(f, sample);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The process's allocator as the program's main sets it, so that memory is measured
    // as a user sees it.
    mallopt(M_ARENA_MAX, 1);
    audio::OnLargeRecordingReleased([] { malloc_trim(0); });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc == 3 && std::strcmp(argv[1], "offline-render") == 0) {
        return OfflineRender(argv[2]);
    }
    QApplication app(argc, argv);
    try {
        if (argc == 3 && std::strcmp(argv[1], "first-open") == 0) {
            return FirstOpen(argv[2]);
        }
        if (argc == 3 && std::strcmp(argv[1], "first-play-mark") == 0) {
            return FirstPlayMark(argv[2]);
        }
        if (argc >= 2 && std::strcmp(argv[1], "large-file") == 0) {
            return LargeFile(argc >= 3 ? std::strtoul(argv[2], nullptr, 10)
                                       : midi::MaxMidiFileSize);
        }
        if (argc >= 2 && std::strcmp(argv[1], "dropouts") == 0) {
            // dropouts [LOAD [SECONDS [QUESTIONS]]]
            return DropoutsReport(argc >= 4 ? std::atof(argv[3]) : 60.0,
                                  argc >= 5 ? std::atoi(argv[4]) : 20,
                                  argc >= 3 ? std::atoi(argv[2]) : 0);
        }
        if (argc >= 2 && std::strcmp(argv[1], "servers") == 0) {
            verbose = true;
            return ServersReport(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 15);
        }
        if (argc >= 2 && std::strcmp(argv[1], "markers") == 0) {
            verbose = true;
            return MarkersReport(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5);
        }
        if (argc >= 4 && std::strcmp(argv[1], "startup") == 0) {
            return Startup(std::max(1, std::atoi(argv[2])),
                           std::vector<std::string>(argv + 3, argv + argc));
        }
        int runs = 15, fullPlays = 5;
        for (int i = 1; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--runs") == 0) {
                runs = std::max(1, std::atoi(argv[i + 1]));
            } else if (std::strcmp(argv[i], "--verbose") == 0) {
                verbose = std::atoi(argv[i + 1]) != 0;
            } else if (std::strcmp(argv[i], "--full-plays") == 0) {
                fullPlays = std::max(1, std::atoi(argv[i + 1]));
            }
        }
        return Report(argv[0], runs, fullPlays);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
