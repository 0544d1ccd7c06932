/*
 * Checks the degree header and chord row of the harmonic field, in every key and both views. The
 * view has no variable of its own here: it is read back from the header's first cell, so the
 * header must be written before anything else. Choosing a key and filling writes the chords for
 * the view that is showing, while toggling rewrites the header and, when there is a key, the
 * chords too. The recording grid also logs the cells written, so their order can be checked.
 */
#include "harmony/harmonic_field.h"
#include "support/chord_spellings.h"
#include "support/expected_chords.h"
#include "support/key_spellings.h"
#include "support/note_table_test.h"
#include "support/recording_grid.h"

#include <gtest/gtest.h>

using namespace harmony;
using testdata::RecordingGrid;
using Row = std::vector<std::string>;

namespace {

const Row DiatonicHeader{"I", "", "ii", "", "iii", "IV", "", "V", "", "vi", "", "vii", "I"};
const Row DominantsHeader{"V / IV", "", "V / V",  "", "V / vi", "IV", "",
                          "V",      "", "V / ii", "", "vii",    "I"};

// The chord row as a textbook gives it (support/expected_chords.h).
Row ExpectedChords(const testdata::KeySpelling& key, HarmonicView view)
{
    const auto row = testdata::ChordRow(key, view == HarmonicView::SecondaryDominants);
    return {row.begin(), row.end()};
}

class HarmonicFieldTest : public testsupport::NoteTableTest
{
protected:
    void SetUp() override
    {
        NoteTableTest::SetUp();
        WriteFirstHeader(grid);
        // Drops the header's own writes from the log, so that a test sees only those it causes.
        // The cells keep their text.
        grid.writes.clear();
    }

    // Takes a position in the key list, not a note-name position: 0 is Dó, 7 is Dó # and 14 is Dó
    // b.
    void ChooseKeyAndFill(int listPosition)
    {
        ChooseKey(listPosition);
        FillHarmonicRow(grid);
    }

