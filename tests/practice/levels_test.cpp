// Every answer of every level in all fifteen keys: the chord the question sounds, its
// name and tones against the textbook spellings, and the MIDI keys of the question's
// sound against pitch classes read from those spellings, with the cadence before it
// and the resolution after a secondary dominant.

#include "support/four_voices.h"
#include "support/note_table_test.h"
#include "support/practice_answers.h"

#include "midi/midi_file.h"
#include "practice/levels.h"
#include "practice/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace practice;
using testsupport::KeySpelling;
using testsupport::SpeltChord;

namespace {

constexpr std::uint32_t Beat = 480;

// A chord of a sound as its notes: where it starts and ends, the bass under it and its
// keys above, low to high.
struct Sounding
{
    std::uint32_t start;
    std::uint32_t end;
    int bass;
    std::vector<int> keys;
};

// The sound's chords in order: every note starting at one tick makes one chord, its
// lowest note the bass.
std::vector<Sounding> ChordsOf(const std::vector<std::uint8_t>& bytes)
{
    const midi::MidiSummary summary = midi::CheckMidi(bytes);
    std::map<std::uint32_t, std::vector<midi::MidiNote>> byStart;
    for (const midi::MidiNote& note : summary.notes)
        byStart[note.startTick].push_back(note);
    std::vector<Sounding> chords;
    for (const auto& [start, notes] : byStart) {
        std::vector<int> keys;
        std::uint32_t end = notes.front().endTick;
        for (const midi::MidiNote& note : notes) {
            keys.push_back(note.key);
            EXPECT_EQ(note.endTick, end) << "a chord is held and released whole";
        }
        std::sort(keys.begin(), keys.end());
        chords.push_back({start, end, keys.front(), {keys.begin() + 1, keys.end()}});
    }
    return chords;
}

std::vector<Sounding> ChordsOf(const Sound& sound)
{
    return ChordsOf(sound.bytes);
}

// Voiced as the recordings voice their chords: the root between G3 and F#4, the other
// tones close above it in order, the root doubled an octave below; each key's pitch
// class that of the spelt tone.
void ExpectVoiced(const Sounding& sounding, const testsupport::Tones& tones)
{
    ASSERT_EQ(sounding.keys.size(), tones.size());
    const int root = sounding.keys.front();
    EXPECT_GE(root, 55);
    EXPECT_LE(root, 66);
    EXPECT_EQ(sounding.bass, root - 12);
    EXPECT_LT(sounding.keys.back() - root, 12);
    for (std::size_t i = 0; i < tones.size(); ++i)
        EXPECT_EQ(sounding.keys[i] % 12, testsupport::NotePitchClass(tones[i])) << tones[i];
}

class PracticeLevels : public testsupport::NoteTableTest
{
};

TEST_F(PracticeLevels, ListTextsAndAnswersAreTheGridsOwn)
{
    ASSERT_EQ(Levels.size(), testsupport::PracticeLevels.size());
    for (std::size_t level = 0; level < Levels.size(); ++level) {
        const testsupport::PracticeLevel& expected = testsupport::PracticeLevels[level];
        EXPECT_EQ(Levels[level].listText, expected.listText);
        std::vector<std::string_view> answers;
        for (const Answer& answer : Levels[level].answers)
            answers.push_back(answer.Text());
        EXPECT_EQ(answers, expected.answers) << expected.listText;
    }
    EXPECT_EQ(MostAnswers, 10);
    EXPECT_THROW(LevelAt(4), std::out_of_range);
    EXPECT_THROW(LevelAt(-1), std::out_of_range);
}

// The digits answer the seven degrees, and nothing else.
TEST_F(PracticeLevels, DegreesAreTheDiatonicTriadsOnly)
{
    const std::map<std::string_view, int> degrees{{"I", 1}, {"ii", 2}, {"iii", 3}, {"IV", 4},
                                                  {"V", 5}, {"vi", 6}, {"vii", 7}};
    for (const Level& level : Levels)
        for (const Answer& answer : level.answers) {
            const auto degree = degrees.find(answer.Text());
            EXPECT_EQ(answer.Degree(), degree == degrees.end() ? 0 : degree->second)
                << level.listText << " " << answer.Text();
        }
}

// A progression of the practice's sound as the checker reads it: each chord's keys from
// the bass up, with its tones spelt by hand.
struct Heard
{
    std::string name;
    testsupport::Tones tones;
    bool dominant;
};
std::vector<harmony::SoundingChord> AsSounding(const std::vector<Sounding>& sound,
                                               const std::vector<Heard>& chords)
{
    std::vector<harmony::SoundingChord> sounding;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        std::vector<int> keys{sound[i].bass};
        keys.insert(keys.end(), sound[i].keys.begin(), sound[i].keys.end());
        sounding.push_back(
            testsupport::Sounding(chords[i].name, chords[i].tones, keys, chords[i].dominant));
    }
    return sounding;
}

