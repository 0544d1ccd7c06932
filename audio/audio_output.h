#pragma once

// The life of one engine's audio output: a driver of the synthesizer library opened,
// watched, closed and, when its sound server does not answer, given up. Opening and
// closing happen on a worker thread of the output's own, in the order asked, so that
// the thread that asks (the user-interface thread) never waits on the sound server.

#include "audio/engine_news.h"
#include "audio/midi_engine.h"
#include "audio/synth_log.h"

#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace audio {

using Clock = PlaybackTimes::Clock;

// What a driver's thread renders through.
class Renderer
{
public:
    // Renders `frames` frames unless that would mean waiting; false to have silence.
    virtual bool TryRender(int frames, float* left, float* right) = 0;

protected:
    ~Renderer() = default;
};

struct DriverLink;
struct OutputOpening;
struct OutputWorker;

class AudioOutput
{
public:
    // `settings` are shared with the worker, which reads them while a driver opens, and
    // so is `news`, told when an opening has succeeded or failed.
    AudioOutput(std::shared_ptr<fluid_settings_t> settings, std::vector<std::string> drivers,
                Renderer& renderer, const EngineOptions& options, std::shared_ptr<EngineNews> news);
    // Gives up an opening and closes the driver, waiting for that at most a short,
    // bounded time: a driver stuck on its sound server is left to the process's end.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts opening a driver, the drivers tried in turn, unless one is open or opening.
    // An open driver whose thread has stopped asking for sound (its server went away or
    // froze) is closed first. While an opening given up on still holds the worker, the
    // new one fails at once, as that one did. Never waits.
    void Open();
    // Waits at most `wait` for the opening to succeed or fail. For a refusal that comes
    // at once; a sound server that does not answer takes longer than that.
    void AwaitOpening(Clock::duration wait);
    // Takes in a driver that has opened, and gives up an opening past its time. Returns
    // why no driver could be had, once, when an opening has failed or was given up.
    std::optional<std::string> Settle();
    // Closes the driver on the worker. Never waits.
    void Close();
    // Closes the driver if it has rendered nothing for a while though something plays
    // (`sounding`): its sound server went away or froze. True if it was closed.
    bool CloseIfStalled(bool sounding);
    // Where the watch on the driver's blocks starts again (at Play).
    void RestartStallWatch();
    // Why a sound ended when its driver stalled a second time.
    std::string StoppedReason() const;

    bool IsOpen() const { return driver_ != nullptr; }
    bool IsOpening() const { return opening_ != nullptr; }
    // The driver opened last; empty before the first.
    const std::string& DriverName() const { return driverName_; }

private:
    // The open driver's thread has stopped asking for blocks, or logged an error.
    bool Silent() const;

    std::shared_ptr<fluid_settings_t> settings_;
    std::vector<std::string> drivers_;
    Renderer& renderer_;
    Clock::duration openWait_;
    std::function<void(OutputStep)> onStep_;
    std::shared_ptr<EngineNews> news_;
    std::shared_ptr<OutputWorker> worker_;

    // Only the thread that owns the output touches these.
    std::shared_ptr<OutputOpening> opening_;
    Clock::time_point openingDeadline_;
    // The last opening given up on, until its worker is done with it, and its driver.
    std::shared_ptr<OutputOpening> givenUp_;
    std::string givenUpDriver_;
    Clock::time_point openedAt_;
    fluid_audio_driver_t* driver_ = nullptr;
    std::shared_ptr<DriverLink> link_;
    std::string driverName_;
    unsigned errorsAtOpen_ = 0;
    unsigned watchedBlocks_ = 0;
    Clock::time_point watchedAt_;
};

// The audio drivers the library was built with, in its own order.
std::vector<std::string> CompiledDrivers();

} // namespace audio
