/*
 * Places chord tones, given as steps of a fifth, on piano keys: the root first, the others from it
 * upwards.
 */
#include "recordings/voicing.h"

#include "harmony/notes.h"

#include <stdexcept>

namespace recordings {

namespace {

// Lowest and highest root of a voiced chord: G3 and F#4.
constexpr int LowestRoot = 55;
constexpr int HighestRoot = 66;

} // namespace

int PitchClass(int notePosition)
{
    // The remainder can be negative: one position below DoPosition gives -7, which wraps to 5.
    return ((7 * (notePosition - harmony::DoPosition)) % 12 + 12) % 12;
}

int RootKey(int notePosition)
{
    static_assert(HighestRoot - LowestRoot == 11);
    // Pitch class 0 gives 55 + (0 - 7 + 12) % 12 = 60.
    return LowestRoot + (PitchClass(notePosition) - LowestRoot % 12 + 12) % 12;
}

std::vector<int> VoiceTones(const std::vector<int>& notePositions)
{
    if (notePositions.empty())
        throw std::invalid_argument("VoiceTones: a chord needs at least its root");
    const int root = RootKey(notePositions.front());
    std::vector<int> keys;
    // A tone sharing the root's pitch class lands on the root itself, not an octave up.
    for (int position : notePositions)
        keys.push_back(root + (PitchClass(position) - PitchClass(notePositions.front()) + 12) % 12);
    return keys;
}

} // namespace recordings
