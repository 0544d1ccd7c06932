#pragma once

// The rules of voice leading that the program teaches, checked on chords as they sound.
// Plain C++ with no Qt: the composer of every progression the program plays is held to
// them, and so are its tests.

#include "harmony/chord_tones.h"

#include <string>
#include <string_view>
#include <vector>

namespace harmony {

// One chord of a progression as it sounds: one MIDI key per voice, from the bass up
// (bass, tenor, contralto, soprano in four voices), and what the chord is, as pitch
// classes (Dó = 0), for the rules that follow a tone into the next chord.
struct SoundingChord
{
    std::string name;      // as the reports name it: "V7 / V", "I"
    std::vector<int> keys; // bass to soprano
    int root = 0;
    int third = 0;
    int fifth = 0;
    int seventh = -1;      // -1 for a triad
    bool dominant = false; // a dominant or secondary dominant: its third leads to the next root
};

// A chord of the grids (root, third, fifth and maybe seventh) sounding on keys.
SoundingChord SoundingChordOf(const ChordTones& chord, std::vector<int> keys, bool dominant);

enum class Fault
{
    ParallelFifths,  // two voices in fifths move to fifths (or twelfths)
    ParallelOctaves, // two voices in octaves or unison move to octaves or unison
    HiddenFifths,    // the outer voices move the same way into a fifth, the soprano by leap
    HiddenOctaves,   // the same into an octave
    LeadingTone,     // a dominant's third that does not rise a half step to the next root
    Seventh,         // a seventh that does not fall by step
    CrossedVoices,   // a voice below the voice under it
    Spacing,         // neighbouring upper voices more than an octave apart
    Range,           // a voice outside its usual range (in four voices)
};

// One fault: where (the chord, or the first chord of the two for a motion), which voices
// (the lower first; otherVoice -1 for a fault of one voice), and a sentence in Portuguese
// that names them: "Quintas paralelas entre baixo e soprano, de IV para V."
struct VoiceLeadingFault
{
    Fault fault;
    int chord;
    int voice;
    int otherVoice;
    std::string text;
};

// "baixo", "tenor", "contralto", "soprano" in four voices; "voz 1" (from the bass up) in
// any other number of voices.
std::string VoiceName(int voice, int voiceCount);

// The usual ranges of the four voices, in MIDI keys: bass Mi 2 to Dó 4, tenor Dó 3 to
// Sol 4, contralto Sol 3 to Ré 5, soprano Dó 4 to Sol 5.
struct VoiceRange
{
    int lowest;
    int highest;
};
VoiceRange FourVoiceRange(int voice);

// Every fault of a progression, chord by chord: first each chord's own (crossing,
// spacing, range), then the motion from it to the next. Chords with different numbers
// of voices throw std::invalid_argument.
std::vector<VoiceLeadingFault> CheckVoiceLeading(const std::vector<SoundingChord>& chords);

// True when two chords, one after the other, have no fault of their own or between them;
// as CheckVoiceLeading on the pair, without writing any report.
bool LeadsWell(const SoundingChord& from, const SoundingChord& to);

} // namespace harmony
