#pragma once

// How the program voices a chord for the piano: the keys it sounds on. Plain C++ on the
// harmony tables, with no MIDI file in it, for every layer that sounds or draws chords.

#include <array>
#include <vector>

namespace voicing {

// Pitch class (Dó = 0) of a NoteNames position: a position up is a fifth up, so
// enharmonic spellings sound alike ("Dó b" sounds as Si).
int PitchClass(int notePosition);

// The MIDI key a chord's root sounds on: the position's pitch class between G3 (55)
// and F#4 (66).
int RootKey(int notePosition);

// A chord given by its tones' NoteNames positions, root first, voiced as the program
// voices every chord: the root on RootKey, each other tone the nearest above it (close
// voicing in root position). MIDI key numbers, in order. No tones throws
// std::invalid_argument.
std::vector<int> VoiceTones(const std::vector<int>& notePositions);

// The bass under a voiced chord: its root an octave below.
inline int BassKey(int rootKey)
{
    return rootKey - 12;
}

// The harmonic field as it climbs from I to the upper I, one scale degree a chord: each
// chord in root position and close voicing, its root the tonic's key plus the chord
// grid column (the semitones above the tonic), the bass its root one or two octaves
// lower. The first I's root lies from Lá b 3 (56) to Sol 4 (67), so that the upper
// voices keep on or near the treble staff, at most two ledger lines away (Lá b Maior's
// Lá b 3 below, Sol Maior's Ré 6 above); its bass from Fá # 2 (42) to Fá 3 (53), so
// that the basses climb on the bass staff up to two ledger lines above it (Fá 4).
int FieldTonicKey(int tonicPosition);
int FieldTonicBassKey(int tonicPosition);

// A chord of the field in a grid column (0 to 12), given by its tones' NoteNames
// positions root first, for a key (its tonic's position): its bass and its keys root
// first. A chord whose root does not stand that many semitones above the tonic throws
// std::invalid_argument.
struct FieldVoicing
{
    int bass;
    std::vector<int> keys;
};
FieldVoicing VoiceFieldChord(int tonicPosition, int column, const std::vector<int>& notePositions);

// Four voices from the bass up, as MIDI keys: bass, tenor, contralto, soprano.
using FourVoices = std::array<int, 4>;

// One chord of a progression to lead in four voices: its tones as NoteNames positions,
// root first (a triad or a seventh chord), the key its bass sounds (the root), and
// whether it is a dominant, whose third leads to the next chord's root.
struct ProgressionChord
{
    std::vector<int> notePositions;
    int bassKey;
    bool dominant = false;
};

// Leads a progression in four voices over its basses, in root position: the upper three
// voices close (within an octave), in their usual ranges, on the chord's tones (a triad
// complete or without its fifth, a seventh chord complete or without its fifth), every
// chord and every motion passing harmony's voice-leading checker, and, of all such
// voicings, the one whose voices move least: common tones held, the others by step. The
// first chord's soprano keeps near Lá 4. Throws std::logic_error when no voicing passes
// (no progression the program sounds gets there).
std::vector<FourVoices> LeadFourVoices(const std::vector<ProgressionChord>& chords);

// The bass of a cadence's tonic: the tonic's pitch class from Fá # 2 (42) to Fá 3 (53),
// so that the cadence's basses I, IV, V and I stay within the bass's range.
int CadenceBassKey(int tonicPosition);

// The cadence I - IV - V - I (V or V7) of a key in four voices: the chords given by their
// tones, the bass on the tonic, a fourth above, a fifth above and on the tonic again.
std::vector<FourVoices> CadenceVoices(const std::vector<std::vector<int>>& chords);

// A secondary dominant (triad or seventh chord) and the chord it resolves to, in four
// voices: the bass rising a fourth to the resolution's root, from Lá 2 to Sol # 3, the
// leading tone rising to it and the seventh falling.
std::array<FourVoices, 2> ResolutionVoices(const std::vector<int>& dominant,
                                           const std::vector<int>& resolution);

} // namespace voicing
