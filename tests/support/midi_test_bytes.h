#pragma once

// Small builders for hand-made Standard MIDI Files, so that each test case shows the
// bytes it is about and nothing else.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testdata {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Be(std::uint32_t value, int count)
{
    Bytes out;
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    return out;
}

// "MThd", length 6, format, track count, division.
inline Bytes Header(int format = 0, int tracks = 1, std::uint16_t division = 96)
{
    return Bytes{'M', 'T', 'h', 'd'} + Be(6, 4) + Be(static_cast<std::uint32_t>(format), 2) +
           Be(static_cast<std::uint32_t>(tracks), 2) + Be(division, 2);
}

// A chunk with the right length in front of body.
inline Bytes Chunk(const char (&id)[5], const Bytes& body)
{
    return Bytes(id, id + 4) + Be(static_cast<std::uint32_t>(body.size()), 4) + body;
}

inline Bytes Track(const Bytes& body)
{
    return Chunk("MTrk", body);
}

inline const Bytes EndOfTrack{0x00, 0xFF, 0x2F, 0x00};
// Middle C for one quarter (96 ticks) on channel 1.
inline const Bytes OneNote{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 64};

} // namespace testdata
