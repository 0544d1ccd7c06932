#pragma once

// The synthesizer behind MidiEngine. It lives in a module of its own, loaded at the
// first engine (MidiEngine::MidiEngine), so that the program starts and shows its
// window without the synthesizer library and the forty-odd libraries it pulls in.
// Program and module are built together: this header is their whole contract.

#include "audio/midi_engine.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// A checked file as the synthesizer plays it.
struct SynthFile
{
    std::vector<std::uint8_t> bytes; // a canonical Standard MIDI File
    long long lastNoteEnd = 0;       // the tick of its last note-off
    std::vector<int> programs;       // the General MIDI programs it selects, each once
    std::vector<int> markerTicks;    // the ticks of its markers, in order
};

class EngineBackend
{
public:
    virtual ~EngineBackend() = default;

    virtual const std::filesystem::path& Soundfont() const = 0;
    // The driver last opened, empty when offline or before the first one.
    virtual std::string AudioDriver() const = 0;

    // AudioDriver output; none of these waits on the sound server (see MidiEngine).
    virtual void OpenOutput() = 0;
    virtual bool ProbeOutput(std::chrono::milliseconds wait) = 0; // throws MidiEngineError
    virtual void CloseIdleOutput() = 0;
    virtual bool OutputOpen() = 0;
    virtual bool OutputOpening() = 0;
    virtual bool OutputSeen() const = 0;
    virtual void DropStalledOutput() = 0;
    virtual std::optional<OutputFailure> TakeOutputFailure() = 0;

    // Plays a file from its beginning, stopping what played. Throws MidiEngineError.
    virtual void Start(const SynthFile& file) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
    virtual int PlaybackTick() const = 0;
    virtual void Render(float* left, float* right, int frames) = 0;
    virtual PlaybackTimes LastPlayback() const = 0;

    // As MidiEngine's: news of a playback passing one of its file's markers, ending or
    // stopped, and of an audio output opened or not had.
    virtual unsigned Listen(std::function<void()> listener) = 0;
    virtual void StopListening(unsigned listener) = 0;
};

// What the module exports under the C name below.
struct EngineBackendEntry
{
    EngineBackend* (*create)(const EngineOptions& options); // throws MidiEngineError
    std::vector<std::string> (*driverOrder)();
    std::string (*lastError)();
};

} // namespace audio

#define TONIVEL_AUDIO_BACKEND_ENTRY "tonivel_audio_backend_entry"
