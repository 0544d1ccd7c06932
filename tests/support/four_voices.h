#pragma once

// Progressions in four voices as a harmony teacher writes them out by hand, note by note,
// and a way to hand the program's own progressions to its voice-leading checker with the
// chords' tones read from the textbook spellings rather than from the program's tables.

#include "harmony/voice_leading.h"
#include "support/chord_spellings.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// "Fá #", 4 is the key of Fá # 4 (MIDI 66); the middle Dó is Dó 4 (60). Not for the notes
// spelt across an octave's edge (Dó b, Si #).
inline int KeyOf(std::string_view note, int octave)
{
    return 12 * (octave + 1) + NotePitchClass(note);
}

struct SpeltNote
{
    std::string_view note;
    int octave;
};
using FourSpelt = std::array<SpeltNote, 4>; // bass, tenor, contralto, soprano

inline std::vector<int> Keys(const FourSpelt& voices)
{
    std::vector<int> keys;
    for (const SpeltNote& voice : voices)
        keys.push_back(KeyOf(voice.note, voice.octave));
    return keys;
}

// A chord sounding on keys, as the checker reads it, its tones spelt root first.
inline harmony::SoundingChord Sounding(std::string name, const Tones& tones, std::vector<int> keys,
                                       bool dominant)
{
    harmony::SoundingChord chord{std::move(name), std::move(keys)};
    chord.root = NotePitchClass(tones[0]);
    chord.third = NotePitchClass(tones[1]);
    chord.fifth = NotePitchClass(tones[2]);
    chord.seventh = tones.size() > 3 ? NotePitchClass(tones[3]) : -1;
    chord.dominant = dominant;
    return chord;
}

// The cadence I - IV - V - I on common tones and steps, the bass on the roots: Dó Maior.
inline const std::array<FourSpelt, 4> DoCadence{{
    {{{"Dó", 3}, {"Dó", 4}, {"Mi", 4}, {"Sol", 4}}},
    {{{"Fá", 3}, {"Dó", 4}, {"Fá", 4}, {"Lá", 4}}},
    {{{"Sol", 3}, {"Si", 3}, {"Ré", 4}, {"Sol", 4}}},
    {{{"Dó", 3}, {"Dó", 4}, {"Mi", 4}, {"Sol", 4}}},
}};
// With V7 without its fifth: the seventh Fá held over from IV, falling to Mi.
inline const std::array<FourSpelt, 4> DoCadenceSeventh{{
    {{{"Dó", 3}, {"Dó", 4}, {"Mi", 4}, {"Sol", 4}}},
    {{{"Fá", 3}, {"Dó", 4}, {"Fá", 4}, {"Lá", 4}}},
    {{{"Sol", 3}, {"Si", 3}, {"Fá", 4}, {"Sol", 4}}},
    {{{"Dó", 3}, {"Dó", 4}, {"Mi", 4}, {"Sol", 4}}},
}};
// Ré Maior: the contralto leaves Sol for Mi between IV and V.
inline const std::array<FourSpelt, 4> ReCadence{{
    {{{"Ré", 3}, {"Ré", 4}, {"Fá #", 4}, {"Lá", 4}}},
    {{{"Sol", 3}, {"Ré", 4}, {"Sol", 4}, {"Si", 4}}},
    {{{"Lá", 3}, {"Dó #", 4}, {"Mi", 4}, {"Lá", 4}}},
    {{{"Ré", 3}, {"Ré", 4}, {"Fá #", 4}, {"Lá", 4}}},
}};
inline const std::array<FourSpelt, 4> ReCadenceSeventh{{
    {{{"Ré", 3}, {"Ré", 4}, {"Fá #", 4}, {"Lá", 4}}},
    {{{"Sol", 3}, {"Ré", 4}, {"Sol", 4}, {"Si", 4}}},
    {{{"Lá", 3}, {"Dó #", 4}, {"Sol", 4}, {"Lá", 4}}},
    {{{"Ré", 3}, {"Ré", 4}, {"Fá #", 4}, {"Lá", 4}}},
}};

// A secondary dominant and its resolution, the bass rising a fourth.
struct SpeltResolution
{
    std::string_view key;    // the key's list text
    std::string_view answer; // "V7 / V"
    std::array<FourSpelt, 2> voices;
};
inline const std::array<SpeltResolution, 4> SpeltResolutions{{
    // The seventh Dó falls to Si, the leading tone Fá # rises to Sol, Ré is held.
    {"Dó Maior - Nenhuma Alteração",
     "V7 / V",
     {{{{{"Ré", 3}, {"Dó", 4}, {"Ré", 4}, {"Fá #", 4}}},
       {{{"Sol", 3}, {"Si", 3}, {"Ré", 4}, {"Sol", 4}}}}}},
    {"Dó Maior - Nenhuma Alteração",
     "V / vi",
     {{{{{"Mi", 2}, {"Si", 3}, {"Mi", 4}, {"Sol #", 4}}},
       {{{"Lá", 2}, {"Dó", 4}, {"Mi", 4}, {"Lá", 4}}}}}},
    // Ré Maior's V / vi and V7 / vi: Lá # rises to Si, the seventh Mi falls to Ré.
    {"Ré Maior - 2 Sustenidos",
     "V / vi",
     {{{{{"Fá #", 2}, {"Dó #", 4}, {"Fá #", 4}, {"Lá #", 4}}},
       {{{"Si", 2}, {"Ré", 4}, {"Fá #", 4}, {"Si", 4}}}}}},
    {"Ré Maior - 2 Sustenidos",
     "V7 / vi",
     {{{{{"Fá #", 2}, {"Mi", 4}, {"Fá #", 4}, {"Lá #", 4}}},
       {{{"Si", 2}, {"Ré", 4}, {"Fá #", 4}, {"Si", 4}}}}}},
}};

} // namespace testsupport
