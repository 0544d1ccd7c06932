#pragma once

// How a textbook writes the keys and chords on a grand staff, by hand: where each key
// signature's accidentals stand, in which octave each chord root is written, and how the
// upper tones stack in thirds above it. Kept apart from the program's tables, so that the
// engraving tests check those against it.

#include "support/chord_spellings.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A written note: its letter as a syllable, its accidental (-2 to +2) and its octave
// (the middle Dó is Dó 4).
struct Written
{
    int letter; // 0 Dó, 1 Ré, 2 Mi, 3 Fá, 4 Sol, 5 Lá, 6 Si
    int alter;
    int octave;
    bool operator==(const Written&) const = default;
};

inline int LetterOf(std::string_view note)
{
    static constexpr std::array<std::string_view, 7> syllables{"Dó",  "Ré", "Mi", "Fá",
                                                               "Sol", "Lá", "Si"};
    for (std::size_t i = 0; i < syllables.size(); ++i)
        if (note.substr(0, syllables[i].size()) == syllables[i] &&
            (note.size() == syllables[i].size() || note[syllables[i].size()] == ' '))
            return static_cast<int>(i);
    throw std::invalid_argument("not a note name: " + std::string(note));
}

inline int AlterOf(std::string_view note)
{
    const std::size_t space = note.find(' ');
    if (space == std::string_view::npos)
        return 0;
    const std::string_view sign = note.substr(space + 1);
    if (sign == "#" || sign == "##")
        return static_cast<int>(sign.size());
    if (sign == "b" || sign == "bb")
        return -static_cast<int>(sign.size());
    throw std::invalid_argument("not a note name: " + std::string(note));
}

// "Fá # 4" and the like: a note name and an octave.
inline Written W(std::string_view note, int octave)
{
    return {LetterOf(note), AlterOf(note), octave};
}

// Staff steps from the bottom line: the treble staff's is Mi 4, the bass staff's Sol 2.
inline int TreblePosition(const Written& note)
{
    return (7 * note.octave + note.letter) - (7 * 4 + 2);
}
inline int BassPosition(const Written& note)
{
    return (7 * note.octave + note.letter) - (7 * 2 + 4);
}

// The signatures as they are written, left to right, on each staff.
inline const std::vector<Written> SharpsTreble{W("Fá #", 5), W("Dó #", 5), W("Sol #", 5),
                                               W("Ré #", 5), W("Lá #", 4), W("Mi #", 5),
                                               W("Si #", 4)};
inline const std::vector<Written> SharpsBass{W("Fá #", 3), W("Dó #", 3), W("Sol #", 3),
                                             W("Ré #", 3), W("Lá #", 2), W("Mi #", 3),
                                             W("Si #", 2)};
inline const std::vector<Written> FlatsTreble{W("Si b", 4), W("Mi b", 5),  W("Lá b", 4),
                                              W("Ré b", 5), W("Sol b", 4), W("Dó b", 5),
                                              W("Fá b", 4)};
inline const std::vector<Written> FlatsBass{W("Si b", 2),  W("Mi b", 3), W("Lá b", 2), W("Ré b", 3),
                                            W("Sol b", 2), W("Dó b", 3), W("Fá b", 2)};

// How many sharps (positive) or flats (negative) each key's list text names.
struct SignatureCount
{
    std::string_view listText;
    int fifths;
};
inline constexpr std::array<SignatureCount, 15> SignatureCounts{{
    {"Dó Maior - Nenhuma Alteração", 0},
    {"Sol Maior - 1 Sustenido", 1},
    {"Ré Maior - 2 Sustenidos", 2},
    {"Lá Maior - 3 Sustenidos", 3},
    {"Mi Maior - 4 Sustenidos", 4},
    {"Si Maior - 5 Sustenidos", 5},
    {"Fá # Maior - 6 Sustenidos", 6},
    {"Dó # Maior - 7 Sustenidos", 7},
    {"Fá Maior - 1 Bemol", -1},
    {"Si b Maior - 2 Bemóis", -2},
    {"Mi b Maior - 3 Bemóis", -3},
    {"Lá b Maior - 4 Bemóis", -4},
    {"Ré b Maior - 5 Bemóis", -5},
    {"Sol b Maior - 6 Bemóis", -6},
    {"Dó b Maior - 7 Bemóis", -7},
}};

inline int FifthsOf(std::string_view listText)
{
    for (const SignatureCount& count : SignatureCounts)
        if (count.listText == listText)
            return count.fifths;
    throw std::invalid_argument("no such key");
}

// How a key's signature alters a letter.
inline int SignatureAlter(int fifths, int letter)
{
    const std::vector<Written>& signature = fifths >= 0 ? SharpsTreble : FlatsTreble;
    for (int i = 0; i < (fifths >= 0 ? fifths : -fifths); ++i)
        if (signature[static_cast<std::size_t>(i)].letter == letter)
            return signature[static_cast<std::size_t>(i)].alter;
    return 0;
}

// The octave a chord's root is written in on the treble staff, the chord sounding with
// its root between Sol 3 and Fá # 4: Dó to Fá in octave 4 and Sol to Si in octave 3,
// but Sol b sounds as Fá # 4 and is written Sol b 4.
struct RootOctave
{
    std::string_view root;
    int octave;
};
inline constexpr std::array<RootOctave, 21> RootOctaves{{
    {"Fá b", 4}, {"Dó b", 4}, {"Sol b", 4}, {"Ré b", 4}, {"Lá b", 3}, {"Mi b", 4}, {"Si b", 3},
    {"Fá", 4},   {"Dó", 4},   {"Sol", 3},   {"Ré", 4},   {"Lá", 3},   {"Mi", 4},   {"Si", 3},
    {"Fá #", 4}, {"Dó #", 4}, {"Sol #", 3}, {"Ré #", 4}, {"Lá #", 3}, {"Mi #", 4}, {"Si #", 3},
}};

inline Written WrittenRoot(std::string_view root)
{
    for (const RootOctave& entry : RootOctaves)
        if (entry.root == root)
            return W(root, entry.octave);
    throw std::invalid_argument("no written octave for the root " + std::string(root));
}

// A chord's tones on the treble staff: the root where RootOctaves writes it, each further
// tone a third (two letters) above the one before.
inline std::vector<Written> WrittenChord(const Tones& tones)
{
    std::vector<Written> written{WrittenRoot(tones.front())};
    for (std::size_t i = 1; i < tones.size(); ++i) {
        const int step =
            7 * written.front().octave + written.front().letter + 2 * static_cast<int>(i);
        written.push_back({step % 7, AlterOf(tones[i]), step / 7});
        if (written.back().letter != LetterOf(tones[i]))
            throw std::invalid_argument("the tones are not stacked in thirds");
    }
    return written;
}

} // namespace testsupport
