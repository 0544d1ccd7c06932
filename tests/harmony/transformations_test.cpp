/*
 * Checks the small grid that shows a seventh chord and its secondary dominant form.
 * ShowTransformationChord writes the label and four tones of the diatonic chord;
 * ToggleTransformation reads the grid back to decide what to write next, so the grid itself
 * carries the state between clicks. Both work in the key last set by ChooseKey. RecordingGrid also
 * logs the cells written, so the tests can tell a whole chord from a partial update.
 */
#include "harmony/transformations.h"
#include "support/expected_chords.h"
#include "support/key_spellings.h"
#include "support/note_table_test.h"
#include "support/recording_grid.h"

#include <gtest/gtest.h>

using namespace harmony;
using testdata::RecordingGrid;
using Row = std::vector<std::string>;

namespace {

struct Expected
{
    Row diatonic;
    Row altered;
};

// A seventh chord of a key and its secondary dominant form, as spelt in a textbook
// (support/expected_chords.h).
Expected ExpectedChord(const testdata::KeySpelling& key, int item)
{
    const auto diatonic = testdata::SeventhChord(key, item, false);
    const auto altered = testdata::SeventhChord(key, item, true);
    return {{diatonic.begin(), diatonic.end()}, {altered.begin(), altered.end()}};
}

class TransformationsTest : public testsupport::NoteTableTest
{
protected:
    // googletest builds a new fixture for each test, so the log of writes starts empty.
    RecordingGrid grid{TransformationColCount, TransformationRowCount};
};

TEST_F(TransformationsTest, ItemTexts)
{
    EXPECT_EQ(Transformations[0].itemText, "I7+ >>>> V7 / IV");
    EXPECT_EQ(Transformations[1].itemText, "ii7 >>>> V7 / V");
    EXPECT_EQ(Transformations[2].itemText, "iii7 >>>> V7 / vi");
    EXPECT_EQ(Transformations[3].itemText, "vi7 >>> V7 / ii");
}

TEST_F(TransformationsTest, EveryKeyAndTransformationInBothForms)
{
    for (int position = 0; position < KeyCount; ++position) {
        ChooseKey(position);
        for (int item = 0; item < TransformationCount; ++item) {
            const auto& key = testdata::Keys[position];
            SCOPED_TRACE(std::string(key.listText) + ", item " + std::to_string(item));
            const Expected expected = ExpectedChord(key, item);

            ShowTransformationChord(grid, item);
            EXPECT_EQ(grid.Row(0), expected.diatonic);
            ToggleTransformation(grid, item);
            EXPECT_EQ(grid.Row(0), expected.altered);
            ToggleTransformation(grid, item);
            EXPECT_EQ(grid.Row(0), expected.diatonic);
        }
    }
}

TEST_F(TransformationsTest, ExtremeKeysReachBothEndsOfTheNoteNames)
{
    ChooseKey(14); // Dó b Maior
    ShowTransformationChord(grid, 0);
    ToggleTransformation(grid, 0);
    // The seventh, in column 4, is lowered from Si b to Si bb: position 2 - 2 = 0 in the note
    // table.
    EXPECT_EQ(grid.GetCell(4, 0), "Si bb");

    ChooseKey(7); // Dó # Maior
    ShowTransformationChord(grid, 2);
    ToggleTransformation(grid, 2);
    // The third, in column 2, is raised from Sol # to Sol ##: position 16 + 8 = 24, the last name.
    EXPECT_EQ(grid.GetCell(2, 0), "Sol ##");
}

TEST_F(TransformationsTest, ToggleWritesOnlyTheLabelAndTheAlteredColumn)
{
    ChooseKey(0);
    for (int item = 0; item < TransformationCount; ++item) {
        ShowTransformationChord(grid, item);
        EXPECT_EQ(grid.writes,
                  (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
        const int altered = testdata::AlteredColumn(item);
        // Two clicks cover both directions, to the altered form and back.
        for (int i = 0; i < 2; ++i) {
            grid.writes.clear();
            ToggleTransformation(grid, item);
            EXPECT_EQ(grid.writes, (std::vector<std::pair<int, int>>{{0, 0}, {altered, 0}}))
                << item;
        }
        // Without this the next item's five-cell comparison would still find this item's last
        // click in the log.
        grid.writes.clear();
    }
}

TEST_F(TransformationsTest, AnyLabelOtherThanTheDiatonicOneCountsAsAltered)
{
    ChooseKey(0);
    ShowTransformationChord(grid, 1);
    grid.SetCell(0, 0, "II7");
    ToggleTransformation(grid, 1);
    // II7 is not exactly ii7, so the click goes back to the diatonic form.
    EXPECT_EQ(grid.Row(0), (Row{"ii7", "Ré", "Fá", "Lá", "Dó"}));
}

// A key change whose recording cannot be opened leaves the previous key's chord (or
// an empty grid) in place; a click then shows the current key's chord whole instead
// of mixing one tone of the new key into the old chord.
TEST_F(TransformationsTest, ToggleOnAnotherKeysChordWritesTheWholeChord)
{
    ChooseKey(0); // Dó
    ShowTransformationChord(grid, 0);
    ChooseKey(4); // Mi, with the grid left showing Dó's I7+
    ToggleTransformation(grid, 0);
    // The label I7+ selects the altered form, but the tones are Dó's. Writing just the label and
    // the seventh would give V7 / IV, Dó, Mi, Sol, Ré, a chord of neither key.
    EXPECT_EQ(grid.Row(0), (Row{"V7 / IV", "Mi", "Sol #", "Si", "Ré"}));
    ToggleTransformation(grid, 0);
    EXPECT_EQ(grid.Row(0), (Row{"I7+", "Mi", "Sol #", "Si", "Ré #"}));

    RecordingGrid empty{TransformationColCount, TransformationRowCount};
    ToggleTransformation(empty, 2);
    // An empty label differs from iii7 and so counts as altered, which makes the first click give
    // the diatonic chord.
    EXPECT_EQ(empty.Row(0), (Row{"iii7", "Sol #", "Si", "Ré #", "Fá #"}));
}

TEST_F(TransformationsTest, NothingIsWrittenWithoutAKeyOrWithoutAnItem)
{
    for (int item : {0, 3}) {
        ShowTransformationChord(grid, item);
        ToggleTransformation(grid, item);
    }
    ChooseKey(0);
    for (int item : {-1, 4, 100}) {
        ShowTransformationChord(grid, item);
        ToggleTransformation(grid, item);
    }
    // The log is not cleared in this test, so one check covers both loops.
    EXPECT_TRUE(grid.writes.empty());
}

} // namespace
