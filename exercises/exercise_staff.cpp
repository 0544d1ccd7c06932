// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/exercise_staff.h"

#include <algorithm>

namespace exercises {

namespace {

// In staff spaces: the width each measure asks for, and about what the brace, the clefs and
// a signature take before the first.
constexpr double MeasureRoom = 8.5;
constexpr double SystemStart = 12.0;

} // namespace

// Relies on the voices being numbered from the bass up, so that Alto and whatever is above it go
// to the treble staff.
notation::Clef ClefOf(int voice)
{
    return voice >= Alto ? notation::Clef::Treble : notation::Clef::Bass;
}

std::vector<int> WrittenVoices(const ChordNotes& notes)
{
    std::vector<int> voices;
    for (int voice = 0; voice < VoiceCount; ++voice)
        if (notes[static_cast<std::size_t>(voice)])
            voices.push_back(voice);
    return voices;
}

notation::StaffInput StaffOf(const Work& work, int currentChord, const std::vector<Mark>& marks)
{
    notation::StaffInput input{work.exercise.keyIndex, {}};
    // Measures roomy enough to write in and to draw the marks between.
    input.minWidth = MeasureRoom * static_cast<double>(work.notes.size()) + SystemStart;
    // Stops at the shorter of the two lists, since each measure needs both its notes and its
    // degree.
    for (std::size_t i = 0; i < work.notes.size() && i < work.exercise.chords.size(); ++i) {
        notation::ChordInput chord;
        chord.asWritten = true;
        chord.degree = work.exercise.chords[i].degree;
        // A currentChord of -1 equals no index, so no chord is highlighted.
        chord.current = static_cast<int>(i) == currentChord;
        for (int voice : WrittenVoices(work.notes[i])) {
            const Note& note = *work.notes[i][static_cast<std::size_t>(voice)];
            // Only a Ring mark naming both this chord and this voice counts; marks of other shapes
            // leave the note as it is.
            const bool ringed = std::any_of(marks.begin(), marks.end(), [&](const Mark& mark) {
                return mark.shape == Mark::Ring && mark.chord == static_cast<int>(i) &&
                       mark.voice == voice;
            });
            chord.written.push_back({note.position, note.key, ClefOf(voice), ringed});
        }
        input.chords.push_back(std::move(chord));
    }
    return input;
}

// The chord counts from 0 and is spoken from 1. It must be a valid place in both the exercise's
// chords and the work's notes, as neither access is checked here.
std::string ChordDescription(const Work& work, int chord)
{
    const auto index = static_cast<std::size_t>(chord);
    std::string text =
        "Acorde " + std::to_string(chord + 1) + ", " + work.exercise.chords[index].degree + ":";
    for (int voice = 0; voice < VoiceCount; ++voice) {
        const std::optional<Note>& note = work.notes[index][static_cast<std::size_t>(voice)];
        text += (voice > 0 ? ", " : " ") + std::string(VoiceWord(voice)) + " " +
                (note ? NoteText(*note) : std::string("sem nota"));
    }
    return text + ".";
}

} // namespace exercises
