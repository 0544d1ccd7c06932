// Speed and memory of the media player on its real audio path, next to the
// synthesizer's command-line renderer. Run by scripts/bench.sh, which builds it in
// Release and starts a private sound server with a null sink; it runs in the program
// folder, beside the thirty recordings. Play to the first sound at the sink's monitor
// and what happens when the server stops or freezes are measured on PulseAudio and
// on PipeWire's PulseAudio service side by side, each started privately here.
//
//   tonivel_bench [--runs N] [--full-plays N] [--verbose 1]   the whole report
//   tonivel_bench servers [RUNS]                only the figures on each sound server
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
#include "recordings/recording_names.h"
#include "support/large_recording.h"
#include "support/sink_monitor.h"
#include "support/sound_server.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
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
    player.OnMarker = [&](const QString& text) {
        if (!text.isEmpty() && !marked) {
            marked = Clock::now();
        }
    };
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
    player.OnMarker = nullptr;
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

// The server stops during a playback: to Play enabled again, then the first Play once
// it is back to its first sound at the monitor; and a process closed while its server
// is frozen, to its end.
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
        player.Close();

        QProcess child;
        child.start(QStringLiteral(TONIVEL_PLAY_UNTIL_CLOSED), {"do maior.MID"});
        auto said = [&](const char* word) {
            return WaitFor(
                       [&] { return child.canReadLine() || child.state() == QProcess::NotRunning; },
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
    TMediaPlayer player;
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

int Report(const char* self, int runs, int fullPlays)
{
    const std::vector<std::string> names = RecordingNames();
    const std::string sample = "do maior.MID";
    std::printf("Tonivel media player benchmark (medians; Release; sound server: %s)\n\n",
                std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "default");

    // 1. The first Open of a process: synthesizer, soundfont and audio driver included.
    std::vector<double> firstOpens, firstOpenRss;
    std::string driver, soundfont;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = RunChild({self, "first-open", sample});
        char driverName[64] = {}, soundfontName[512] = {};
        double ms = 0;
        if (run.status != 0 || std::sscanf(run.output.c_str(), "%lf %63s %511s", &ms, driverName,
                                           soundfontName) != 3) {
            std::fprintf(stderr, "first-open failed: %s\n", run.output.c_str());
            return 1;
        }
        firstOpens.push_back(ms);
        firstOpenRss.push_back(run.maxRssMb);
        driver = driverName;
        soundfont = soundfontName;
    }

    // 11. The first Play of a fresh process: its first mark against its first sample.
    std::vector<double> markToSound, firstPlayToSound;
    const std::string marked = WriteMarkedRecording();
    for (int i = 0; i < runs; ++i) {
        const ChildRun mark = RunChild({self, "first-play-mark", marked});
        double early = 0, toSound = 0;
        if (mark.status != 0 ||
            std::sscanf(mark.output.c_str(), "%lf %lf", &early, &toSound) != 2) {
            std::fprintf(stderr, "first-play-mark failed: %s\n", mark.output.c_str());
            return 1;
        }
        markToSound.push_back(early);
        firstPlayToSound.push_back(toSound);
    }
    std::remove(marked.c_str());

    // 2. Later Opens, 3. Play to the first sound, 6. memory: one player, all thirty.
    TMediaPlayer player;
    player.FileName = QString::fromStdString(sample);
    player.Open();
    std::vector<double> laterOpens, playToSound;
    for (int round = 0; round < 10; ++round) {
        for (const std::string& name : names) {
            player.FileName = QString::fromStdString(name);
            const Clock::time_point start = Clock::now();
            player.Open();
            laterOpens.push_back(Milliseconds(Clock::now() - start));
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
            return 1;
        }
        playToSound.push_back(Milliseconds(player.Engine()->LastPlayback().firstSound - start));
        // Let it sound a little, as a student would before choosing another key.
        WaitFor([] { return false; }, 300);
    }
    player.Close();
    const double rssAfterAll = StatusMegabytes("VmRSS:");

    // 4. From the end of the sound (last voice died, as rendered) to Play enabled.
    std::vector<double> endToEnabled;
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
            return 1;
        }
        const audio::PlaybackTimes times = player.Engine()->LastPlayback();
        endToEnabled.push_back(Milliseconds(*watch.enabledAt - times.end));
    }

    // 8. A chord clip ("Ouvir") to its first sound rendered, the stream open.
    std::vector<double> clipToSound, markerDelays;
    {
        SinkMonitor monitor(QStringLiteral("tonivel_null"));
        if (!monitor.Start()) {
            std::fprintf(stderr, "parec records nothing from the sink tonivel_null\n");
            return 1;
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
                return 1;
            }
            clipToSound.push_back(Milliseconds(player.Engine()->LastPlayback().firstSound - start));
        }

        // 9. From a marker's time in the file (counted from the first sound rendered) to
        // OnMarker on this thread, over a whole recording.
        const std::string marked = WriteMarkedRecording();
        const midi::MidiSummary summary = midi::LoadMidiFile(marked).summary;
        std::vector<Clock::time_point> raised;
        player.OnMarker = [&](const QString& text) {
            if (!text.isEmpty()) {
                raised.push_back(Clock::now());
            }
        };
        for (int i = 0; i < 2; ++i) {
            player.FileName = QString::fromStdString(marked);
            player.Open();
            raised.clear();
            player.PlayClick();
            WaitFor([&] { return player.Mode() == TMediaPlayer::State::Open; }, 30000);
            const audio::PlaybackTimes times = player.Engine()->LastPlayback();
            for (std::size_t m = 0; m < raised.size() && m < summary.markers.size(); ++m) {
                const auto due = times.firstSound +
                                 std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(summary.markers[m].seconds));
                markerDelays.push_back(Milliseconds(raised[m] - due));
            }
        }
        player.OnMarker = nullptr;
        std::remove(marked.c_str());
    }

    // 10. Idle: a key chosen, nothing played, the grace time over; 10 s of nothing.
    player.FileName = QString::fromStdString(sample);
    player.Open();
    WaitFor([] { return false; }, 5000);
    const bool outputOpenWhenIdle = player.Engine()->OutputOpen();
    const int idleThreads = ThreadCount();
    const Usage idleBefore = ProcessUsage();
    {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const Usage idleAfter = ProcessUsage();
    const double peakRss = StatusMegabytes("VmHWM:");

    // 7. Play to the first sound at the sink's monitor, cold and warm, and the server's
    // failures, on each server.
    std::vector<ServerFigures> servers;
    if (!MeasureServers(player, names, runs, servers)) {
        return 1;
    }

    // 11. Memory around the largest recording the reader accepts, in a fresh process.
    double large[5] = {};
    std::size_t largeSize = 0;
    {
        const ChildRun run = RunChild({self, "large-file"});
        if (run.status != 0 ||
            std::sscanf(run.output.c_str(), "%lf %lf %lf %lf %lf %zu", &large[0], &large[1],
                        &large[2], &large[3], &large[4], &largeSize) != 6) {
            std::fprintf(stderr, "large-file failed: %s\n", run.output.c_str());
            return 1;
        }
    }

    // 5. The reference: the command-line renderer on the same file and soundfont,
    // beside this engine rendering offline in a fresh process.
    std::vector<double> cliMs, cliRss, oursMs, oursRss;
    const std::string wav = "/tmp/tonivel-bench-" + std::to_string(getpid()) + ".wav";
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
        const ChildRun cli = RunChild({"fluidsynth", "-ni", "-F", wav, soundfont, sample});
        if (cli.status != 0) {
            std::fprintf(stderr, "fluidsynth failed (status %d)\n", cli.status);
            return 1;
        }
        cliMs.push_back(cli.wallMs);
        cliRss.push_back(cli.maxRssMb);
        const ChildRun ours = RunChild({self, "offline-render", sample});
        oursMs.push_back(ours.wallMs);
        oursRss.push_back(ours.maxRssMb);
    }
    std::remove(wav.c_str());

    PrintValues("first Open", firstOpens);
    PrintValues("Play to first sound", playToSound);
    PrintValues("end to Play enabled", endToEnabled);
    for (std::size_t s = 0; s < servers.size(); ++s) {
        const std::string name = SoundServers[s];
        PrintValues(("Play to monitor, warm, " + name).c_str(), servers[s].warm);
        PrintValues(("Play to monitor, cold, " + name).c_str(), servers[s].cold);
    }
    PrintValues("marker delays", markerDelays);
    PrintValues("first Play: mark to first sample", markToSound);
    std::printf("Audio driver: %s; soundfont: %s\n\n", driver.c_str(), soundfont.c_str());
    PrintTableHeader(LabelWidth);
    PrintRow(LabelWidth, "first Open (fresh process, soundfont loaded)", Summarise(firstOpens),
             "ms", "<= 150 ms");
    PrintRow(LabelWidth, "later Open", Summarise(laterOpens), "ms", "<= 2 ms");
    PrintRow(LabelWidth, "Play to first non-silent sample rendered", Summarise(playToSound), "ms",
             "");
    PrintRow(LabelWidth, "end of sound to Play enabled", Summarise(endToEnabled), "ms",
             "<= 100 ms");
    PrintRow(LabelWidth, "PlayClip to first sound rendered", Summarise(clipToSound), "ms",
             "<= 30 ms");
    PrintRow(LabelWidth, "marker time to OnMarker (whole recording)", Summarise(markerDelays), "ms",
             "<= 50 ms");
    PrintRow(LabelWidth, "first Play of a process: mark to first sample", Summarise(markToSound),
             "ms", "0 to 20 ms");
    PrintRow(LabelWidth, "first Play of a process: Play to first sample",
             Summarise(firstPlayToSound), "ms", "");
    PrintRow(LabelWidth, "idle 10 s: CPU time of the process",
             Summary{idleAfter.cpuMs - idleBefore.cpuMs, idleAfter.cpuMs - idleBefore.cpuMs,
                     idleAfter.cpuMs - idleBefore.cpuMs, 1},
             "ms", "0 (the bench's one 10 s timer aside)");
    const double switches = static_cast<double>(idleAfter.switches - idleBefore.switches);
    PrintRow(LabelWidth, "idle 10 s: context switches of the process",
             Summary{switches, switches, switches, 1}, "", "");
    std::printf("  idle: %d threads, audio output %s\n", idleThreads,
                outputOpenWhenIdle ? "OPEN" : "closed");
    PrintRow(LabelWidth, "resident memory after all thirty played",
             Summary{rssAfterAll, rssAfterAll, rssAfterAll, 1}, "MB", "<= 80 MB");
    PrintRow(LabelWidth, "peak resident memory of the run", Summary{peakRss, peakRss, peakRss, 1},
             "MB", "");
    PrintRow(LabelWidth, "peak memory of a first-open process", Summarise(firstOpenRss), "MB", "");
    std::printf("\nResident memory around the largest recording accepted (%zu bytes, %zu notes "
                "of a tick):\n",
                largeSize, (largeSize - 30) / 6 + 1);
    const auto one = [](double value) { return Summary{value, value, value, 1}; };
    PrintRow(LabelWidth, "before it (another key's opened and played)", one(large[0]), "MB", "");
    PrintRow(LabelWidth, "once it is open", one(large[1]), "MB", "");
    PrintRow(LabelWidth, "while it plays", one(large[2]), "MB", "<= 80 MB");
    PrintRow(LabelWidth, "once another key's recording replaced it", one(large[3]), "MB",
             "within 5 MB of before");

    PrintServers(servers);

    std::printf("Reference, rendering \"%s\" to a file (fresh process each time):\n",
                sample.c_str());
    PrintRow(LabelWidth, "fluidsynth -ni -F OUT.wav SOUNDFONT FILE", Summarise(cliMs), "ms", "");
    PrintRow(LabelWidth, "  its peak memory", Summarise(cliRss), "MB", "");
    PrintRow(LabelWidth, "this engine, start and offline render", Summarise(oursMs), "ms", "");
    PrintRow(LabelWidth, "  its peak memory", Summarise(oursRss), "MB", "");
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
        if (argc >= 2 && std::strcmp(argv[1], "servers") == 0) {
            verbose = true;
            return ServersReport(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 15);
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
