/*
 * Checks the note table, laid out along the line of fifths, and the key state that points into it.
 * ChooseKey turns a list position into KeyIndex, the tonic's place in the table, and NoteAt then
 * reads at an offset from it, so each lookup depends on the key chosen before.
 */
#include "harmony/notes.h"
#include "support/key_spellings.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

using namespace harmony;

namespace {

class NotesTest : public testsupport::NoteTableTest
{
};

TEST_F(NotesTest, NoteNamesRunAlongTheLineOfFifths)
{
    const std::array<std::string_view, NoteCount> expected{
        "Si bb", "Fá b", "Dó b", "Sol b", "Ré b",  "Lá b",  "Mi b",  "Si b", "Fá",
        "Dó",    "Sol",  "Ré",   "Lá",    "Mi",    "Si",    "Fá #",  "Dó #", "Sol #",
        "Ré #",  "Lá #", "Mi #", "Si #",  "Fá ##", "Dó ##", "Sol ##"};
    for (int i = 0; i < NoteCount; ++i)
        EXPECT_EQ(NoteNames[i], expected[i]) << "position " << i;
}

TEST_F(NotesTest, EachListPositionChoosesItsKeyAndNamesItsTonic)
{
    for (int position = 0; position < KeyCount; ++position) {
        const auto& key = testdata::Keys[position];
        SCOPED_TRACE(std::string(key.listText));
        EXPECT_EQ(KeyTable[position].listText, key.listText);
        ChooseKey(position);
        EXPECT_EQ(KeyIndex, key.keyIndex);
        EXPECT_EQ(NoteAt(0), key.scale[0]);
        // The space before Maior matters: without it the tonic Dó would also match the start of Dó
        // # Maior.
        EXPECT_TRUE(key.listText.starts_with(NoteAt(0) + " Maior"));
    }
}

TEST_F(NotesTest, PositionsOutsideTheListLeaveTheKeyAsItWas)
{
    for (int position : {-1, KeyCount, -2, KeyCount + 1, 1000, -1000}) {
        ResetKey();
        ChooseKey(position);
        EXPECT_EQ(KeyIndex, NoKey) << position;
        EXPECT_FALSE(KeyChosen());

        // Starting from Ré, at 11 in the table, shows that an outside position keeps an earlier
        // choice too, not only NoKey.
        ChooseKey(2);
        ChooseKey(position);
        EXPECT_EQ(KeyIndex, 11) << position;
    }
}

TEST_F(NotesTest, ExtremeKeysReachBothEndsOfTheTable)
{
    ChooseKey(14); // Dó b Maior
    EXPECT_EQ(KeyIndex, 2);
    EXPECT_EQ(NoteAt(LowestOffset), "Si bb");

    ChooseKey(7); // Dó # Maior
    EXPECT_EQ(KeyIndex, 16);
    EXPECT_EQ(NoteAt(HighestOffset), "Sol ##");
}

TEST_F(NotesTest, LookupOutsideTheTableThrowsInsteadOfReading)
{
    EXPECT_THROW(NoteAt(0), std::out_of_range); // NoKey
    ChooseKey(14);
    // Dó b is at 2, so -3 leads to -1; Dó # is at 16, so 9 leads to 25, one past the last name.
    EXPECT_THROW(NoteAt(-3), std::out_of_range);
    ChooseKey(7);
    EXPECT_THROW(NoteAt(9), std::out_of_range);
}

TEST_F(NotesTest, ReleaseEmptiesEveryName)
{
    ReleaseNoteNames();
    for (const auto& name : NoteNames)
        EXPECT_TRUE(name.empty());
}

} // namespace
