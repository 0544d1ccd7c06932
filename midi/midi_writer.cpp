/*
 * Builds the bytes of Standard MIDI Files in two ways: from events added piece by piece, and
 * directly from a finished summary. In the first, a MidiFileWriter hands out tracks, the tracks
 * collect events at absolute ticks in whatever order they arrive, and Bytes sorts and encodes them
 * with a common end. In the second, CanonicalMidiBytes walks the already ordered lists of a
 * MidiSummary with one cursor per list and writes a single track without storing events. Both turn
 * absolute ticks into delta times only while writing, and both put note-offs first, settings next
 * and note-ons last at a tick. Arguments out of range throw std::invalid_argument.
 */
#include "midi/midi_writer.h"

#include "midi/midi_file.h"
#include "midi/midi_format.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace midi {

namespace {

// Keys, velocities and programs are data bytes.
constexpr int DataLimit = smf::MaxDataByte + 1;

// The limit is exclusive: 128 for data bytes, 16 for channels. The test comes before the cast,
// because a value such as 256 would otherwise narrow to a valid-looking 0.
std::uint8_t Checked(int value, int limit, const char* what)
{
    if (value < 0 || value >= limit)
        throw std::invalid_argument(std::string("MIDI ") + what +
                                    " out of range: " + std::to_string(value));
    return static_cast<std::uint8_t>(value);
}

// Writes the lowest bytes of value, highest first, and drops whatever lies above them, so callers
// check the range. With value 500000 (0x07A120) and three bytes the shifts are 16, 8 and 0, giving
// 07 A1 20.
void AppendBe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length after the type is a variable-length quantity and counts the data alone: a tempo
// becomes FF 51 03 and its three bytes, an End of Track with empty data FF 2F 00.
std::vector<std::uint8_t> Meta(std::uint8_t type, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> bytes{smf::MetaEvent, type};
    AppendVarLen(bytes, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

} // namespace

void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    if (value > smf::MaxVarLen)
        throw std::invalid_argument("MIDI variable-length value too large: " +
                                    std::to_string(value));
    // Four groups are enough, since the check above leaves at most 28 bits.
    std::uint8_t groups[4];
    int count = 0;
    // The body runs once even for 0, which must still produce one byte, 00.
    do {
        groups[count++] = static_cast<std::uint8_t>(value & smf::VarLenBits);
        value >>= 7;
    } while (value != 0);
    // The groups were collected lowest first and go out in reverse. For 500 they are 0x74 and
    // 0x03, written as 83 74: the continuation bit is on every byte but the last.
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | smf::VarLenMore));
    out.push_back(groups[0]);
}

void MidiTrackWriter::Add(std::uint32_t tick, Order order, std::vector<std::uint8_t> bytes)
{
    // A track's first delta can be as large as the tick itself, so this bound guarantees that
    // Encode can write every delta between stored events.
    if (tick > smf::MaxVarLen)
        throw std::invalid_argument("MIDI tick too large: " + std::to_string(tick));
    events_.push_back({tick, order, std::move(bytes)});
}

void MidiTrackWriter::Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter)
{
    // The value has to fit the three bytes written below, and a quarter note of zero length is
    // refused.
    if (microsecondsPerQuarter == 0 || microsecondsPerQuarter > smf::MaxTempo)
        throw std::invalid_argument("MIDI tempo out of range: " +
                                    std::to_string(microsecondsPerQuarter));
    std::vector<std::uint8_t> data;
    AppendBe(data, microsecondsPerQuarter, 3);
    Add(tick, Order::Setting, Meta(smf::MetaTempo, data));
}

void MidiTrackWriter::TrackName(std::uint32_t tick, std::string_view name)
{
    Add(tick, Order::Setting,
        Meta(smf::MetaTrackName, std::vector<std::uint8_t>(name.begin(), name.end())));
}

void MidiTrackWriter::Marker(std::uint32_t tick, std::string_view text)
{
    Add(tick, Order::Setting,
        Meta(smf::MetaMarker, std::vector<std::uint8_t>(text.begin(), text.end())));
}

void MidiTrackWriter::ProgramChange(std::uint32_t tick, int channel, int program)
{
    // The channel is checked before it is merged into the status byte: an unchecked 16 would turn
    // 0xC0 into 0xD0, a channel pressure instead of a program change.
    Add(tick, Order::Setting,
        {static_cast<std::uint8_t>(smf::ProgramChange | Checked(channel, smf::Channels, "channel")),
         Checked(program, DataLimit, "program")});
}