// Led in four voices: the bass on the root, the upper voices on the chord's tones with
// the third (and seventh) always there; no fault the checker knows.
void ExpectLed(const std::vector<Sounding>& sound, const std::vector<Heard>& chords)
{
    ASSERT_GE(sound.size(), chords.size());
    for (std::size_t i = 0; i < chords.size(); ++i) {
        SCOPED_TRACE(chords[i].name);
        ASSERT_EQ(sound[i].keys.size(), 3u);
        const testsupport::Tones& tones = chords[i].tones;
        EXPECT_EQ(sound[i].bass % 12, testsupport::NotePitchClass(tones[0]));
        std::set<int> classes, wanted;
        for (int key : sound[i].keys)
            classes.insert(key % 12);
        for (const std::string& tone : tones)
            wanted.insert(testsupport::NotePitchClass(tone));
        EXPECT_TRUE(std::includes(wanted.begin(), wanted.end(), classes.begin(), classes.end()));
        EXPECT_TRUE(classes.count(testsupport::NotePitchClass(tones[1])));
        if (tones.size() > 3) {
            EXPECT_TRUE(classes.count(testsupport::NotePitchClass(tones[3])));
        }
    }
    for (const harmony::VoiceLeadingFault& fault :
         harmony::CheckVoiceLeading(AsSounding(sound, chords)))
        ADD_FAILURE() << fault.text;
}

std::vector<Heard> CadenceHeard(const KeySpelling& key, bool seventh)
{
    std::vector<Heard> chords;
    for (std::string_view degree : testsupport::CadenceDegrees) {
        const std::string_view name = seventh && degree == "V" ? "V7" : degree;
        chords.push_back(
            {std::string(name), testsupport::AnswerChordSpelt(key, name).tones, degree == "V"});
    }
    return chords;
}

std::vector<int> KeysOf(const Sounding& sounding)
{
    std::vector<int> keys{sounding.bass};
    keys.insert(keys.end(), sounding.keys.begin(), sounding.keys.end());
    return keys;
}

// For every level, answer and key: the question's chord, its tones, and its sound.
TEST_F(PracticeLevels, EveryAnswerInEveryKeySoundsItsChordAfterTheCadence)
{
    for (const KeySpelling& key : testdata::Keys) {
        for (const Level& level : Levels) {
            // V7 in the cadence at the level of seventh chords, the fourth.
            const bool seventh = &level == &Levels[3];
            const std::vector<Heard> cadence = CadenceHeard(key, seventh);
            for (const Answer& answer : level.answers) {
                SCOPED_TRACE(std::string(key.listText) + ", " + std::string(answer.Text()));
                const SpeltChord spelt = testsupport::AnswerChordSpelt(key, answer.Text());
                const harmony::ChordTones chord = AnswerChord(key.keyIndex, answer);
                EXPECT_EQ(chord.name, spelt.name);
                EXPECT_EQ(chord.ToneNames(), spelt.tones);

                // I, IV, V, I a beat each (the last two), a beat of silence, then the
                // chord held for three beats.
                const std::vector<Sounding> sound =
                    ChordsOf(QuestionSound(key.keyIndex, chord, seventh));
                ASSERT_EQ(sound.size(), 5u);
                const std::uint32_t starts[] = {0, Beat, 2 * Beat, 3 * Beat, 6 * Beat};
                for (std::size_t i = 0; i < 5; ++i)
                    EXPECT_EQ(sound[i].start, starts[i]);
                ExpectLed(sound, cadence);
                EXPECT_LE(sound[3].end, 5 * Beat);
                EXPECT_GE(sound[4].end, 6 * Beat + 3 * Beat - Beat / 4);
                EXPECT_LE(sound[4].end, 9 * Beat);
                ExpectVoiced(sound[4], spelt.tones);
            }
        }
    }
}

