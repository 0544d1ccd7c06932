// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a work by its keys: letters in the key, the nearest octave, steps, octaves,
// accidentals, the voices and chords chosen, undo and redo.

#include "exercises/degrees.h"
#include "exercises/editor.h"
#include "support/exercise_notes.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

using namespace exercises;
using testsupport::Spelt;

namespace {

constexpr std::int32_t ReMaior = 11;

class EditorTest : public testsupport::NoteTableTest
{
protected:
    static Work ReWork(int givenVoice = Bass)
    {
        Exercise exercise;
        exercise.keyIndex = ReMaior;
        exercise.givenVoice = givenVoice;
        for (const char* degree : {"I", "IV", "V", "I"})
            exercise.chords.push_back(*ChordOfDegree(ReMaior, degree));
        for (const char* note : givenVoice == Bass ? std::array{"Ré 3", "Sol 2", "Lá 2", "Ré 3"}
                                                   : std::array{"Fá # 5", "Sol 5", "Mi 5", "Ré 5"})
            exercise.given.push_back(Spelt(note));
        return StartWork(exercise);
    }
};

TEST_F(EditorTest, KeysNameTheLetters)
{
    EXPECT_EQ(LetterOfKey(U'C'), 0);
    EXPECT_EQ(LetterOfKey(U'b'), 6);
    EXPECT_EQ(LetterOfKey(U'F'), 3);
    EXPECT_EQ(LetterOfKey(U'1'), 0);
    EXPECT_EQ(LetterOfKey(U'5'), 4);
    EXPECT_EQ(LetterOfKey(U'7'), 6);
    for (char32_t other : {U'H', U'8', U'0', U' ', U'é'})
        EXPECT_EQ(LetterOfKey(other), -1);
}

TEST_F(EditorTest, ALetterIsTheKeysNoteNearestTheVoicesLine)
{
    Editor editor(ReWork());
    EXPECT_EQ(editor.Chord(), 0);
    EXPECT_EQ(editor.Voice(), Soprano);
    // Nothing written yet: near the middle of the soprano's range (Si 4).
    EXPECT_EQ(editor.PlaceLetter(3), Spelt("Fá # 4")); // F is Fá # in Ré Maior
    ASSERT_TRUE(editor.NextChord());
    // Near the Fá # 4 before it.
    EXPECT_EQ(editor.PlaceLetter(4), Spelt("Sol 4"));
    ASSERT_TRUE(editor.NextChord());
    EXPECT_EQ(editor.PlaceLetter(1), Spelt("Ré 4")); // a fourth down rather than a fifth up
    editor.NextVoice();
    EXPECT_EQ(editor.Voice(), Alto);
    EXPECT_EQ(editor.PlaceLetter(0), Spelt("Dó # 4"));
    editor.NextVoice();
    EXPECT_EQ(editor.Voice(), Tenor);
    EXPECT_EQ(editor.PlaceLetter(5), Spelt("Lá 3"));
    // The bass is given: Tab goes round the other three.
    editor.NextVoice();
    EXPECT_EQ(editor.Voice(), Soprano);
    editor.PreviousVoice();
    EXPECT_EQ(editor.Voice(), Tenor);
    editor.Select(1, Bass);
    EXPECT_EQ(editor.Chord(), 1);
    EXPECT_EQ(editor.Voice(), Tenor);
    EXPECT_FALSE(editor.Current().notes[1][Tenor]);
}

TEST_F(EditorTest, StepsOctavesAndAccidentals)
{
    Editor editor(ReWork());
    EXPECT_FALSE(editor.Step(1)); // no note to move
    editor.PlaceAt(0, 5);         // a click on Dó 5's space: Dó # in Ré Maior
    EXPECT_EQ(editor.Current().notes[0][Soprano], Spelt("Dó # 5"));
    EXPECT_EQ(editor.Step(1), Spelt("Ré 5"));
    EXPECT_EQ(editor.Step(-2), Spelt("Si 4"));
    EXPECT_EQ(editor.Octave(1), Spelt("Si 5"));
    EXPECT_EQ(editor.Alter(-1), Spelt("Si b 5"));
    EXPECT_EQ(editor.Alter(-1), Spelt("Si bb 5"));
    EXPECT_FALSE(editor.Alter(-1)); // past the note names
    EXPECT_EQ(editor.Alter(1), Spelt("Si b 5"));
    EXPECT_EQ(editor.Step(-1), Spelt("Lá 5")); // the signature's letter
    editor.Select(0, Alto);
    editor.PlaceLetter(6);
    EXPECT_EQ(editor.Current().notes[0][Alto], Spelt("Si 3")); // near Mi 4, a fourth down
    EXPECT_EQ(editor.Step(1), Spelt("Dó # 4"));                // across the octave's edge
}

TEST_F(EditorTest, UndoAndRedoGoBackToWhereTheChangeWas)
{
    Editor editor(ReWork());
    const Work start = editor.Current();
    EXPECT_FALSE(editor.Modified());
    editor.PlaceLetter(3);
    editor.NextChord();
    editor.PlaceLetter(4);
    editor.Step(1);
    EXPECT_TRUE(editor.Modified());
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(editor.Current().notes[1][Soprano], Spelt("Sol 4"));
    ASSERT_TRUE(editor.Undo());
    EXPECT_FALSE(editor.Current().notes[1][Soprano]);
    editor.Select(3, Alto);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(editor.Current(), start);
    EXPECT_EQ(editor.Chord(), 0);
    EXPECT_EQ(editor.Voice(), Soprano);
    EXPECT_FALSE(editor.Undo());
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(editor.Redo());
    EXPECT_EQ(editor.Chord(), 1);
    EXPECT_EQ(editor.Current().notes[1][Soprano], Spelt("Sol 4"));
    // A new change forgets what could be redone.
    editor.Erase();
    EXPECT_FALSE(editor.CanRedo());
    EXPECT_FALSE(editor.Current().notes[1][Soprano]);
    editor.MarkSaved();
    EXPECT_FALSE(editor.Modified());
    editor.Undo();
    EXPECT_TRUE(editor.Modified());
}

TEST_F(EditorTest, AGivenSopranoIsNeverWrittenOver)
{
    Editor editor(ReWork(Soprano));
    EXPECT_EQ(editor.Voice(), Alto);
    EXPECT_FALSE(editor.Writable(Soprano));
    editor.Select(2, Soprano);
    EXPECT_EQ(editor.Voice(), Alto);
    editor.NextVoice();
    editor.NextVoice();
    EXPECT_EQ(editor.Voice(), Bass);
    EXPECT_EQ(editor.PlaceLetter(5), Spelt("Lá 2"));
    editor.NextVoice();
    EXPECT_EQ(editor.Voice(), Alto);
    EXPECT_EQ(editor.Current().notes[2][Soprano], Spelt("Mi 5"));
}

} // namespace