void MidiTrackWriter::NoteOn(std::uint32_t tick, int channel, int key, int velocity)
{
    // MIDI reads a note-on with velocity 0 as a note-off, yet here it would be sorted among the
    // note-ons, after the settings of its tick.
    if (velocity == 0)
        throw std::invalid_argument("MIDI note-on velocity 0: use NoteOff");
    Add(tick, Order::NoteOn,
        {static_cast<std::uint8_t>(smf::NoteOn | Checked(channel, smf::Channels, "channel")),
         Checked(key, DataLimit, "key"), Checked(velocity, DataLimit, "velocity")});
}

void MidiTrackWriter::NoteOff(std::uint32_t tick, int channel, int key)
{
    Add(tick, Order::NoteOff,
        {static_cast<std::uint8_t>(smf::NoteOff | Checked(channel, smf::Channels, "channel")),
         Checked(key, DataLimit, "key"), 64});
}

void MidiTrackWriter::Note(std::uint32_t start, std::uint32_t end, int channel, int key,
                           int velocity)
{
    // At one tick note-offs come before note-ons, so a note must last at least a tick
    // for its note-off to follow its note-on.
    if (end <= start)
        throw std::invalid_argument("MIDI note must end after it starts");
    // NoteOn goes first and checks channel, key and velocity, so a bad one throws before either
    // event is stored.
    NoteOn(start, channel, key, velocity);
    NoteOff(end, channel, key);
}

void MidiTrackWriter::ChannelMessage(std::uint32_t tick, std::uint8_t status, std::uint8_t data1,
                                     std::uint8_t data2)
{
    // Masking off the channel leaves the kind to compare. Notes and program changes are refused
    // because they have their own methods, and system messages because they carry no channel. Both
    // data bytes must be in range, even when the second is not written.
    const std::uint8_t kind = status & smf::KindBits;
    if ((kind != smf::KeyPressure && kind != smf::ControlChange && kind != smf::ChannelPressure &&
         kind != smf::PitchBend) ||
        data1 > smf::MaxDataByte || data2 > smf::MaxDataByte)
        throw std::invalid_argument("MIDI channel message not supported: " +
                                    std::to_string(status));
    // Channel pressure carries one data byte; a second would be read as the start of the next
    // event's delta time.
    if (kind == smf::ChannelPressure)
        Add(tick, Order::Setting, {status, data1});
    else
        Add(tick, Order::Setting, {status, data1, data2});
}

void MidiTrackWriter::EndAt(std::uint32_t tick)
{
    if (tick > smf::MaxVarLen)
        throw std::invalid_argument("MIDI tick too large: " + std::to_string(tick));
    // The end only moves later, so an earlier tick in a subsequent call changes nothing. Encode
    // does not read this field: it takes effect through LastTick, from which MidiFileWriter::Bytes
    // computes the end it passes on.
    endTick_ = std::max(endTick_, tick);
}

std::uint32_t MidiTrackWriter::LastTick() const
{
    std::uint32_t last = endTick_;
    for (const Event& event : events_)
        last = std::max(last, event.tick);
    return last;
}

