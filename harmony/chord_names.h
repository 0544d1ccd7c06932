#pragma once

// A chord's name in words and its cifra, the chord symbol students read over a melody,
// both read from its tones' intervals: "Fá # Menor com sétima" and "F#m7". The grids keep
// their own texts; these are for the texts that explain a chord.

#include "harmony/chord_tones.h"

#include <string>

namespace harmony {

// The name: the root as NoteNames writes it and the chord's kind, the triads as the
// chord grid names them: "Ré Maior", "Ré Menor", "Si Dim."; the seventh chords "Lá Maior
// com sétima", "Dó Maior com sétima maior", "Fá # Menor com sétima", "Si Meio-diminuto",
// "Si Diminuto com sétima diminuta", "Dó Menor com sétima maior". A chord of another shape
// throws std::invalid_argument.
std::string ChordName(const ChordTones& chord);

// The cifra: the root's letter (C D E F G A B) with its accidentals as # and b, then the
// kind: "D", "Dm", "B°", "A7", "C7M", "F#m7", "Bm7(b5)", "B°7", "Cm7M".
std::string Cifra(const ChordTones& chord);

// "Fá # Menor com sétima (F#m7)".
std::string NameWithCifra(const ChordTones& chord);

} // namespace harmony
