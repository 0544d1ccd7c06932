#pragma once

// The largest recording the reader accepts, and the densest: as many notes as fit in
// MaxMidiFileSize (or `size` bytes), each a tick long, one after the other, with running status (a
// note-on of velocity 0 ends each note), so that every six bytes are two events.
// Spelt out byte by byte, not made by the program's writer.

#include "midi/midi_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> LargestRecordingBytes(std::size_t size = midi::MaxMidiFileSize)
{
    constexpr std::size_t HeaderBytes = 14 + 8;   // MThd chunk, MTrk id and length
    constexpr std::size_t EndBytes = 4;           // 00 FF 2F 00
    constexpr std::size_t FirstNoteBytes = 4 + 3; // 00 90 kk vv, 01 kk 00
    constexpr std::size_t NoteBytes = 6;          // 00 kk vv, 01 kk 00
    const std::size_t Notes = 1 + (size - HeaderBytes - EndBytes - FirstNoteBytes) / NoteBytes;
    const std::size_t trackBytes = FirstNoteBytes + (Notes - 1) * NoteBytes + EndBytes;

    std::vector<std::uint8_t> bytes{'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                    0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(trackBytes >> shift));
    bytes.reserve(HeaderBytes + trackBytes);
    for (std::size_t note = 0; note < Notes; ++note) {
        const auto key = static_cast<std::uint8_t>(48 + note % 24);
        if (note == 0)
            bytes.insert(bytes.end(), {0x00, 0x90, key, 0x50});
        else
            bytes.insert(bytes.end(), {0x00, key, 0x50});
        bytes.insert(bytes.end(), {0x01, key, 0x00});
    }
    bytes.insert(bytes.end(), {0x00, 0xFF, 0x2F, 0x00});
    return bytes;
}

} // namespace testsupport
