#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace midi {

struct MidiSummary;

// The events of one track, in any order; they are sorted by tick when the file is written.
class MidiTrackWriter
{
public:
    // Tempo in microseconds per quarter note (500000 is 120 bpm).
    void Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    void TrackName(std::uint32_t tick, std::string_view name);
    // A marker (text in UTF-8) naming what starts at that tick; at one tick it comes
    // before the note-ons, with the other settings.
    void Marker(std::uint32_t tick, std::string_view text);
    // Channels are counted from 0; program 0 is the acoustic grand piano.
    void ProgramChange(std::uint32_t tick, int channel, int program);
    void NoteOn(std::uint32_t tick, int channel, int key, int velocity);
    void NoteOff(std::uint32_t tick, int channel, int key);
    // A note-on at start and its note-off at end (end > start).
    void Note(std::uint32_t start, std::uint32_t end, int channel, int key, int velocity);
    // A control change (0xBn), pitch bend (0xEn), key pressure (0xAn) or channel
    // pressure (0xDn, data2 unused), at one tick with the settings.
    void ChannelMessage(std::uint32_t tick, std::uint8_t status, std::uint8_t data1,
                        std::uint8_t data2);
    // Makes the track last at least until tick.
    void EndAt(std::uint32_t tick);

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
    std::uint32_t endTick_ = 0;
};

// A Standard MIDI File: a header and its tracks, timed in ticks per quarter note.
// Bad arguments (a channel, key or velocity out of range, format 0 with more than one
// track) throw std::invalid_argument.
class MidiFileWriter
{
public:
    explicit MidiFileWriter(int ticksPerQuarter);

    // A new track; it stays valid, and can still be written, while the writer lives.
    MidiTrackWriter& AddTrack();

    // Format 1 (tracks played together) or 0 (exactly one track). Every track ends at
    // the same tick, the last event of any track.
    std::vector<std::uint8_t> Bytes(int format = 1) const;

private:
    int ticksPerQuarter_;
    std::deque<MidiTrackWriter> tracks_; // adding a track moves none of the others
};

// The file the synthesizer is given for a file the strict reader accepted: a six-byte
// header and one track with the same notes, programs, tempos, markers and other
// channel messages at the same ticks, and the same length. Nothing the reader skips
// (long headers, chunks of other kinds, system exclusive messages) is in it, so the
// synthesizer's own, less forgiving reader plays every file ours accepts. Notes that
// end where they start sound for no time and are left out.
std::vector<std::uint8_t> CanonicalMidiBytes(const MidiSummary& summary);

// Appends a variable-length quantity (at most 0x0FFFFFFF) to out.
void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace midi
