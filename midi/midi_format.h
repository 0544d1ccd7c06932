#pragma once

// The numbers of the Standard MIDI File format that the reader and the writer share.

#include <cstdint>

namespace midi::smf {

// Status bytes of the channel messages, for channel 1: the channel (0 to 15) is in the
// low four bits, the kind of message in the high four.
inline constexpr std::uint8_t NoteOff = 0x80;
inline constexpr std::uint8_t NoteOn = 0x90;
inline constexpr std::uint8_t KeyPressure = 0xA0;
inline constexpr std::uint8_t ControlChange = 0xB0;
inline constexpr std::uint8_t ProgramChange = 0xC0;
inline constexpr std::uint8_t ChannelPressure = 0xD0;
inline constexpr std::uint8_t PitchBend = 0xE0;
inline constexpr std::uint8_t KindBits = 0xF0;
inline constexpr std::uint8_t ChannelBits = 0x0F;
inline constexpr int Channels = 16;
// The release velocity of every note-off written: the middle value, which a device
// that ignores release velocity assumes.
inline constexpr std::uint8_t NoteOffVelocity = 64;
// A status byte has its high bit set, a data byte (0 to 0x7F) never.
inline constexpr std::uint8_t StatusBit = 0x80;
inline constexpr std::uint8_t MaxDataByte = 0x7F;
// From here up, system messages: system exclusive and, in a file, meta events.
inline constexpr std::uint8_t FirstSystemStatus = 0xF0;

inline constexpr std::uint8_t MetaEvent = 0xFF;
inline constexpr std::uint8_t MetaTrackName = 0x03;
inline constexpr std::uint8_t MetaMarker = 0x06;
inline constexpr std::uint8_t MetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t MetaTempo = 0x51;
inline constexpr std::uint8_t SysEx = 0xF0;
inline constexpr std::uint8_t SysExEscape = 0xF7;

// The tempo of a file until its first tempo change: microseconds per quarter, 120 bpm.
inline constexpr std::uint32_t DefaultTempo = 500000;
// A header's division with its high bit set counts SMPTE frames, not ticks per quarter.
inline constexpr std::uint16_t SmpteDivision = 0x8000;
// The largest tempo a tempo change holds (three bytes).
inline constexpr std::uint32_t MaxTempo = 0xFFFFFF;
// A variable-length quantity: seven bits a byte, most significant first, the high bit
// set on every byte but the last.
inline constexpr std::uint8_t VarLenMore = 0x80;
inline constexpr std::uint8_t VarLenBits = 0x7F;
// The largest variable-length quantity (four bytes of seven bits).
inline constexpr std::uint32_t MaxVarLen = 0x0FFFFFFF;

// The General MIDI program (counted from 0) every recording is played with.
inline constexpr std::uint8_t AcousticGrandPiano = 0;

} // namespace midi::smf
