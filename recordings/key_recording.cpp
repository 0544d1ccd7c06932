/*
 * Composes piano MIDI files from chords and writes the recordings of the keys to a folder. Chords
 * are first voiced into keys and a bass, then the Compose functions place them by tick on a
 * PianoFile, 480 ticks to the beat, and small helpers write the notes. ComposeHeldChords only
 * voices its steps and leaves the writing to ComposeVoicedSteps. The note names must be filled
 * before ComposeKeyRecording is called, which WriteKeyRecordings does itself.
 */
#include "recordings/key_recording.h"

#include "harmony/chord_tones.h"
#include "midi/midi_file.h"
#include "midi/midi_format.h"
#include "midi/midi_writer.h"
#include "recordings/recording_names.h"

#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace recordings {

namespace {

constexpr int TicksPerQuarter = 480;
constexpr int Channel = 0;

// One row chord takes three beats: root, third and fifth an eighth each, then the
// chord held; a short gap before the next chord keeps the attacks clear.
constexpr std::uint32_t Eighth = TicksPerQuarter / 2;
constexpr std::uint32_t RowChordLength = 3 * TicksPerQuarter;
// 60 ticks, taken off the end of a chord's notes but not off its length: a row chord sounds for
// 1380 of its 1440 ticks and the next still starts on the beat.
constexpr std::uint32_t Gap = TicksPerQuarter / 8;
// Between the row and the resolutions, one beat of rest; a dominant takes a beat and a
// half, its resolution two and a half.
constexpr std::uint32_t Rest = TicksPerQuarter;
// 720 and 1200 ticks, so that a dominant and its resolution fill four whole beats, 1920.
constexpr std::uint32_t DominantLength = 3 * TicksPerQuarter / 2;
constexpr std::uint32_t ResolutionLength = 5 * TicksPerQuarter / 2;

// A chord heard alone lasts four beats, two seconds.
constexpr std::uint32_t ClipLength = 4 * TicksPerQuarter;

constexpr int BrokenVelocity = 84;
constexpr int ChordVelocity = 76;
constexpr int BassVelocity = 72;

// Takes the tick where the notes end, not a length as HeldChordOverBass and HeldVoices do; the
// caller has already taken off the gap.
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
    explicit PianoFile(std::uint32_t beatMicroseconds = RecordingBeatMicroseconds)
        : file_(TicksPerQuarter)
    {
        // The tempo goes on a first track of its own, the notes on a second. The pointer to the
        // piano track is taken after the last AddTrack, so no later track can move what it points
        // to.
        file_.AddTrack().Tempo(0, beatMicroseconds);
        piano_ = &file_.AddTrack();
        piano_->ProgramChange(0, Channel, midi::smf::AcousticGrandPiano);
    }
    midi::MidiTrackWriter& Piano() { return *piano_; }
    std::vector<std::uint8_t> Bytes() const { return file_.Bytes(); }

private:
    midi::MidiFileWriter file_;
    midi::MidiTrackWriter* piano_;
};

// For a chord at tick 0 the bass sounds from 0 to 1380, the three tones from 0, 240 and 480 for
// 240 ticks each, and the whole chord from 720 to 1380. The held part starts after three eighths
// whatever the number of keys, so a chord must have three.
void BrokenThenHeld(midi::MidiTrackWriter& track, const VoicedChord& chord, std::uint32_t start)
{
    const std::uint32_t end = start + RowChordLength - Gap;
    track.Note(start, end, Channel, chord.Bass(), BassVelocity);
    for (std::uint32_t i = 0; i < chord.keys.size(); ++i)
        track.Note(start + i * Eighth, start + (i + 1) * Eighth, Channel, chord.keys[i],
                   BrokenVelocity);
    HeldKeys(track, chord.keys, start + 3 * Eighth, end);
}