std::vector<std::uint8_t> MidiTrackWriter::Encode(std::uint32_t endTick) const
{
    // Sorting pointers leaves the stored events untouched, as a const method must, and avoids
    // copying their bytes.
    std::vector<const Event*> sorted;
    for (const Event& event : events_)
        sorted.push_back(&event);
    // Within a tick the declaration order of the Order enumerators decides. The sort must be
    // stable so that events equal in both keep the order they were added in, for instance a
    // control change meant to precede a program change.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event* a, const Event* b) {
        return a->tick != b->tick ? a->tick < b->tick : a->order < b->order;
    });

    std::vector<std::uint8_t> out;
    std::uint32_t tick = 0;
    for (const Event* event : sorted) {
        // Ticks 0, 480 and 480 give deltas 0, 480 and 0. The subtraction is unsigned and relies on
        // the sorted order.
        AppendVarLen(out, event->tick - tick);
        tick = event->tick;
        out.insert(out.end(), event->bytes.begin(), event->bytes.end());
    }
    // Taking the maximum first keeps the unsigned difference from wrapping when endTick lies
    // before the last event, as the default 0 usually does.
    AppendVarLen(out, std::max(tick, endTick) - tick);
    const auto end = Meta(smf::MetaEndOfTrack, {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

MidiFileWriter::MidiFileWriter(int ticksPerQuarter) : ticksPerQuarter_(ticksPerQuarter)
{
    // The upper bound keeps the division's high bit clear, since a set bit would mean SMPTE
    // timing; 1 to 32767 pass.
    if (ticksPerQuarter <= 0 || ticksPerQuarter >= smf::SmpteDivision)
        throw std::invalid_argument("MIDI ticks per quarter out of range: " +
                                    std::to_string(ticksPerQuarter));
}

MidiTrackWriter& MidiFileWriter::AddTrack()
{
    return tracks_.emplace_back();
}

std::vector<std::uint8_t> MidiFileWriter::Bytes(int format) const
{
    if (format != 0 && format != 1)
        throw std::invalid_argument("MIDI format must be 0 or 1");
    if (format == 0 && tracks_.size() != 1)
        throw std::invalid_argument("MIDI format 0 holds exactly one track");
    // The header stores the track count in two bytes.
    if (tracks_.empty() || tracks_.size() > 0xFFFF)
        throw std::invalid_argument("MIDI file needs 1 to 65535 tracks");

    // The latest tick of all tracks is found before any is encoded, so that each can place its End
    // of Track there.
    std::uint32_t end = 0;
    for (const MidiTrackWriter& track : tracks_)
        end = std::max(end, track.LastTick());

    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    // The header's length, 6, covers the three two-byte fields that follow: format, track count
    // and division.
    AppendBe(out, 6, 4);
    AppendBe(out, static_cast<std::uint32_t>(format), 2);
    AppendBe(out, static_cast<std::uint32_t>(tracks_.size()), 2);
    AppendBe(out, static_cast<std::uint32_t>(ticksPerQuarter_), 2);
    for (const MidiTrackWriter& track : tracks_) {
        // The chunk's length precedes its events, so the body is encoded on its own first.
        const std::vector<std::uint8_t> body = track.Encode(end);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        AppendBe(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace midi

namespace midi {

namespace {

// The one track of a canonical file, written straight from the summary, whose lists
// are each ordered by tick, in the order MidiTrackWriter gives the same events: at one
// tick the note-offs, then the settings (tempos, markers, programs, other messages),
// then the note-ons, each kind in the summary's order. A list of events would take
// many times the file's size for a large recording; this takes its bytes and an index
// of the note-offs.
class CanonicalTrack
{
public:
    CanonicalTrack(const MidiSummary& summary, std::vector<std::uint8_t>& out)
        : summary_(summary), notes_(summary.notes), out_(out)
    {
        sounding_.reserve(notes_.size());
        for (std::size_t i = 0; i < notes_.size(); ++i)
            if (notes_[i].endTick > notes_[i].startTick)
                sounding_.push_back(static_cast<std::uint32_t>(i));
        // Notes are held in start order, but note-offs are needed in end order, hence a second
        // index. Stability keeps notes that end together in the summary's order.
        offs_ = sounding_;
        std::stable_sort(offs_.begin(), offs_.end(), [this](std::uint32_t a, std::uint32_t b) {
            return notes_[a].endTick < notes_[b].endTick;
        });
    }

    // The track's events and its end; the chunk's length is the caller's.
    void Write()
    {
        // An estimate: a note takes two events of three bytes, each with a delta of at least one
        // byte. Longer deltas and marker texts simply make the vector grow.
        out_.reserve(out_.size() + 8 * sounding_.size() + 8 * summary_.otherMessages.size() +
                     8 * summary_.programChanges.size() + 8 * summary_.tempoChanges.size() + 16);
        // Each round handles one tick, and the six writers consume every entry standing at it, so
        // the next tick is later and the loop ends. A new kind of event needs both a writer here
        // and a test in NextTick.
        for (std::uint32_t at = NextTick(); at <= smf::MaxVarLen; at = NextTick()) {
            WriteNoteOffs(at);
            WriteTempos(at);
            WriteMarkers(at);
            WritePrograms(at);
            WriteOtherMessages(at);
            WriteNoteOns(at);
        }
        AppendVarLen(out_, std::max(tick_, summary_.lengthTicks) - tick_);
        out_.insert(out_.end(), {smf::MetaEvent, smf::MetaEndOfTrack, 0});
    }

private:
    // The tick of the next event left, past MaxVarLen when none is.
    std::uint32_t NextTick() const
    {
        std::uint32_t next = smf::MaxVarLen + 1;
        if (off_ < offs_.size())
            next = std::min(next, notes_[offs_[off_]].endTick);
        if (tempo_ < summary_.tempoChanges.size())
            next = std::min(next, summary_.tempoChanges[tempo_].tick);
        if (marker_ < summary_.markers.size())
            next = std::min(next, summary_.markers[marker_].tick);
        if (program_ < summary_.programChanges.size())
            next = std::min(next, summary_.programChanges[program_].tick);
        if (other_ < summary_.otherMessages.size())
            next = std::min(next, summary_.otherMessages[other_].tick);
        if (on_ < sounding_.size())
            next = std::min(next, notes_[sounding_[on_]].startTick);
        return next;
    }

    // Advances tick_, from which the next delta is measured: the first event of a round carries
    // the whole distance and the others at that tick get 0.
    void Event(std::uint32_t at, std::initializer_list<std::uint8_t> bytes)
    {
        AppendVarLen(out_, at - tick_);
        tick_ = at;
        out_.insert(out_.end(), bytes);
    }

    void MetaEvent(std::uint32_t at, std::uint8_t type, std::string_view data)
    {
        Event(at, {smf::MetaEvent, type});
        AppendVarLen(out_, static_cast<std::uint32_t>(data.size()));
        out_.insert(out_.end(), data.begin(), data.end());
    }

    void WriteNoteOffs(std::uint32_t at)
    {
        for (; off_ < offs_.size() && notes_[offs_[off_]].endTick == at; ++off_) {
            const MidiNote& note = notes_[offs_[off_]];
            Event(at, {static_cast<std::uint8_t>(smf::NoteOff | note.channel), note.key,
                       smf::NoteOffVelocity});
        }
    }

    void WriteTempos(std::uint32_t at)
    {
        for (; tempo_ < summary_.tempoChanges.size() && summary_.tempoChanges[tempo_].tick == at;
             ++tempo_) {
            const std::uint32_t value = summary_.tempoChanges[tempo_].microsecondsPerQuarter;
            // The three bytes of the tempo, highest first. The view is given its length because
            // the array has no terminator and a tempo byte may itself be 0.
            const char data[] = {static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                                 static_cast<char>(value)};
            MetaEvent(at, smf::MetaTempo, std::string_view(data, 3));
        }
    }

    void WriteMarkers(std::uint32_t at)
    {
        for (; marker_ < summary_.markers.size() && summary_.markers[marker_].tick == at; ++marker_)
            MetaEvent(at, smf::MetaMarker, summary_.markers[marker_].text);
    }

    void WritePrograms(std::uint32_t at)
    {
        for (; program_ < summary_.programChanges.size() &&
               summary_.programChanges[program_].tick == at;
             ++program_) {
            const MidiProgramChange& change = summary_.programChanges[program_];
            Event(at,
                  {static_cast<std::uint8_t>(smf::ProgramChange | change.channel), change.program});
        }
    }

    void WriteOtherMessages(std::uint32_t at)
    {
        for (; other_ < summary_.otherMessages.size() && summary_.otherMessages[other_].tick == at;
             ++other_) {
            const MidiChannelMessage& message = summary_.otherMessages[other_];
            if ((message.status & smf::KindBits) == smf::ChannelPressure)
                Event(at, {message.status, message.data1});
            else
                Event(at, {message.status, message.data1, message.data2});
        }
    }

    void WriteNoteOns(std::uint32_t at)
    {
        for (; on_ < sounding_.size() && notes_[sounding_[on_]].startTick == at; ++on_) {
            const MidiNote& note = notes_[sounding_[on_]];
            Event(at,
                  {static_cast<std::uint8_t>(smf::NoteOn | note.channel), note.key, note.velocity});
        }
    }

    // The summary and the output are held by reference and must outlive this object.
    const MidiSummary& summary_;
    const std::vector<MidiNote>& notes_;
    std::vector<std::uint8_t>& out_;
    std::vector<std::uint32_t> sounding_; // the notes that last, in the summary's order
    std::vector<std::uint32_t> offs_;     // the same by end tick
    std::uint32_t tick_ = 0;
    // Each cursor indexes the next unwritten entry of its list and only moves forward, which is
    // why the lists must be ordered by tick.
    std::size_t off_ = 0, tempo_ = 0, marker_ = 0, program_ = 0, other_ = 0, on_ = 0;
};

} // namespace

std::vector<std::uint8_t> CanonicalMidiBytes(const MidiSummary& summary)
{
    if (summary.division <= 0 || summary.division > 0x7FFF)
        throw std::invalid_argument("MIDI ticks per quarter out of range: " +
                                    std::to_string(summary.division));
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    AppendBe(out, 6, 4);
    AppendBe(out, 0, 2);
    AppendBe(out, 1, 2);
    AppendBe(out, static_cast<std::uint32_t>(summary.division), 2);
    // The four zeros hold the place of the chunk's length, unknown until the track is written.
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    // An index rather than a pointer, since writing the track may reallocate the vector.
    const std::size_t bodyStart = out.size();
    CanonicalTrack(summary, out).Write();
    const auto length = static_cast<std::uint32_t>(out.size() - bodyStart);
    // Fills the placeholder highest byte first: a body of 260 bytes gives 00 00 01 04.
    for (int i = 0; i < 4; ++i)
        out[bodyStart - 4 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return out;
}

} // namespace midi
