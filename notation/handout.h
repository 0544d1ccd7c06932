#pragma once

#include "notation/grand_staff.h"

#include <cstdint>
#include <string>
#include <vector>

namespace notation {

// The one-page handout of a key: its title and three grand staves, each under a heading.
struct HandoutSection
{
    std::string heading;
    StaffInput staff;
};

struct Handout
{
    std::int32_t keyIndex;
    std::string keyName; // "Ré Maior"
    std::string title;   // "Campo harmônico de Ré Maior - 2 Sustenidos"
    std::vector<HandoutSection> sections;
};

// The handout of a key (2 to 16): the diatonic field and the secondary-dominant field,
// each chord with its degree, name and tones; then the four seventh chords, each beside
// its secondary-dominant form with the tone that changes marked in both, all named as
// the grids name them. Needs NoteNames filled; NoKey or another value outside the keys
// throws std::logic_error.
Handout KeyHandout(std::int32_t keyIndex);

// The name the handout's file is proposed under: "Campo harmônico - Ré Maior.pdf".
std::string HandoutFileName(const Handout& handout);

} // namespace notation
