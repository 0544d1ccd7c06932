// The synthesizer module: FluidSynth behind EngineBackend, loaded by MidiEngine. The
// synthesizer and its player live here; the audio output's life is AudioOutput's.

#include "audio/audio_output.h"
#include "audio/engine_backend.h"
#include "audio/engine_news.h"
#include "audio/platform.h"
#include "audio/synth_log.h"
#include "midi/midi_format.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

namespace audio {

namespace {

// How long the sound may ring on after the last note-off before the playback ends all
// the same. The piano's release dies within about a second; the synthesizer's count of
// active voices, which normally ends a playback, can stay above zero for good after
// voices were stolen in a dense file.
constexpr double ReleaseSeconds = 2.0;
constexpr int PercussionChannel = 9;

std::string WithDetail(std::string reason, const std::string& detail)
{
    if (!detail.empty()) {
        reason += " (" + detail + ")";
    }
    return reason;
}

std::vector<std::string> DriverOrder()
{
    QuietSynthLog();
    const std::vector<std::string> compiled = CompiledDrivers();
    std::vector<std::string> order;
    for (const char* preferred : platform::PreferredDrivers()) {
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

class FluidBackend final : public EngineBackend, public Renderer
{
public:
    explicit FluidBackend(const EngineOptions& options)
        : outputKind_(options.output),
          releaseFrames_(static_cast<long long>(options.sampleRate * ReleaseSeconds))
    {
        QuietSynthLog();
        ThreadErrors errors;
        settings_.reset(new_fluid_settings(), &delete_fluid_settings);
        if (!settings_) {
            throw MidiEngineError(EngineFault::SynthFailed,
                                  WithDetail("o sintetizador não pôde ser criado", errors.Last()));
        }
        fluid_settings_t* settings = settings_.get();
        fluid_settings_setnum(settings, "synth.sample-rate", options.sampleRate);
        fluid_settings_setint(settings, "audio.period-size", options.periodFrames);
        fluid_settings_setint(settings, "audio.periods", options.periods);
        fluid_settings_setint(settings, "audio.realtime-prio", options.realtimePriority);
        // Every call into the synthesizer is made under renderMutex_: its own lock on
        // every call would only add work to the audio thread.
        fluid_settings_setint(settings, "synth.threadsafe-api", 0);
        // Samples are read when their preset is chosen: the piano alone, not the whole
        // bank. The presets a recording chooses are pinned before it plays (Start), so
        // that no sample is read on the audio thread.
        fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings, "synth.lock-memory", 0);
        // General MIDI: bank selects are ignored, so a recording chooses among the 128
        // programs of bank 0 only.
        fluid_settings_setstr(settings, "synth.midi-bank-select", "gm");
        // A dry piano: the sound ends with its last voice and stops dead when stopped.
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        fluid_settings_setint(settings, "synth.polyphony", 128);
        // A reset would bring back the drum kit on channel 10; channels are reset by Play.
        fluid_settings_setint(settings, "player.reset-synth", 0);

        synth_ = new_fluid_synth(settings);
        if (synth_ == nullptr) {
            throw MidiEngineError(EngineFault::SynthFailed,
                                  WithDetail("o sintetizador não pôde ser criado", errors.Last()));
        }
        try {
            LoadSoundfont(options.soundfonts);
        } catch (...) {
            DeleteSynth();
            throw;
        }
        if (outputKind_ == EngineOutput::AudioDriver) {
            output_ = std::make_unique<AudioOutput>(
                settings_, options.drivers.empty() ? DriverOrder() : options.drivers, *this,
                options, news_);
        }
    }

    ~FluidBackend() override
    {
        // No listener is called from here on.
        watch_.reset();
        // The driver's thread is detached from the synthesizer before it goes.
        output_.reset();
        DeleteSynth();
    }

    const std::filesystem::path& Soundfont() const override { return soundfont_; }
    std::string AudioDriver() const override { return output_ ? output_->DriverName() : ""; }

    void OpenOutput() override
    {
        if (output_) {
            output_->Open();
            Settle();
        }
    }

    bool ProbeOutput(std::chrono::milliseconds wait) override
    {
        if (!output_ || output_->IsOpen()) {
            return true;
        }
        probing_ = true;
        output_->Open();
        output_->AwaitOpening(wait);
        Settle();
        if (std::optional<OutputFailure> failure = TakeOutputFailure()) {
            if (!failure->toldBefore) {
                throw failure->error;
            }
            return false;
        }
        return true;
    }

    void CloseIdleOutput() override
    {
        Settle();
        if (output_ && !Playing()) {
            output_->Close();
        }
    }

    bool OutputOpen() override
    {
        Settle();
        return output_ && output_->IsOpen();
    }

    bool OutputOpening() override
    {
        Settle();
        return output_ && output_->IsOpening();
    }

    bool OutputSeen() const override { return output_ && !output_->DriverName().empty(); }

    void DropStalledOutput() override
    {
        Settle();
        if (!output_ || !output_->CloseIfStalled(Playing())) {
            return;
        }
        if (!reopened_) {
            // The sound asked for is not lost: it goes on through a new stream.
            reopened_ = true;
            output_->Open();
            Settle();
            return;
        }
        Stop();
        failure_ = output_->StoppedReason();
    }

    std::optional<OutputFailure> TakeOutputFailure() override
    {
        Settle();
        if (!failure_) {
            return std::nullopt;
        }
        NoteSoundWorked();
        bool& told = failureOfProbe_ ? probeFailureTold_ : failureTold_;
        OutputFailure failure{MidiEngineError(EngineFault::NoAudioOutput, *failure_), told};
        told = true;
        failure_.reset();
        return failure;
    }

    void Start(const SynthFile& file) override
    {
        ThreadErrors errors;
        probing_ = false;
        reopened_ = false;
        failure_.reset();
        NoteSoundWorked();
        // Copied here, so that the driver's thread is held only while it is swapped in.
        std::vector<int> markerTicks = file.markerTicks;
        const std::vector<std::uint8_t>& bytes = file.bytes;
        {
            // The driver's thread renders silence while this is held: the file is read
            // and its first block made here, so that the audio thread only plays it.
            std::lock_guard lock(renderMutex_);
            StopLocked();
            PinPresetsLocked(file.programs);
            ResetChannelsLocked();
            // A player plays one file once: every playback gets a new one.
            player_ = new_fluid_player(synth_);
            if (player_ == nullptr) {
                throw MidiEngineError(
                    EngineFault::SynthFailed,
                    WithDetail("o tocador MIDI não pôde ser criado", errors.Last()));
            }
            fluid_player_set_tick_callback(player_, &FluidBackend::PlayerMoved, &playerStarted_);
            playerStarted_ = false;
            if (fluid_player_add_mem(player_, bytes.data(), bytes.size()) != FLUID_OK ||
                fluid_player_play(player_) != FLUID_OK) {
                delete_fluid_player(player_);
                player_ = nullptr;
                throw MidiEngineError(EngineFault::SynthFailed,
                                      WithDetail("o tocador MIDI não pôde começar", errors.Last()));
            }
            if (!PreRollLocked()) {
                delete_fluid_player(player_);
                player_ = nullptr;
                throw MidiEngineError(EngineFault::SynthFailed,
                                      "o sintetizador não conseguiu ler o arquivo");
            }
            lastNoteEnd_ = file.lastNoteEnd;
            markerTicks_.swap(markerTicks);
            nextMarker_ = 0;
            framesAfterLastNote_ = 0;
            sounded_ = false;
            tick_.store(-1, std::memory_order_relaxed);
            firstSound_.store(0, std::memory_order_relaxed);
            end_.store(0, std::memory_order_relaxed);
            failed_.store(false, std::memory_order_relaxed);
            play_ = Clock::now();
            playing_.store(true, std::memory_order_release);
        }
        if (output_) {
            output_->Open();
            Settle();
            output_->RestartStallWatch();
        }
    }

    void Stop() override
    {
        std::lock_guard lock(renderMutex_);
        StopLocked();
    }

    bool Playing() const override { return playing_.load(std::memory_order_acquire); }

    int PlaybackTick() const override
    {
        return Playing() ? tick_.load(std::memory_order_acquire) : -1;
    }

    void Render(float* left, float* right, int frames) override
    {
        std::lock_guard lock(renderMutex_);
        RenderLocked(frames, left, right);
    }

    unsigned Listen(std::function<void()> listener) override
    {
        return watch_->Add(std::move(listener));
    }

    void StopListening(unsigned listener) override { watch_->Remove(listener); }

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

private:
    static long long Now() { return Clock::now().time_since_epoch().count(); }

    // A playback has been heard since the last output failure was taken: the next one
    // is told again.
    void NoteSoundWorked()
    {
        if (firstSound_.load(std::memory_order_acquire) != 0) {
            failureTold_ = false;
            probeFailureTold_ = false;
        }
    }

    // The driver's thread, through its link.
    bool TryRender(int frames, float* left, float* right) override
    {
        std::unique_lock render(renderMutex_, std::try_to_lock);
        if (!render.owns_lock()) {
            return false;
        }
        RenderLocked(frames, left, right);
        return true;
    }

    // Takes in what the output's worker has done since. An output opened only to see
    // that there is one is closed again; a failure ends the sound that waited for it.
    void Settle()
    {
        if (!output_) {
            return;
        }
        if (std::optional<std::string> failure = output_->Settle()) {
            failureOfProbe_ = probing_;
            probing_ = false;
            Stop();
            failure_ = std::move(failure);
            return;
        }
        if (probing_ && output_->IsOpen()) {
            probing_ = false;
            if (!Playing()) {
                output_->Close();
            }
        }
    }

    void DeleteSynth()
    {
        if (player_ != nullptr) {
            delete_fluid_player(player_);
            player_ = nullptr;
        }
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
            synth_ = nullptr;
        }
    }

    void LoadSoundfont(const std::vector<std::filesystem::path>& candidates)
    {
        for (const std::filesystem::path& candidate : candidates) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(candidate, error)) {
                continue;
            }
            const std::string file = platform::Utf8Path(candidate);
            if (!fluid_is_soundfont(file.c_str())) {
                continue;
            }
            // Without resetting the presets only the piano's samples are read below
            // (the samples load with their preset), which keeps the first open fast.
            const int id = fluid_synth_sfload(synth_, file.c_str(), 0);
            if (id == FLUID_FAILED) {
                continue;
            }
            if (SelectPianoEverywhere() != FLUID_OK ||
                fluid_synth_pin_preset(synth_, id, 0, midi::smf::AcousticGrandPiano) != FLUID_OK) {
                fluid_synth_sfunload(synth_, id, 0);
                continue;
            }
            soundfont_ = candidate;
            soundfontId_ = id;
            return;
        }
        std::string tried;
        for (const std::filesystem::path& candidate : candidates) {
            tried += (tried.empty() ? "" : ", ") + platform::Utf8Path(candidate);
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
        for (int channel = 0; channel < midi::smf::Channels; ++channel) {
            fluid_synth_bank_select(synth_, channel, 0);
            if (fluid_synth_program_change(synth_, channel, midi::smf::AcousticGrandPiano) !=
                FLUID_OK) {
                return FLUID_FAILED;
            }
        }
        return FLUID_OK;
    }

