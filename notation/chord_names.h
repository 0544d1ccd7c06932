#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace notation {

// The chord symbol a Brazilian student reads for a chord given by its tones' NoteNames
// positions, root first: "C", "F#m", "B°" for a triad; "C7M", "A7", "F#m7", "Bm7(b5)",
// "B°7" for a seventh chord. Empty for another shape.
std::string ChordSymbol(const std::vector<int>& positions);

// A seventh chord's Portuguese name with its symbol: "Fá # Menor com sétima (F#m7)",
// "Lá Maior com sétima (A7)", "Dó Maior com sétima maior (C7M)". Empty for a chord that
// is not one of the seventh chords ChordSymbol names.
std::string SeventhChordName(const std::vector<int>& positions);

// A text with its accidentals written as signs, for print: "Fá #" becomes "Fá♯", "Si bb"
// "Si𝄫", and inside parentheses a symbol's "F#m7" becomes "F♯m7" and "(b5)" "(♭5)".
std::string WithAccidentalSigns(std::string_view text);

} // namespace notation
