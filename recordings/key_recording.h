#pragma once

#include "harmony/harmonic_field.h"
#include "midi/midi_format.h"
#include "voicing/voicing.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace recordings {

// A chord of the grid as the recordings sound it: three keys over a bass.
struct VoicedChord
{
    int column;              // the chord grid column it comes from
    std::string name;        // as the chord grid writes it: "Ré Menor"
    std::array<int, 3> keys; // the upper voices, low to high, as MIDI key numbers
    int bass;
    int Bass() const { return bass; }
};

// The chord in a grid column, for a key and view, exactly as the grid names it
// (harmony::HarmonicChord), voiced as the field climbs (VoiceFieldChord): root, third
// and fifth. Needs NoteNames filled.
VoicedChord VoiceColumn(std::int32_t keyIndex, const harmony::HarmonicColumn& column,
                        harmony::HarmonicView view);

// The chord row of the grid for a key and view, left to right, climbing from I to the
// upper I.
std::vector<VoicedChord> RowChords(std::int32_t keyIndex, harmony::HarmonicView view);

// Each secondary dominant followed by the chord it resolves to, as that chord stands
// in the diatonic row (V / IV to IV, V / V to V, V / vi to vi, V / ii to ii), each pair
// led in four voices as the practice leads it (ResolutionVoices).
std::vector<VoicedChord> DominantResolutions(std::int32_t keyIndex);

// The recording of a key (2 to 16) in a view, as the bytes of a Standard MIDI File:
// every chord of the row, climbing, first broken (root, third, fifth) and then held over
// its bass; in the secondary-dominant view followed by the resolutions. Piano,
// 120 bpm, about 12 s for the diatonic view and 21 s for the other. A Marker event at
// the start of each chord names it as the chord grid does, so that the window can
// show which chord sounds. Needs NoteNames filled (std::logic_error otherwise).
std::vector<std::uint8_t> ComposeKeyRecording(std::int32_t keyIndex, harmony::HarmonicView view);

// One chord alone as the bytes of a Standard MIDI File of about two seconds: its tones
// broken from the root up, an eighth each, then held together, over the root an
// octave below, voiced by VoiceTones; piano at 120 bpm like the recordings.
std::vector<std::uint8_t> ComposeChordClip(const std::vector<int>& notePositions);

// One step of a sequence of held chords: a chord given by its tones' NoteNames
// positions, root first, or a rest when it has none, lasting a number of beats.
struct HeldChord
{
    std::vector<int> notePositions;
    std::uint32_t beats;
};

// The same with the chord's keys given, from the bass up; a rest when it has none. A
// marker, when given, names the step's start as a Marker event, so that a player can tell
// when it begins.
struct VoicedStep
{
    std::vector<int> keys;
    std::uint32_t beats;
    std::string marker = {};
};

// The recordings' tempo, 120 bpm: half a second a beat.
inline constexpr std::uint32_t RecordingBeatMicroseconds = midi::smf::DefaultTempo;

// Chords one after the other as the bytes of a Standard MIDI File: each held whole
// over its root an octave below, voiced by VoiceTones, and released a little before
// the next so that each attack is clear, as the recordings play their resolutions;
// piano at a tempo given as the length of a beat (120 bpm unless said). A step of no
// beats throws std::invalid_argument; the file ends with the last chord's release.
std::vector<std::uint8_t>
ComposeHeldChords(const std::vector<HeldChord>& steps,
                  std::uint32_t beatMicroseconds = RecordingBeatMicroseconds);

// The same, each chord sounding exactly its keys, each step's marker at its start.
std::vector<std::uint8_t>
ComposeVoicedSteps(const std::vector<VoicedStep>& steps,
                   std::uint32_t beatMicroseconds = RecordingBeatMicroseconds);

// Writes the thirty recordings, named as the program opens them, into folder (created
// if missing) and returns their paths; fills NoteNames for their chord names. Each is checked by
// the strict MIDI reader first. Throws std::runtime_error or midi::MidiFileError.
std::vector<std::filesystem::path> WriteKeyRecordings(const std::filesystem::path& folder);

} // namespace recordings
