#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/midi_file.h"

namespace audio {

enum class EngineFault
{
    NoSoundfont,   // none of the General MIDI soundfonts could be loaded
    NoAudioOutput, // no audio driver opened
    SynthFailed,   // the synthesizer or a MIDI player could not be created
    NotLoaded,     // Play with no recording loaded
    NoModule,      // the synthesizer's module could not be loaded
};

// What went wrong in the engine. what() is a short Portuguese reason for the caller
// to put in its message. Thrown in the synthesizer's module and caught in the program:
// its type information is exported from both (engine_error.cpp holds its key function).
class __attribute__((visibility("default"))) MidiEngineError : public std::runtime_error
{
public:
    MidiEngineError(EngineFault fault, const std::string& reason)
        : std::runtime_error(reason), fault_(fault)
    {
    }
    ~MidiEngineError() override;
    EngineFault Fault() const { return fault_; }

private:
    EngineFault fault_;
};

// An audio output that could not be had.
struct OutputFailure
{
    MidiEngineError error; // NoAudioOutput, with why
    // A failure of the same kind (the first Open's check, or a sound asked for) was
    // already taken and no sound has worked since: the user has been told, and a box for
    // every sound asked for since would only repeat it.
    bool toldBefore = false;
};

enum class EngineOutput
{
    AudioDriver, // an audio driver's thread renders while something sounds
    Offline,     // nothing renders until the caller pulls samples with Render
};

// Called on the engine's thread once a large recording (over 256 KB as the synthesizer
// gets it) has been read, replaced or unloaded: the memory its reading and playing took
// is free again, and a program whose allocator keeps freed memory for reuse can give
// it back to the system here. None by default; the engine itself leaves the process's
// allocator alone.
void OnLargeRecordingReleased(void (*released)());

// The General MIDI soundfonts of the system, in the order they are tried.
const std::vector<std::filesystem::path>& StandardSoundfonts();

// The audio drivers of the synthesizer library in the order they are tried:
// pulseaudio, alsa, then the others it was built with (never the one writing a file).
// Loads the synthesizer's module.
std::vector<std::string> AudioDriverOrder();

// Points in the opening of an audio output, for tests that drive its threads in a
// given order.
enum class OutputStep
{
    Attempted, // worker: a driver has opened or failed, its outcome not yet handed over
    Finished,  // worker: the opening is over, every outcome handed over or cleaned up
    Abandoning // owner: the opening has just been given up, its driver not yet detached
};

struct EngineOptions
{
    EngineOutput output = EngineOutput::AudioDriver;
    std::vector<std::filesystem::path> soundfonts = StandardSoundfonts();
    // Empty: AudioDriverOrder().
    std::vector<std::string> drivers;
    double sampleRate = 44100.0;
    // Frames the audio driver asks for at a time, and how many such periods its buffer
    // holds. On two cores loaded with four busy processes, 512 frames (11.6 ms) cut the
    // sound now and then (a recording or a practice question in five, on PulseAudio);
    // 1024 frames (23 ms) gave no cut-off there on PulseAudio or PipeWire, with or
    // without the real-time priority below, and nor did 2048. A Play into a stream
    // already open waits behind its buffer: about 40 ms at 1024 frames, 65-85 ms at
    // 2048. A Play on a new stream is heard within 5-40 ms at 1024. The driver runs only
    // while something sounds and for a grace time after, so its cost when idle is none.
    int periodFrames = 1024;
    int periods = 2;
    // The real-time priority the driver's thread asks for (SCHED_FIFO), which it gets
    // where the system allows it; 0 for none.
    int realtimePriority = 60;
    // How long an audio output may take to open before it is given up and the sound
    // that waited for it is reported as having no output.
    std::chrono::milliseconds outputWait{3000};
    // Tests only: called at each step of an output's opening, on the thread taking it.
    std::function<void(OutputStep)> onOutputStep;
};

// A driver that has rendered nothing for StalledAfter while something plays is taken as
// lost (its sound server went away or froze): DropStalledOutput drops it; after an error
// on the driver's own thread, once StalledAfterError has passed. A new stream is young
// for YoungOutputFor after its first block, a time whatever the driver's period, and
// gets StalledWhileYoung meanwhile: an idle sink that a new stream wakes asks for
// nothing more for up to two seconds, once, within its first second (seen on the null
// sinks of PulseAudio and PipeWire).
inline constexpr std::chrono::milliseconds StalledAfter{700};
inline constexpr std::chrono::milliseconds StalledAfterError{100};
inline constexpr std::chrono::milliseconds StalledWhileYoung{2000};
inline constexpr std::chrono::milliseconds YoungOutputFor{3000};

// Moments of the last playback, for measurements.
struct PlaybackTimes
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point play;       // Play was called
    Clock::time_point firstSound; // the first block rendered for the output, voices sounding
    Clock::time_point end;        // the last note had been played and no voice sounded
    bool sounded = false;
    bool ended = false;
    // The synthesizer's player gave up before the last note (it could not read the file).
    bool failed = false;
};

