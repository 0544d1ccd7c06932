/*
 * Turns checked MIDI data into what a synthesizer backend plays, and passes control calls on to
 * that backend, which comes from the loaded engine module. Load keeps the converted recording,
 * Play starts it from its beginning, and PlayClip converts and starts a passage without keeping
 * it. Shared gives one engine to callers that hold it at the same time. Replacing or unloading a
 * large recording calls an optional hook after the old data is dropped.
 */
#include "audio/midi_engine.h"

#include "audio/engine_backend.h"
#include "audio/engine_module.h"
#include "audio/platform.h"
#include "midi/midi_writer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace audio {

using midi::CanonicalMidiBytes;
using midi::CheckedMidiSummary;
using midi::MidiNote;
using midi::MidiProgramChange;
using midi::MidiSummary;

namespace {

// Reading a recording and playing it take memory many times its size (the reader's
// lists, the synthesizer's parsed events), freed when it is replaced.
constexpr std::size_t LargeRecordingBytes = 256 * 1024;

std::atomic<void (*)()> largeRecordingReleased{nullptr};

void LargeRecordingReleased()
{
    // Read once into a local, so that the pointer tested is the one called even if another thread
    // replaces it in between.
    if (void (*released)() = largeRecordingReleased.load(std::memory_order_acquire)) {
        released();
    }
}

// The programs a recording chooses, each once.
std::vector<int> ProgramsUsed(const MidiSummary& summary)
{
    // The backend pins these before playing; a program left out would have its samples read on the
    // audio thread. Programs 0, 48, 0 give 0, 48.
    std::vector<int> programs;
    for (const MidiProgramChange& change : summary.programChanges) {
        if (std::ranges::find(programs, change.program) == programs.end()) {
            programs.push_back(change.program);
        }
    }
    return programs;
}

// The backend ends a playback once this tick is reached and no voice sounds. Notes need not be
// ordered by their end: ends of 960 and 480 give 960. Without notes the result is 0, which a
// player has reached from the start.
long long LastNoteEnd(const MidiSummary& summary)
{
    long long end = 0;
    for (const MidiNote& note : summary.notes) {
        end = std::max<long long>(end, note.endTick);
    }
    return end;
}

std::vector<int> MarkerTicks(const MidiSummary& summary)
{
    // The order is kept: the backend walks the list with one index and stops at the first tick
    // still ahead, so ticks must not decrease.
    std::vector<int> ticks;
    for (const midi::MidiMarker& marker : summary.markers) {
        ticks.push_back(static_cast<int>(marker.tick));
    }
    return ticks;
}

SynthFile ToSynthFile(const MidiSummary& summary)
{
    // The bytes are written anew from the summary, so the synthesizer does not get the file as it
    // was read.
    return {CanonicalMidiBytes(summary), LastNoteEnd(summary), ProgramsUsed(summary),
            MarkerTicks(summary)};
}

} // namespace

void OnLargeRecordingReleased(void (*released)())
{
    // One function is held: a later call replaces it, and null turns the notice off.
    largeRecordingReleased.store(released, std::memory_order_release);
}

const std::vector<std::filesystem::path>& StandardSoundfonts()
{
    static const std::vector<std::filesystem::path> soundfonts = platform::Soundfonts();
    return soundfonts;
}

std::vector<std::string> AudioDriverOrder()
{
    // Loads the module but creates no engine, so drivers can be listed without a soundfont.
    return LoadEngineModule().driverOrder();
}

struct MidiEngine::Impl
{
    // Remembered so that Render can refuse an engine that is not offline.
    EngineOutput output = EngineOutput::Offline;
    double sampleRate = 44100.0;
    std::unique_ptr<EngineBackend> backend;
    // The loaded recording as the synthesizer gets it.
    std::optional<SynthFile> recording;
};

MidiEngine::MidiEngine(const EngineOptions& options) : impl_(std::make_unique<Impl>())
{
    impl_->output = options.output;
    impl_->sampleRate = options.sampleRate;
    // create returns a plain pointer to a new object, which backend owns from here on. If it
    // throws, as when no soundfont is found, no engine comes into being.
    impl_->backend.reset(LoadEngineModule().create(options));
}

// Defaulted here, where Impl is complete, as unique_ptr needs in order to delete it.
MidiEngine::~MidiEngine() = default;

std::shared_ptr<MidiEngine> MidiEngine::Shared()
{
    static std::mutex mutex;
    // Does not keep the engine alive: it goes with its last holder, and the next call makes a new
    // one. The mutex is held through construction, so two threads calling at once get the same
    // engine.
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
    return impl_->backend->Soundfont();
}

