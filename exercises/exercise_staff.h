// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A work on the grand staff: soprano and contralto on the treble staff, tenor and bass on
// the bass staff, a chord a measure in whole notes with its degree under it; the notes a
// correction rings, ringed.

#include "exercises/correction.h"
#include "exercises/exercise.h"
#include "notation/grand_staff.h"

#include <string>
#include <vector>

namespace exercises {

// The staff's input: every chord as written, the current chord (or -1) highlighted, the
// notes of the marks' rings ringed.
notation::StaffInput StaffOf(const Work& work, int currentChord, const std::vector<Mark>& marks);

// The voices of a chord's written notes in the order StaffOf gives them to the staff (its
// tones): from the bass up, the voices not written left out.
std::vector<int> WrittenVoices(const ChordNotes& notes);

// The staff a voice is written on.
notation::Clef ClefOf(int voice);

// What a screen reader says of a chord: "Acorde 2, V: baixo Lá 2, tenor Dó # 4, contralto
// sem nota, soprano Mi 4."
std::string ChordDescription(const Work& work, int chord);

} // namespace exercises
