// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Notes of the exercises' tests written as a teacher writes them, "Fá # 3", turned into
// what the exercises hold by hand, apart from the program's tables: the NoteNames position
// along the line of fifths (Fá 8, Dó 9, Sol 10, Ré 11, Lá 12, Mi 13, Si 14, seven on for
// each sharp) and the key of the letter's octave, the middle Dó being Dó 4 (60).

#include "exercises/exercise.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

inline exercises::Note Spelt(std::string_view text)
{
    struct Letter
    {
        std::string_view name;
        int position;
        int pitchClass;
    };
    static constexpr std::array<Letter, 7> Letters{{{"Dó", 9, 0},
                                                    {"Ré", 11, 2},
                                                    {"Mi", 13, 4},
                                                    {"Fá", 8, 5},
                                                    {"Sol", 10, 7},
                                                    {"Lá", 12, 9},
                                                    {"Si", 14, 11}}};
    const std::size_t space = text.rfind(' ');
    const int octave = std::stoi(std::string(text.substr(space + 1)));
    const std::string_view name = text.substr(0, space);
    for (const Letter& letter : Letters) {
        if (!name.starts_with(letter.name))
            continue;
        const std::string_view accidental = name.substr(letter.name.size());
        int alter = 0;
        if (accidental == " #")
            alter = 1;
        else if (accidental == " ##")
            alter = 2;
        else if (accidental == " b")
            alter = -1;
        else if (accidental == " bb")
            alter = -2;
        else if (!accidental.empty())
            break;
        return {letter.position + 7 * alter, 12 * (octave + 1) + letter.pitchClass + alter};
    }
    throw std::invalid_argument("not a note: " + std::string(text));
}

// A chord's four voices from the bass up, "-" for a voice not written.
inline exercises::ChordNotes Voices(const std::array<std::string_view, 4>& voices)
{
    exercises::ChordNotes notes;
    for (std::size_t i = 0; i < 4; ++i)
        if (voices[i] != "-")
            notes[i] = Spelt(voices[i]);
    return notes;
}

} // namespace testsupport
