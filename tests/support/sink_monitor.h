#pragma once

// What a sound server plays, for the tests that listen to the program and for the
// benchmark: a sink's monitor recorded live with parec, as 16-bit stereo frames, each
// frame kept as its louder channel's level with the moment it reached the monitor.
// A reader thread takes the frames as they come, so the moments hold even while the
// caller's thread is busy; the waits below handle the caller's events meanwhile.

#include "support/sound_levels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

class SinkMonitor
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int Rate = 44100;
    // A frame is heard when a sample is above AudibleAbove, silent when none is above
    // SilentBelow.
    static constexpr int SilentBelow = SilentBelow16;
    static constexpr int AudibleAbove = AudibleAbove16;

    // The monitor of `sink` on the sound server at `server` (a PULSE_SERVER address;
    // empty: the one PULSE_SERVER names).
    explicit SinkMonitor(QString sink, QString server = {})
        : sink_(std::move(sink)), server_(std::move(server))
    {
    }

    // A null sink of this process's own on the server PULSE_SERVER names, made the
    // default of the engines created from now on (the server's client library reads
    // PULSE_SINK when an engine connects), so that tests playing at the same time into
    // the same server are not heard here.
    static std::unique_ptr<SinkMonitor> OfOwnSink()
    {
        const QString sink =
            QStringLiteral("tonivel_test_%1").arg(QCoreApplication::applicationPid());
        auto monitor = std::make_unique<SinkMonitor>(sink);
        const auto module =
            monitor->Pactl({"load-module", "module-null-sink", "sink_name=" + sink});
        if (module) {
            monitor->module_ = module->trimmed();
            qputenv("PULSE_SINK", sink.toUtf8());
        }
        return monitor;
    }

    ~SinkMonitor()
    {
        if (parec_ > 0) {
            kill(parec_, SIGTERM);
            waitpid(parec_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            close(fd_);
        if (!module_.isEmpty()) {
            qunsetenv("PULSE_SINK");
            (void)Pactl({"unload-module", module_});
        }
    }
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Runs pactl on the monitor's server; its output, or nothing when it fails.
    std::optional<QString> Pactl(const QStringList& args) const { return Pactl(server_, args); }
    // The same on the sound server at `server` (empty: the one PULSE_SERVER names).
    static std::optional<QString> Pactl(const QString& server, const QStringList& args)
    {
        QProcess pactl;
        pactl.start("pactl", server.isEmpty() ? args : QStringList{"--server=" + server} + args);
        if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(pactl.readAllStandardOutput());
    }

    // Starts recording; false when the sink is missing or nothing is recorded.
    bool Start()
    {
        if (sink_.isEmpty() || parec_ > 0)
            return false;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        std::vector<std::string> args{"parec",
                                      "--device=" + (sink_ + ".monitor").toStdString(),
                                      "--raw",
                                      "--format=s16le",
                                      "--rate=" + std::to_string(Rate),
                                      "--channels=2",
                                      "--latency-msec=20"};
        if (!server_.isEmpty())
            args.push_back("--server=" + server_.toStdString());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int spawned = posix_spawnp(&parec_, "parec", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            parec_ = -1;
            close(fds[0]);
            return false;
        }
        fd_ = fds[0];
        reader_ = std::thread([this] { Read(); });
        return WaitForFrames(Rate / 10, 5000);
    }

    // Frames recorded so far, counted from the start.
    std::int64_t Frames() const
    {
        std::lock_guard lock(mutex_);
        return first_ + static_cast<std::int64_t>(levels_.size());
    }

    // Forgets the frames recorded so far (their count goes on), for a long recording.
    void Forget()
    {
        std::lock_guard lock(mutex_);
        first_ += static_cast<std::int64_t>(levels_.size());
        levels_.clear();
        arrivals_.clear();
    }

    // Waits, handling events, until `done` holds or timeoutMs have passed.
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs)
    {
        const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (done())
                return true;
            if (Clock::now() >= limit)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Waits until at least `frames` frames have been recorded in all.
    bool WaitForFrames(std::int64_t frames, int timeoutMs = 10000)
    {
        return WaitFor([&] { return Frames() >= frames; }, timeoutMs);
    }

    // Waits until a frame from `fromFrame` on is heard; that frame, or -1.
    std::int64_t WaitForSound(std::int64_t fromFrame, int timeoutMs)
    {
        std::int64_t found = -1;
        (void)WaitFor(
            [&] {
                found = FirstAbove(AudibleAbove, fromFrame, &fromFrame);
                return found >= 0;
            },
            timeoutMs);
        return found;
    }

    // When the first sound from `fromFrame` on that reached the monitor at `start` or
    // later did; nothing if none comes within timeoutMs. A sound that was on its way
    // before `start` (the tail of a stream just gone) is passed over.
    std::optional<Clock::time_point> WaitForSoundSince(Clock::time_point start,
                                                       std::int64_t fromFrame, int timeoutMs)
    {
        const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
            const std::int64_t heard =
                WaitForSound(fromFrame, std::max(0, static_cast<int>(left.count())));
            if (heard < 0)
                return std::nullopt;
            const std::optional<Clock::time_point> reached = ReachedMonitor(heard);
            if (!reached || *reached >= start)
                return reached;
            fromFrame = heard + 1;
        }
    }

    // The last frame from `fromFrame` on that is not silent, or fromFrame - 1.
    std::int64_t LastSound(std::int64_t fromFrame) const
    {
        std::lock_guard lock(mutex_);
        for (std::int64_t i = first_ + static_cast<std::int64_t>(levels_.size()) - 1;
             i >= std::max(fromFrame, first_); --i)
            if (levels_[static_cast<std::size_t>(i - first_)] > SilentBelow)
                return i;
        return fromFrame - 1;
    }

    // The loudest level of the frames from `fromFrame` up to `toFrame` still recorded.
    int PeakBetween(std::int64_t fromFrame, std::int64_t toFrame) const
    {
        std::lock_guard lock(mutex_);
        const std::int64_t end =
            std::min(toFrame, first_ + static_cast<std::int64_t>(levels_.size()));
        int peak = 0;
        for (std::int64_t i = std::max(fromFrame, first_); i < end; ++i)
            peak = std::max<int>(peak, levels_[static_cast<std::size_t>(i - first_)]);
        return peak;
    }

    // When the frame reached the sink's monitor: the moment its block arrived here,
    // less the frames after it in the block. Frames not recorded yet: nothing.
    std::optional<Clock::time_point> ReachedMonitor(std::int64_t frame) const
    {
        std::lock_guard lock(mutex_);
        const auto block = std::upper_bound(
            arrivals_.begin(), arrivals_.end(), frame,
            [](std::int64_t f, const Arrival& arrival) { return f < arrival.endFrame; });
        if (block == arrivals_.end())
            return std::nullopt;
        return block->at -
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                   static_cast<double>(block->endFrame - 1 - frame) / Rate));
    }

    // The cut-offs between fromFrame and toFrame still recorded: stretches of at least
    // minFrames frames of exact digital silence right after a heard frame (a note fading
    // out never falls from a heard level straight to zero). Their lengths, in frames.
    std::vector<std::int64_t> Dropouts(std::int64_t fromFrame, std::int64_t toFrame,
                                       std::int64_t minFrames) const
    {
        std::lock_guard lock(mutex_);
        const std::int64_t end =
            std::min(toFrame, first_ + static_cast<std::int64_t>(levels_.size()));
        std::vector<std::int64_t> dropouts;
        std::int64_t zeros = 0;
        bool afterSound = false; // the stretch of zeros began right after a heard frame
        int previous = 0;
        for (std::int64_t i = std::max(fromFrame, first_); i < end; ++i) {
            const int level = levels_[static_cast<std::size_t>(i - first_)];
            if (level == 0) {
                if (zeros++ == 0)
                    afterSound = previous > AudibleAbove;
            } else {
                if (afterSound && zeros >= minFrames)
                    dropouts.push_back(zeros);
                zeros = 0;
            }
            previous = level;
        }
        return dropouts;
    }

    // Waits until nothing has been heard for quietMs, counted in frames recorded.
    bool WaitQuiet(int quietMs, int timeoutMs)
    {
        return WaitFor(
            [&] {
                const std::int64_t quiet = static_cast<std::int64_t>(quietMs) * Rate / 1000;
                std::int64_t frames = 0;
                return FirstAbove(AudibleAbove, Frames() - quiet, &frames) < 0 &&
                       frames - quiet >= 0;
            },
            timeoutMs);
    }

