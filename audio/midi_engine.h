#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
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

enum class EngineOutput
{
    AudioDriver, // an audio driver's thread renders while something sounds
    Offline,     // nothing renders until the caller pulls samples with Render
};

// The General MIDI soundfonts of the system, in the order they are tried.
const std::vector<std::filesystem::path>& StandardSoundfonts();

// The audio drivers of the synthesizer library in the order they are tried:
// pulseaudio, alsa, then the others it was built with (never the one writing a file).
// Loads the synthesizer's module.
std::vector<std::string> AudioDriverOrder();

struct EngineOptions
{
    EngineOutput output = EngineOutput::AudioDriver;
    std::vector<std::filesystem::path> soundfonts = StandardSoundfonts();
    // Empty: AudioDriverOrder().
    std::vector<std::string> drivers;
    double sampleRate = 44100.0;
    // Frames the audio driver asks for at a time, and how many such periods its buffer
    // holds: 2 x 512 frames (2 x 11.6 ms) keep Play, the end and a stop prompt; the
    // driver runs only while something sounds, so its cost when idle is none.
    int periodFrames = 512;
    int periods = 2;
};

// Moments of the last playback, for measurements.
struct PlaybackTimes
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point play;       // Play was called
    Clock::time_point firstSound; // the first rendered block in which a voice sounded
    Clock::time_point end;        // the last note had been played and no voice sounded
    bool sounded = false;
    bool ended = false;
    // The synthesizer's player gave up before the last note (it could not read the file).
    bool failed = false;
};

// One synthesizer with its soundfont, playing one recording or clip at a time; for
// EngineOutput::AudioDriver also an audio driver, opened by Play and PlayClip (or
// OpenOutput) and closed by ReleaseOutput. Every call comes from one thread (the
// user-interface thread). The driver's thread only renders: it never waits for that
// thread, and renders silence for a block in which that thread is changing the player.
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

    // Opens the audio driver unless one is open (nothing for an offline engine).
    // Throws MidiEngineError (NoAudioOutput).
    void OpenOutput();
    // Closes the audio driver unless something plays, so that no sound server stream,
    // thread or timer of the program is left. The next Play opens a new one.
    void ReleaseOutput();
    bool OutputOpen() const;
    // An audio driver has opened at least once on this engine.
    bool OutputSeen() const;
    // To be called every few milliseconds while Playing(): when the driver stops
    // rendering (its sound server went away or froze), the playback ends and the
    // driver is dropped, so that the next Play opens a new one.
    void WatchOutput();

    // Makes the recording the one that Play starts, stopping what was playing.
    void Load(midi::CheckedMidiFile recording);
    // Stops what is playing and forgets the recording.
    void Unload();
    bool Loaded() const;

    // Plays the loaded recording from its beginning. Throws MidiEngineError.
    void Play();
    // Plays a short checked file from its beginning, stopping what was playing; the
    // loaded recording stays loaded. Throws MidiEngineError.
    void PlayClip(const midi::CheckedMidiFile& clip);
    // Stops playback: the voices fade out within the next block the synthesizer renders
    // (64 frames, 1.5 ms) and all is silent from then on.
    void Stop();
    // True from Play until the last note has been played and no voice sounds any
    // more, or until Stop.
    bool Playing() const;
    // Where the synthesizer's MIDI player stands, in ticks of the file playing, or -1
    // when nothing plays.
    int PlaybackTick() const;

    // Offline only: renders the next left.size() frames (both spans of equal size).
    void Render(std::span<float> left, std::span<float> right);

    PlaybackTimes LastPlayback() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace audio
