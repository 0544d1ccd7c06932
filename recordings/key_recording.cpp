#include "recordings/key_recording.h"

#include "harmony/chord_tones.h"
#include "midi/midi_file.h"
#include "midi/midi_format.h"
#include "midi/midi_writer.h"
#include "recordings/recording_names.h"
#include "recordings/voicing.h"

#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace recordings {

namespace {

constexpr int TicksPerQuarter = 480;
// 120 bpm: the tempo a file has with no tempo change.
constexpr std::uint32_t Tempo = midi::smf::DefaultTempo;
constexpr int Channel = 0;

// One row chord takes three beats: root, third and fifth an eighth each, then the
// chord held; a short gap before the next chord keeps the attacks clear.
constexpr std::uint32_t Eighth = TicksPerQuarter / 2;
constexpr std::uint32_t RowChordLength = 3 * TicksPerQuarter;
constexpr std::uint32_t Gap = TicksPerQuarter / 8;
// Between the row and the resolutions, one beat of rest; a dominant takes a beat and a
// half, its resolution two and a half.
constexpr std::uint32_t Rest = TicksPerQuarter;
constexpr std::uint32_t DominantLength = 3 * TicksPerQuarter / 2;
constexpr std::uint32_t ResolutionLength = 5 * TicksPerQuarter / 2;

// A chord heard alone lasts four beats, two seconds.
constexpr std::uint32_t ClipLength = 4 * TicksPerQuarter;

constexpr int BrokenVelocity = 84;
constexpr int ChordVelocity = 76;
constexpr int BassVelocity = 72;

// Secondary dominants and their chords, by grid column.
struct Resolution
{
    int dominantColumn;
    int targetColumn;
};
constexpr std::array<Resolution, 4> Resolutions{{
    {0, 5}, // V / IV to IV
    {2, 7}, // V / V to V
    {4, 9}, // V / vi to vi
    {9, 2}, // V / ii to ii
}};

const harmony::HarmonicColumn& ColumnAt(int column)
{
    for (const auto& entry : harmony::HarmonicColumns)
        if (entry.column == column)
            return entry;
    throw std::logic_error("no chord grid column " + std::to_string(column));
}

void HeldKeys(midi::MidiTrackWriter& track, std::span<const int> keys, std::uint32_t start,
              std::uint32_t end)
{
    for (int key : keys)
        track.Note(start, end, Channel, key, ChordVelocity);
}

// A file at the program's tempo with one piano track, on which every recording and
// clip is written.
class PianoFile
{
public:
    PianoFile() : file_(TicksPerQuarter)
    {
        file_.AddTrack().Tempo(0, Tempo);
        piano_ = &file_.AddTrack();
        piano_->ProgramChange(0, Channel, midi::smf::AcousticGrandPiano);
    }
    midi::MidiTrackWriter& Piano() { return *piano_; }
    std::vector<std::uint8_t> Bytes() const { return file_.Bytes(); }

private:
    midi::MidiFileWriter file_;
    midi::MidiTrackWriter* piano_;
};

void BrokenThenHeld(midi::MidiTrackWriter& track, const VoicedChord& chord, std::uint32_t start)
{
    const std::uint32_t end = start + RowChordLength - Gap;
    track.Note(start, end, Channel, chord.Bass(), BassVelocity);
    for (std::uint32_t i = 0; i < chord.keys.size(); ++i)
        track.Note(start + i * Eighth, start + (i + 1) * Eighth, Channel, chord.keys[i],
                   BrokenVelocity);
    HeldKeys(track, chord.keys, start + 3 * Eighth, end);
}

// The chord's keys, root first, held over the root an octave below.
void HeldOverBass(midi::MidiTrackWriter& track, std::span<const int> keys, std::uint32_t start,
                  std::uint32_t length)
{
    const std::uint32_t end = start + length - Gap;
    track.Note(start, end, Channel, BassKey(keys.front()), BassVelocity);
    HeldKeys(track, keys, start, end);
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Written beside the target and renamed over it, so that a program running from
    // the same folder never finds a half-written recording.
    std::filesystem::path partial = path;
    partial += ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file)
            throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, path);
}

} // namespace

VoicedChord VoiceColumn(std::int32_t keyIndex, const harmony::HarmonicColumn& column,
                        harmony::HarmonicView view)
{
    const std::optional<harmony::ChordTones> chord =
        harmony::HarmonicChord(keyIndex, column.column, view);
    if (!chord || chord->positions.size() != 3)
        throw std::logic_error("VoiceColumn: the grid shows no triad in column " +
                               std::to_string(column.column));
    const std::vector<int> keys = VoiceTones(chord->positions);
    return {column.column, chord->name, {keys[0], keys[1], keys[2]}};
}