    // Keeps the samples of the programs a recording chooses in memory while it plays,
    // so that a program change on the audio thread reads nothing from disk. A program
    // the soundfont lacks plays as the piano, which stays pinned for good.
    void PinPresetsLocked(const std::vector<int>& programs)
    {
        for (int program : programs) {
            if (program != midi::smf::AcousticGrandPiano &&
                std::ranges::find(pinned_, program) == pinned_.end() &&
                fluid_synth_pin_preset(synth_, soundfontId_, 0, program) == FLUID_OK) {
                pinned_.push_back(program);
            }
        }
        // Those of an earlier recording are let go once silent (StopLocked ran).
        std::erase_if(pinned_, [&](int program) {
            if (std::ranges::find(programs, program) != programs.end()) {
                return false;
            }
            fluid_synth_unpin_preset(synth_, soundfontId_, 0, program);
            return true;
        });
    }

    // The player reads its file and starts the notes of its first tick in the first
    // block rendered after Play: one frame is rendered here to have that done on this
    // thread. The rest of the block is what the output gets first.
    bool PreRollLocked()
    {
        float left = 0.0f, right = 0.0f;
        // The synthesizer renders 64 frames at a time and hands out what it has left of
        // a block first: within 64 frames a new block, and the player's first step, come.
        for (int frame = 0; frame < 64 && !playerStarted_; ++frame) {
            fluid_synth_write_float(synth_, 1, &left, 0, 1, &right, 0, 1);
        }
        return playerStarted_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
    }

