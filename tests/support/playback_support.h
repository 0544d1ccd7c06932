#pragma once

// Shared by the engine and media player tests: a short recording made on the spot,
// an engine that renders only when asked, and rendering with a look at the level.

#include "audio/midi_engine.h"
#include "midi/midi_file.h"
#include "midi/midi_writer.h"
#include "support/sound_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace playback {

// Below SilenceLevel a sample is taken as silence; a recording is audible when it
// reaches AudibleLevel somewhere.
using testsupport::AudibleLevel;
using testsupport::SilenceLevel;

// Three piano notes, broken and then held together: about 2.5 s at 120 bpm.
inline std::vector<std::uint8_t> ShortRecordingBytes(int root = 60)
{
    midi::MidiFileWriter writer(480);
    midi::MidiTrackWriter& track = writer.AddTrack();
    track.Tempo(0, 500000);
    track.ProgramChange(0, 0, 0);
    const int keys[] = {root, root + 4, root + 7};
    std::uint32_t tick = 0;
    for (int key : keys) {
        track.Note(tick, tick + 480, 0, key, 100);
        tick += 480;
    }
    for (int key : keys) {
        track.Note(tick, tick + 960, 0, key, 100);
    }
    return writer.Bytes(1);
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline midi::CheckedMidiSummary Checked(std::vector<std::uint8_t> bytes)
{
    midi::CheckedMidiSummary file;
    file.summary = midi::CheckMidi(bytes);
    return file;
}

inline std::shared_ptr<audio::MidiEngine> MakeOfflineEngine()
{
    audio::EngineOptions options;
    options.output = audio::EngineOutput::Offline;
    return std::make_shared<audio::MidiEngine>(options);
}

struct Rendered
{
    float peak = 0.0f;
    double seconds = 0.0;
    std::vector<float> left; // kept only when asked for
};

// Renders `seconds` of sound and measures its peak.
inline Rendered Render(audio::MidiEngine& engine, double seconds, bool keep = false)
{
    Rendered result;
    const auto frames = static_cast<std::size_t>(seconds * engine.SampleRate());
    std::vector<float> left(1024), right(1024);
    for (std::size_t done = 0; done < frames; done += left.size()) {
        const std::size_t count = std::min(left.size(), frames - done);
        engine.Render(std::span(left).first(count), std::span(right).first(count));
        for (std::size_t i = 0; i < count; ++i) {
            result.peak = std::max({result.peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        if (keep) {
            result.left.insert(result.left.end(), left.begin(), left.begin() + count);
        }
    }
    result.seconds = static_cast<double>(frames) / engine.SampleRate();
    return result;
}

// After a stop the voices fade out within one block of the synthesizer (64 frames,
// 1.5 ms) against clicks: from then on the output is exactly zero.
inline bool SilentAfterOneBlock(audio::MidiEngine& engine, double seconds = 0.3)
{
    Render(engine, 64 / engine.SampleRate());
    return Render(engine, seconds).peak == 0.0f;
}

// Renders block by block until the engine has seen the end or `limitSeconds` have
// passed; `seconds` tells how long the playback lasted.
inline Rendered RenderUntilEnd(audio::MidiEngine& engine, double limitSeconds)
{
    Rendered result;
    const double block = 1024 / engine.SampleRate();
    while (engine.Playing() && result.seconds < limitSeconds) {
        result.peak = std::max(result.peak, Render(engine, block).peak);
        result.seconds += block;
    }
    return result;
}

} // namespace playback