    RecordingGrid grid{HarmonicColCount, HarmonicRowCount};
};

TEST_F(HarmonicFieldTest, StartsWithTheDiatonicHeaderAndAnEmptyChordRow)
{
    EXPECT_EQ(grid.Row(0), DiatonicHeader);
    EXPECT_EQ(grid.Row(1), Row(HarmonicColCount));
    EXPECT_EQ(ReadHarmonicView(grid), HarmonicView::Diatonic);
}

TEST_F(HarmonicFieldTest, WorkedRows)
{
    ChooseKeyAndFill(0);
    EXPECT_EQ(grid.Row(1), (Row{"Dó Maior", "", "Ré Menor", "", "Mi Menor", "Fá Maior", "",
                                "Sol Maior", "", "Lá Menor", "", "Si Dim.", "Dó Maior"}));
    // Columns 2, 4 and 9 turn from minor to major. Column 0 keeps Dó Maior, since the tonic triad
    // is already major and only its label changes.
    ToggleHarmonicView(grid);
    EXPECT_EQ(grid.Row(1), (Row{"Dó Maior", "", "Ré Maior", "", "Mi Maior", "Fá Maior", "",
                                "Sol Maior", "", "Lá Maior", "", "Si Dim.", "Dó Maior"}));
    // Back to the diatonic view first, because the view outlasts a change of key.
    ToggleHarmonicView(grid);
    ChooseKeyAndFill(14);
    EXPECT_EQ(grid.Row(1), (Row{"Dó b Maior", "", "Ré b Menor", "", "Mi b Menor", "Fá b Maior", "",
                                "Sol b Maior", "", "Lá b Menor", "", "Si b Dim.", "Dó b Maior"}));
    ChooseKeyAndFill(7);
    EXPECT_EQ(grid.Row(1), (Row{"Dó # Maior", "", "Ré # Menor", "", "Mi # Menor", "Fá # Maior", "",
                                "Sol # Maior", "", "Lá # Menor", "", "Si # Dim.", "Dó # Maior"}));
}

TEST_F(HarmonicFieldTest, EveryKeyInBothViews)
{
    for (int position = 0; position < KeyCount; ++position) {
        // The same position picks the key and its expected spelling, so the table must stay in the
        // order of the key list.
        const auto& key = testdata::Keys[position];
        SCOPED_TRACE(std::string(key.listText));

        ChooseKeyAndFill(position);
        EXPECT_EQ(grid.Row(0), DiatonicHeader);
        EXPECT_EQ(grid.Row(1), ExpectedChords(key, HarmonicView::Diatonic));

        ToggleHarmonicView(grid);
        EXPECT_EQ(ReadHarmonicView(grid), HarmonicView::SecondaryDominants);
        EXPECT_EQ(grid.Row(0), DominantsHeader);
        EXPECT_EQ(grid.Row(1), ExpectedChords(key, HarmonicView::SecondaryDominants));

        // The grid now holds the major chords, so the minor ones have to be worked out again from
        // the key.
        ToggleHarmonicView(grid);
        EXPECT_EQ(grid.Row(0), DiatonicHeader);
        EXPECT_EQ(grid.Row(1), ExpectedChords(key, HarmonicView::Diatonic));
    }
}

TEST_F(HarmonicFieldTest, KeyChangeKeepsTheViewThatIsShowing)
{
    ChooseKeyAndFill(0);
    ToggleHarmonicView(grid);
    // The fill must follow the header already in the grid, not start again from the diatonic view.
    ChooseKeyAndFill(2);
    EXPECT_EQ(grid.Row(0), DominantsHeader);
    EXPECT_EQ(grid.Row(1), ExpectedChords(testdata::Keys[2], HarmonicView::SecondaryDominants));
}

TEST_F(HarmonicFieldTest, WithoutAKeyOnlyTheHeaderFlipsAndFillWritesNothing)
{
    FillHarmonicRow(grid);
    EXPECT_TRUE(grid.writes.empty());

    ToggleHarmonicView(grid);
    EXPECT_EQ(grid.Row(0), DominantsHeader);
    EXPECT_EQ(grid.Row(1), Row(HarmonicColCount));
    // The flipped header alone must not make a fill write chords: a key is still needed.
    FillHarmonicRow(grid);
    EXPECT_EQ(grid.Row(1), Row(HarmonicColCount));

    ToggleHarmonicView(grid);
    EXPECT_EQ(grid.Row(0), DiatonicHeader);
    EXPECT_EQ(grid.Row(1), Row(HarmonicColCount));
}

TEST_F(HarmonicFieldTest, UsedColumnsAreWrittenInOrderAndNoOthers)
{
    ChooseKeyAndFill(3);
    ToggleHarmonicView(grid);
    const std::vector<int> order{0, 2, 4, 5, 7, 9, 11, 12};
    std::vector<std::pair<int, int>> expected;
    // The fill writes row 1, then the toggle writes row 0 and row 1 again: three passes over eight
    // columns, 24 writes in all.
    for (int row : {1, 0, 1})
        for (int col : order)
            expected.emplace_back(col, row);
    EXPECT_EQ(grid.writes, expected);
    for (int col : {1, 3, 6, 8, 10}) {
        EXPECT_EQ(grid.GetCell(col, 0), "");
        EXPECT_EQ(grid.GetCell(col, 1), "");
    }
}

TEST_F(HarmonicFieldTest, OnlyAnExactCapitalIMeansTheDiatonicView)
{
    // Anything but "I" counts as the dominants' view, even an empty cell, so a grid without its
    // first header would read as that view.
    for (const char* text : {"i", "I ", " I", "", "II", "V / IV"}) {
        grid.SetCell(0, 0, text);
        EXPECT_EQ(ReadHarmonicView(grid), HarmonicView::SecondaryDominants) << '"' << text << '"';
    }
    grid.SetCell(0, 0, "I");
    EXPECT_EQ(ReadHarmonicView(grid), HarmonicView::Diatonic);
}

// A secondary dominant resolves to the chord a fifth below, whose root its raised third
// leads to by a half step; the chord row's other columns resolve nowhere.
TEST(SecondaryResolutionTest, EachDominantResolvesToTheChordItsThirdLeadsTo)
{
    // Written out by hand: V / IV in column 0 to IV in 5, V / V to V, V / vi to vi, V / ii to ii.
    const std::vector<std::pair<int, int>> expected{{0, 5}, {2, 7}, {4, 9}, {9, 2}};
    for (int column = 0; column < HarmonicColCount; ++column) {
        // -1 stands for a column that resolves nowhere, and is expected wherever the list has no
        // entry.
        int target = -1;
        for (const auto& [from, to] : expected)
            if (from == column)
                target = to;
        EXPECT_EQ(ResolutionColumn(column), target) << "column " << column;
    }
    for (const testdata::KeySpelling& key : testdata::Keys) {
        for (const auto& [from, to] : expected) {
            const testsupport::Tones dominant = testsupport::ChordRowTones(key, true, from);
            // The target comes from the diatonic row, since V / vi and V / ii lead to the key's
            // own minor chords.
            const testsupport::Tones target = testsupport::ChordRowTones(key, false, to);
            const int root = testsupport::NotePitchClass(target[0]);
            // A fifth below is five half steps up, modulo 12. With Dó as 0, V / ii in Dó has root
            // Lá: 9 + 5 = 14, which gives 2, Ré. Its third, Dó #, is 1, and 1 + 1 is also 2.
            EXPECT_EQ((testsupport::NotePitchClass(dominant[0]) + 5) % 12, root) << key.listText;
            EXPECT_EQ((testsupport::NotePitchClass(dominant[1]) + 1) % 12, root) << key.listText;
        }
    }
}

} // namespace
