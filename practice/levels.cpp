/*
 * Turns an Answer, which is only a place, an index and a flag, into chords of a given key:
 * AnswerChord gives the chord itself, ResolutionChord the diatonic triad it leads to. Everything
 * is looked up in the harmony tables and no state is kept. One test, a resolution column of 0 or
 * more, decides both IsSecondaryDominant and ResolutionChord, so the two agree.
 */
#include "practice/levels.h"

#include <stdexcept>
#include <string>

namespace practice {

namespace {

// The column of the secondary-dominant view whose triad a secondary dominant seventh
// extends: the one with the same root that resolves somewhere.
int DominantColumnOfSeventh(int item)
{
    const harmony::FifthsOffset root =
        harmony::Transformations[static_cast<std::size_t>(item)].tones[0];
    // Sharing the root is not enough: a column with that root but no resolution is passed over.
    for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns)
        if (column.root == root && harmony::ResolutionColumn(column.column) >= 0)
            return column.column;
    throw std::logic_error("no secondary dominant with the root of transformation " +
                           std::to_string(item));
}

// The diatonic column a secondary dominant answer resolves to, or -1.
int ResolutionColumnOf(const Answer& answer)
{
    // V7 stops here, since DominantSeventh() leaves altered false.
    if (!answer.altered)
        return -1;
    if (answer.place == ChordPlace::SeventhChord)
        return harmony::ResolutionColumn(DominantColumnOfSeventh(answer.index));
    return harmony::ResolutionColumn(answer.index);
}

} // namespace

const Level& LevelAt(int level)
{
    // Checked before the cast, which would turn -1 into a huge index.
    if (level < 0 || level >= LevelCount)
        throw std::out_of_range("no practice level " + std::to_string(level));
    return Levels[static_cast<std::size_t>(level)];
}

harmony::ChordTones AnswerChord(std::int32_t keyIndex, const Answer& answer)
{
    // Seventh chords go first because their index is a transformation's item, 0 to 3, which the
    // lookup below would take for a column of the chord grid.
    if (answer.place == ChordPlace::SeventhChord)
        return harmony::SeventhChordOf(keyIndex, answer.index, answer.altered);
    if (answer.place == ChordPlace::DominantSeventh)
        return harmony::DominantSeventhOf(keyIndex);
    const auto chord =
        harmony::HarmonicChord(keyIndex, answer.index,
                               answer.altered ? harmony::HarmonicView::SecondaryDominants
                                              : harmony::HarmonicView::Diatonic);
    if (!chord)
        throw std::logic_error("no chord in column " + std::to_string(answer.index));
    return *chord;
}

bool IsSecondaryDominant(const Answer& answer)
{
    return ResolutionColumnOf(answer) >= 0;
}

std::optional<harmony::ChordTones> ResolutionChord(std::int32_t keyIndex, const Answer& answer)
{
    const int column = ResolutionColumnOf(answer);
    if (column < 0)
        return std::nullopt;
    return harmony::HarmonicChord(keyIndex, column, harmony::HarmonicView::Diatonic);
}

} // namespace practice
