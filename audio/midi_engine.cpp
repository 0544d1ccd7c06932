#include "audio/midi_engine.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

namespace audio {

namespace {

// The synthesizer library logs from any of its threads; nothing of it reaches the
// terminal, but its last error is kept for our own messages.
std::mutex synthLogMutex;
char synthLastError[512];

void KeepSynthError(int level, const char* message, void*)
{
    if (level > FLUID_ERR || message == nullptr) {
        return;
    }
    std::lock_guard lock(synthLogMutex);
    std::snprintf(synthLastError, sizeof synthLastError, "%s", message);
}

void ClearSynthError()
{
    std::lock_guard lock(synthLogMutex);
    synthLastError[0] = '\0';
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

// A sample above this (-60 dBFS) counts as sound.
constexpr float AudibleLevel = 0.001f;

constexpr int MidiChannels = 16;
constexpr int PercussionChannel = 9;
constexpr int AcousticGrandPiano = 0;

std::string WithSynthError(std::string reason)
{
    const std::string detail = MidiEngine::LastSynthError();
    if (!detail.empty()) {
        reason += " (" + detail + ")";
    }
    return reason;
}

} // namespace

const std::vector<std::filesystem::path>& StandardSoundfonts()
{
    static const std::vector<std::filesystem::path> soundfonts{
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3",
    };
    return soundfonts;
}

std::vector<std::string> AudioDriverOrder()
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

struct MidiEngine::Impl
{
    EngineOutput output = EngineOutput::Offline;
    double sampleRate = 44100.0;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::filesystem::path soundfont;
    std::string driverName;

    // Held while rendering and while the player or the recording changes.
    mutable std::mutex renderMutex;
    fluid_player_t* player = nullptr;
    std::optional<CheckedMidiFile> recording;
    long long lastNoteEnd = 0; // tick of the last note-off of the file playing
    std::atomic<bool> playing{false};
    PlaybackTimes times;

