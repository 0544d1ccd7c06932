#include "audio/midi_engine.h"

#include "audio/engine_backend.h"
#include "audio/midi_writer.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace audio {

namespace {

// The module is looked for beside the program (as built), in the program's folder of
// the library directory (as installed), then in the build's program folder, for the
// test programs and the benchmark, which are built elsewhere.
constexpr const char* ModuleFileName = TONIVEL_AUDIO_MODULE_FILE;
constexpr const char* ModuleInstallDir = TONIVEL_AUDIO_MODULE_INSTALL_DIR; // from the program
constexpr const char* ModuleBuildDir = TONIVEL_AUDIO_MODULE_BUILD_DIR;

const EngineBackendEntry& Backend()
{
    static std::mutex mutex;
    static const EngineBackendEntry* entry = nullptr;
    std::lock_guard lock(mutex);
    if (entry != nullptr) {
        return *entry;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::string> candidates;
    if (!error) {
        candidates.push_back((program.parent_path() / ModuleFileName).string());
        candidates.push_back((program.parent_path() / ModuleInstallDir / ModuleFileName)
                                 .lexically_normal()
                                 .string());
    }
    candidates.push_back((std::filesystem::path(ModuleBuildDir) / ModuleFileName).string());
    std::string firstError;
    for (const std::string& candidate : candidates) {
        // Never closed: a driver stuck on a frozen sound server may still run its code.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            if (firstError.empty()) {
                firstError = dlerror();
            }
            continue;
        }
        using EntryFunction = const EngineBackendEntry* (*)();
        auto function = reinterpret_cast<EntryFunction>(dlsym(handle, TONIVEL_AUDIO_BACKEND_ENTRY));
        if (function != nullptr) {
            entry = function();
            return *entry;
        }
    }
    throw MidiEngineError(EngineFault::NoModule,
                          std::string("o módulo de som ") + ModuleFileName +
                              " não foi encontrado junto ao programa; reinstale o programa (" +
                              firstError + ")");
}

// The programs a recording chooses, each once.
std::vector<int> ProgramsUsed(const MidiSummary& summary)
{
    std::vector<int> programs;
    for (const MidiProgramChange& change : summary.programChanges) {
        if (std::ranges::find(programs, change.program) == programs.end()) {
            programs.push_back(change.program);
        }
    }
    return programs;
}

long long LastNoteEnd(const MidiSummary& summary)
{
    long long end = 0;
    for (const MidiNote& note : summary.notes) {
        end = std::max<long long>(end, note.endTick);
    }
    return end;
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
    return Backend().driverOrder();
}

struct MidiEngine::Impl
{
    EngineOutput output = EngineOutput::Offline;
    double sampleRate = 44100.0;
    std::unique_ptr<EngineBackend> backend;
    // The loaded recording as the synthesizer gets it, and the tick of its last note-off.
    std::optional<std::vector<std::uint8_t>> recording;
    long long recordingEnd = 0;
    std::vector<int> recordingPrograms;
};

MidiEngine::MidiEngine(const EngineOptions& options) : impl_(std::make_unique<Impl>())
{
    impl_->output = options.output;
    impl_->sampleRate = options.sampleRate;
    impl_->backend.reset(Backend().create(options));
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

void MidiEngine::ProbeOutput(std::chrono::milliseconds wait)
{
    impl_->backend->ProbeOutput(wait);
}

void MidiEngine::CloseIdleOutput()
{
    impl_->backend->CloseIdleOutput();
}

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

std::optional<MidiEngineError> MidiEngine::TakeOutputFailure()
{
    return impl_->backend->TakeOutputFailure();
}

void MidiEngine::Load(CheckedMidiFile recording)
{
    // The file work happens here, on the caller's thread, before the player changes.
    std::vector<std::uint8_t> bytes = CanonicalMidiBytes(recording.summary);
    impl_->backend->Stop();
    impl_->recording = std::move(bytes);
    impl_->recordingEnd = LastNoteEnd(recording.summary);
    impl_->recordingPrograms = ProgramsUsed(recording.summary);
}

void MidiEngine::Unload()
{
    impl_->backend->Stop();
    impl_->recording.reset();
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
    impl_->backend->Start(*impl_->recording, impl_->recordingEnd, impl_->recordingPrograms);
}

void MidiEngine::PlayClip(const CheckedMidiFile& clip)
{
    impl_->backend->Start(CanonicalMidiBytes(clip.summary), LastNoteEnd(clip.summary),
                          ProgramsUsed(clip.summary));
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
        const std::size_t frames = std::min(Block, left.size() - done);
        impl_->backend->Render(left.data() + done, right.data() + done, static_cast<int>(frames));
    }
}

PlaybackTimes MidiEngine::LastPlayback() const
{
    return impl_->backend->LastPlayback();
}

} // namespace audio
