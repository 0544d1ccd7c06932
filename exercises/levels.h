// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exercises' levels, each a list of progressions of 4 to 8 chords in root position,
// and the drawing of a new exercise from a level in a key: a given bass under the
// degrees, on the chords' roots, leaping as little as it can.

#include "exercises/exercise.h"

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace exercises {

struct Level
{
    std::string_view name; // "Nível 1 – I, IV e V"
    // Each progression's degrees, as NormalDegree reads them, separated by spaces.
    std::vector<std::string_view> progressions;
};

// The levels in order: I, IV and V; with ii and vi; with V7; with secondary dominants.
const std::vector<Level>& Levels();

// The exercise of a level's progression (by its place in the level's list) in a major key
// (2 to 16), the bass given. An unknown level, progression or key throws std::out_of_range.
Exercise ExerciseOf(int level, int progression, std::int32_t keyIndex);

// A new exercise drawn from a level's progressions in a key, never the progression at
// avoid (the one just done) when the level has another.
Exercise DrawExercise(int level, std::int32_t keyIndex, std::mt19937& random, int avoid = -1);

// The progression of the level's list an exercise was drawn from; -1 for none.
int ProgressionOf(const Exercise& exercise);

// The given bass of chords: each root between Mi 2 and Dó 4, no leap wider than a major sixth, the
// line leaping least in all and starting nearest Dó 3. Throws std::logic_error when no
// line keeps its leaps within a sixth (no progression of the levels gets there).
std::vector<Note> BassLine(const std::vector<DegreeChord>& chords);

} // namespace exercises
