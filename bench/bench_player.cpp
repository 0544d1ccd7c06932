// Speed and memory of the media player on its real audio path, next to the
// synthesizer's command-line renderer. Run by scripts/bench.sh, which builds it in
// Release and starts a private sound server with a null sink; it runs in the program
// folder, beside the thirty recordings.
//
//   tonivel_bench [--runs N] [--full-plays N] [--verbose 1]   the whole report
//   tonivel_bench first-open FILE               one first Open in this fresh process
//   tonivel_bench offline-render FILE           engine start and an offline render

#include "audio/media_player.h"
#include "recordings/recording_names.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using audio::TMediaPlayer;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Summary
{
    double median = 0, min = 0, max = 0;
    std::size_t count = 0;
};

Summary Summarise(std::vector<double> values)
{
    Summary summary;
    if (values.empty()) {
        return summary;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    summary.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    summary.min = values.front();
    summary.max = values.back();
    summary.count = n;
    return summary;
}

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

// Waits, handling events, until `done` holds or `timeoutMs` has passed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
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
    engine.Load(audio::LoadMidiFile(file));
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

void PrintRow(const char* what, const Summary& s, const char* unit, const char* target)
{
    std::printf("  %-46s %9.2f %9.2f %9.2f %4zu  %-3s %s\n", what, s.median, s.min, s.max, s.count,
                unit, target);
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
        player.FileName = QString::fromStdString(names[static_cast<std::size_t>(2 * i) % names.size()]);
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
    const double peakRss = StatusMegabytes("VmHWM:");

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
    std::printf("Audio driver: %s; soundfont: %s\n\n", driver.c_str(), soundfont.c_str());
    std::printf("  %-46s %9s %9s %9s %4s  %-3s %s\n", "", "median", "min", "max", "n", "",
                "target");
    PrintRow("first Open (fresh process, soundfont loaded)", Summarise(firstOpens), "ms",
             "<= 150 ms");
    PrintRow("later Open", Summarise(laterOpens), "ms", "<= 2 ms");
    PrintRow("Play to first non-silent sample rendered", Summarise(playToSound), "ms", "");
    PrintRow("end of sound to Play enabled", Summarise(endToEnabled), "ms", "<= 100 ms");
    PrintRow("resident memory after all thirty played",
             Summary{rssAfterAll, rssAfterAll, rssAfterAll, 1}, "MB", "<= 80 MB");
    PrintRow("peak resident memory of the run", Summary{peakRss, peakRss, peakRss, 1}, "MB", "");
    PrintRow("peak memory of a first-open process", Summarise(firstOpenRss), "MB", "");
    std::printf("\nReference, rendering \"%s\" to a file (fresh process each time):\n",
                sample.c_str());
    PrintRow("fluidsynth -ni -F OUT.wav SOUNDFONT FILE", Summarise(cliMs), "ms", "");
    PrintRow("  its peak memory", Summarise(cliRss), "MB", "");
    PrintRow("this engine, start and offline render", Summarise(oursMs), "ms", "");
    PrintRow("  its peak memory", Summarise(oursRss), "MB", "");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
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
