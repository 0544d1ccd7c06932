// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The degrees an exercise asks for, and the chord each one is in a major key.

#include "exercises/exercise.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace exercises {

// A degree as the exercises write it: the triads "I", "ii", "iii", "IV", "V", "vi"; the
// dominant seventh "V7"; the secondary dominants "V / ii", "V / IV", "V / V", "V / vi" and
// with their sevenths "V7 / ii"... Spaces round the slash are optional ("V7/V"). Nothing
// for any other text.
std::optional<std::string> NormalDegree(std::string_view text);

// The chord of a degree (as NormalDegree accepts it) in a major key (its tonic's NoteNames
// position, 2 to 16): its tones root first and whether it is a dominant (V, V7 and the
// secondary dominants). Nothing for a text that is no degree or a key out of range.
std::optional<DegreeChord> ChordOfDegree(std::int32_t keyIndex, std::string_view degree);

} // namespace exercises
