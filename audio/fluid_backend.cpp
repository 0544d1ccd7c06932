// The synthesizer module: FluidSynth behind EngineBackend, loaded by MidiEngine.

#include "audio/engine_backend.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace audio {

namespace {

using Clock = PlaybackTimes::Clock;

// The synthesizer library logs from any of its threads; nothing of it reaches the
// terminal, but its last error is kept for our own messages, and errors are counted
// so that a driver whose thread gave up after an error is noticed at once.
std::mutex synthLogMutex;
char synthLastError[512];
std::atomic<unsigned> synthErrors{0};

void KeepSynthError(int level, const char* message, void*)
{
    if (level > FLUID_ERR || message == nullptr) {
        return;
    }
    synthErrors.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(synthLogMutex);
    std::snprintf(synthLastError, sizeof synthLastError, "%s", message);
}

void ClearSynthError()
{
    std::lock_guard lock(synthLogMutex);
    synthLastError[0] = '\0';
}

std::string LastSynthError()
{
    std::lock_guard lock(synthLogMutex);
    return synthLastError;
}

void QuietSynthLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, KeepSynthError, nullptr);
        }
    });
}

constexpr int MidiChannels = 16;
constexpr int PercussionChannel = 9;
constexpr int AcousticGrandPiano = 0;

// A driver that has rendered nothing for this long while something plays is taken as
// lost (its sound server froze); after an error of the library, this much sooner. A
// new stream may wait about half a second for an idle sink to start: a driver younger
// than YoungBlocks blocks gets longer.
constexpr auto StalledAfter = std::chrono::milliseconds(700);
constexpr auto StalledWhileYoung = std::chrono::milliseconds(2000);
constexpr unsigned YoungBlocks = 100;
constexpr auto StalledAfterError = std::chrono::milliseconds(100);
// How long the engine's end waits for its driver's thread to close, so that the stream
// is gone before the process ends; a driver stuck on its sound server is left to the
// process's end. Other closes do not wait: the driver closes on a thread of its own.
constexpr auto CloseWait = std::chrono::milliseconds(300);
// How long opening waits for a sound server that does not answer.
constexpr auto OpenWait = std::chrono::seconds(3);

std::string WithSynthError(std::string reason)
{
    const std::string detail = LastSynthError();
    if (!detail.empty()) {
        reason += " (" + detail + ")";
    }
    return reason;
}

std::vector<std::string> DriverOrder()
{
    QuietSynthLog();
    std::vector<std::string> compiled;
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr) {
        return compiled;
    }
    fluid_settings_foreach_option(
        settings, "audio.driver", &compiled, [](void* data, const char*, const char* option) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(option);
        });
    delete_fluid_settings(settings);

    std::vector<std::string> order;
    for (const char* preferred : {"pulseaudio", "alsa"}) {
        if (std::ranges::find(compiled, preferred) != compiled.end()) {
            order.emplace_back(preferred);
        }
    }
    for (const std::string& name : compiled) {
        // "file" writes the sound into a file in the working directory: not an output.
        if (name != "file" && std::ranges::find(order, name) == order.end()) {
            order.push_back(name);
        }
    }
    return order;
}

class FluidBackend;

// What one audio driver's thread reaches. It outlives the backend when the driver is
// stuck on its sound server: once detached, the thread renders silence and never
// touches the backend again.
struct DriverLink
{
    std::mutex gate; // held by the driver's thread while it renders
    bool detached = false;
    FluidBackend* backend = nullptr;
    std::atomic<unsigned> blocks{0}; // blocks asked for so far
};

// Closes a driver on a thread of its own, waiting for it at most `wait`.
void CloseDriver(fluid_audio_driver_t* driver, DriverLink* link, Clock::duration wait)
{
    struct Closing
    {
        std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
    };
    auto closing = std::make_shared<Closing>();
    std::thread([driver, link, closing] {
        delete_fluid_audio_driver(driver);
        delete link;
        std::lock_guard lock(closing->mutex);
        closing->closed = true;
        closing->done.notify_all();
    }).detach();
    std::unique_lock lock(closing->mutex);
    closing->done.wait_for(lock, wait, [&] { return closing->closed; });
}