std::string MidiEngine::AudioDriver() const
{
    return impl_->backend->AudioDriver();
}

double MidiEngine::SampleRate() const
{
    return impl_->sampleRate;
}

void MidiEngine::OpenOutput()
{
    impl_->backend->OpenOutput();
}

// True can also mean that the driver is still opening after the wait. A failure is thrown the
// first time and gives false once it has been told.
bool MidiEngine::ProbeOutput(std::chrono::milliseconds wait)
{
    return impl_->backend->ProbeOutput(wait);
}

void MidiEngine::CloseIdleOutput()
{
    impl_->backend->CloseIdleOutput();
}

// Not const: the backend first takes in what its output's worker has done, and a failure found
// there ends the playback.
bool MidiEngine::OutputOpen()
{
    return impl_->backend->OutputOpen();
}

bool MidiEngine::OutputOpening()
{
    return impl_->backend->OutputOpening();
}

bool MidiEngine::OutputSeen() const
{
    return impl_->backend->OutputSeen();
}

void MidiEngine::DropStalledOutput()
{
    impl_->backend->DropStalledOutput();
}

std::optional<OutputFailure> MidiEngine::TakeOutputFailure()
{
    return impl_->backend->TakeOutputFailure();
}

void MidiEngine::Load(CheckedMidiSummary recording)
{
    // The file work happens here, on the caller's thread, before the player changes.
    SynthFile file = ToSynthFile(recording.summary);
    // Both sizes are read before the move below: replacing 300 KiB with 10 KiB counts as large,
    // and so does the reverse.
    const bool large = file.bytes.size() > LargeRecordingBytes ||
                       (impl_->recording && impl_->recording->bytes.size() > LargeRecordingBytes);
    recording = {}; // only what the synthesizer plays is kept
    // The conversion is over by now; had it thrown, the former recording would still be loaded and
    // playing.
    impl_->backend->Stop();
    impl_->recording = std::move(file);
    if (large) {
        LargeRecordingReleased();
    }
}

void MidiEngine::Unload()
{
    // Read before reset drops the bytes. With nothing loaded this is false, yet Stop still
    // silences a clip.
    const bool large = impl_->recording && impl_->recording->bytes.size() > LargeRecordingBytes;
    impl_->backend->Stop();
    impl_->recording.reset();
    if (large) {
        LargeRecordingReleased();
    }
}

bool MidiEngine::Loaded() const
{
    return impl_->recording.has_value();
}

void MidiEngine::Play()
{
    if (!impl_->recording) {
        throw MidiEngineError(EngineFault::NotLoaded, "nenhuma gravação está aberta");
    }
    impl_->backend->Start(*impl_->recording);
}

void MidiEngine::PlayClip(const CheckedMidiSummary& clip)
{
    // The loaded recording is untouched, so Play can start it afterwards. The converted clip is a
    // temporary that ends with this call: a backend must not keep references into it.
    impl_->backend->Start(ToSynthFile(clip.summary));
}

void MidiEngine::Stop()
{
    impl_->backend->Stop();
}

bool MidiEngine::Playing() const
{
    return impl_->backend->Playing();
}

int MidiEngine::PlaybackTick() const
{
    return impl_->backend->PlaybackTick();
}

void MidiEngine::Render(std::span<float> left, std::span<float> right)
{
    if (impl_->output != EngineOutput::Offline) {
        throw std::logic_error("MidiEngine::Render needs an offline engine");
    }
    if (left.size() != right.size()) {
        throw std::invalid_argument("MidiEngine::Render needs channels of equal length");
    }
    // Blocks of the size an audio driver would ask for, so that the end is seen with
    // the same resolution.
    constexpr std::size_t Block = 64;
    for (std::size_t done = 0; done < left.size(); done += Block) {
        // 150 frames are rendered as 64, 64 and 22; empty spans render nothing.
        const std::size_t frames = std::min(Block, left.size() - done);
        impl_->backend->Render(left.data() + done, right.data() + done, static_cast<int>(frames));
    }
}

PlaybackTimes MidiEngine::LastPlayback() const
{
    // The times belong to the latest Start; firstSound and end hold a moment only when sounded and
    // ended are true.
    return impl_->backend->LastPlayback();
}

unsigned MidiEngine::Listen(std::function<void()> listener)
{
    return impl_->backend->Listen(std::move(listener));
}

void MidiEngine::StopListening(unsigned listener)
{
    impl_->backend->StopListening(listener);
}

} // namespace audio
