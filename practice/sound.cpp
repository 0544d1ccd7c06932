/*
 * Builds the practice's sounds as lists of steps, each a set of keys lasting some beats. Answers
 * become chords through AnswerChord, the voicing functions turn chords into keys, and SoundSteps
 * gathers the steps while noting when each marked one begins. The overloads that take a Question
 * find the cadence and resolution from its level and answer; the others are told them by the
 * caller. Marker texts come from CueText, and MarkerNamed compares against those same texts to tie
 * a report from the player back to a chord.
 */
#include "practice/sound.h"

#include "practice/levels.h"
#include "recordings/key_recording.h"
#include "voicing/voicing.h"

#include <array>
#include <utility>

namespace practice {

namespace {

std::vector<int> Keys(const voicing::FourVoices& voices)
{
    return {voices.begin(), voices.end()};
}

// A sound put together step by step, each part that is waited for marked where it begins.
class SoundSteps
{
public:
    explicit SoundSteps(Tempo tempo) : tempo_(tempo) {}

    void Add(std::vector<int> keys, std::uint32_t beats)
    {
        steps_.push_back({std::move(keys), beats});
        // Unmarked steps must count too, or every later marker would be placed too early.
        beats_ += beats;
    }

    void Add(std::vector<int> keys, std::uint32_t beats, Cue cue, int chord)
    {
        // Read before this step's own beats are added, so it is the step's beginning. After a
        // cadence of four chords and the pause, the question's chord is marked at 3 *
        // CadenceChordBeats + CadenceTonicBeats + SilenceBeats beats.
        const std::chrono::milliseconds at(BeatsMilliseconds(beats_, tempo_));
        std::string text = CueText(cue, chord);
        // The marker copies the text before the step below moves it away; in the other order the
        // marker could not be found by name.
        markers_.push_back({cue, chord, text, at});
        steps_.push_back({std::move(keys), beats, std::move(text)});
        beats_ += beats;
    }

