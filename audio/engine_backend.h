#pragma once

// The synthesizer behind MidiEngine. It lives in a module of its own, loaded at the
// first engine (MidiEngine::MidiEngine), so that the program starts and shows its
// window without the synthesizer library and the forty-odd libraries it pulls in.
// Program and module are built together: this header is their whole contract.

#include "audio/midi_engine.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace audio {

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

    // Plays a canonical file from its beginning, stopping what played; lastNoteEnd is
    // the tick of its last note-off, programs the General MIDI programs it selects.
    // Throws MidiEngineError.
    virtual void Start(const std::vector<std::uint8_t>& bytes, long long lastNoteEnd,
                       const std::vector<int>& programs) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
    virtual int PlaybackTick() const = 0;
    virtual void Render(float* left, float* right, int frames) = 0;
    virtual PlaybackTimes LastPlayback() const = 0;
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
