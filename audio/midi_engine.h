#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/midi_file.h"

namespace audio {

enum class EngineFault
{
    NoSoundfont,   // none of the General MIDI soundfonts could be loaded
    NoAudioOutput, // no audio driver opened
    SynthFailed,   // the synthesizer or a MIDI player could not be created
};

// What went wrong in the engine. what() is a short Portuguese reason for the caller
// to put in its message.
class MidiEngineError : public std::runtime_error
{
public:
    MidiEngineError(EngineFault fault, const std::string& reason)
        : std::runtime_error(reason), fault_(fault)
    {
    }
    EngineFault Fault() const { return fault_; }

private:
    EngineFault fault_;
};

enum class EngineOutput
{
    AudioDriver, // a thread of the audio driver renders continuously
    Offline,     // nothing renders until the caller pulls samples with Render
};

// The General MIDI soundfonts of the system, in the order they are tried.
const std::vector<std::filesystem::path>& StandardSoundfonts();

// The audio drivers of the synthesizer library in the order they are tried:
// pulseaudio, alsa, then the others it was built with (never the one writing a file).
std::vector<std::string> AudioDriverOrder();

struct EngineOptions
{
    EngineOutput output = EngineOutput::AudioDriver;
    std::vector<std::filesystem::path> soundfonts = StandardSoundfonts();
    std::vector<std::string> drivers = AudioDriverOrder();
    double sampleRate = 44100.0;
    // Frames the audio driver asks for at a time, and how many such periods its buffer
    // holds: 2 x 1024 frames (2 x 23 ms) keep Play, the end and a stop prompt while the
    // driver, which runs as long as the engine, costs little when nothing plays.
    int periodFrames = 1024;
    int periods = 2;
};

// Moments of the last playback, for measurements.
struct PlaybackTimes
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point play;       // Play was called
    Clock::time_point firstSound; // first rendered block with a sample above -60 dBFS
    Clock::time_point end;        // the last note had been played and no voice sounded
    bool sounded = false;
    bool ended = false;
};

// One synthesizer with its soundfont and, for EngineOutput::AudioDriver, one audio
// driver, playing one recording at a time. Every call comes from one thread (the
// user-interface thread); the audio driver's thread only renders. Rendering and every
// change of the MIDI player are serialised by one lock, because the synthesizer
// library must not create or delete a player while it renders.
class MidiEngine
{
public:
    // Creates the synthesizer, loads the first soundfont that loads and opens the first
    // audio driver that opens. Throws MidiEngineError.
    explicit MidiEngine(const EngineOptions& options = {});
    // Stops the driver's thread first, then releases the player and the synthesizer.
    ~MidiEngine();
    MidiEngine(const MidiEngine&) = delete;
    MidiEngine& operator=(const MidiEngine&) = delete;

    // The engine with the audio driver shared by the whole program, created on the
    // first call while none is alive. It shuts down when the last holder lets go.
    static std::shared_ptr<MidiEngine> Shared();

    const std::filesystem::path& Soundfont() const;
    const std::string& AudioDriver() const; // empty when offline
    double SampleRate() const;

    // Makes the recording the one that Play starts, stopping what was playing.
    void Load(CheckedMidiFile recording);
    // Stops what is playing and forgets the recording.
    void Unload();
    bool Loaded() const;

    // Plays the loaded recording from its beginning. Throws MidiEngineError.
    void Play();
    // Plays a short checked file from its beginning, stopping what was playing; the
    // loaded recording stays loaded. Throws MidiEngineError.
    void PlayClip(const CheckedMidiFile& clip);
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

    // The last error the synthesizer library reported, or empty.
    static std::string LastSynthError();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace audio
