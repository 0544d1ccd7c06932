// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Ver uma solução": the four voices of an exercise as the program leads them, checked by
// the same correction the student's work gets.

#include "exercises/exercise.h"

#include <optional>
#include <vector>

namespace exercises {

// A solution that Correct finds no fault in: over a given bass, the program's own voicing
// of progressions (voicing::LeadFourVoices, the voices close and moving least); where it
// finds none, or over a given soprano, the voicing that moves least among all those the
// chord rules and the checker pass, in open position too. Nothing when there is none.
std::optional<std::vector<ChordNotes>> FindSolution(const Exercise& exercise);

} // namespace exercises