// The secondary dominants and only they resolve, to the diatonic chord of their degree,
// led in four voices.
TEST_F(PracticeLevels, SecondaryDominantsResolveToTheirDegree)
{
    for (const KeySpelling& key : testdata::Keys) {
        for (const Level& level : Levels) {
            for (const Answer& answer : level.answers) {
                SCOPED_TRACE(std::string(key.listText) + ", " + std::string(answer.Text()));
                const auto target = testsupport::ResolvesTo(answer.Text());
                EXPECT_EQ(IsSecondaryDominant(answer), target.has_value());
                const auto resolution = ResolutionChord(key.keyIndex, answer);
                ASSERT_EQ(resolution.has_value(), target.has_value());
                const harmony::ChordTones chord = AnswerChord(key.keyIndex, answer);
                const SpeltChord dominant = testsupport::AnswerChordSpelt(key, answer.Text());

                const std::vector<Sounding> alone = ChordsOf(ChordSound(chord));
                ASSERT_EQ(alone.size(), 1u);
                ExpectVoiced(alone[0], dominant.tones);
                if (!target)
                    continue;
                const SpeltChord spelt = testsupport::AnswerChordSpelt(key, *target);
                EXPECT_EQ(resolution->name, spelt.name);
                EXPECT_EQ(resolution->ToneNames(), spelt.tones);
                const std::vector<Sounding> resolved = ChordsOf(ChordSound(chord, resolution));
                ASSERT_EQ(resolved.size(), 2u);
                EXPECT_EQ(resolved[1].start, 3 * Beat);
                EXPECT_LE(resolved[0].end, resolved[1].start);
                ExpectLed(resolved, {{dominant.name, dominant.tones, true},
                                     {spelt.name, spelt.tones, false}});
            }
        }
    }
}

// What the window plays for a question: its level's cadence, and a secondary dominant the
// same before its answer as when it resolves after it.
TEST_F(PracticeLevels, AQuestionSoundsItsLevelsCadenceAndItsDominantAsItResolves)
{
    for (const KeySpelling& key : testdata::Keys) {
        for (int level = 0; level < LevelCount; ++level) {
            const std::span<const Answer> answers = LevelAt(level).answers;
            for (std::size_t a = 0; a < answers.size(); ++a) {
                SCOPED_TRACE(std::string(key.listText) + ", " + std::string(answers[a].Text()));
                const Question question{level, static_cast<int>(a), key.keyIndex,
                                        AnswerChord(key.keyIndex, answers[a])};
                const bool seventh = level == 3;
                const std::vector<Sounding> sound = ChordsOf(QuestionSound(question, Tempo::Lento));
                ASSERT_EQ(sound.size(), 5u);
                ExpectLed(sound, CadenceHeard(key, seventh));
                const std::vector<Sounding> alone =
                    ChordsOf(AskedChordSound(question, false, Tempo::Lento));
                const std::vector<Sounding> answered =
                    ChordsOf(AskedChordSound(question, true, Tempo::Lento));
                ASSERT_EQ(alone.size(), 1u);
                EXPECT_EQ(KeysOf(sound[4]), KeysOf(alone[0]));
                EXPECT_EQ(KeysOf(answered[0]), KeysOf(alone[0]));
                const auto target = testsupport::ResolvesTo(answers[a].Text());
                ASSERT_EQ(answered.size(), target ? 2u : 1u);
                if (target)
                    EXPECT_EQ(ChordsOf(ChordSound(question.chord,
                                                  ResolutionChord(key.keyIndex, answers[a])))[1]
                                  .keys,
                              answered[1].keys);
                else
                    ExpectVoiced(alone[0],
                                 testsupport::AnswerChordSpelt(key, answers[a].Text()).tones);
                EXPECT_EQ(ChordsOf(CadenceSound(question, Tempo::Rapido)).size(), 4u);
            }
        }
    }
}

