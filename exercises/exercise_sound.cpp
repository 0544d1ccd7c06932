// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/exercise_sound.h"

#include "midi/midi_writer.h"

namespace exercises {

namespace {

// A quarter note of 500 ms (the format's default tempo) in 480 ticks: a millisecond is
// 0.96 of a tick.
constexpr int TicksPerQuarter = 480;
constexpr int Velocity = 80;

// Multiplying comes before dividing because this is integer arithmetic: 600 ms gives 600 * 480 /
// 500 = 576 ticks, where dividing first would give 480. Any fraction of a tick is dropped.
std::uint32_t Ticks(std::chrono::milliseconds length)
{
    return static_cast<std::uint32_t>(length.count() * TicksPerQuarter / 500);
}

} // namespace

std::vector<std::uint8_t> NoteSound(const Note& note)
{
    midi::MidiFileWriter file(TicksPerQuarter);
    midi::MidiTrackWriter& track = file.AddTrack();
    // 500000 microseconds a quarter is the 500 ms that Ticks divides by; change one without the
    // other and the notes no longer last as long as asked.
    track.Tempo(0, 500000);
    track.ProgramChange(0, 0, 0);
    track.Note(0, Ticks(NoteLength), 0, note.key, Velocity);
    return file.Bytes(0);
}

std::vector<std::uint8_t> WorkSound(const Work& work)
{
    midi::MidiFileWriter file(TicksPerQuarter);
    midi::MidiTrackWriter& track = file.AddTrack();
    track.Tempo(0, 500000);
    track.ProgramChange(0, 0, 0);
    const std::uint32_t length = Ticks(ChordLength);
    std::uint32_t start = 0;
    for (const ChordNotes& notes : work.notes) {
        for (const std::optional<Note>& note : notes)
            if (note)
                track.Note(start, start + length, 0, note->key, Velocity);
        // The start moves on even when the chord had no notes, which keeps later chords in their
        // places.
        start += length;
    }
    // A last chord without notes adds no event, so the end is set from start, which is past every
    // chord by now.
    track.EndAt(start);
    return file.Bytes(0);
}

} // namespace exercises
