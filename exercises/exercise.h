// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A four-part writing exercise and the student's work on it, as plain data: the key,
// the degrees asked, the voice given (a bass, or a soprano) and the notes written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exercises {

// The four voices from the bass up, as the voice-leading checker counts them.
enum Voice
{
    Bass = 0,
    Tenor = 1,
    Alto = 2,
    Soprano = 3,
};
inline constexpr int VoiceCount = 4;

// "baixo", "tenor", "contralto", "soprano".
std::string_view VoiceWord(int voice);

// A written note: how it is spelt (a NoteNames position) and the MIDI key it sounds on.
struct Note
{
    int position;
    int key;
    bool operator==(const Note&) const = default;
};

// A note's name with its octave, the middle Dó being Dó 4: "Fá # 3", "Si b 2".
std::string NoteText(const Note& note);

// One chord of a progression as asked: its degree ("V7 / V") and its tones as NoteNames
// positions, root first; a dominant's third leads to the next chord's root.
struct DegreeChord
{
    std::string degree;
    std::vector<int> tones;
    bool dominant = false;

    bool operator==(const DegreeChord&) const = default;
};

// An exercise: a progression in a key, each chord in root position, with one voice
// given. Made by a level's drawing or read from a teacher's file.
struct Exercise
{
    std::string title;
    std::int32_t keyIndex = 0; // the tonic's NoteNames position, 2 to 16
    int level = -1;            // the level it was drawn at; -1 for a teacher's exercise
    int givenVoice = Bass;     // Bass or Soprano
    std::vector<DegreeChord> chords;
    std::vector<Note> given; // one a chord

    bool operator==(const Exercise&) const = default;
};

// The notes of one chord, from the bass up; a voice not written yet has none.
using ChordNotes = std::array<std::optional<Note>, VoiceCount>;

// An exercise and what is written on it; the given voice is always there.
struct Work
{
    Exercise exercise;
    std::vector<ChordNotes> notes; // one a chord

    bool operator==(const Work&) const = default;
};

// A work with nothing written but the given voice.
Work StartWork(const Exercise& exercise);

// Whether the student has written any note of their own.
bool HasWrittenNotes(const Work& work);

// The chords' longest run an exercise may have: a line of music, and what a file may ask.
inline constexpr std::size_t MaxChords = 32;

} // namespace exercises
