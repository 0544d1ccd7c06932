// What any client gets from each sound server, with nothing of Tonivel in the way: a
// bare playback stream that starts sounding a square wave, from that moment to the first
// sound at the null sink's monitor, on a private PulseAudio and a private PipeWire side
// by side. Cold: the stream is made at that moment (the server is connected to first,
// as a fresh output does); warm: a stream is already playing silence. Through the
// PulseAudio protocol with the buffer our synthesizer's driver asks for (512 frames) and
// with the smallest the protocol allows, and, on PipeWire, through its own protocol.
// The moment of each start falls anywhere in the sink's cycle (a random wait before it).
//
//   tonivel_bench_streams [RUNS]

#include "bench/bare_pipewire_stream.h"
#include "bench/bench_support.h"
#include "support/sink_monitor.h"
#include "support/sound_server.h"

#include <pulse/pulseaudio.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Milliseconds;
using testsupport::PrivateSoundServer;
using testsupport::SinkMonitor;

constexpr int Rate = 44100;

float SquareWave(unsigned long frame)
{
    return (frame / 50) % 2 ? 0.5f : -0.5f;
}

// Moments are kept as nanoseconds of the monotonic clock (the C side's CLOCK_MONOTONIC),
// 0 for none yet.
long long NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::optional<Clock::time_point> Moment(long long nanoseconds)
{
    if (nanoseconds == 0) {
        return std::nullopt;
    }
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// A stream of the PulseAudio protocol on its own threaded main loop, as an asynchronous
// client makes it.
class BarePulseStream
{
public:
    BarePulseStream() : loop_(pa_threaded_mainloop_new()) {}
    ~BarePulseStream()
    {
        DropStream();
        pa_threaded_mainloop_stop(loop_);
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }
    BarePulseStream(const BarePulseStream&) = delete;
    BarePulseStream& operator=(const BarePulseStream&) = delete;

    // Connects to the server PULSE_SERVER names; false if it does not answer.
    bool Connect()
    {
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "bare stream");
        pa_context_set_state_callback(
            context_,
            [](pa_context*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            loop_);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            return false;
        }
        pa_threaded_mainloop_lock(loop_);
        pa_threaded_mainloop_start(loop_);
        pa_context_state_t state;
        while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(state)) {
            pa_threaded_mainloop_wait(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
        return state == PA_CONTEXT_READY;
    }

    // Makes a stream asking for `bufferFrames` in the server, refilled `requestFrames` at
    // a time (0: the server's choice). Returns at once.
    void Stream(int bufferFrames, int requestFrames, bool loud)
    {
        Loud(loud);
        pa_threaded_mainloop_lock(loop_);
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, Rate, 2};
        stream_ = pa_stream_new(context_, "bare stream", &format, nullptr);
        pa_stream_set_write_callback(stream_, &BarePulseStream::Write, this);
        constexpr auto ServerChoice = static_cast<std::uint32_t>(-1);
        constexpr std::uint32_t FrameBytes = 2 * sizeof(float);
        pa_buffer_attr buffer{};
        buffer.maxlength = ServerChoice;
        buffer.tlength = static_cast<std::uint32_t>(bufferFrames) * FrameBytes;
        buffer.prebuf = ServerChoice;
        buffer.minreq = requestFrames > 0 ? static_cast<std::uint32_t>(requestFrames) * FrameBytes
                                          : ServerChoice;
        buffer.fragsize = ServerChoice;
        pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr);
        pa_threaded_mainloop_unlock(loop_);
    }

    void Loud(bool loud)
    {
        firstLoud_.store(0);
        loud_.store(loud);
    }

    // When the first loud block since the last switch was made.
    std::optional<Clock::time_point> FirstLoud() const { return Moment(firstLoud_.load()); }

    void DropStream()
    {
        pa_threaded_mainloop_lock(loop_);
        if (stream_ != nullptr) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
    }

