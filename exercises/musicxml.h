// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A work as MusicXML 4.0, for the notation editors teachers use: one part on a grand staff,
// soprano and contralto on the treble staff, tenor and bass on the bass staff, each a voice
// of its own, a chord a measure in whole notes, the degrees as lyrics under the bass.

#include "exercises/exercise.h"

#include <string>

namespace exercises {

// The document, partwise, in UTF-8; a voice not written is a measure's rest.
std::string MusicXml(const Work& work);

} // namespace exercises
