// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the exercises sound, as Standard MIDI Files for the main window's player: a note
// just written, briefly, and "Ouvir", the work as written, chord by chord.

#include "exercises/exercise.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace exercises {

inline constexpr std::chrono::milliseconds NoteLength{600};
inline constexpr std::chrono::milliseconds ChordLength{1000};

// One note, held NoteLength.
std::vector<std::uint8_t> NoteSound(const Note& note);

// Every chord as written, each held ChordLength (its notes not written yet left out; a
// chord with none is a silence of its length).
std::vector<std::uint8_t> WorkSound(const Work& work);

} // namespace exercises