    ~Impl()
    {
        // The driver's thread takes renderMutex: it is joined before anything it uses
        // goes, and without holding the lock.
        if (driver != nullptr) {
            delete_fluid_audio_driver(driver);
        }
        if (player != nullptr) {
            delete_fluid_player(player);
        }
        if (synth != nullptr) {
            delete_fluid_synth(synth);
        }
        if (settings != nullptr) {
            delete_fluid_settings(settings);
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
            const int id = fluid_synth_sfload(synth, candidate.c_str(), 0);
            if (id == FLUID_FAILED) {
                continue;
            }
            if (SelectPianoEverywhere() != FLUID_OK) {
                fluid_synth_sfunload(synth, id, 0);
                continue;
            }
            soundfont = candidate;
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
        fluid_synth_set_channel_type(synth, PercussionChannel, CHANNEL_TYPE_MELODIC);
        for (int channel = 0; channel < MidiChannels; ++channel) {
            fluid_synth_bank_select(synth, channel, 0);
            if (fluid_synth_program_change(synth, channel, AcousticGrandPiano) != FLUID_OK) {
                return FLUID_FAILED;
            }
        }
        return FLUID_OK;
    }

    void OpenDriver(const std::vector<std::string>& drivers)
    {
        std::string tried, firstError;
        for (const std::string& name : drivers) {
            ClearSynthError();
            if (fluid_settings_setstr(settings, "audio.driver", name.c_str()) == FLUID_OK) {
                driver = new_fluid_audio_driver2(settings, &Impl::DriverCallback, this);
                if (driver != nullptr) {
                    driverName = name;
                    return;
                }
            }
            // The preferred driver's error says most about the system's sound.
            if (firstError.empty()) {
                firstError = MidiEngine::LastSynthError();
                if (!firstError.empty()) {
                    firstError = name + ": " + firstError;
                }
            }
            tried += (tried.empty() ? "" : ", ") + name;
        }
        std::string reason = "nenhuma saída de áudio está disponível (tentadas: " + tried;
        if (!firstError.empty()) {
            reason += "; " + firstError;
        }
        throw MidiEngineError(EngineFault::NoAudioOutput, reason + ")");
    }

    static int DriverCallback(void* data, int frames, int, float*[], int outputs, float* out[])
    {
        if (outputs < 2) {
            return FLUID_FAILED;
        }
        auto* impl = static_cast<Impl*>(data);
        std::lock_guard lock(impl->renderMutex);
        impl->RenderLocked(frames, out[0], out[1]);
        return FLUID_OK;
    }

    void RenderLocked(int frames, float* left, float* right)
    {
        fluid_synth_write_float(synth, frames, left, 0, 1, right, 0, 1);
        if (!playing.load(std::memory_order_relaxed) || player == nullptr) {
            return;
        }
        const PlaybackTimes::Clock::time_point now = PlaybackTimes::Clock::now();
        if (!times.sounded) {
            for (int i = 0; i < frames; ++i) {
                if (std::fabs(left[i]) > AudibleLevel || std::fabs(right[i]) > AudibleLevel) {
                    times.firstSound = now;
                    times.sounded = true;
                    break;
                }
            }
        }
        // The player itself reports the end only seconds after the last voice died:
        // the end is when the last note has been released and no voice sounds any more.
        const bool lastNotePlayed = fluid_player_get_current_tick(player) >= lastNoteEnd;
        if ((lastNotePlayed && fluid_synth_get_active_voice_count(synth) == 0) ||
            fluid_player_get_status(player) == FLUID_PLAYER_DONE) {
            times.end = now;
            times.ended = true;
            playing.store(false, std::memory_order_release);
        }
    }

    // A player plays one file once: every playback gets a new one, from the file's
    // checked bytes (the player would accept a path it cannot read).
    void StartLocked(const CheckedMidiFile& file)
    {
        StopLocked();
        ResetChannelsLocked();
        ClearSynthError();
        player = new_fluid_player(synth);
        if (player == nullptr) {
            throw MidiEngineError(EngineFault::SynthFailed,
                                  WithSynthError("o tocador MIDI não pôde ser criado"));
        }
        if (fluid_player_add_mem(player, file.bytes.data(), file.bytes.size()) != FLUID_OK ||
            fluid_player_play(player) != FLUID_OK) {
            delete_fluid_player(player);
            player = nullptr;
            throw MidiEngineError(EngineFault::SynthFailed,
                                  WithSynthError("o tocador MIDI não pôde começar"));
        }
        lastNoteEnd = 0;
        for (const MidiNote& note : file.summary.notes) {
            lastNoteEnd = std::max<long long>(lastNoteEnd, note.endTick);
        }
        times = PlaybackTimes{};
        times.play = PlaybackTimes::Clock::now();
        playing.store(true, std::memory_order_release);
    }

    void StopLocked()
    {
        playing.store(false, std::memory_order_release);
        if (player != nullptr) {
            delete_fluid_player(player);
            player = nullptr;
        }
        fluid_synth_all_sounds_off(synth, -1);
    }

    // What one recording set up on the channels does not reach the next one.
    void ResetChannelsLocked()
    {
        constexpr int ResetAllControllers = 121;
        constexpr int ChannelVolume = 7;
        constexpr int Pan = 10;
        for (int channel = 0; channel < MidiChannels; ++channel) {
            fluid_synth_cc(synth, channel, ResetAllControllers, 0);
            fluid_synth_cc(synth, channel, ChannelVolume, 100);
            fluid_synth_cc(synth, channel, Pan, 64);
            fluid_synth_bank_select(synth, channel, 0);
            fluid_synth_program_change(synth, channel, AcousticGrandPiano);
        }
    }
};

MidiEngine::MidiEngine(const EngineOptions& options) : impl_(std::make_unique<Impl>())
{
    QuietSynthLog();
    ClearSynthError();
    Impl& impl = *impl_;
    impl.output = options.output;
    impl.sampleRate = options.sampleRate;

    impl.settings = new_fluid_settings();
    if (impl.settings == nullptr) {
        throw MidiEngineError(EngineFault::SynthFailed,
                              WithSynthError("o sintetizador não pôde ser criado"));
    }
    fluid_settings_setnum(impl.settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setint(impl.settings, "audio.period-size", options.periodFrames);
    fluid_settings_setint(impl.settings, "audio.periods", options.periods);
    // Samples are read when their preset is chosen: the piano alone, not the whole bank.
    fluid_settings_setint(impl.settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(impl.settings, "synth.lock-memory", 0);
    // A dry piano: the sound ends with its last voice and stops dead when stopped.
    fluid_settings_setint(impl.settings, "synth.reverb.active", 0);
    fluid_settings_setint(impl.settings, "synth.chorus.active", 0);
    fluid_settings_setint(impl.settings, "synth.polyphony", 128);
    // A reset would bring back the drum kit on channel 10; channels are reset by Play.
    fluid_settings_setint(impl.settings, "player.reset-synth", 0);

    impl.synth = new_fluid_synth(impl.settings);
    if (impl.synth == nullptr) {
        throw MidiEngineError(EngineFault::SynthFailed,
                              WithSynthError("o sintetizador não pôde ser criado"));
    }
    impl.LoadSoundfont(options.soundfonts);
    if (options.output == EngineOutput::AudioDriver) {
        impl.OpenDriver(options.drivers);
    }
}

MidiEngine::~MidiEngine() = default;

std::shared_ptr<MidiEngine> MidiEngine::Shared()
{
    static std::mutex mutex;
    static std::weak_ptr<MidiEngine> current;
    std::lock_guard lock(mutex);
    std::shared_ptr<MidiEngine> engine = current.lock();
    if (!engine) {
        engine = std::make_shared<MidiEngine>();
        current = engine;
    }
    return engine;
}

const std::filesystem::path& MidiEngine::Soundfont() const
{
    return impl_->soundfont;
}

const std::string& MidiEngine::AudioDriver() const
{
    return impl_->driverName;
}

double MidiEngine::SampleRate() const
{
    return impl_->sampleRate;
}

void MidiEngine::Load(CheckedMidiFile recording)
{
    std::lock_guard lock(impl_->renderMutex);
    impl_->StopLocked();
    impl_->recording = std::move(recording);
}

void MidiEngine::Unload()
{
    std::lock_guard lock(impl_->renderMutex);
    impl_->StopLocked();
    impl_->recording.reset();
}

bool MidiEngine::Loaded() const
{
    std::lock_guard lock(impl_->renderMutex);
    return impl_->recording.has_value();
}

void MidiEngine::Play()
{
    Impl& impl = *impl_;
    std::lock_guard lock(impl.renderMutex);
    if (!impl.recording) {
        throw MidiEngineError(EngineFault::SynthFailed, "nenhuma gravação está aberta");
    }
    impl.StartLocked(*impl.recording);
}

void MidiEngine::PlayClip(const CheckedMidiFile& clip)
{
    std::lock_guard lock(impl_->renderMutex);
    impl_->StartLocked(clip);
}

void MidiEngine::Stop()
{
    std::lock_guard lock(impl_->renderMutex);
    impl_->StopLocked();
}

bool MidiEngine::Playing() const
{
    return impl_->playing.load(std::memory_order_acquire);
}

int MidiEngine::PlaybackTick() const
{
    std::lock_guard lock(impl_->renderMutex);
    if (impl_->player == nullptr || !impl_->playing.load(std::memory_order_relaxed)) {
        return -1;
    }
    return fluid_player_get_current_tick(impl_->player);
}

void MidiEngine::Render(std::span<float> left, std::span<float> right)
{
    if (impl_->output != EngineOutput::Offline) {
        throw std::logic_error("MidiEngine::Render needs an offline engine");
    }
    if (left.size() != right.size()) {
        throw std::invalid_argument("MidiEngine::Render needs channels of equal length");
    }
    std::lock_guard lock(impl_->renderMutex);
    // Blocks of the size an audio driver would ask for, so that the end is seen with
    // the same resolution.
    constexpr std::size_t Block = 64;
    for (std::size_t done = 0; done < left.size(); done += Block) {
        const std::size_t frames = std::min(Block, left.size() - done);
        impl_->RenderLocked(static_cast<int>(frames), left.data() + done, right.data() + done);
    }
}

PlaybackTimes MidiEngine::LastPlayback() const
{
    std::lock_guard lock(impl_->renderMutex);
    return impl_->times;
}

std::string MidiEngine::LastSynthError()
{
    std::lock_guard lock(synthLogMutex);
    return synthLastError;
}

} // namespace audio
