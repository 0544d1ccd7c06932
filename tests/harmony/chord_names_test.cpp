// Chord names and cifras against the names a teacher gives, written by hand.

#include "harmony/chord_names.h"
#include "support/chord_spellings.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

using namespace harmony;

namespace {

class ChordNamesTest : public testsupport::NoteTableTest
{
};

// Every seventh chord of the small grid in both forms, in every key.
TEST_F(ChordNamesTest, EverySeventhChordHasItsNameAndCifra)
{
    for (const testdata::KeySpelling& key : testdata::Keys)
        for (int item = 0; item < TransformationCount; ++item)
            for (bool altered : {false, true})
                EXPECT_EQ(NameWithCifra(SeventhChordOf(key.keyIndex, item, altered)),
                          testsupport::SeventhChordNamed(key, item, altered))
                    << key.listText << ", item " << item << (altered ? ", altered" : "");
}

// The other kinds, the dominant seventh and the extreme accidentals, by NoteNames position
// (Dó is 9, a position up a fifth up).
TEST_F(ChordNamesTest, NamesEveryKindOfChord)
{
    const struct
    {
        std::vector<int> positions;
        std::string expected;
    } cases[] = {
        {{11, 15, 12}, "Ré Maior (D)"},
        {{11, 8, 12}, "Ré Menor (Dm)"},
        {{14, 11, 8}, "Si Dim. (B°)"},
        {{14, 11, 8, 12}, "Si Meio-diminuto (Bm7(b5))"},
        {{14, 11, 8, 5}, "Si Diminuto com sétima diminuta (B°7)"},
        {{9, 6, 10, 14}, "Dó Menor com sétima maior (Cm7M)"},
        {{12, 16, 13, 10}, "Lá Maior com sétima (A7)"},
        {{22, 19, 23}, "Fá ## Menor (F##m)"},
        {{0, 4, 1}, "Si bb Maior (Bbb)"},
        {{2, 6, 3, 0}, "Dó b Maior com sétima (Cb7)"},
        {{20, 24, 21, 18}, "Mi # Maior com sétima (E#7)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameWithCifra({"", c.positions}), c.expected);
    // Ré Maior's V7, the dominant seventh no grid shows.
    EXPECT_EQ(NameWithCifra(DominantSeventhOf(testdata::Key("Ré Maior - 2 Sustenidos").keyIndex)),
              "Lá Maior com sétima (A7)");
    EXPECT_EQ(Cifra(DominantSeventhOf(testdata::Key("Dó b Maior - 7 Bemóis").keyIndex)), "Gb7");
    EXPECT_THROW(ChordName({"aumentado", {9, 13, 17}}), std::invalid_argument);
    EXPECT_THROW(Cifra({"duas notas", {9, 13}}), std::invalid_argument);
}

} // namespace
