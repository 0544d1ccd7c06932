#pragma once

#include "notation/grand_staff.h"

#include <cstdint>
#include <string>

namespace notation {

// What a screen reader says of a staff. Needs NoteNames filled.

// "Ré Maior: armadura com Fá # e Dó #"; "Dó Maior: armadura sem sustenidos nem bemóis".
std::string SignatureDescription(std::int32_t keyIndex);

// "V / V, Mi Maior: baixo Mi; Mi, Sol # e Si; acidente: sustenido em Sol #": the texts
// under the chord, the bass and then the treble notes from the bottom up, and every
// accidental written; then the tone marked as changed and whether the chord is the
// current one or sounds.
std::string StaffChordDescription(const ChordInput& chord, const PlacedChord& placed);

// The signature, then each chord; with no key, that the staff is empty.
std::string StaffDescription(const StaffInput& input, const GrandStaff& staff);

} // namespace notation