// One synthesizer with its soundfont, playing one recording or clip at a time; for
// EngineOutput::AudioDriver also an audio driver, opened by Play and PlayClip (or
// OpenOutput) and closed by CloseIdleOutput. Every call comes from one thread (the
// user-interface thread), and none waits on the sound server: drivers open and close
// on a worker thread, and a playback sounds from when its driver is up. The driver's
// thread only renders: it never waits for the calling thread, never allocates, and
// renders silence for a block in which that thread is changing the player.
// The synthesizer itself is in a module loaded with the first engine.
class MidiEngine
{
public:
    // Loads the synthesizer's module, creates the synthesizer and loads the first
    // soundfont that loads; no audio driver yet. Throws MidiEngineError.
    explicit MidiEngine(const EngineOptions& options = {});
    // Closes the driver (waiting a bounded time for it), then releases the player and
    // the synthesizer.
    ~MidiEngine();
    MidiEngine(const MidiEngine&) = delete;
    MidiEngine& operator=(const MidiEngine&) = delete;

    // The engine with the audio driver shared by the whole program, created on the
    // first call while none is alive. It shuts down when the last holder lets go.
    static std::shared_ptr<MidiEngine> Shared();

    const std::filesystem::path& Soundfont() const;
    // The audio driver last opened; empty when offline or before the first one.
    std::string AudioDriver() const;
    double SampleRate() const;

    // Starts opening the audio driver unless one is open or opening (nothing for an
    // offline engine). Never waits: the driver is up once OutputOpen() says so, or
    // TakeOutputFailure() tells why it could not be had.
    void OpenOutput();
    // Opens the audio driver to learn whether there is one, and closes it again once
    // open unless something plays by then. Waits at most `wait` for the outcome, for a
    // refusal that comes at once. Throws MidiEngineError (NoAudioOutput) if every driver
    // has refused by then, unless that was told before (OutputFailure::toldBefore): then
    // it returns false. A later outcome comes through TakeOutputFailure().
    bool ProbeOutput(std::chrono::milliseconds wait);
    // Closes the audio driver unless something plays, so that no sound server stream,
    // thread or timer of the program is left. The next Play opens a new one. Never waits.
    void CloseIdleOutput();
    // An audio driver is open (one that has opened since is taken in here).
    bool OutputOpen();
    // An audio driver is being opened.
    bool OutputOpening();
    // An audio driver has opened at least once on this engine.
    bool OutputSeen() const;
    // To be called on news, and on a clock (a few times within StalledAfter) while
    // Playing() or OutputOpening(): when the driver stops rendering (its sound server
    // went away, restarted or froze), it is dropped and a new one opened, and the
    // playback goes on from where it stood once that one is up; if the new one stalls
    // too, the playback ends with a failure. An opening that has taken longer than
    // EngineOptions::outputWait is given up.
    void DropStalledOutput();
    // Why the audio output last asked for could not be had, once; the playback that
    // waited for it has been stopped.
    std::optional<OutputFailure> TakeOutputFailure();

    // Makes the recording the one that Play starts, stopping what was playing.
    void Load(midi::CheckedMidiSummary recording);
    // Stops what is playing and forgets the recording.
    void Unload();
    bool Loaded() const;

    // Plays the loaded recording from its beginning, as soon as the audio output is up:
    // the file is read and its first notes started here, off the audio thread. Never
    // waits on the sound server. Throws MidiEngineError.
    void Play();
    // Plays a short checked file from its beginning, stopping what was playing; the
    // loaded recording stays loaded. Throws MidiEngineError.
    void PlayClip(const midi::CheckedMidiSummary& clip);
    // Stops playback: the voices fade out within the next block the synthesizer renders
    // (64 frames, 1.5 ms) and all is silent from then on.
    void Stop();
    // True from Play until the last note has been played and no voice sounds any
    // more, or until Stop.
    bool Playing() const;
    // Where the synthesizer's MIDI player stands in the sound rendered so far, in ticks
    // of the file playing; -1 when nothing plays or before its first sample is rendered.
    int PlaybackTick() const;

    // Offline only: renders the next left.size() frames (both spans of equal size).
    void Render(std::span<float> left, std::span<float> right);

    PlaybackTimes LastPlayback() const;

    // Calls `listener` on a thread of the engine's own soon after something has happened
    // that the owner looks at: the playback passed one of its file's markers, ended or
    // was stopped, or an audio output opened or could not be had. The listener only
    // takes note (it posts a call to the owner's thread, say): what happened is learnt
    // there, from the calls above. The thread runs only while someone listens, and sleeps
    // until there is news; a driver's thread tells its news without waiting. Returns the
    // number StopListening takes.
    unsigned Listen(std::function<void()> listener);
    // `listener` is not called once this returns; the engine's thread ends with the last.
    void StopListening(unsigned listener);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace audio
