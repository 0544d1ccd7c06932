#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace audio {

// The events of one track, in any order; they are sorted by tick when the file is written.
class MidiTrackWriter
{
public:
    // Tempo in microseconds per quarter note (500000 is 120 bpm).
    void Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    void TrackName(std::uint32_t tick, std::string_view name);
    // Channels are counted from 0; program 0 is the acoustic grand piano.
    void ProgramChange(std::uint32_t tick, int channel, int program);
    void NoteOn(std::uint32_t tick, int channel, int key, int velocity);
    void NoteOff(std::uint32_t tick, int channel, int key);
    // A note-on at start and its note-off at end (end > start).
    void Note(std::uint32_t start, std::uint32_t end, int channel, int key, int velocity);

    // The tick of the last event, 0 for an empty track.
    std::uint32_t LastTick() const;

    // The track's bytes: events with delta times, ending with End of Track at the
    // last event's tick or at endTick if that is later.
    std::vector<std::uint8_t> Encode(std::uint32_t endTick = 0) const;

private:
    // At one tick, note-offs come first, so that a key struck again sounds again, then
    // settings (tempo, program), then note-ons.
    enum class Order
    {
        NoteOff,
        Setting,
        NoteOn
    };

    struct Event
    {
        std::uint32_t tick;
        Order order;
        std::vector<std::uint8_t> bytes; // status and data, or a whole meta event
    };

    void Add(std::uint32_t tick, Order order, std::vector<std::uint8_t> bytes);

    std::vector<Event> events_;
};

// A Standard MIDI File: a header and its tracks, timed in ticks per quarter note.
// Bad arguments (a channel, key or velocity out of range, format 0 with more than one
// track) throw std::invalid_argument.
class MidiFileWriter
{
public:
    explicit MidiFileWriter(int ticksPerQuarter);

    MidiTrackWriter& AddTrack();

    // Format 1 (tracks played together) or 0 (exactly one track). Every track ends at
    // the same tick, the last event of any track.
    std::vector<std::uint8_t> Bytes(int format = 1) const;

private:
    int ticksPerQuarter_;
    std::vector<MidiTrackWriter> tracks_;
};

// Appends a variable-length quantity (at most 0x0FFFFFFF) to out.
void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace audio
