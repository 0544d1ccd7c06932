#pragma once

// How the program voices a chord for the piano: the keys it sounds on. Plain C++ on the
// harmony tables, with no MIDI file in it, for every layer that sounds or draws chords.

#include <vector>

namespace recordings {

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

} // namespace recordings