    static int PlayerMoved(void* started, int)
    {
        *static_cast<bool*>(started) = true;
        return FLUID_OK;
    }

    // Under renderMutex_, on the driver's thread or (offline) the caller's: never
    // allocates, never waits. Tells the news once the player's tick has passed a marker
    // or the playback has ended.
    void RenderLocked(int frames, float* left, float* right)
    {
        fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
        if (!playing_.load(std::memory_order_relaxed) || player_ == nullptr) {
            return;
        }
        const int tick = fluid_player_get_current_tick(player_);
        tick_.store(tick, std::memory_order_release);
        bool news = false;
        while (nextMarker_ < markerTicks_.size() && markerTicks_[nextMarker_] <= tick) {
            ++nextMarker_;
            news = true;
        }
        const int voices = fluid_synth_get_active_voice_count(synth_);
        if (!sounded_ && voices > 0) {
            sounded_ = true;
            firstSound_.store(Now(), std::memory_order_release);
        }
        // The player itself reports the end only seconds after the last voice died:
        // the end is when the last note has been released and no voice sounds any more.
        const bool lastNotePlayed = tick >= lastNoteEnd_;
        if (lastNotePlayed) {
            framesAfterLastNote_ += frames;
        }
        const bool released = framesAfterLastNote_ > releaseFrames_;
        const bool done = fluid_player_get_status(player_) == FLUID_PLAYER_DONE;
        if ((lastNotePlayed && (voices == 0 || released)) || done) {
            if (released) {
                fluid_synth_all_sounds_off(synth_, -1);
            }
            if (done && !lastNotePlayed) {
                failed_.store(true, std::memory_order_relaxed);
            }
            end_.store(Now(), std::memory_order_release);
            playing_.store(false, std::memory_order_release);
            news = true;
        }
        if (news) {
            news_->Tell();
        }
    }

