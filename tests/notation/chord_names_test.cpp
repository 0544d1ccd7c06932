// Chord symbols, seventh chords' names and the signs print writes accidentals with,
// against the textbook's names written by hand in support/chord_symbols.h.

#include "harmony/chord_tones.h"
#include "harmony/harmonic_field.h"
#include "harmony/transformations.h"
#include "notation/chord_names.h"
#include "support/chord_symbols.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

using namespace notation;

namespace {

using ChordNamesTest = testsupport::NoteTableTest;

// The extreme keys, and the two of the examples students meet first.
constexpr const char* Keys[] = {"Dó Maior - Nenhuma Alteração", "Ré Maior - 2 Sustenidos",
                                "Dó # Maior - 7 Sustenidos", "Dó b Maior - 7 Bemóis"};

} // namespace

TEST_F(ChordNamesTest, TriadsAndSeventhChordsHaveTheirSymbols)
{
    // Each key is checked in both rows of triads, then in every seventh chord, plain and altered.
    for (const char* keyText : Keys) {
        SCOPED_TRACE(keyText);
        const testdata::KeySpelling& key = testdata::Key(keyText);
        for (bool dominants : {false, true})
            for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns) {
                // Dereferenced below without a check, so every column listed in HarmonicColumns
                // must have a chord in both views.
                const auto chord =
                    harmony::HarmonicChord(key.keyIndex, column.column,
                                           dominants ? harmony::HarmonicView::SecondaryDominants
                                                     : harmony::HarmonicView::Diatonic);
                // The row is indexed by the column's own number, not by a count of the loop's
                // turns, so a gap in the numbering would not shift the names.
                const std::string name =
                    testdata::ChordRow(key, dominants)[static_cast<std::size_t>(column.column)];
                EXPECT_EQ(chord->name + " (" + ChordSymbol(chord->positions) + ")",
                          testsupport::TriadWithSymbol(name));
                EXPECT_EQ(SeventhChordName(chord->positions), "") << "a triad is no seventh chord";
            }
        for (int item = 0; item < harmony::TransformationCount; ++item)
            for (bool altered : {false, true}) {
                const harmony::ChordTones chord =
                    harmony::SeventhChordOf(key.keyIndex, item, altered);
                EXPECT_EQ(SeventhChordName(chord.positions),
                          testsupport::SeventhChordNameOf(key, item, altered))
                    << chord.name;
            }
    }
    // The examples students are shown, and a shape with no name.
    EXPECT_EQ(SeventhChordName({15, 12, 16, 13}), "Fá # Menor com sétima (F#m7)");
    // Positions run in fifths: 9 is Dó, 10 Sol, 11 Ré, 12 Lá. From the root, +4 is a major third,
    // -3 a minor one, +1 the fifth and -2 the minor seventh, so 12, 16, 13, 10 reads Lá, Dó #, Mi,
    // Sol.
    EXPECT_EQ(SeventhChordName({12, 16, 13, 10}), "Lá Maior com sétima (A7)");
    // Here the seventh is +5 from the root, 9 to 14, a major seventh, which the symbol writes 7M
    // instead of 7.
    EXPECT_EQ(SeventhChordName({9, 13, 10, 14}), "Dó Maior com sétima maior (C7M)");
    // Two tones, or none, give an empty symbol and no exception.
    EXPECT_EQ(ChordSymbol({9, 17}), "");
    EXPECT_EQ(ChordSymbol({}), "");
}

TEST(AccidentalSigns, JoinTheirNotesAndStayOutOfWords)
{
    // After a note's full name the accidental follows a space, which goes when the sign is joined
    // on; after a letter it follows directly, so in Bbb the B is the note and bb one double flat.
    // Sib has no space and stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"Fá #", "Fá\u266F"},
        {"Si bb", "Si\U0001D12B"},
        {"Fá ##", "Fá\U0001D12A"},
        {"Sol b Maior", "Sol\u266D Maior"},
        {"Fá # Menor com sétima (F#m7)", "Fá\u266F Menor com sétima (F\u266Fm7)"},
        {"Dó b Maior com sétima maior (Cb7M)", "Dó\u266D Maior com sétima maior (C\u266D7M)"},
        {"Si bb Maior (Bbb)", "Si\U0001D12B Maior (B\U0001D12B)"},
        {"Si # Dim. (B#°)", "Si\u266F Dim. (B\u266F°)"},
        // No note before the letters: words and degrees keep them.
        {"V7 / ii", "V7 / ii"},
        {"Campo harmônico de Sol b Maior - 6 Bemóis",
         "Campo harmônico de Sol\u266D Maior - 6 Bemóis"},
        {"Sib", "Sib"},
        {"Dó", "Dó"},
        {"", ""},
    };
    for (const auto& [text, printed] : cases) {
        EXPECT_EQ(WithAccidentalSigns(text), printed) << text;
        // Other tests build their expected texts with this helper, so it is held to the same
        // handwritten answers.
        EXPECT_EQ(testsupport::WithSigns(text), printed) << "the textbook's own: " << text;
    }
}