    Sound Compose() const
    {
        // Steps and markers are timed from the same tempo_, which keeps the markers on their
        // chords.
        return {recordings::ComposeVoicedSteps(steps_, TempoOf(tempo_).beatMicroseconds), markers_};
    }

private:
    Tempo tempo_;
    std::uint32_t beats_ = 0;
    std::vector<recordings::VoicedStep> steps_;
    std::vector<SoundMarker> markers_;
};

void AddCadence(SoundSteps& sound, std::int32_t keyIndex, std::span<const Answer> cadence)
{
    std::vector<std::vector<int>> chords;
    for (const harmony::ChordTones& chord : Cadence(keyIndex, cadence))
        chords.push_back(chord.positions);
    // The cadence is voiced in one call, with all its chords known, rather than chord by chord.
    const std::vector<voicing::FourVoices> voices = voicing::CadenceVoices(chords);
    for (std::size_t i = 0; i < voices.size(); ++i)
        sound.Add(Keys(voices[i]), i + 1 == voices.size() ? CadenceTonicBeats : CadenceChordBeats);
}

std::span<const Answer> CadenceOf(bool dominantSeventh)
{
    return dominantSeventh ? std::span<const Answer>(SeventhCadence)
                           : std::span<const Answer>(PlainCadence);
}

// A chord alone, over its root an octave below.
std::vector<int> AloneKeys(const harmony::ChordTones& chord)
{
    std::vector<int> keys = voicing::VoiceTones(chord.positions);
    // The bass is worked out from the first voiced key and then put in front of it. VoiceTones
    // must return at least one key, as front() on an empty vector is undefined.
    keys.insert(keys.begin(), voicing::BassKey(keys.front()));
    return keys;
}

// A chord to name, and the resolution after it when it has one.
void AddChord(SoundSteps& sound, std::vector<int> chord, std::vector<int> resolution = {})
{
    // Chord number 0 gives the marker texts "acorde 1" and "resolução 1".
    sound.Add(std::move(chord), ChordBeats, Cue::Chord, 0);
    if (!resolution.empty())
        sound.Add(std::move(resolution), ResolutionBeats, Cue::Resolution, 0);
}

// The question's chord as it sounds: a secondary dominant led into its resolution, any
// other chord alone. With its resolution's keys, for a secondary dominant.
std::vector<int> AskedKeys(const Question& question, std::vector<int>* resolution = nullptr)
{
    const std::optional<harmony::ChordTones> target =
        ResolutionChord(question.keyIndex, question.AskedAnswer());
    if (!target)
        return AloneKeys(question.chord);
    // Voiced as a pair even when the caller passes no place for the resolution, so the chord has
    // the same keys when asked and when replayed with its resolution.
    const std::array<voicing::FourVoices, 2> voices =
        voicing::ResolutionVoices(question.chord.positions, target->positions);
    if (resolution)
        *resolution = Keys(voices[1]);
    return Keys(voices[0]);
}

} // namespace

std::string CueText(Cue cue, int chord)
{
    // Chords are counted from 0 and written from 1.
    return (cue == Cue::Chord ? "acorde " : "resolução ") + std::to_string(chord + 1);
}

std::optional<std::size_t> Sound::MarkerNamed(std::string_view text) const
{
    for (std::size_t i = 0; i < markers.size(); ++i)
        if (markers[i].text == text)
            return i;
    return std::nullopt;
}

std::vector<harmony::ChordTones> Cadence(std::int32_t keyIndex, std::span<const Answer> cadence)
{
    std::vector<harmony::ChordTones> chords;
    for (const Answer& chord : cadence)
        chords.push_back(AnswerChord(keyIndex, chord));
    return chords;
}

std::vector<harmony::ChordTones> Cadence(std::int32_t keyIndex, bool dominantSeventh)
{
    return Cadence(keyIndex, CadenceOf(dominantSeventh));
}

Sound QuestionSound(std::int32_t keyIndex, const harmony::ChordTones& chord, bool dominantSeventh,
                    Tempo tempo)
{
    SoundSteps sound(tempo);
    AddCadence(sound, keyIndex, CadenceOf(dominantSeventh));
    // A step without keys is the pause; its beats still move the chord's marker on.
    sound.Add({}, SilenceBeats);
    AddChord(sound, AloneKeys(chord));
    return sound.Compose();
}

Sound CadenceSound(std::int32_t keyIndex, bool dominantSeventh, Tempo tempo)
{
    SoundSteps sound(tempo);
    AddCadence(sound, keyIndex, CadenceOf(dominantSeventh));
    return sound.Compose();
}

Sound ChordSound(const harmony::ChordTones& chord,
                 const std::optional<harmony::ChordTones>& resolution, Tempo tempo)
{
    SoundSteps sound(tempo);
    // Without a resolution even a secondary dominant is voiced alone over its bass, so its keys
    // may differ from those heard in the question.
    if (!resolution) {
        AddChord(sound, AloneKeys(chord));
    } else {
        const std::array<voicing::FourVoices, 2> voices =
            voicing::ResolutionVoices(chord.positions, resolution->positions);
        AddChord(sound, Keys(voices[0]), Keys(voices[1]));
    }
    return sound.Compose();
}

Sound QuestionSound(const Question& question, Tempo tempo)
{
    SoundSteps sound(tempo);
    AddCadence(sound, question.keyIndex, LevelAt(question.level).cadence);
    sound.Add({}, SilenceBeats);
    // The resolution's keys are not asked for, so the question ends on its chord.
    AddChord(sound, AskedKeys(question));
    return sound.Compose();
}

Sound CadenceSound(const Question& question, Tempo tempo)
{
    SoundSteps sound(tempo);
    AddCadence(sound, question.keyIndex, LevelAt(question.level).cadence);
    return sound.Compose();
}

Sound AskedChordSound(const Question& question, bool answered, Tempo tempo)
{
    std::vector<int> resolution;
    std::vector<int> chord = AskedKeys(question, &resolution);
    SoundSteps sound(tempo);
    // Before the answer, the resolution is worked out but left unheard. For other chords AskedKeys
    // leaves it empty, so the chord sounds alone either way.
    AddChord(sound, std::move(chord), answered ? std::move(resolution) : std::vector<int>{});
    return sound.Compose();
}

} // namespace practice
