// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// The levels' exercises in every key: the degrees' chords against the textbook's
// spellings, the given bass, and a solution that the correction passes for each.

#include "exercises/correction.h"
#include "exercises/degrees.h"
#include "exercises/levels.h"
#include "exercises/solution.h"
#include "harmony/notes.h"
#include "harmony/voice_leading.h"
#include "support/exercise_notes.h"
#include "support/key_spellings.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

#include <set>

using namespace exercises;

namespace {

// Checks the built-in exercises and the chords they are made of. Degrees are compared with
// spellings kept as test data, then each progression of each level is built in each key, solved by
// FindSolution and passed to Correct. The solver and the correction thus check each other: a
// solution that breaks a rule, or a rule too strict for any solution, fails here. Random drawing
// and a given soprano, which the levels do not cover, have their own tests.
class LevelsTest : public testsupport::NoteTableTest
{
};

// Turns positions in the table of note names into the names. The use of at makes a position
// outside the table throw instead of reading past its end.
std::vector<std::string> Names(const std::vector<int>& positions)
{
    std::vector<std::string> names;
    for (int position : positions)
        names.push_back(harmony::NoteNames.at(static_cast<std::size_t>(position)));
    return names;
}

using Spelling = std::vector<std::string>;
// A std::string is not made implicitly from a string_view, so the range constructor does the
// conversion for the rows below.
Spelling Of(std::initializer_list<std::string_view> notes)
{
    return {notes.begin(), notes.end()};
}

// Comparing names and not pitches tells Fá # from Sol b, which sound the same but are different
// notes in a chord.
TEST_F(LevelsTest, DegreesAreTheTextbooksChordsInEveryKey)
{
    for (const testdata::KeySpelling& key : testdata::Keys) {
        SCOPED_TRACE(key.listText);
        const auto& s = key.scale;
        // Degree, tones root first, and whether it leads as a dominant.
        const std::vector<std::tuple<std::string_view, Spelling, bool>> expected{
            {"I", Of({s[0], s[2], s[4]}), false},
            {"ii", Of({s[1], s[3], s[5]}), false},
            {"iii", Of({s[2], s[4], s[6]}), false},
            {"IV", Of({s[3], s[5], s[0]}), false},
            {"V", Of({s[4], s[6], s[1]}), true},
            {"vi", Of({s[5], s[0], s[2]}), false},
            {"V7", Of({s[4], s[6], s[1], s[3]}), true},
            {"V/V", Of({s[1], key.sharpFourth, s[5]}), true},
            {"V7 / V", Of({s[1], key.sharpFourth, s[5], s[0]}), true},
            {"V7/IV", Of({s[0], s[2], s[4], key.flatSeventh}), true},
            {"V / ii", Of({s[5], key.sharpTonic, s[2]}), true},
            {"V7/vi", Of({s[2], key.sharpFifth, s[6], s[1]}), true},
        };
        for (const auto& [degree, tones, dominant] : expected) {
            SCOPED_TRACE(degree);
            const std::optional<DegreeChord> chord = ChordOfDegree(key.keyIndex, degree);
            // Ends the test before the empty result would be dereferenced below.
            ASSERT_TRUE(chord);
            EXPECT_EQ(Names(chord->tones), tones);
            EXPECT_EQ(chord->dominant, dominant);
        }
    }
}

// The case of the letters counts, and so does the target of a secondary dominant: "v", "V/I" and
// "V/iii" are refused.
TEST_F(LevelsTest, OtherTextsAreNoDegrees)
{
    // "IV " is the one text in the list that is accepted: a space at the end is dropped, and the
    // degree comes back without it.
    for (std::string_view text :
         {"", "VII", "v", "V/I", "V/iii", "V9", "I/V", "V//V", "ii7", "IV "})
        EXPECT_EQ(NormalDegree(text),
                  text == "IV " ? std::optional<std::string>("IV") : std::nullopt)
            << text;
    // With or without spaces around the slash, a degree gets one normal form, so later comparisons
    // of degrees can be plain string comparisons.
    EXPECT_EQ(NormalDegree("V7/ii"), "V7 / ii");
    EXPECT_FALSE(ChordOfDegree(harmony::NoKey, "I"));
}

// Every exercise a level offers, in all fifteen keys: 4 to 8 chords from I to I, the bass
// on each root within its range and leaping at most a major sixth, and a solution that the
// correction finds no fault in, with the given bass kept.
TEST_F(LevelsTest, EveryExerciseOfEveryLevelHasACheckedSolutionInEveryKey)
{
    // A level added or removed fails here first; the other tests name levels by their index.
    ASSERT_EQ(Levels().size(), 4u);
    for (std::size_t level = 0; level < Levels().size(); ++level)
        for (std::size_t p = 0; p < Levels()[level].progressions.size(); ++p)
            for (const testdata::KeySpelling& key : testdata::Keys) {
                SCOPED_TRACE(std::string(Levels()[level].progressions[p]) + " in " +
                             std::string(key.listText));
                const Exercise exercise =
                    ExerciseOf(static_cast<int>(level), static_cast<int>(p), key.keyIndex);
                ASSERT_GE(exercise.chords.size(), 4u);
                ASSERT_LE(exercise.chords.size(), 8u);
                EXPECT_EQ(exercise.chords.front().degree, "I");
                EXPECT_EQ(exercise.chords.back().degree, "I");
                // One given note for each chord; the loop below indexes both lists with the same
                // counter.
                ASSERT_EQ(exercise.given.size(), exercise.chords.size());
                for (std::size_t i = 0; i < exercise.chords.size(); ++i) {
                    // The tones are listed root first, so this holds the bass to the root with its
                    // exact spelling.
                    EXPECT_EQ(exercise.given[i].position, exercise.chords[i].tones.front());
                    EXPECT_GE(exercise.given[i].key, harmony::FourVoiceRange(Bass).lowest);
                    EXPECT_LE(exercise.given[i].key, harmony::FourVoiceRange(Bass).highest);
                    if (i > 0) {
                        // The keys count semitones, and 9 of them make a major sixth: Dó 3 to Lá 3
                        // passes, Dó 3 to Si b 3, which is 10, does not. The first note has none
                        // before it to leap from.
                        EXPECT_LE(std::abs(exercise.given[i].key - exercise.given[i - 1].key), 9);
                    }
                }
                const std::optional<std::vector<ChordNotes>> solution = FindSolution(exercise);
                ASSERT_TRUE(solution);
                const Work solved{exercise, *solution};
                EXPECT_TRUE(Correct(solved).empty());
                // The search must write its voices over the given bass without changing it.
                for (std::size_t i = 0; i < exercise.chords.size(); ++i)
                    EXPECT_EQ((*solution)[i][Bass], exercise.given[i]);
            }
}

TEST_F(LevelsTest, TheLevelsAddTheirChords)
{
    // Gathers the degrees used by all progressions of one level. A single key is enough, as the
    // degrees of a progression are the same in each.
    const auto degreesOf = [](std::size_t level) {
        std::set<std::string> degrees;
        for (std::size_t p = 0; p < Levels()[level].progressions.size(); ++p)
            for (const DegreeChord& chord :
                 ExerciseOf(static_cast<int>(level), static_cast<int>(p), 9).chords)
                degrees.insert(chord.degree);
        return degrees;
    };
    // The first two levels are fixed exactly, so a chord too hard for them fails. For the last two
    // only the new chords are required, and others may appear beside them.
    EXPECT_EQ(degreesOf(0), (std::set<std::string>{"I", "IV", "V"}));
    EXPECT_EQ(degreesOf(1), (std::set<std::string>{"I", "ii", "IV", "V", "vi"}));
    EXPECT_TRUE(degreesOf(2).contains("V7"));
    const std::set<std::string> secondary = degreesOf(3);
    for (const char* degree : {"V / V", "V7 / V", "V7 / ii", "V7 / IV", "V / vi", "V / ii"})
        EXPECT_TRUE(secondary.contains(degree)) << degree;
}

TEST_F(LevelsTest, ADrawnExerciseIsNeverTheOneJustDone)
{
    // A fixed seed makes each run of the test draw the same exercises.
    std::mt19937 random(7);
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i) {
        // The last argument is the progression just done, which the draw must leave out.
        const Exercise exercise = DrawExercise(1, 11, random, 2);
        EXPECT_EQ(exercise.keyIndex, 11);
        EXPECT_EQ(exercise.level, 1);
        const int progression = ProgressionOf(exercise);
        EXPECT_NE(progression, 2);
        drawn.insert(progression);
    }
    // In 200 draws every other progression of the level must turn up; a draw that only avoided
    // number 2 but kept to a few would fail.
    EXPECT_EQ(drawn.size(), Levels()[1].progressions.size() - 1);
    // There is no level 9, and 1 is a key index that the exercises refuse. Both must throw and not
    // fall back to some other exercise.
    EXPECT_THROW(DrawExercise(9, 11, random), std::out_of_range);
    EXPECT_THROW(ExerciseOf(0, 0, 1), std::out_of_range);
}

