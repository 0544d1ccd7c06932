#include "harmony/transformations.h"
#include "support/key_spellings.h"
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

// The four seventh chords of a key and their secondary dominant forms, as spelt in
// a textbook: I7+ -> V7/IV lowers the seventh; ii7, iii7 and vi7 raise their third.
Expected ExpectedChord(const testdata::KeySpelling& key, int item)
{
    const auto& s = key.scale;
    auto n = [](std::string_view note) { return std::string(note); };
    switch (item) {
    case 0:
        return {{"I7+", n(s[0]), n(s[2]), n(s[4]), n(s[6])}, {"V7 / IV", n(s[0]), n(s[2]), n(s[4]), n(key.flatSeventh)}};
    case 1:
        return {{"ii7", n(s[1]), n(s[3]), n(s[5]), n(s[0])}, {"V7 / V", n(s[1]), n(key.sharpFourth), n(s[5]), n(s[0])}};
    case 2:
        return {{"iii7", n(s[2]), n(s[4]), n(s[6]), n(s[1])}, {"V7 / vi", n(s[2]), n(key.sharpFifth), n(s[6]), n(s[1])}};
    default:
        return {{"vi7", n(s[5]), n(s[0]), n(s[2]), n(s[4])}, {"V7 / ii", n(s[5]), n(key.sharpTonic), n(s[2]), n(s[4])}};
    }
}

class TransformationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillNoteNames();
        ResetKey();
    }
    void TearDown() override
    {
        ReleaseNoteNames();
        ResetKey();
    }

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
    EXPECT_EQ(grid.GetCell(4, 0), "Si bb");

    ChooseKey(7); // Dó # Maior
    ShowTransformationChord(grid, 2);
    ToggleTransformation(grid, 2);
    EXPECT_EQ(grid.GetCell(2, 0), "Sol ##");
}

TEST_F(TransformationsTest, ToggleWritesOnlyTheLabelAndTheAlteredColumn)
{
    ChooseKey(0);
    for (int item = 0; item < TransformationCount; ++item) {
        ShowTransformationChord(grid, item);
        EXPECT_EQ(grid.writes, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
        const int altered = item == 0 ? 4 : 2;
        for (int i = 0; i < 2; ++i) {
            grid.writes.clear();
            ToggleTransformation(grid, item);
            EXPECT_EQ(grid.writes, (std::vector<std::pair<int, int>>{{0, 0}, {altered, 0}})) << item;
        }
        grid.writes.clear();
    }
}

TEST_F(TransformationsTest, AnyLabelOtherThanTheDiatonicOneCountsAsAltered)
{
    ChooseKey(0);
    ShowTransformationChord(grid, 1);
    grid.SetCell(0, 0, "II7");
    ToggleTransformation(grid, 1);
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
    EXPECT_EQ(grid.Row(0), (Row{"V7 / IV", "Mi", "Sol #", "Si", "Ré"}));
    ToggleTransformation(grid, 0);
    EXPECT_EQ(grid.Row(0), (Row{"I7+", "Mi", "Sol #", "Si", "Ré #"}));

    RecordingGrid empty{TransformationColCount, TransformationRowCount};
    ToggleTransformation(empty, 2);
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
    EXPECT_TRUE(grid.writes.empty());
}

} // namespace
