/*
 * Builds a recording's file name from a stem looked up by key and a suffix chosen by view.
 */
#include "recordings/recording_names.h"

#include <stdexcept>

namespace recordings {

// The lookup subtracts LowestKey to get its index, so a stem missing here would let the highest
// key read past the end.
static_assert(KeyRecordingStems.size() == harmony::HighestKey - harmony::LowestKey + 1);

std::string_view KeyRecordingStem(std::int32_t keyIndex)
{
    if (!harmony::IsKey(keyIndex))
        throw std::out_of_range("KeyRecordingStem: " + std::to_string(keyIndex) + " is not a key");
    return KeyRecordingStems[static_cast<std::size_t>(keyIndex - harmony::LowestKey)];
}

std::string KeyRecordingFileName(std::int32_t keyIndex, harmony::HarmonicView view)
{
    std::string name(KeyRecordingStem(keyIndex));
    name += view == harmony::HarmonicView::Diatonic ? DiatonicRecordingSuffix
                                                    : DominantsRecordingSuffix;
    return name;
}

} // namespace recordings