// Under a given soprano the search writes the other three voices, bass on the roots.
TEST_F(LevelsTest, ASolutionUnderAGivenSoprano)
{
    // Put together by hand, since the exercises of the levels come with a given bass.
    Exercise exercise;
    exercise.keyIndex = 9;
    exercise.givenVoice = Soprano;
    for (const char* degree : {"I", "IV", "V7", "I"})
        exercise.chords.push_back(*ChordOfDegree(9, degree));
    // Each note belongs to its chord: Mi in I, Fá in IV, Ré in V7, Dó in I.
    for (const char* note : {"Mi 5", "Fá 5", "Ré 5", "Dó 5"})
        exercise.given.push_back(testsupport::Spelt(note));
    const std::optional<std::vector<ChordNotes>> solution = FindSolution(exercise);
    ASSERT_TRUE(solution);
    EXPECT_TRUE(Correct({exercise, *solution}).empty());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ((*solution)[i][Soprano], exercise.given[i]);
    // A soprano note outside its chord (Lá under V7) leaves no way.
    exercise.given = {testsupport::Spelt("Mi 5"), testsupport::Spelt("Lá 4"),
                      testsupport::Spelt("Lá 5"), testsupport::Spelt("Sol 4")};
    // The other three notes still fit their chords, so the Lá 5 over Sol, Si, Ré, Fá is alone the
    // cause. One chord without a way leaves the whole result empty, not a solution in part.
    EXPECT_FALSE(FindSolution(exercise));
}

} // namespace
