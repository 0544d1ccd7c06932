#pragma once

// What the chord grids should show for a key, worked out from the textbook spellings
// of key_spellings.h rather than from the program's tables; shared by the harmony
// tests and the window tests.

#include "harmony/harmonic_field.h"
#include "harmony/transformations.h"
#include "support/key_spellings.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testdata {

using ChordRowTexts = std::array<std::string, harmony::HarmonicColCount>;
using SeventhChordTexts = std::array<std::string, harmony::TransformationColCount>;

// The chord row of a key as a textbook spells it: the triads on the seven degrees and
// the octave, laid over the chromatic octave; the secondary dominants make the chords
// on ii, iii and vi major.
inline ChordRowTexts ChordRow(const KeySpelling& key, bool dominants)
{
    const auto& d = key.scale;
    const auto name = [](std::string_view note, std::string_view suffix) {
        return std::string(note) + std::string(suffix);
    };
    const std::string_view minor = dominants ? " Maior" : " Menor";
    ChordRowTexts row;
    row[0] = name(d[0], " Maior");
    row[2] = name(d[1], minor);
    row[4] = name(d[2], minor);
    row[5] = name(d[3], " Maior");
    row[7] = name(d[4], " Maior");
    row[9] = name(d[5], minor);
    row[11] = name(d[6], " Dim.");
    row[12] = name(d[0], " Maior");
    return row;
}

// The seventh chord of a transformation (label, root, third, fifth, seventh), and its
// secondary dominant form: I7+ -> V7 / IV lowers the seventh; ii7, iii7 and vi7 raise
// their third.
inline SeventhChordTexts SeventhChord(const KeySpelling& key, int item, bool altered)
{
    const auto& d = key.scale;
    const auto S = [](std::string_view text) { return std::string(text); };
    switch (item) {
    case 0:
        return {altered ? "V7 / IV" : "I7+", S(d[0]), S(d[2]), S(d[4]),
                S(altered ? key.flatSeventh : d[6])};
    case 1:
        return {altered ? "V7 / V" : "ii7", S(d[1]), S(altered ? key.sharpFourth : d[3]), S(d[5]),
                S(d[0])};
    case 2:
        return {altered ? "V7 / vi" : "iii7", S(d[2]), S(altered ? key.sharpFifth : d[4]), S(d[6]),
                S(d[1])};
    default:
        return {altered ? "V7 / ii" : "vi7", S(d[5]), S(altered ? key.sharpTonic : d[0]), S(d[2]),
                S(d[4])};
    }
}

// The one tone a transformation changes: the seventh of I7+, the third of the others.
inline int AlteredColumn(int item)
{
    return item == 0 ? 4 : 2;
}

// The key whose list text is given.
inline const KeySpelling& Key(std::string_view listText)
{
    for (const KeySpelling& key : Keys)
        if (key.listText == listText)
            return key;
    throw std::invalid_argument("no such key");
}

} // namespace testdata
