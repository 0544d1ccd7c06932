#pragma once

#include "harmony/harmonic_field.h"
#include "recordings/recording_stems.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace recordings {

// The stem for a key (KeyIndex 2 to 16); any other value throws std::out_of_range.
std::string_view KeyRecordingStem(std::int32_t keyIndex);

// The recording of a key in a view, with no folder: "do maior.MID", "do dom.MID".
// A keyIndex outside 2 to 16 throws std::out_of_range; callers check KeyChosen first.
std::string KeyRecordingFileName(std::int32_t keyIndex, harmony::HarmonicView view);

} // namespace recordings
