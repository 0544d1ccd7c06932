#pragma once

#include <string>
#include <string_view>

namespace notation {

// A text with its accidentals written as signs, for print: "Fá #" becomes "Fá♯", "Si bb"
// "Si𝄫", and inside parentheses a cifra's "F#m7" becomes "F♯m7" and "(b5)" "(♭5)".
std::string WithAccidentalSigns(std::string_view text);

} // namespace notation
