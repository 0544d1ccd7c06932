#include "practice/sound.h"

#include "recordings/key_recording.h"

namespace practice {

namespace {

// The diatonic row's columns of I, IV and V.
constexpr int TonicColumn = 0;
constexpr int SubdominantColumn = 5;
constexpr int DominantColumn = 7;

std::vector<recordings::HeldChord> CadenceSteps(std::int32_t keyIndex)
{
    std::vector<recordings::HeldChord> steps;
    const std::vector<harmony::ChordTones> chords = Cadence(keyIndex);
    for (std::size_t i = 0; i < chords.size(); ++i)
        steps.push_back(
            {chords[i].positions, i + 1 == chords.size() ? CadenceTonicBeats : CadenceChordBeats});
    return steps;
}

} // namespace

std::vector<harmony::ChordTones> Cadence(std::int32_t keyIndex)
{
    std::vector<harmony::ChordTones> chords;
    for (int column : {TonicColumn, SubdominantColumn, DominantColumn, TonicColumn})
        chords.push_back(
            *harmony::HarmonicChord(keyIndex, column, harmony::HarmonicView::Diatonic));
    return chords;
}

std::vector<std::uint8_t> QuestionSound(std::int32_t keyIndex, const harmony::ChordTones& chord)
{
    std::vector<recordings::HeldChord> steps = CadenceSteps(keyIndex);
    steps.push_back({{}, SilenceBeats});
    steps.push_back({chord.positions, ChordBeats});
    return recordings::ComposeHeldChords(steps);
}

std::vector<std::uint8_t> CadenceSound(std::int32_t keyIndex)
{
    return recordings::ComposeHeldChords(CadenceSteps(keyIndex));
}

std::vector<std::uint8_t> ChordSound(const harmony::ChordTones& chord,
                                     const std::optional<harmony::ChordTones>& resolution)
{
    std::vector<recordings::HeldChord> steps{{chord.positions, ChordBeats}};
    if (resolution)
        steps.push_back({resolution->positions, ResolutionBeats});
    return recordings::ComposeHeldChords(steps);
}

} // namespace practice
