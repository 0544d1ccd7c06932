#pragma once

// The numbers of the Standard MIDI File format that the reader and the writer share.

#include <cstdint>

namespace audio::smf {

inline constexpr std::uint8_t MetaEvent = 0xFF;
inline constexpr std::uint8_t MetaTrackName = 0x03;
inline constexpr std::uint8_t MetaMarker = 0x06;
inline constexpr std::uint8_t MetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t MetaTempo = 0x51;
inline constexpr std::uint8_t SysEx = 0xF0;
inline constexpr std::uint8_t SysExEscape = 0xF7;

// The tempo of a file until its first tempo change: microseconds per quarter, 120 bpm.
inline constexpr std::uint32_t DefaultTempo = 500000;
// The largest tempo a tempo change holds (three bytes).
inline constexpr std::uint32_t MaxTempo = 0xFFFFFF;
// The largest variable-length quantity (four bytes of seven bits).
inline constexpr std::uint32_t MaxVarLen = 0x0FFFFFFF;

// The General MIDI program (counted from 0) every recording is played with.
inline constexpr std::uint8_t AcousticGrandPiano = 0;

} // namespace audio::smf