// The voicings a teacher writes out for Dó Maior and Ré Maior, note by note.
TEST_F(PracticeLevels, CadencesAndResolutionsAreVoicedAsWrittenOutByHand)
{
    using testsupport::FourSpelt;
    const auto expectKeys = [](const std::vector<Sounding>& sound, auto written) {
        ASSERT_EQ(sound.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(KeysOf(sound[i]), testsupport::Keys(written[i])) << "chord " << i;
    };
    const KeySpelling& c = testdata::Key("Dó Maior - Nenhuma Alteração");
    const KeySpelling& d = testdata::Key("Ré Maior - 2 Sustenidos");
    expectKeys(ChordsOf(CadenceSound(c.keyIndex)), testsupport::DoCadence);
    expectKeys(ChordsOf(CadenceSound(c.keyIndex, true)), testsupport::DoCadenceSeventh);
    expectKeys(ChordsOf(CadenceSound(d.keyIndex)), testsupport::ReCadence);
    expectKeys(ChordsOf(CadenceSound(d.keyIndex, true)), testsupport::ReCadenceSeventh);
    for (const testsupport::SpeltResolution& written : testsupport::SpeltResolutions) {
        SCOPED_TRACE(std::string(written.key) + ", " + std::string(written.answer));
        const KeySpelling& key = testdata::Key(written.key);
        const Answer* answer = nullptr;
        for (const Level& level : Levels)
            for (const Answer& a : level.answers)
                if (a.Text() == written.answer)
                    answer = &a;
        ASSERT_TRUE(answer);
        expectKeys(ChordsOf(ChordSound(AnswerChord(key.keyIndex, *answer),
                                       ResolutionChord(key.keyIndex, *answer))),
                   written.voices);
    }
}

// Andamento: moderado by default, slower than the recordings' half a second a beat; the
// whole question at each tempo.
TEST_F(PracticeLevels, TheTempoSetsTheLengthOfTheCadenceAndTheResolution)
{
    EXPECT_EQ(TempoLabel, "Andamento");
    ASSERT_EQ(Tempos.size(), 3u);
    EXPECT_EQ(Tempos[0].text, "lento");
    EXPECT_EQ(Tempos[1].text, "moderado");
    EXPECT_EQ(Tempos[2].text, "rápido");
    EXPECT_EQ(DefaultTempo, Tempo::Moderado);

    const KeySpelling& key = testdata::Key("Si b Maior - 2 Bemóis");
    const harmony::ChordTones chord = AnswerChord(key.keyIndex, DominantOver(2));
    const auto resolution = ResolutionChord(key.keyIndex, DominantOver(2));
    // Seconds a beat, written out: 1, 0.75 and 0.5.
    for (const auto& [tempo, beat] :
         {std::pair{Tempo::Lento, 1.0}, {Tempo::Moderado, 0.75}, {Tempo::Rapido, 0.5}}) {
        SCOPED_TRACE(std::string(TempoOf(tempo).text));
        // The cadence's five beats, less the last release's gap.
        EXPECT_NEAR(midi::CheckMidi(CadenceSound(key.keyIndex, false, tempo).bytes).lengthSeconds,
                    5 * beat, beat / 4);
        EXPECT_NEAR(midi::CheckMidi(ChordSound(chord, resolution, tempo).bytes).lengthSeconds,
                    6 * beat, beat / 4);
        EXPECT_EQ(BeatsMilliseconds(6, tempo), static_cast<int>(6000 * beat));
    }
    EXPECT_NEAR(midi::CheckMidi(CadenceSound(key.keyIndex).bytes).lengthSeconds, 3.75, 0.2);
}

TEST_F(PracticeLevels, AKeyOutsideTheTableIsRefused)
{
    EXPECT_THROW(AnswerChord(harmony::NoKey, Levels[0].answers[0]), std::out_of_range);
    EXPECT_THROW(AnswerChord(harmony::HighestKey + 1, Levels[3].answers[0]), std::out_of_range);
}

} // namespace