class FluidBackend final : public EngineBackend
{
public:
    explicit FluidBackend(const EngineOptions& options)
        : output_(options.output), drivers_(options.drivers)
    {
        QuietSynthLog();
        ClearSynthError();
        if (drivers_.empty()) {
            drivers_ = DriverOrder();
        }
        settings_ = new_fluid_settings();
        if (settings_ == nullptr) {
            Release();
            throw MidiEngineError(EngineFault::SynthFailed,
                                  WithSynthError("o sintetizador não pôde ser criado"));
        }
        fluid_settings_setnum(settings_, "synth.sample-rate", options.sampleRate);
        fluid_settings_setint(settings_, "audio.period-size", options.periodFrames);
        fluid_settings_setint(settings_, "audio.periods", options.periods);
        // Samples are read when their preset is chosen: the piano alone, not the whole bank.
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        // A dry piano: the sound ends with its last voice and stops dead when stopped.
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        fluid_settings_setint(settings_, "synth.polyphony", 128);
        // A reset would bring back the drum kit on channel 10; channels are reset by Play.
        fluid_settings_setint(settings_, "player.reset-synth", 0);

        synth_ = new_fluid_synth(settings_);
        if (synth_ == nullptr) {
            Release();
            throw MidiEngineError(EngineFault::SynthFailed,
                                  WithSynthError("o sintetizador não pôde ser criado"));
        }
        try {
            LoadSoundfont(options.soundfonts);
        } catch (...) {
            Release();
            throw;
        }
    }

    ~FluidBackend() override { Release(); }

    const std::filesystem::path& Soundfont() const override { return soundfont_; }
    std::string AudioDriver() const override { return driverName_; }

    void OpenOutput() override
    {
        if (output_ != EngineOutput::AudioDriver) {
            return;
        }
        // A driver whose thread gave up after an error since it opened is replaced.
        if (driver_ != nullptr && synthErrors.load(std::memory_order_relaxed) != errorsAtOpen_) {
            DropDriver();
        }
        if (driver_ != nullptr) {
            return;
        }
        std::string tried, firstError;
        for (const std::string& name : drivers_) {
            ClearSynthError();
            if (OpenDriver(name)) {
                return;
            }
            // The preferred driver's error says most about the system's sound.
            if (firstError.empty()) {
                firstError = LastSynthError();
                if (!firstError.empty()) {
                    firstError = name + ": " + firstError;
                }
            }
            tried += (tried.empty() ? "" : ", ") + name;
        }
        std::string reason = "nenhuma saída de áudio está disponível (tentadas: " + tried + ")";
        if (!firstError.empty()) {
            reason += " (detalhe: " + firstError + ")";
        }
        throw MidiEngineError(EngineFault::NoAudioOutput, reason);
    }

    void ReleaseOutput() override
    {
        if (driver_ != nullptr && !Playing()) {
            DropDriver();
        }
    }

    bool OutputOpen() const override { return driver_ != nullptr; }

    void WatchOutput() override
    {
        if (driver_ == nullptr || !Playing()) {
            return;
        }
        const unsigned blocks = link_->blocks.load(std::memory_order_relaxed);
        const Clock::time_point now = Clock::now();
        if (blocks != watchedBlocks_) {
            watchedBlocks_ = blocks;
            watchedAt_ = now;
            return;
        }
        const bool error = synthErrors.load(std::memory_order_relaxed) != errorsAtOpen_;
        const auto limit = error                  ? StalledAfterError
                           : blocks < YoungBlocks ? StalledWhileYoung
                                                  : StalledAfter;
        if (now - watchedAt_ >= limit) {
            Stop();
            DropDriver();
        }
    }

    void Start(const std::vector<std::uint8_t>& bytes, long long lastNoteEnd) override
    {
        OpenOutput();
        ClearSynthError();
        {
            // The driver's thread renders silence while this is held: a few
            // microseconds, with no file work (the bytes were made beforehand).
            std::lock_guard lock(renderMutex_);
            StopLocked();
            ResetChannelsLocked();
            // A player plays one file once: every playback gets a new one.
            player_ = new_fluid_player(synth_);
            if (player_ == nullptr) {
                throw MidiEngineError(EngineFault::SynthFailed,
                                      WithSynthError("o tocador MIDI não pôde ser criado"));
            }
            if (fluid_player_add_mem(player_, bytes.data(), bytes.size()) != FLUID_OK ||
                fluid_player_play(player_) != FLUID_OK) {
                delete_fluid_player(player_);
                player_ = nullptr;
                throw MidiEngineError(EngineFault::SynthFailed,
                                      WithSynthError("o tocador MIDI não pôde começar"));
            }
            lastNoteEnd_ = lastNoteEnd;
            sounded_ = false;
            firstSound_.store(0, std::memory_order_relaxed);
            end_.store(0, std::memory_order_relaxed);
            failed_.store(false, std::memory_order_relaxed);
            play_ = Clock::now();
            playing_.store(true, std::memory_order_release);
        }
        watchedBlocks_ = link_ != nullptr ? link_->blocks.load(std::memory_order_relaxed) : 0;
        watchedAt_ = Clock::now();
    }

    void Stop() override
    {
        std::lock_guard lock(renderMutex_);
        StopLocked();
    }

    bool Playing() const override { return playing_.load(std::memory_order_acquire); }