private:
    struct Arrival
    {
        std::int64_t endFrame; // one past the block's last frame
        Clock::time_point at;
    };

    void Read()
    {
        constexpr std::size_t BytesPerFrame = 2 * sizeof(std::int16_t);
        unsigned char buffer[4096];
        std::size_t pending = 0; // bytes of an incomplete frame at the buffer's start
        for (;;) {
            const ssize_t got = read(fd_, buffer + pending, sizeof buffer - pending);
            if (got <= 0)
                return;
            const Clock::time_point now = Clock::now();
            const std::size_t bytes = pending + static_cast<std::size_t>(got);
            const std::size_t whole = bytes / BytesPerFrame * BytesPerFrame;
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < whole; i += BytesPerFrame) {
                std::int16_t left, right;
                std::memcpy(&left, buffer + i, sizeof left);
                std::memcpy(&right, buffer + i + 2, sizeof right);
                levels_.push_back(static_cast<std::uint16_t>(
                    std::max(std::abs(static_cast<int>(left)), std::abs(static_cast<int>(right)))));
            }
            arrivals_.push_back({first_ + static_cast<std::int64_t>(levels_.size()), now});
            pending = bytes - whole;
            std::memmove(buffer, buffer + whole, pending);
        }
    }

    // The first frame from `fromFrame` on above `level`, or -1; the frames looked at
    // end before *scannedTo.
    std::int64_t FirstAbove(int level, std::int64_t fromFrame, std::int64_t* scannedTo) const
    {
        std::lock_guard lock(mutex_);
        const std::int64_t end = first_ + static_cast<std::int64_t>(levels_.size());
        *scannedTo = std::max(fromFrame, end);
        for (std::int64_t i = std::max(fromFrame, first_); i < end; ++i)
            if (levels_[static_cast<std::size_t>(i - first_)] > level)
                return i;
        return -1;
    }

    QString sink_;
    QString server_;
    QString module_; // the null sink this monitor made, if it made one
    pid_t parec_ = -1;
    int fd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::int64_t first_ = 0;           // the frame levels_ starts with
    std::deque<std::uint16_t> levels_; // from first_ on
    std::deque<Arrival> arrivals_;     // of the blocks of levels_, in order
};

} // namespace testsupport