// A chord's keys held over its bass.
void HeldChordOverBass(midi::MidiTrackWriter& track, const VoicedChord& chord, std::uint32_t start,
                       std::uint32_t length)
{
    const std::uint32_t end = start + length - Gap;
    track.Note(start, end, Channel, chord.Bass(), BassVelocity);
    HeldKeys(track, chord.keys, start, end);
}

// Keys from the bass up, held together, the bass a little softer as in every chord.
void HeldVoices(midi::MidiTrackWriter& track, std::span<const int> keys, std::uint32_t start,
                std::uint32_t length)
{
    // The first key is taken as the bass, so keys must not be empty, and length must be more than
    // Gap or the notes would end no later than they start.
    const std::uint32_t end = start + length - Gap;
    track.Note(start, end, Channel, keys.front(), BassVelocity);
    HeldKeys(track, keys.subspan(1), start, end);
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
        // Closed before the check, so that a failure to flush the last bytes is seen too. The
        // throw comes before the rename, and a recording already at path stays as it was.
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
    // The voicing below is copied out as exactly three keys, so a column without a chord, or with
    // one of another size, is refused here.
    if (!chord || chord->positions.size() != 3)
        throw std::logic_error("VoiceColumn: the grid shows no triad in column " +
                               std::to_string(column.column));
    const voicing::FieldVoicing voiced =
        voicing::VoiceFieldChord(keyIndex, column.column, chord->positions);
    return {
        column.column, chord->name, {voiced.keys[0], voiced.keys[1], voiced.keys[2]}, voiced.bass};
}

std::vector<VoicedChord> RowChords(std::int32_t keyIndex, harmony::HarmonicView view)
{
    std::vector<VoicedChord> chords;
    for (const auto& column : harmony::HarmonicColumns)
        chords.push_back(VoiceColumn(keyIndex, column, view));
    return chords;
}

// The result is a flat list of pairs, each dominant followed at once by its resolution;
// ComposeKeyRecording walks it two at a time and relies on that order.
std::vector<VoicedChord> DominantResolutions(std::int32_t keyIndex)
{
    std::vector<VoicedChord> chords;
    for (const harmony::SecondaryResolution& resolution : harmony::SecondaryResolutions) {
        const auto dominant = harmony::HarmonicChord(keyIndex, resolution.dominantColumn,
                                                     harmony::HarmonicView::SecondaryDominants);
        const auto target = harmony::HarmonicChord(keyIndex, resolution.targetColumn,
                                                   harmony::HarmonicView::Diatonic);
        // Both chords are voiced in one call, so the voices can lead from one to the other. The
        // first index picks the dominant (0) or its resolution (1), the second the voice, of which
        // 0 is the bass and 1 to 3 are the keys above it.
        const std::array<voicing::FourVoices, 2> voices =
            voicing::ResolutionVoices(dominant->positions, target->positions);
        chords.push_back({resolution.dominantColumn,
                          dominant->name,
                          {voices[0][1], voices[0][2], voices[0][3]},
                          voices[0][0]});
        chords.push_back({resolution.targetColumn,
                          target->name,
                          {voices[1][1], voices[1][2], voices[1][3]},
                          voices[1][0]});
    }
    return chords;
}

std::vector<std::uint8_t> ComposeKeyRecording(std::int32_t keyIndex, harmony::HarmonicView view)
{
    if (!harmony::IsKey(keyIndex))
        throw std::out_of_range("ComposeKeyRecording: " + std::to_string(keyIndex) +
                                " is not a key");
    // WriteKeyRecordings fills the names first; any other caller must have done so too.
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
        // For a pair at tick t, the dominant sounds until t + 660, the resolution is marked at t +
        // 720 and sounds until t + 1860, and the next pair begins at t + 1920.
        for (std::size_t i = 0; i < resolutions.size(); i += 2) {
            piano.Marker(tick, resolutions[i].name);
            HeldChordOverBass(piano, resolutions[i], tick, DominantLength);
            tick += DominantLength;
            piano.Marker(tick, resolutions[i + 1].name);
            HeldChordOverBass(piano, resolutions[i + 1], tick, ResolutionLength);
            tick += ResolutionLength;
        }
    }
    return file.Bytes();
}