    // The player is created and deleted only on this thread, which reads its position
    // without the lock; the driver's thread only advances it.
    int PlaybackTick() const override
    {
        if (player_ == nullptr || !Playing()) {
            return -1;
        }
        return fluid_player_get_current_tick(player_);
    }

    void Render(float* left, float* right, int frames) override
    {
        std::lock_guard lock(renderMutex_);
        RenderLocked(frames, left, right);
    }

    PlaybackTimes LastPlayback() const override
    {
        PlaybackTimes times;
        times.play = play_;
        const long long first = firstSound_.load(std::memory_order_acquire);
        const long long end = end_.load(std::memory_order_acquire);
        times.sounded = first != 0;
        times.firstSound = Clock::time_point(Clock::duration(first));
        times.ended = end != 0;
        times.end = Clock::time_point(Clock::duration(end));
        times.failed = failed_.load(std::memory_order_acquire);
        return times;
    }

    // The driver's thread: it never waits. A block during which the user-interface
    // thread changes the player is silent.
    static int DriverCallback(void* data, int frames, int, float*[], int outputs, float* out[])
    {
        if (outputs < 2) {
            return FLUID_FAILED;
        }
        auto* link = static_cast<DriverLink*>(data);
        link->blocks.fetch_add(1, std::memory_order_relaxed);
        std::unique_lock gate(link->gate, std::try_to_lock);
        if (gate.owns_lock() && !link->detached) {
            std::unique_lock render(link->backend->renderMutex_, std::try_to_lock);
            if (render.owns_lock()) {
                link->backend->RenderLocked(frames, out[0], out[1]);
                return FLUID_OK;
            }
        }
        std::memset(out[0], 0, sizeof(float) * static_cast<std::size_t>(frames));
        std::memset(out[1], 0, sizeof(float) * static_cast<std::size_t>(frames));
        return FLUID_OK;
    }

private:
    static long long Now() { return Clock::now().time_since_epoch().count(); }