    void StopLocked()
    {
        if (playing_.exchange(false, std::memory_order_acq_rel)) {
            news_->Tell();
        }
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
        for (int channel = 0; channel < midi::smf::Channels; ++channel) {
            fluid_synth_cc(synth_, channel, ResetAllControllers, 0);
            fluid_synth_cc(synth_, channel, ChannelVolume, 100);
            fluid_synth_cc(synth_, channel, Pan, 64);
            fluid_synth_program_change(synth_, channel, midi::smf::AcousticGrandPiano);
        }
    }

    EngineOutput outputKind_;
    // Told by the driver's thread, the output's worker and Stop; shared with the worker,
    // which may outlive the engine.
    std::shared_ptr<EngineNews> news_ = std::make_shared<EngineNews>();
    std::optional<NewsWatch> watch_{std::in_place, news_};
    // Shared with the output's worker, which reads them while it opens a driver; the
    // synthesizer is deleted before them.
    std::shared_ptr<fluid_settings_t> settings_;
    fluid_synth_t* synth_ = nullptr;
    std::filesystem::path soundfont_;
    int soundfontId_ = 0;
    std::unique_ptr<AudioOutput> output_;

    // Only the thread that owns the engine touches these.
    bool probing_ = false;
    bool reopened_ = false; // the playback's driver stalled once and was replaced
    // An output failure has been taken with no playback heard since: one of the check
    // at a first Open (which leaves Play disabled), or one of a sound asked for. Each is
    // told once, so that the first sound asked for after the check still says why.
    bool failureTold_ = false;
    bool probeFailureTold_ = false;
    bool failureOfProbe_ = false; // the failure at hand is the check's
    std::optional<std::string> failure_;
    Clock::time_point play_;

    // Held while rendering and while the player changes.
    std::mutex renderMutex_;
    fluid_player_t* player_ = nullptr;
    std::vector<int> pinned_; // programs other than the piano
    bool playerStarted_ = false;
    long long lastNoteEnd_ = 0;
    std::vector<int> markerTicks_; // of the file playing
    std::size_t nextMarker_ = 0;   // the first the player's tick has not passed yet
    const long long releaseFrames_;
    long long framesAfterLastNote_ = 0; // rendered since the last note-off
    bool sounded_ = false;
    std::atomic<bool> playing_{false};
    // The player's tick after the last block rendered, -1 before the first.
    std::atomic<int> tick_{-1};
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
