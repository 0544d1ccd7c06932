#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/midi_format.h"

namespace midi {

// Files larger than this are refused before they are read. The synthesizer's player
// holds about 48 bytes for each event of a file it plays, up to a third of the file's
// bytes: the densest file of this size takes it about 18 MB, which keeps the program
// within 80 MB while it plays (bench: tonivel_bench large-file). Recordings of a key
// take a few kilobytes.
inline constexpr std::size_t MaxMidiFileSize = 1024 * 1024;

// The synthesizer's player plays at most this many tracks and silently plays
// nothing of a file with more, so such files are refused here.
inline constexpr int MaxMidiTracks = 128;

// The latest tick an event may have: the largest variable-length quantity, so that a
// file the reader accepts can always be written again from tick 0.
inline constexpr std::uint32_t MaxMidiTick = smf::MaxVarLen;

enum class MidiFault
{
    Missing,        // no file of that name
    NotRegularFile, // a directory or another kind of node
    Unreadable,     // exists but cannot be read
    TooLarge,       // over MaxMidiFileSize
    NotMidi,        // no Standard MIDI File header
    Damaged,        // header present, but a chunk or event is malformed
};

// What went wrong with a MIDI file. what() is a short Portuguese reason without the
// file name (for example "o arquivo não existe"), for the caller to put in its message.
class MidiFileError : public std::runtime_error
{
public:
    MidiFileError(MidiFault fault, const std::string& reason)
        : std::runtime_error(reason), fault_(fault)
    {
    }
    MidiFault Fault() const { return fault_; }

private:
    MidiFault fault_;
};

struct MidiNote
{
    std::uint32_t startTick;
    std::uint32_t endTick;
    std::uint8_t channel;
    std::uint8_t key;
    std::uint8_t velocity;
};

struct MidiProgramChange
{
    std::uint32_t tick;
    std::uint8_t channel;
    std::uint8_t program;
};

struct MidiTempoChange
{
    std::uint32_t tick;
    std::uint32_t microsecondsPerQuarter;
};

// A control change, pitch bend or pressure message, as read: the status byte with its
// channel and the data bytes (data2 is 0 for the one-byte channel pressure).
struct MidiChannelMessage
{
    std::uint32_t tick;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// A Marker meta event: the name of what starts at its tick.
struct MidiMarker
{
    std::uint32_t tick;
    double seconds; // the tick's time through the file's tempo map
    std::string text;
};

struct MidiSummary
{
    int format = 0;
    int trackCount = 0;
    int division = 0;                              // ticks per quarter note
    std::uint32_t lengthTicks = 0;                 // tick of the last event in any track
    double lengthSeconds = 0.0;                    // the same length through the file's tempo map
    std::vector<MidiNote> notes;                   // every note, ordered by start tick
    std::vector<MidiProgramChange> programChanges; // in the order of their ticks
    std::vector<MidiTempoChange> tempoChanges;     // in the order of their ticks
    std::vector<MidiMarker> markers; // of every track, by tick (in track order at one tick)
    std::vector<MidiChannelMessage> otherMessages; // in the order of their ticks
};

// Checks the bytes of a Standard MIDI File strictly and summarises them.
// Throws MidiFileError with the first fault found: NotMidi for no bytes or no MThd
// header; Damaged for everything after the header, the reason starting with
// "arquivo danificado: " and ending with its place, for example
// "arquivo danificado: a trilha 2 termina no meio de um evento (byte 143)", or with
// "arquivo MIDI não suportado: " for format 2 and SMPTE timing. Bytes after the last
// announced track are ignored. Never reads outside bytes, whatever they hold.
MidiSummary CheckMidi(std::span<const std::uint8_t> bytes);

// The summary of a file that the strict reader accepted.
struct CheckedMidiSummary
{
    MidiSummary summary;
};

// Reads a file of at most MaxMidiFileSize bytes and checks it with CheckMidi; the bytes
// are let go once checked. Throws MidiFileError.
CheckedMidiSummary LoadMidiFile(const std::filesystem::path& path);

// A file that the strict reader accepted, with its bytes as they are on disk.
struct MidiFileBytes
{
    std::vector<std::uint8_t> bytes;
    MidiSummary summary;
};

// Reads and checks a file as LoadMidiFile does, and keeps its bytes: a file that is not
// a regular one (a pipe is never opened to wait on it), larger than MaxMidiFileSize or
// not a valid Standard MIDI File is refused with MidiFileError.
MidiFileBytes ReadMidiFile(const std::filesystem::path& path);

} // namespace midi