    void Release()
    {
        if (driver_ != nullptr) {
            DropDriver(CloseWait);
        }
        if (player_ != nullptr) {
            delete_fluid_player(player_);
            player_ = nullptr;
        }
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
            synth_ = nullptr;
        }
        if (settings_ != nullptr && !keepSettings_) {
            delete_fluid_settings(settings_);
            settings_ = nullptr;
        }
    }

    void LoadSoundfont(const std::vector<std::filesystem::path>& candidates)
    {
        for (const std::filesystem::path& candidate : candidates) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(candidate, error)) {
                continue;
            }
            if (!fluid_is_soundfont(candidate.c_str())) {
                continue;
            }
            // Without resetting the presets only the piano's samples are read below
            // (the samples load with their preset), which keeps the first open fast.
            const int id = fluid_synth_sfload(synth_, candidate.c_str(), 0);
            if (id == FLUID_FAILED) {
                continue;
            }
            if (SelectPianoEverywhere() != FLUID_OK) {
                fluid_synth_sfunload(synth_, id, 0);
                continue;
            }
            soundfont_ = candidate;
            return;
        }
        std::string tried;
        for (const std::filesystem::path& candidate : candidates) {
            tried += (tried.empty() ? "" : ", ") + candidate.string();
        }
        throw MidiEngineError(EngineFault::NoSoundfont,
                              "nenhum banco de sons General MIDI foi encontrado (procurado em " +
                                  tried + ")");
    }

    // Every channel, the percussion channel included, plays the acoustic grand piano,
    // so that no drum kit is ever loaded.
    int SelectPianoEverywhere()
    {
        fluid_synth_set_channel_type(synth_, PercussionChannel, CHANNEL_TYPE_MELODIC);
        for (int channel = 0; channel < MidiChannels; ++channel) {
            fluid_synth_bank_select(synth_, channel, 0);
            if (fluid_synth_program_change(synth_, channel, AcousticGrandPiano) != FLUID_OK) {
                return FLUID_FAILED;
            }
        }
        return FLUID_OK;
    }

    // Opens one driver on a thread of its own, so that a sound server that accepts the
    // connection and then never answers cannot hold this thread for ever.
    bool OpenDriver(const std::string& name)
    {
        if (fluid_settings_setstr(settings_, "audio.driver", name.c_str()) != FLUID_OK) {
            return false;
        }
        struct Opening
        {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            bool abandoned = false;
            fluid_audio_driver_t* driver = nullptr;
        };
        auto opening = std::make_shared<Opening>();
        auto* link = new DriverLink;
        link->backend = this;
        std::thread([opening, link, settings = settings_] {
            fluid_audio_driver_t* driver =
                new_fluid_audio_driver2(settings, &FluidBackend::DriverCallback, link);
            std::unique_lock lock(opening->mutex);
            opening->finished = true;
            if (!opening->abandoned) {
                opening->driver = driver;
                opening->done.notify_all();
                return;
            }
            // Given up on: the link is detached already; close what opened late.
            lock.unlock();
            if (driver != nullptr) {
                delete_fluid_audio_driver(driver);
            }
            delete link;
        }).detach();

        std::unique_lock lock(opening->mutex);
        if (!opening->done.wait_for(lock, OpenWait, [&] { return opening->finished; })) {
            opening->abandoned = true;
            lock.unlock();
            std::lock_guard gate(link->gate);
            link->detached = true;
            // The opening thread may still read the settings: they are never deleted.
            keepSettings_ = true;
            return false;
        }
        if (opening->driver == nullptr) {
            delete link;
            return false;
        }
        driver_ = opening->driver;
        link_ = link;
        driverName_ = name;
        errorsAtOpen_ = synthErrors.load(std::memory_order_relaxed);
        watchedBlocks_ = link->blocks.load(std::memory_order_relaxed);
        watchedAt_ = Clock::now();
        return true;
    }

    // Detaches the driver's thread from the synthesizer, then closes the driver,
    // waiting for it at most `wait`.
    void DropDriver(Clock::duration wait = Clock::duration::zero())
    {
        {
            std::lock_guard gate(link_->gate);
            link_->detached = true;
        }
        CloseDriver(driver_, link_, wait);
        driver_ = nullptr;
        link_ = nullptr;
    }

    void RenderLocked(int frames, float* left, float* right)
    {
        fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
        if (!playing_.load(std::memory_order_relaxed) || player_ == nullptr) {
            return;
        }
        const int voices = fluid_synth_get_active_voice_count(synth_);
        if (!sounded_ && voices > 0) {
            sounded_ = true;
            firstSound_.store(Now(), std::memory_order_release);
        }
        // The player itself reports the end only seconds after the last voice died:
        // the end is when the last note has been released and no voice sounds any more.
        const int tick = fluid_player_get_current_tick(player_);
        const bool lastNotePlayed = tick >= lastNoteEnd_;
        const bool done = fluid_player_get_status(player_) == FLUID_PLAYER_DONE;
        if ((lastNotePlayed && voices == 0) || done) {
            if (done && !lastNotePlayed) {
                failed_.store(true, std::memory_order_relaxed);
            }
            end_.store(Now(), std::memory_order_release);
            playing_.store(false, std::memory_order_release);
        }
    }

    void StopLocked()
    {
        playing_.store(false, std::memory_order_release);
        if (player_ != nullptr) {
            delete_fluid_player(player_);
            player_ = nullptr;
        }
        fluid_synth_all_sounds_off(synth_, -1);
    }

    // What one recording set up on the channels does not reach the next one.
    void ResetChannelsLocked()
    {
        constexpr int ResetAllControllers = 121;
        constexpr int ChannelVolume = 7;
        constexpr int Pan = 10;
        for (int channel = 0; channel < MidiChannels; ++channel) {
            fluid_synth_cc(synth_, channel, ResetAllControllers, 0);
            fluid_synth_cc(synth_, channel, ChannelVolume, 100);
            fluid_synth_cc(synth_, channel, Pan, 64);
            fluid_synth_bank_select(synth_, channel, 0);
            fluid_synth_program_change(synth_, channel, AcousticGrandPiano);
        }
    }

    EngineOutput output_;
    std::vector<std::string> drivers_;
    fluid_settings_t* settings_ = nullptr;
    bool keepSettings_ = false;
    fluid_synth_t* synth_ = nullptr;
    std::filesystem::path soundfont_;

    // Only the user-interface thread changes these.
    fluid_audio_driver_t* driver_ = nullptr;
    DriverLink* link_ = nullptr;
    std::string driverName_;
    unsigned errorsAtOpen_ = 0;
    unsigned watchedBlocks_ = 0;
    Clock::time_point watchedAt_;
    Clock::time_point play_;

    // Held while rendering and while the player changes.
    std::mutex renderMutex_;
    fluid_player_t* player_ = nullptr;
    long long lastNoteEnd_ = 0;
    bool sounded_ = false;
    std::atomic<bool> playing_{false};
    // Moments of the playback as nanoseconds of the steady clock, 0 before they happen;
    // the driver's thread stores each once.
    std::atomic<long long> firstSound_{0};
    std::atomic<long long> end_{0};
    std::atomic<bool> failed_{false};
};

EngineBackend* Create(const EngineOptions& options)
{
    return new FluidBackend(options);
}

const EngineBackendEntry entry{&Create, &DriverOrder, &LastSynthError};

} // namespace

} // namespace audio

extern "C" __attribute__((visibility("default"))) const audio::EngineBackendEntry*
tonivel_audio_backend_entry()
{
    return &audio::entry;
}
