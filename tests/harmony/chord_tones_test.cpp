/*
 * Compares the chords found for a key and column, and those recognised from the text a grid is
 * showing, with the spellings in the test support tables. The grids are filled through the
 * program's own calls and then read back, so writing and reading are checked together. The chosen
 * key is the shared KeyIndex, not part of a MemoryGrid: it must be set before a seventh chord is
 * shown and still match when the chord is read. The last tests check the sentences and the
 * tab-separated text made from the same chords.
 */
#include "harmony/chord_tones.h"
#include "harmony/grid_text.h"
#include "harmony/transformations.h"
#include "support/chord_spellings.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

using namespace harmony;
using testsupport::Tones;

namespace {

class ChordTonesTest : public testsupport::NoteTableTest
{
protected:
    // The seventh-chord grid showing a transformation in one of its forms.
    static MemoryGrid SeventhGrid(int keyIndex, int item, bool altered)
    {
        MemoryGrid grid(TransformationColCount, TransformationRowCount);
        // The key has to be set before the chord is shown, and it stays set on return, because
        // SeventhChordShowing and SeventhChordText depend on it as well as on the grid.
        KeyIndex = keyIndex;
        ShowTransformationChord(grid, item);
        // Showing an item gives its unaltered form, such as ii7; one toggle turns that into the
        // altered form, V7 / V.
        if (altered)
            ToggleTransformation(grid, item);
        return grid;
    }
};

// Every chord the chord grid can show: the name as the grid writes it and the tones
// a textbook gives, each tone a note name of the table.
TEST_F(ChordTonesTest, EveryChordOfTheChordGridHasItsTextbookTones)
{
    for (const auto& key : testdata::Keys) {
        for (bool dominants : {false, true}) {
            const HarmonicView view =
                dominants ? HarmonicView::SecondaryDominants : HarmonicView::Diatonic;
            const MemoryGrid grid = testsupport::FilledChordGrid(key.keyIndex, view);
            const testsupport::Row names = testsupport::ChordRow(key, dominants);
            for (int column = 0; column < HarmonicColCount; ++column) {
                SCOPED_TRACE(std::string(key.listText) + (dominants ? ", dom" : "") + ", column " +
                             std::to_string(column));
                const Tones expected = testsupport::ChordRowTones(key, dominants, column);
                const auto chord = HarmonicChord(key.keyIndex, column, view);
                const auto shown = HarmonicChordShowing(grid, column);
                // Columns between the degrees have no expected tones, and there both lookups must
                // come back empty. The continue then skips the lines below, which dereference the
                // results.
                if (expected.empty()) {
                    EXPECT_FALSE(chord);
                    EXPECT_FALSE(shown);
                    continue;
                }
                // An ASSERT, since going on with an empty result would dereference it.
                ASSERT_TRUE(chord && shown);
                // The computed chord is held to the textbook name and the recognised one to the
                // grid's own cell, so a difference in either the table or the written text shows
                // up.
                EXPECT_EQ(chord->name, names[static_cast<std::size_t>(column)]);
                EXPECT_EQ(chord->ToneNames(), expected);
                EXPECT_EQ(shown->name, grid.Cells(column, ChordRow));
                EXPECT_EQ(shown->ToneNames(), expected);
            }
        }
    }
}

// Every seventh chord in both forms, read from the grid as a click reads it, with the
// tone the next click changes.
TEST_F(ChordTonesTest, EverySeventhChordHasItsTextbookTonesAndItsNextForm)
{
    for (const auto& key : testdata::Keys) {
        for (int item = 0; item < TransformationCount; ++item) {
            for (bool altered : {false, true}) {
                SCOPED_TRACE(std::string(key.listText) + ", item " + std::to_string(item) +
                             (altered ? ", altered" : ""));
                const MemoryGrid grid = SeventhGrid(key.keyIndex, item, altered);
                const auto shown = SeventhChordShowing(grid, item);
                ASSERT_TRUE(shown);
                EXPECT_EQ(shown->chord.name, testsupport::SeventhChord(key, item, altered)[0]);
                EXPECT_EQ(shown->chord.ToneNames(),
                          testsupport::SeventhChordTones(key, item, altered));
                // The next form is the opposite of the one showing, so the expected values are
                // looked up with altered negated.
                EXPECT_EQ(shown->next.name, testsupport::SeventhChord(key, item, !altered)[0]);
                EXPECT_EQ(shown->next.ToneNames(),
                          testsupport::SeventhChordTones(key, item, !altered));
                // AlteredColumn counts grid columns, where column 0 holds the degree name, while
                // changedTone counts tones from the root as 0. A third, in column 2, is therefore
                // tone 1, and a seventh, in column 4, is tone 3.
                EXPECT_EQ(shown->changedTone, testsupport::AlteredColumn(item) - 1);
            }
        }
    }
}

TEST_F(ChordTonesTest, NoChordWithoutAKeyATransformationOrAShownChord)
{
    MemoryGrid chordGrid(HarmonicColCount, HarmonicRowCount);
    WriteFirstHeader(chordGrid);
    EXPECT_FALSE(HarmonicChordShowing(chordGrid, 0)); // no key yet

    MemoryGrid seventhGrid = SeventhGrid(9, 1, false);
    // The same grid and item do give a chord while the key matches, so the refusals below come
    // from the one thing each of them changes.
    EXPECT_TRUE(SeventhChordShowing(seventhGrid, 1));
    EXPECT_FALSE(SeventhChordShowing(seventhGrid, -1));
    EXPECT_FALSE(SeventhChordShowing(seventhGrid, TransformationCount));
    MemoryGrid empty(TransformationColCount, TransformationRowCount);
    EXPECT_FALSE(SeventhChordShowing(empty, 1)); // a key, an item, nothing shown yet
    KeyIndex = 10;                               // the grid still shows Dó's chord
    // The label ii7 is the same in both keys, but in Sol, position 10, it would start on Lá and
    // the grid shows Ré. The tones have to agree with the key, not just the label.
    EXPECT_FALSE(SeventhChordShowing(seventhGrid, 1));
    ResetKey();
    EXPECT_FALSE(SeventhChordShowing(seventhGrid, 1));

    // Asked directly with no key, HarmonicChord throws, where the functions that read a grid
    // return an empty result.
    EXPECT_THROW(HarmonicChord(NoKey, 0, HarmonicView::Diatonic), std::out_of_range);
    // The quality is matched with its capital, as in "Ré Maior", so the lower-case form is
    // refused.
    EXPECT_THROW(TriadShapeOf(" maior"), std::invalid_argument);
}

// The descriptions as a screen reader says them, among them the keys at both ends of
// the note names and both directions of each kind of change.
TEST_F(ChordTonesTest, DescriptionsNameTheChordItsTonesAndTheNextChange)
{
    struct Case
    {
        // A position in the note names, which go up by fifths: 9 is Dó, 2 is Dó b seven fifths
        // below, and 16 is Dó # seven fifths above.
        int keyIndex;
        HarmonicView view;
        int column;
        const char* text;
    };
    // Column 4 of key 16 shows why double sharps are needed: iii is Mi # – Sol # – Si #, and
    // making it a dominant raises Sol # to Sol ##.
    const Case chords[] = {
        {9, HarmonicView::Diatonic, 2, "Ré Menor: Ré – Fá – Lá"},
        {9, HarmonicView::Diatonic, 11, "Si Dim.: Si – Ré – Fá"},
        {2, HarmonicView::Diatonic, 11, "Si b Dim.: Si b – Ré b – Fá b"},
        {2, HarmonicView::Diatonic, 5, "Fá b Maior: Fá b – Lá b – Dó b"},
        {16, HarmonicView::SecondaryDominants, 4, "Mi # Maior: Mi # – Sol ## – Si #"},
        {16, HarmonicView::SecondaryDominants, 12, "Dó # Maior: Dó # – Mi # – Sol #"},
    };
    // The result is dereferenced without a check, so a row added above must name a column that
    // holds a chord, not 1, 3, 6, 8 or 10.
    for (const Case& c : chords)
        EXPECT_EQ(ChordDescription(*HarmonicChord(c.keyIndex, c.column, c.view)), c.text);

    struct SeventhCase
    {
        int keyIndex;
        int item;
        bool altered;
        const char* text;
    };
    // Item 0 becomes a dominant by lowering its seventh, Si to Si b in Dó; the other items here do
    // it by raising the third. With altered true the sentence describes the way back, so the
    // direction is reversed.
    const SeventhCase sevenths[] = {
        {9, 1, false,
         "ii7: Ré – Fá – Lá – Dó. Um clique eleva a terça Fá para Fá # e forma V7 / V."},
        {9, 1, true,
         "V7 / V: Ré – Fá # – Lá – Dó. Um clique abaixa a terça Fá # para Fá e forma ii7."},
        {9, 0, false,
         "I7+: Dó – Mi – Sol – Si. Um clique abaixa a sétima Si para Si b e forma V7 / IV."},
        {2, 0, true,
         "V7 / IV: Dó b – Mi b – Sol b – Si bb. Um clique eleva a sétima Si bb para Si b e forma "
         "I7+."},
        {16, 2, false,
         "iii7: Mi # – Sol # – Si # – Ré #. Um clique eleva a terça Sol # para Sol ## e forma V7 / "
         "vi."},
        {16, 3, true,
         "V7 / ii: Lá # – Dó ## – Mi # – Sol #. Um clique abaixa a terça Dó ## para Dó # e forma "
         "vi7."},
    };
    for (const SeventhCase& c : sevenths) {
        const MemoryGrid grid = SeventhGrid(c.keyIndex, c.item, c.altered);
        EXPECT_EQ(SeventhChordDescription(*SeventhChordShowing(grid, c.item)), c.text);
    }
}

TEST_F(ChordTonesTest, GridTextsAreTabSeparatedLines)
{
    MemoryGrid chordGrid(HarmonicColCount, HarmonicRowCount);
    WriteFirstHeader(chordGrid);
    // Without a key there is neither a key line nor a chord line. Unused columns are left out, so
    // no two tabs stand together.
    EXPECT_EQ(HarmonicFieldText(chordGrid), "I\tii\tiii\tIV\tV\tvi\tvii\tI\n");

    chordGrid = testsupport::FilledChordGrid(2, HarmonicView::SecondaryDominants);
    EXPECT_EQ(HarmonicFieldText(chordGrid),
              "Dó b Maior - 7 Bemóis\n"
              "V / IV\tV / V\tV / vi\tIV\tV\tV / ii\tvii\tI\n"
              "Dó b Maior\tRé b Maior\tMi b Maior\tFá b Maior\tSol b Maior\tLá b Maior\t"
              "Si b Dim.\tDó b Maior\n");

    MemoryGrid seventhGrid(TransformationColCount, TransformationRowCount);
    // An empty grid gives an empty text, not a lone key line.
    EXPECT_EQ(SeventhChordText(seventhGrid, 2), "");
    seventhGrid = SeventhGrid(16, 2, true);
    EXPECT_EQ(SeventhChordText(seventhGrid, 2),
              "Dó # Maior - 7 Sustenidos\nV7 / vi\tMi #\tSol ##\tSi #\tRé #\n");
    // Still showing after a key change that did not reach it: copied under no key.
    KeyIndex = 15;
    EXPECT_EQ(SeventhChordText(seventhGrid, 2), "V7 / vi\tMi #\tSol ##\tSi #\tRé #\n");
}

} // namespace