std::vector<VoicedChord> RowChords(std::int32_t keyIndex, harmony::HarmonicView view)
{
    std::vector<VoicedChord> chords;
    for (const auto& column : harmony::HarmonicColumns)
        chords.push_back(VoiceColumn(keyIndex, column, view));
    return chords;
}

int ResolutionColumn(int dominantColumn)
{
    for (const Resolution& resolution : Resolutions)
        if (resolution.dominantColumn == dominantColumn)
            return resolution.targetColumn;
    return -1;
}

std::vector<VoicedChord> DominantResolutions(std::int32_t keyIndex)
{
    std::vector<VoicedChord> chords;
    for (const Resolution& resolution : Resolutions) {
        chords.push_back(VoiceColumn(keyIndex, ColumnAt(resolution.dominantColumn),
                                     harmony::HarmonicView::SecondaryDominants));
        chords.push_back(VoiceColumn(keyIndex, ColumnAt(resolution.targetColumn),
                                     harmony::HarmonicView::Diatonic));
    }
    return chords;
}

std::vector<std::uint8_t> ComposeKeyRecording(std::int32_t keyIndex, harmony::HarmonicView view)
{
    if (!harmony::IsKey(keyIndex))
        throw std::out_of_range("ComposeKeyRecording: " + std::to_string(keyIndex) +
                                " is not a key");
    if (harmony::NoteNames[0].empty())
        throw std::logic_error("ComposeKeyRecording: the note names are not filled");

    PianoFile file;
    midi::MidiTrackWriter& piano = file.Piano();

    std::uint32_t tick = 0;
    for (const VoicedChord& chord : RowChords(keyIndex, view)) {
        piano.Marker(tick, chord.name);
        BrokenThenHeld(piano, chord, tick);
        tick += RowChordLength;
    }
    if (view == harmony::HarmonicView::SecondaryDominants) {
        tick += Rest;
        const std::vector<VoicedChord> resolutions = DominantResolutions(keyIndex);
        for (std::size_t i = 0; i < resolutions.size(); i += 2) {
            piano.Marker(tick, resolutions[i].name);
            HeldOverBass(piano, resolutions[i].keys, tick, DominantLength);
            tick += DominantLength;
            piano.Marker(tick, resolutions[i + 1].name);
            HeldOverBass(piano, resolutions[i + 1].keys, tick, ResolutionLength);
            tick += ResolutionLength;
        }
    }
    return file.Bytes();
}

std::vector<std::uint8_t> ComposeChordClip(const std::vector<int>& notePositions)
{
    const std::vector<int> keys = VoiceTones(notePositions);
    PianoFile file;
    midi::MidiTrackWriter& piano = file.Piano();

    // As a chord of the row sounds: the tones broken an eighth each from the root up,
    // then all held together over the bass, here to the end of the clip's four beats.
    const std::uint32_t held = static_cast<std::uint32_t>(keys.size()) * Eighth;
    piano.Note(0, ClipLength, Channel, BassKey(keys.front()), BassVelocity);
    for (std::uint32_t i = 0; i < keys.size(); ++i)
        piano.Note(i * Eighth, (i + 1) * Eighth, Channel, keys[i], BrokenVelocity);
    for (int key : keys)
        piano.Note(held, ClipLength, Channel, key, ChordVelocity);
    return file.Bytes();
}

std::vector<std::uint8_t> ComposeHeldChords(const std::vector<HeldChord>& steps)
{
    PianoFile file;
    midi::MidiTrackWriter& piano = file.Piano();

    std::uint32_t tick = 0;
    for (const HeldChord& step : steps) {
        if (step.beats == 0)
            throw std::invalid_argument("ComposeHeldChords: a step of no beats");
        const std::uint32_t length = step.beats * TicksPerQuarter;
        if (!step.notePositions.empty())
            HeldOverBass(piano, VoiceTones(step.notePositions), tick, length);
        tick += length;
    }
    return file.Bytes();
}

std::vector<std::filesystem::path> WriteKeyRecordings(const std::filesystem::path& folder)
{
    harmony::FillNoteNames();
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> written;
    for (std::int32_t key = harmony::LowestKey; key <= harmony::HighestKey; ++key) {
        for (const auto view :
             {harmony::HarmonicView::Diatonic, harmony::HarmonicView::SecondaryDominants}) {
            const std::vector<std::uint8_t> bytes = ComposeKeyRecording(key, view);
            midi::CheckMidi(bytes);
            const auto path = folder / recordings::KeyRecordingFileName(key, view);
            WriteFile(path, bytes);
            written.push_back(path);
        }
    }
    return written;
}

} // namespace recordings
