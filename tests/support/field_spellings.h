#pragma once

// Where a teacher writes the harmonic field as it climbs from I to the upper I, by hand:
// the first I's root on the treble staff and its bass on the bass staff, for each key;
// every further chord a scale degree higher on both.

#include "support/staff_spellings.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace testsupport {

struct FieldTonic
{
    std::string_view listText;
    Written treble; // the first I's root
    Written bass;   // the first I's bass
};

// The tonics from Lá b 3 to Sol 4 and the basses from Fá # 2 to Fá 3: the upper voices
// at most two ledger lines from the treble staff (Lá b 3 and Lá 3 on the second below,
// Sol Maior's Ré 6 over the second above), the basses at most two above the bass staff
// (Fá Maior's upper I on Fá 4; Sol b 4 would stand on the third).
inline const std::array<FieldTonic, 15> FieldTonics{{
    {"Dó Maior - Nenhuma Alteração", W("Dó", 4), W("Dó", 3)},
    {"Sol Maior - 1 Sustenido", W("Sol", 4), W("Sol", 2)},
    {"Ré Maior - 2 Sustenidos", W("Ré", 4), W("Ré", 3)},
    {"Lá Maior - 3 Sustenidos", W("Lá", 3), W("Lá", 2)},
    {"Mi Maior - 4 Sustenidos", W("Mi", 4), W("Mi", 3)},
    {"Si Maior - 5 Sustenidos", W("Si", 3), W("Si", 2)},
    {"Fá # Maior - 6 Sustenidos", W("Fá #", 4), W("Fá #", 2)},
    {"Dó # Maior - 7 Sustenidos", W("Dó #", 4), W("Dó #", 3)},
    {"Fá Maior - 1 Bemol", W("Fá", 4), W("Fá", 3)},
    {"Si b Maior - 2 Bemóis", W("Si b", 3), W("Si b", 2)},
    {"Mi b Maior - 3 Bemóis", W("Mi b", 4), W("Mi b", 3)},
    {"Lá b Maior - 4 Bemóis", W("Lá b", 3), W("Lá b", 2)},
    {"Ré b Maior - 5 Bemóis", W("Ré b", 4), W("Ré b", 3)},
    {"Sol b Maior - 6 Bemóis", W("Sol b", 4), W("Sol b", 2)},
    {"Dó b Maior - 7 Bemóis", W("Dó b", 4), W("Dó b", 3)},
}};

inline const FieldTonic& FieldTonicOf(std::string_view listText)
{
    for (const FieldTonic& tonic : FieldTonics)
        if (tonic.listText == listText)
            return tonic;
    throw std::invalid_argument("no such key");
}

// The semitones of the major scale above the tonic, up to the octave: the field's eight
// chords.
inline constexpr std::array<int, 8> ScaleSemitones{0, 2, 4, 5, 7, 9, 11, 12};

// The MIDI key a written note sounds: Dó b 4 sounds as Si 3 (59).
inline int SoundingKeyOf(const Written& note)
{
    static constexpr std::array<int, 7> semitones{0, 2, 4, 5, 7, 9, 11};
    return 12 * (note.octave + 1) + semitones[static_cast<std::size_t>(note.letter)] + note.alter;
}

// A note written a number of scale steps (letters) higher, with another accidental.
inline Written StepsAbove(const Written& note, int steps, int alter)
{
    const int step = 7 * note.octave + note.letter + steps;
    return {step % 7, alter, step / 7};
}

// The field's chord at a step (0 for I to 7 for the upper I) as it climbs, given its tones
// as spelt: the upper tones stacked in thirds on the treble staff, the root that many
// scale steps above the first I's, and the bass as many above the first I's bass.
struct ClimbingChord
{
    std::vector<Written> treble; // root first
    Written bass;
};

inline ClimbingChord ClimbingFieldChord(std::string_view listText, int step, const Tones& tones)
{
    const FieldTonic& tonic = FieldTonicOf(listText);
    ClimbingChord chord{{}, StepsAbove(tonic.bass, step, AlterOf(tones.front()))};
    for (std::size_t i = 0; i < tones.size(); ++i)
        chord.treble.push_back(
            StepsAbove(tonic.treble, step + 2 * static_cast<int>(i), AlterOf(tones[i])));
    return chord;
}

} // namespace testsupport