private:
    // The main loop's thread: fills what the server asks for.
    static void Write(pa_stream* stream, size_t bytes, void* data)
    {
        auto* self = static_cast<BarePulseStream*>(data);
        void* target = nullptr;
        if (pa_stream_begin_write(stream, &target, &bytes) < 0 || target == nullptr) {
            return;
        }
        const bool loud = self->loud_.load();
        if (loud && self->firstLoud_.load() == 0) {
            self->firstLoud_.store(NowNanoseconds());
        }
        auto* samples = static_cast<float*>(target);
        for (size_t i = 0; i < bytes / (2 * sizeof(float)); ++i) {
            const float level = loud ? SquareWave(self->frame_++) : 0.0f;
            samples[2 * i] = level;
            samples[2 * i + 1] = level;
        }
        pa_stream_write(stream, target, bytes, nullptr, 0, PA_SEEK_RELATIVE);
    }

    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<bool> loud_{false};
    std::atomic<long long> firstLoud_{0};
    unsigned long frame_ = 0;
};

struct Figures
{
    std::vector<double> toMonitor; // start to the first sound at the monitor
    std::vector<double> toBlock;   // start to the first loud block made
};

// One way of starting a sound: `prepare` before the moment (untimed), `start` at it,
// `firstLoud` when its first loud block was made, `finish` after it was heard.
struct Way
{
    std::function<bool()> prepare;
    std::function<void()> start;
    std::function<std::optional<Clock::time_point>()> firstLoud;
    std::function<void()> finish;
};

bool Measure(SinkMonitor& monitor, Way way, int runs, bench::RandomPause& pause, Figures& figures)
{
    // The first start wakes the sink and is not counted.
    for (int i = -1; i < runs; ++i) {
        if (!monitor.WaitQuiet(300, 10000) || !way.prepare()) {
            return false;
        }
        pause.Wait();
        const std::int64_t from = monitor.Frames();
        const Clock::time_point start = Clock::now();
        way.start();
        const auto reached = monitor.WaitForSoundSince(start, from, i < 0 ? 10000 : 5000);
        const auto made = way.firstLoud();
        way.finish();
        if (!reached || !made) {
            std::fprintf(stderr, "run %d: %s\n", i,
                         !reached ? "nothing at the monitor" : "no loud block made");
            return false;
        }
        if (i >= 0) {
            figures.toMonitor.push_back(Milliseconds(*reached - start));
            figures.toBlock.push_back(Milliseconds(*made - start));
        }
        monitor.Forget();
    }
    return true;
}

Way PulseCold(std::unique_ptr<BarePulseStream>& stream, int bufferFrames, int requestFrames)
{
    return {[&stream] { return true; },
            [&stream, bufferFrames, requestFrames] {
                stream = std::make_unique<BarePulseStream>();
                if (stream->Connect()) {
                    stream->Stream(bufferFrames, requestFrames, true);
                }
            },
            [&stream] { return stream->FirstLoud(); }, [&stream] { stream.reset(); }};
}

Way PulseWarm(std::unique_ptr<BarePulseStream>& stream, int bufferFrames, int requestFrames)
{
    return {[&stream, bufferFrames, requestFrames] {
                stream = std::make_unique<BarePulseStream>();
                if (!stream->Connect()) {
                    return false;
                }
                stream->Stream(bufferFrames, requestFrames, false);
                bench::WaitFor([] { return false; }, 300);
                return true;
            },
            [&stream] { stream->Loud(true); }, [&stream] { return stream->FirstLoud(); },
            [&stream] { stream.reset(); }};
}

constexpr int PipeWireLatency = 256;

Way PipeWireCold(bare_pipewire*& pipewire, const std::string& socket)
{
    return {[] { return true; },
            [&pipewire, socket] {
                pipewire = bare_pipewire_connect(socket.c_str());
                if (pipewire != nullptr) {
                    bare_pipewire_stream(pipewire, PipeWireLatency, Rate, 1);
                }
            },
            [&pipewire] {
                return pipewire ? Moment(bare_pipewire_first_loud(pipewire)) : std::nullopt;
            },
            [&pipewire] {
                if (pipewire != nullptr) {
                    bare_pipewire_close(pipewire);
                }
                pipewire = nullptr;
            }};
}

Way PipeWireWarm(bare_pipewire*& pipewire, const std::string& socket)
{
    return {[&pipewire, socket] {
                pipewire = bare_pipewire_connect(socket.c_str());
                if (pipewire == nullptr) {
                    return false;
                }
                bare_pipewire_stream(pipewire, PipeWireLatency, Rate, 0);
                bench::WaitFor([] { return false; }, 300);
                return true;
            },
            [&pipewire] { bare_pipewire_loud(pipewire, 1); },
            [&pipewire] { return Moment(bare_pipewire_first_loud(pipewire)); },
            [&pipewire] {
                bare_pipewire_close(pipewire);
                pipewire = nullptr;
            }};
}

