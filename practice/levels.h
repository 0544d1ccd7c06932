#pragma once

#include "harmony/chord_tones.h"
#include "harmony/harmonic_field.h"
#include "harmony/transformations.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace practice {

// Where the main window shows an answer's chord: in row 1 of the chord grid (a column in
// one of its two views), in the seventh-chord grid (a transformation in one of its two
// forms), or nowhere: the dominant seventh V7, which neither grid holds.
enum class ChordPlace
{
    ChordRow,
    SeventhChord,
    DominantSeventh,
};

// One answer a student can give: a function of the key, named as the main window names
// it, whose chord is the one the window shows for it.
struct Answer
{
    ChordPlace place;
    int index;    // the chord grid's column, or the transformation's item (0 to 3)
    bool altered; // the secondary-dominant view, or the secondary dominant seventh

    // As the grid's header or the seventh-chord grid's label writes it: "ii", "V / V",
    // "V7 / ii".
    constexpr std::string_view Text() const
    {
        if (place == ChordPlace::DominantSeventh)
            return "V7";
        if (place == ChordPlace::SeventhChord) {
            const harmony::Transformation& chord =
                harmony::Transformations[static_cast<std::size_t>(index)];
            return altered ? chord.alteredLabel : chord.diatonicLabel;
        }
        for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns)
            if (column.column == index)
                return column.Header(altered ? harmony::HarmonicView::SecondaryDominants
                                             : harmony::HarmonicView::Diatonic);
        return {};
    }

    // The scale degree, 1 to 7, of a chord of the diatonic row; 0 for any other.
    constexpr int Degree() const
    {
        if (place != ChordPlace::ChordRow || altered)
            return 0;
        for (int degree = 1; degree <= 7; ++degree)
            if (harmony::HarmonicColumns[static_cast<std::size_t>(degree - 1)].column == index)
                return degree;
        return 0;
    }

    friend constexpr bool operator==(const Answer&, const Answer&) = default;
};

// The triad on a degree (1 to 7) of the diatonic row.
constexpr Answer Degree(int degree)
{
    return {ChordPlace::ChordRow,
            harmony::HarmonicColumns[static_cast<std::size_t>(degree - 1)].column, false};
}
// The secondary dominant that the other view shows in the column of a degree's triad.
constexpr Answer DominantOver(int degree)
{
    return {ChordPlace::ChordRow,
            harmony::HarmonicColumns[static_cast<std::size_t>(degree - 1)].column, true};
}
// A transformation's seventh chord: the diatonic one or its secondary dominant form.
constexpr Answer Seventh(int item, bool altered)
{
    return {ChordPlace::SeventhChord, item, altered};
}

// The dominant seventh V7, given the chord grid's column of V as its index.
constexpr Answer DominantSeventh()
{
    return {ChordPlace::DominantSeventh, harmony::HarmonicColumns[4].column, false};
}

inline constexpr std::array LevelOneAnswers{Degree(1), Degree(4), Degree(5)};
inline constexpr std::array LevelTwoAnswers{Degree(1), Degree(2), Degree(3), Degree(4),
                                            Degree(5), Degree(6), Degree(7)};
// V / IV is left out: as a triad it is the same chord as I.
inline constexpr std::array LevelThreeAnswers{
    Degree(1), Degree(2), Degree(3),       Degree(4),       Degree(5),
    Degree(6), Degree(7), DominantOver(2), DominantOver(3), DominantOver(6),
};
// The seventh chords of the small grid in both forms, and the primary dominant seventh.
inline constexpr std::array LevelFourAnswers{
    Seventh(0, false), Seventh(1, false), Seventh(2, false), Seventh(3, false), DominantSeventh(),
    Seventh(0, true),  Seventh(1, true),  Seventh(2, true),  Seventh(3, true),
};

// The cadences that set the key before a question, chord by chord: I - IV - V - I, and at
// the level of seventh chords I - IV - V7 - I. The last chord is the tonic, held longer.
inline constexpr std::array PlainCadence{Degree(1), Degree(4), Degree(5), Degree(1)};
inline constexpr std::array SeventhCadence{Degree(1), Degree(4), DominantSeventh(), Degree(1)};

struct Level
{
    std::string_view listText;
    std::span<const Answer> answers;
    std::span<const Answer> cadence; // heard before each question of the level
};

inline constexpr int LevelCount = 4;
inline constexpr std::array<Level, LevelCount> Levels{{
    {"Nível 1: I, IV e V", LevelOneAnswers, PlainCadence},
    {"Nível 2: os sete graus", LevelTwoAnswers, PlainCadence},
    {"Nível 3: graus e dominantes secundárias", LevelThreeAnswers, PlainCadence},
    {"Nível 4: acordes de sétima", LevelFourAnswers, SeventhCadence},
}};

// The most answers a level has.
inline constexpr int MostAnswers = [] {
    std::size_t most = 0;
    for (const Level& level : Levels)
        most = level.answers.size() > most ? level.answers.size() : most;
    return static_cast<int>(most);
}();

// The level at a position 0 to 3; any other throws std::out_of_range.
const Level& LevelAt(int level);

// The chord the main window shows for an answer in a key (2 to 16): its name as the grid
// writes it ("Ré Menor", or the label "V7 / V" of a seventh chord) and its tones. Needs
// NoteNames filled; a key out of range throws std::out_of_range.
harmony::ChordTones AnswerChord(std::int32_t keyIndex, const Answer& answer);

// True for the secondary dominants (V / V, V7 / IV, ...), the chords with a resolution.
bool IsSecondaryDominant(const Answer& answer);

// The chord a secondary dominant resolves to, as the diatonic row shows it (V / V and
// V7 / V to V, V7 / IV to IV, ...); nothing for the other answers.
std::optional<harmony::ChordTones> ResolutionChord(std::int32_t keyIndex, const Answer& answer);

} // namespace practice
