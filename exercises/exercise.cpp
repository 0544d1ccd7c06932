// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/exercise.h"

#include "harmony/notes.h"
#include "notation/spelling.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace exercises {

// Names voices and notes in Portuguese, starts a work by copying the exercise's given notes into
// otherwise blank chords, and tells whether any other voice has been written.
std::string_view VoiceWord(int voice)
{
    static constexpr std::array<std::string_view, VoiceCount> Words{"baixo", "tenor", "contralto",
                                                                    "soprano"};
    if (voice < 0 || voice >= VoiceCount)
        throw std::out_of_range("VoiceWord: no voice " + std::to_string(voice));
    return Words[static_cast<std::size_t>(voice)];
}

std::string NoteText(const Note& note)
{
    // The octave is worked out from spelling and key together, since Si # 3 and Dó 4 share key 60.
    const notation::WrittenNote written = notation::WriteNote(note.position, note.key);
    return harmony::NoteNames.at(static_cast<std::size_t>(note.position)) + " " +
           std::to_string(written.octave);
}

Work StartWork(const Exercise& exercise)
{
    Work work{exercise, std::vector<ChordNotes>(exercise.chords.size())};
    // Stops at the shorter list, so a given note beyond the chords is dropped and a chord without
    // one stays blank.
    for (std::size_t i = 0; i < exercise.given.size() && i < work.notes.size(); ++i)
        work.notes[i][static_cast<std::size_t>(exercise.givenVoice)] = exercise.given[i];
    return work;
}

bool HasWrittenNotes(const Work& work)
{
    return std::any_of(work.notes.begin(), work.notes.end(), [&](const ChordNotes& notes) {
        // The given voice is skipped, so a work fresh from StartWork answers false.
        for (int voice = 0; voice < VoiceCount; ++voice)
            if (voice != work.exercise.givenVoice && notes[static_cast<std::size_t>(voice)])
                return true;
        return false;
    });
}

} // namespace exercises