// One way of starting a stream, with its figures on each server.
struct Row
{
    const char* label;
    bool pipewireOnly;
    std::function<Way(std::unique_ptr<BarePulseStream>&, bare_pipewire*&, const std::string&)> way;
    Figures figures[2] = {};
};

constexpr const char* Servers[] = {"pulseaudio", "pipewire"};

std::vector<Row> Ways()
{
    std::vector<Row> rows;
    rows.push_back({"PulseAudio protocol, 512 frames, cold", false,
                    [](auto& pulse, auto&, auto&) { return PulseCold(pulse, 512, 0); }});
    rows.push_back({"PulseAudio protocol, 128 frames, cold", false,
                    [](auto& pulse, auto&, auto&) { return PulseCold(pulse, 128, 32); }});
    rows.push_back({"PulseAudio protocol, 512 frames, warm", false,
                    [](auto& pulse, auto&, auto&) { return PulseWarm(pulse, 512, 0); }});
    rows.push_back({"PulseAudio protocol, 128 frames, warm", false,
                    [](auto& pulse, auto&, auto&) { return PulseWarm(pulse, 128, 32); }});
    rows.push_back(
        {"PipeWire protocol, 256 frames, cold", true,
         [](auto&, auto& pipewire, auto& socket) { return PipeWireCold(pipewire, socket); }});
    rows.push_back(
        {"PipeWire protocol, 256 frames, warm", true,
         [](auto&, auto& pipewire, auto& socket) { return PipeWireWarm(pipewire, socket); }});
    return rows;
}

// Every way on one server, started privately for it; false, said why, when the server
// fails. A way that is never heard is said on its own and left without figures.
bool MeasureOn(int s, std::vector<Row>& rows, int runs, bench::RandomPause& pause)
{
    PrivateSoundServer server(QString::fromUtf8(Servers[s]));
    if (!server.Start()) {
        std::fprintf(stderr, "the %s server did not start\n", Servers[s]);
        return false;
    }
    const std::unique_ptr<SinkMonitor> monitor = server.Monitor();
    if (!monitor->Start()) {
        std::fprintf(stderr, "parec records nothing on %s\n", Servers[s]);
        return false;
    }
    const std::string socket = (server.Folder() + "/pipewire-0").toStdString();
    for (Row& row : rows) {
        if (row.pipewireOnly && s == 0) {
            continue;
        }
        std::unique_ptr<BarePulseStream> pulse;
        bare_pipewire* pipewire = nullptr;
        if (!Measure(*monitor, row.way(pulse, pipewire, socket), runs, pause, row.figures[s])) {
            // The other ways still give their figures; this one's cells show a dash.
            std::fprintf(stderr, "%s: nothing heard on %s\n", row.label, Servers[s]);
            row.figures[s] = {};
        }
    }
    return true;
}

void PrintRows(const std::vector<Row>& rows, int runs)
{
    std::printf("A bare stream's start to its first sound at the monitor (medians of %d; ms):\n",
                runs);
    std::printf("  %-44s %12s %12s\n", "", Servers[0], Servers[1]);
    auto cell = [](const std::vector<double>& values) {
        char text[16] = "-";
        if (!values.empty()) {
            std::snprintf(text, sizeof text, "%.1f", bench::Summarise(values).median);
        }
        return std::string(text);
    };
    for (const Row& row : rows) {
        std::printf("  %-44s %12s %12s\n", row.label, cell(row.figures[0].toMonitor).c_str(),
                    cell(row.figures[1].toMonitor).c_str());
        std::printf("  %-44s %12s %12s\n", "    of which to the first block made",
                    cell(row.figures[0].toBlock).c_str(), cell(row.figures[1].toBlock).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    bench::RandomPause pause;
    std::vector<Row> rows = Ways();
    for (int s = 0; s < 2; ++s)
        if (!MeasureOn(s, rows, runs, pause))
            return 1;
    PrintRows(rows, runs);
    return 0;
}
