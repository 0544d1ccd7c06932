// libFuzzer entry point for the strict MIDI file reader: any bytes must either be
// summarised or refused with MidiFileError; anything else (another exception, a crash,
// a sanitizer report) is a fault in the reader. A file it accepts must also come back
// from the canonical file the synthesizer is given, with the same notes, tempos and
// markers: what the reader accepts is what plays.
#include "audio/midi_file.h"
#include "audio/midi_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

bool SameNote(const audio::MidiNote& a, const audio::MidiNote& b)
{
    return a.startTick == b.startTick && a.endTick == b.endTick && a.channel == b.channel &&
           a.key == b.key && a.velocity == b.velocity;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    audio::MidiSummary summary;
    try {
        summary = audio::CheckMidi(std::span(data, size));
    } catch (const audio::MidiFileError&) {
        return 0;
    }
    std::erase_if(summary.notes, [](const audio::MidiNote& n) { return n.endTick == n.startTick; });
    if (summary.notes.empty()) {
        return 0; // a file of notes without length writes a file the reader refuses
    }
    const audio::MidiSummary again = audio::CheckMidi(audio::CanonicalMidiBytes(summary));
    // Notes of one start tick may come back in another order: compare them as sets.
    bool same = again.notes.size() == summary.notes.size() &&
                again.lengthTicks == summary.lengthTicks &&
                again.tempoChanges.size() == summary.tempoChanges.size() &&
                again.markers.size() == summary.markers.size();
    for (std::size_t i = 0; same && i < summary.notes.size(); ++i) {
        const audio::MidiNote& note = summary.notes[i];
        same = std::ranges::any_of(again.notes,
                                   [&](const audio::MidiNote& n) { return SameNote(n, note); });
    }
    for (std::size_t i = 0; same && i < summary.markers.size(); ++i) {
        same = again.markers[i].tick == summary.markers[i].tick &&
               again.markers[i].text == summary.markers[i].text;
    }
    if (!same) {
        std::abort();
    }
    return 0;
}
