#include "practice/sound.h"

#include "practice/levels.h"
#include "recordings/key_recording.h"
#include "voicing/voicing.h"

namespace practice {

namespace {

// The diatonic row's columns of I, IV and V.
constexpr int TonicColumn = Degree(1).index;
constexpr int SubdominantColumn = Degree(4).index;
constexpr int DominantColumn = Degree(5).index;

std::vector<int> Keys(const voicing::FourVoices& voices)
{
    return {voices.begin(), voices.end()};
}

std::vector<recordings::VoicedStep> CadenceSteps(std::int32_t keyIndex, bool dominantSeventh)
{
    std::vector<std::vector<int>> chords;
    for (const harmony::ChordTones& chord : Cadence(keyIndex, dominantSeventh))
        chords.push_back(chord.positions);
    const std::vector<voicing::FourVoices> voices = voicing::CadenceVoices(chords);
    std::vector<recordings::VoicedStep> steps;
    for (std::size_t i = 0; i < voices.size(); ++i)
        steps.push_back(
            {Keys(voices[i]), i + 1 == voices.size() ? CadenceTonicBeats : CadenceChordBeats});
    return steps;
}

// A chord alone, over its root an octave below.
std::vector<int> AloneKeys(const harmony::ChordTones& chord)
{
    std::vector<int> keys = voicing::VoiceTones(chord.positions);
    keys.insert(keys.begin(), voicing::BassKey(keys.front()));
    return keys;
}

std::uint32_t Beat(Tempo tempo)
{
    return TempoOf(tempo).beatMicroseconds;
}

bool SeventhInCadence(const Question& question)
{
    return LevelAt(question.level).seventhInCadence;
}

// The question's chord as it sounds: a secondary dominant led into its resolution, any
// other chord alone. With its resolution's keys, for a secondary dominant.
std::vector<int> AskedKeys(const Question& question, std::vector<int>* resolution = nullptr)
{
    const std::optional<harmony::ChordTones> target =
        ResolutionChord(question.keyIndex, question.AskedAnswer());
    if (!target)
        return AloneKeys(question.chord);
    const std::array<voicing::FourVoices, 2> voices =
        voicing::ResolutionVoices(question.chord.positions, target->positions);
    if (resolution)
        *resolution = Keys(voices[1]);
    return Keys(voices[0]);
}

} // namespace

std::vector<harmony::ChordTones> Cadence(std::int32_t keyIndex, bool dominantSeventh)
{
    std::vector<harmony::ChordTones> chords;
    for (int column : {TonicColumn, SubdominantColumn, DominantColumn, TonicColumn})
        chords.push_back(
            column == DominantColumn && dominantSeventh
                ? harmony::DominantSeventhOf(keyIndex)
                : *harmony::HarmonicChord(keyIndex, column, harmony::HarmonicView::Diatonic));
    return chords;
}

std::vector<std::uint8_t> QuestionSound(std::int32_t keyIndex, const harmony::ChordTones& chord,
                                        bool dominantSeventh, Tempo tempo)
{
    std::vector<recordings::VoicedStep> steps = CadenceSteps(keyIndex, dominantSeventh);
    steps.push_back({{}, SilenceBeats});
    steps.push_back({AloneKeys(chord), ChordBeats});
    return recordings::ComposeVoicedSteps(steps, Beat(tempo));
}

std::vector<std::uint8_t> CadenceSound(std::int32_t keyIndex, bool dominantSeventh, Tempo tempo)
{
    return recordings::ComposeVoicedSteps(CadenceSteps(keyIndex, dominantSeventh), Beat(tempo));
}

std::vector<std::uint8_t> ChordSound(const harmony::ChordTones& chord,
                                     const std::optional<harmony::ChordTones>& resolution,
                                     Tempo tempo)
{
    if (!resolution)
        return recordings::ComposeVoicedSteps({{AloneKeys(chord), ChordBeats}}, Beat(tempo));
    const std::array<voicing::FourVoices, 2> voices =
        voicing::ResolutionVoices(chord.positions, resolution->positions);
    return recordings::ComposeVoicedSteps(
        {{Keys(voices[0]), ChordBeats}, {Keys(voices[1]), ResolutionBeats}}, Beat(tempo));
}

std::vector<std::uint8_t> QuestionSound(const Question& question, Tempo tempo)
{
    std::vector<recordings::VoicedStep> steps =
        CadenceSteps(question.keyIndex, SeventhInCadence(question));
    steps.push_back({{}, SilenceBeats});
    steps.push_back({AskedKeys(question), ChordBeats});
    return recordings::ComposeVoicedSteps(steps, Beat(tempo));
}

std::vector<std::uint8_t> CadenceSound(const Question& question, Tempo tempo)
{
    return CadenceSound(question.keyIndex, SeventhInCadence(question), tempo);
}

std::vector<std::uint8_t> AskedChordSound(const Question& question, bool answered, Tempo tempo)
{
    std::vector<int> resolution;
    std::vector<recordings::VoicedStep> steps{{AskedKeys(question, &resolution), ChordBeats}};
    if (answered && !resolution.empty())
        steps.push_back({resolution, ResolutionBeats});
    return recordings::ComposeVoicedSteps(steps, Beat(tempo));
}

} // namespace practice
