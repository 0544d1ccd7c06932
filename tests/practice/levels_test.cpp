// Every answer of every level in all fifteen keys: the chord the question sounds, its
// name and tones against the textbook spellings, and the MIDI keys of the question's
// sound against pitch classes read from those spellings, with the cadence before it
// and the resolution after a secondary dominant.

#include "support/note_table_test.h"
#include "support/practice_answers.h"

#include "midi/midi_file.h"
#include "practice/levels.h"
#include "practice/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// For every level, answer and key: the question's chord, its tones, and its sound.
TEST_F(PracticeLevels, EveryAnswerInEveryKeySoundsItsChordAfterTheCadence)
{
    for (const KeySpelling& key : testdata::Keys) {
        std::vector<testsupport::Tones> cadence;
        for (int column : {0, 5, 7, 0})
            cadence.push_back(testsupport::ChordRowTones(key, false, column));
        for (const Level& level : Levels) {
            for (const Answer& answer : level.answers) {
                SCOPED_TRACE(std::string(key.listText) + ", " + std::string(answer.Text()));
                const SpeltChord spelt = testsupport::AnswerChordSpelt(key, answer.Text());
                const harmony::ChordTones chord = AnswerChord(key.keyIndex, answer);
                EXPECT_EQ(chord.name, spelt.name);
                EXPECT_EQ(chord.ToneNames(), spelt.tones);

                // I, IV, V, I a beat each (the last two), half a second of silence,
                // then the chord held for a second and a half.
                const std::vector<Sounding> sound = ChordsOf(QuestionSound(key.keyIndex, chord));
                ASSERT_EQ(sound.size(), 5u);
                const std::uint32_t starts[] = {0, Beat, 2 * Beat, 3 * Beat, 6 * Beat};
                for (std::size_t i = 0; i < 4; ++i) {
                    EXPECT_EQ(sound[i].start, starts[i]);
                    ExpectVoiced(sound[i], cadence[i]);
                }
                EXPECT_LE(sound[3].end, 5 * Beat);
                EXPECT_EQ(sound[4].start, 6 * Beat);
                EXPECT_GE(sound[4].end, 6 * Beat + 3 * Beat - Beat / 4);
                EXPECT_LE(sound[4].end, 9 * Beat);
                ExpectVoiced(sound[4], spelt.tones);
            }
        }
    }
}

// The secondary dominants and only they resolve, to the diatonic chord of their degree.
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

                const std::vector<Sounding> alone = ChordsOf(ChordSound(chord));
                ASSERT_EQ(alone.size(), 1u);
                ExpectVoiced(alone[0], testsupport::AnswerChordSpelt(key, answer.Text()).tones);
                if (!target)
                    continue;
                const SpeltChord spelt = testsupport::AnswerChordSpelt(key, *target);
                EXPECT_EQ(resolution->name, spelt.name);
                EXPECT_EQ(resolution->ToneNames(), spelt.tones);
                const std::vector<Sounding> resolved = ChordsOf(ChordSound(chord, resolution));
                ASSERT_EQ(resolved.size(), 2u);
                EXPECT_EQ(resolved[1].start, 3 * Beat);
                EXPECT_LE(resolved[0].end, resolved[1].start);
                ExpectVoiced(resolved[1], spelt.tones);
            }
        }
    }
}

TEST_F(PracticeLevels, TheCadenceAloneIsTheQuestionsFirstTwoSeconds)
{
    const KeySpelling& key = testdata::Key("Si b Maior - 2 Bemóis");
    const std::vector<Sounding> cadence = ChordsOf(CadenceSound(key.keyIndex));
    ASSERT_EQ(cadence.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectVoiced(cadence[i],
                     testsupport::AnswerChordSpelt(key, testsupport::CadenceDegrees[i]).tones);
    EXPECT_NEAR(midi::CheckMidi(CadenceSound(key.keyIndex)).lengthSeconds, 2.5, 0.1);
}

TEST_F(PracticeLevels, AKeyOutsideTheTableIsRefused)
{
    EXPECT_THROW(AnswerChord(harmony::NoKey, Levels[0].answers[0]), std::out_of_range);
    EXPECT_THROW(AnswerChord(harmony::HighestKey + 1, Levels[3].answers[0]), std::out_of_range);
}

} // namespace