std::vector<std::uint8_t> ComposeChordClip(const std::vector<int>& notePositions)
{
    const std::vector<int> keys = voicing::VoiceTones(notePositions);
    PianoFile file;
    midi::MidiTrackWriter& piano = file.Piano();

    // As a chord of the row sounds: the tones broken an eighth each from the root up,
    // then all held together over the bass, here to the end of the clip's four beats.
    const std::uint32_t held = static_cast<std::uint32_t>(keys.size()) * Eighth;
    // No gap is taken off here, since no chord follows. Three tones are held together from tick
    // 720 to 1920, four from 960; eight would leave no time for the held chord.
    piano.Note(0, ClipLength, Channel, voicing::BassKey(keys.front()), BassVelocity);
    for (std::uint32_t i = 0; i < keys.size(); ++i)
        piano.Note(i * Eighth, (i + 1) * Eighth, Channel, keys[i], BrokenVelocity);
    for (int key : keys)
        piano.Note(held, ClipLength, Channel, key, ChordVelocity);
    return file.Bytes();
}

std::vector<std::uint8_t> ComposeHeldChords(const std::vector<HeldChord>& steps,
                                            std::uint32_t beatMicroseconds)
{
    std::vector<VoicedStep> voiced;
    for (const HeldChord& step : steps) {
        std::vector<int> keys;
        // A step without positions keeps no keys and becomes a silence of its beats.
        if (!step.notePositions.empty()) {
            keys = voicing::VoiceTones(step.notePositions);
            // The bass goes in front because HeldVoices takes the first key as the bass.
            keys.insert(keys.begin(), voicing::BassKey(keys.front()));
        }
        voiced.push_back({std::move(keys), step.beats});
    }
    return ComposeVoicedSteps(voiced, beatMicroseconds);
}

std::vector<std::uint8_t> ComposeVoicedSteps(const std::vector<VoicedStep>& steps,
                                             std::uint32_t beatMicroseconds)
{
    PianoFile file(beatMicroseconds);
    midi::MidiTrackWriter& piano = file.Piano();

    std::uint32_t tick = 0;
    for (const VoicedStep& step : steps) {
        // Without this, a length of 0 less the gap would end the notes before their start.
        if (step.beats == 0)
            throw std::invalid_argument("ComposeHeldChords: a step of no beats");
        const std::uint32_t length = step.beats * TicksPerQuarter;
        // Independent of the keys, so a silence can carry a marker as well.
        if (!step.marker.empty())
            piano.Marker(tick, step.marker);
        if (!step.keys.empty())
            HeldVoices(piano, step.keys, tick, length);
        // Silences advance the tick too: after chords of 1, 1, 1 and 2 beats and a silence of 1,
        // the next step begins at 6 * 480 = 2880.
        tick += length;
    }
    return file.Bytes();
}

std::vector<std::filesystem::path> WriteKeyRecordings(const std::filesystem::path& folder)
{
    // Must come before the loop, as ComposeKeyRecording throws while the names are empty.
    harmony::FillNoteNames();
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> written;
    for (std::int32_t key = harmony::LowestKey; key <= harmony::HighestKey; ++key) {
        for (const auto view :
             {harmony::HarmonicView::Diatonic, harmony::HarmonicView::SecondaryDominants}) {
            const std::vector<std::uint8_t> bytes = ComposeKeyRecording(key, view);
            // Each recording is checked before its own file is written. A throw ends the whole
            // run, but files written for earlier keys and views stay in the folder.
            midi::CheckMidi(bytes);
            const auto path = folder / recordings::KeyRecordingFileName(key, view);
            WriteFile(path, bytes);
            written.push_back(path);
        }
    }
    return written;
}

} // namespace recordings
