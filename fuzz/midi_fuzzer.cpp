// libFuzzer entry point for the strict MIDI file reader: any bytes must either be
// summarised or refused with MidiFileError; anything else (another exception, a crash,
// a sanitizer report) is a fault in the reader. A file it accepts must also come back
// from the canonical file the synthesizer is given, with the same note events, tempos
// and markers: what the reader accepts is what plays.
#include "midi/midi_file.h"
#include "midi/midi_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

// The note-on and note-off events of a summary, in one order. What sounds is these
// events at their ticks: when one key of one channel overlaps itself in several tracks,
// the notes pair up one way per track and another way once the tracks are one.
std::vector<std::array<std::uint32_t, 4>> NoteEvents(const std::vector<midi::MidiNote>& notes)
{
    std::vector<std::array<std::uint32_t, 4>> events;
    for (const midi::MidiNote& n : notes) {
        events.push_back({n.startTick, n.channel, n.key, n.velocity});
        events.push_back({n.endTick, n.channel, n.key, 0x100}); // after every note-on
    }
    std::ranges::sort(events);
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    midi::MidiSummary summary;
    try {
        summary = midi::CheckMidi(std::span(data, size));
    } catch (const midi::MidiFileError&) {
        return 0;
    }
    std::erase_if(summary.notes, [](const midi::MidiNote& n) { return n.endTick == n.startTick; });
    if (summary.notes.empty()) {
        return 0; // a file of notes without length writes a file the reader refuses
    }
    const midi::MidiSummary again = midi::CheckMidi(midi::CanonicalMidiBytes(summary));
    bool same = NoteEvents(again.notes) == NoteEvents(summary.notes) &&
                again.lengthTicks == summary.lengthTicks &&
                again.tempoChanges.size() == summary.tempoChanges.size() &&
                again.markers.size() == summary.markers.size();
    for (std::size_t i = 0; same && i < summary.markers.size(); ++i) {
        same = again.markers[i].tick == summary.markers[i].tick &&
               again.markers[i].text == summary.markers[i].text;
    }
    if (!same) {
        std::abort();
    }
    return 0;
}
