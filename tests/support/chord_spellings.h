#pragma once

// What both chord grids should show and which tones each chord has, worked out from
// the textbook spellings of key_spellings.h (thirds stacked on the written scale, the
// raised or lowered degree where a secondary dominant needs it) rather than from the
// program's tables. Plain C++, for the harmony, recordings and window tests alike.

#include "support/expected_chords.h"
#include "support/key_spellings.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using testdata::AlteredColumn;
using testdata::ChordRow;
using testdata::Key;
using testdata::KeySpelling;
using testdata::SeventhChord;
using Row = testdata::ChordRowTexts;
using Chord = testdata::SeventhChordTexts;
using Tones = std::vector<std::string>;

inline std::string S(std::string_view text)
{
    return std::string(text);
}

// The used columns of the chord row and the scale degree (0 for the tonic) of each.
inline constexpr std::array<int, 8> UsedColumns{0, 2, 4, 5, 7, 9, 11, 12};
inline constexpr std::array<int, 8> DegreeOfColumn{0, 1, 2, 3, 4, 5, 6, 0};

// The tones of the chord in a column of the chord row, root first: the scale's third
// and fifth above the root, the third raised in the secondary dominants V / V, V / vi
// and V / ii. Empty for a column that holds no chord.
inline Tones ChordRowTones(const KeySpelling& key, bool dominants, int column)
{
    for (std::size_t i = 0; i < UsedColumns.size(); ++i) {
        if (UsedColumns[i] != column)
            continue;
        const auto degree = static_cast<std::size_t>(DegreeOfColumn[i]);
        Tones tones{S(key.scale[degree]), S(key.scale[(degree + 2) % 7]),
                    S(key.scale[(degree + 4) % 7])};
        if (dominants && column == 2)
            tones[1] = S(key.sharpFourth);
        if (dominants && column == 4)
            tones[1] = S(key.sharpFifth);
        if (dominants && column == 9)
            tones[1] = S(key.sharpTonic);
        return tones;
    }
    return {};
}

// The four tones of a seventh chord, root first.
inline Tones SeventhChordTones(const KeySpelling& key, int item, bool altered)
{
    const Chord chord = SeventhChord(key, item, altered);
    return {chord[1], chord[2], chord[3], chord[4]};
}

// The chords a key's recording sounds, in order, by the names the chord grid gives
// them: the row left to right, and in the secondary-dominant recording then each
// dominant followed by the diatonic chord it resolves to (V / IV to IV, V / V to V,
// V / vi to vi, V / ii to ii).
inline std::vector<std::string> RecordedChordNames(const KeySpelling& key, bool dominants)
{
    const Row row = ChordRow(key, dominants);
    std::vector<std::string> names;
    for (int column : UsedColumns)
        names.push_back(row[static_cast<std::size_t>(column)]);
    if (dominants) {
        const Row diatonic = ChordRow(key, false);
        for (auto [from, to] : {std::pair{0, 5}, {2, 7}, {4, 9}, {9, 2}}) {
            names.push_back(row[static_cast<std::size_t>(from)]);
            names.push_back(diatonic[static_cast<std::size_t>(to)]);
        }
    }
    return names;
}

// The pitch class (Dó = 0) of a spelt note such as "Fá #" or "Si bb", as a musician
// reads it.
inline int NotePitchClass(std::string_view note)
{
    struct Letter
    {
        std::string_view syllable;
        int pitchClass;
    };
    static constexpr Letter letters[] = {{"Dó", 0},  {"Ré", 2}, {"Mi", 4}, {"Fá", 5},
                                         {"Sol", 7}, {"Lá", 9}, {"Si", 11}};
    for (const Letter& letter : letters) {
        if (note.substr(0, letter.syllable.size()) != letter.syllable)
            continue;
        std::string_view accidental = note.substr(letter.syllable.size());
        int pitchClass = letter.pitchClass;
        if (accidental == " #" || accidental == " ##")
            pitchClass += static_cast<int>(accidental.size()) - 1;
        else if (accidental == " b" || accidental == " bb")
            pitchClass -= static_cast<int>(accidental.size()) - 1;
        else if (!accidental.empty())
            break;
        return (pitchClass + 12) % 12;
    }
    throw std::invalid_argument("not a note name: " + std::string(note));
}

// The letter a cifra writes for a spelt note, as a musician writes it: "Fá #" is F#,
// "Si bb" is Bbb.
inline std::string CifraLetter(std::string_view note)
{
    static constexpr std::pair<std::string_view, std::string_view> letters[] = {
        {"Dó", "C"}, {"Ré", "D"}, {"Mi", "E"}, {"Fá", "F"}, {"Sol", "G"}, {"Lá", "A"}, {"Si", "B"}};
    for (const auto& [syllable, letter] : letters) {
        if (note.substr(0, syllable.size()) != syllable)
            continue;
        const std::string_view rest = note.substr(syllable.size());
        if (rest.empty())
            return std::string(letter);
        if (rest == " #" || rest == " ##" || rest == " b" || rest == " bb")
            return std::string(letter) + std::string(rest.substr(1));
    }
    throw std::invalid_argument("not a note name: " + std::string(note));
}

// The name and cifra of a seventh chord of the small grid, as a teacher names it: I7+ a
// major seventh chord, ii7, iii7 and vi7 minor seventh chords, every secondary dominant
// seventh a major chord with a minor seventh.
inline std::string SeventhChordNamed(const KeySpelling& key, int item, bool altered)
{
    const std::string root = SeventhChord(key, item, altered)[1];
    if (altered)
        return root + " Maior com sétima (" + CifraLetter(root) + "7)";
    if (item == 0)
        return root + " Maior com sétima maior (" + CifraLetter(root) + "7M)";
    return root + " Menor com sétima (" + CifraLetter(root) + "m7)";
}

} // namespace testsupport
