#pragma once

#include "harmony/harmonic_field.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace audio {

// The file name stem of each key's recordings, for KeyIndex 2 to 16: the tonic's
// syllable without accent, in lower case, then "bem" for a flat or "sus" for a sharp.
inline constexpr std::array<std::string_view, 15> KeyRecordingStems{
    "dobem", "solbem", "rebem", "labem", "mibem", "sibem", "fa",    "do",
    "sol",   "re",     "la",    "mi",    "si",    "fasus", "dosus",
};

// The ending that follows the stem in each view of the chord grid.
inline constexpr std::string_view DiatonicRecordingSuffix = " maior.MID";
inline constexpr std::string_view DominantsRecordingSuffix = " dom.MID";

// The stem for a key (KeyIndex 2 to 16); any other value throws std::out_of_range.
std::string_view KeyRecordingStem(std::int32_t keyIndex);

// The recording of a key in a view, with no folder: "do maior.MID", "do dom.MID".
// A keyIndex outside 2 to 16 throws std::out_of_range; callers check KeyChosen first.
std::string KeyRecordingFileName(std::int32_t keyIndex, harmony::HarmonicView view);

} // namespace audio
