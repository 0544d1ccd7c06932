// The handout's contents for a key, against the textbook's spellings.

#include "notation/handout.h"
#include "support/chord_symbols.h"
#include "support/field_spellings.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

using namespace notation;

namespace {

using HandoutTest = testsupport::NoteTableTest;

// Builds the handout for a key and compares it with separately held expected spellings, first its
// contents and then the notes as laid out on the staves. A key's index goes into KeyHandout, whose
// first two sections hold the two fields and whose third holds the seventh chords in pairs.
// ToneNames turns a chord's positions into names so they can be compared with the expected tones.
// The second test passes the field sections on to LayOut, with fixed text sizes, and checks
// letter, alteration and octave.
std::vector<std::string> ToneNames(const ChordInput& chord)
{
    std::vector<std::string> names;
    // Positions index NoteNames directly and unchecked, so each must be non-negative and within
    // that table.
    for (int position : chord.positions)
        names.push_back(harmony::NoteNames[static_cast<std::size_t>(position)]);
    return names;
}

// Texts as wide as their letters, one space a line.
class FixedMetrics final : public TextMetrics
{
public:
    // size() counts bytes, so in UTF-8 "Ré" is three wide and gives 1.8, not 1.2.
    double Width(std::string_view text, TextStyle) const override
    {
        return 0.6 * static_cast<double>(text.size());
    }
    double LineHeight(TextStyle) const override { return 1.5; }
};

} // namespace

TEST_F(HandoutTest, HoldsBothFieldsAndTheSeventhChordPairs)
{
    for (const auto* keyText : {"Ré Maior - 2 Sustenidos", "Dó b Maior - 7 Bemóis"}) {
        SCOPED_TRACE(keyText);
        const testdata::KeySpelling& key = testdata::Key(keyText);
        const Handout handout = KeyHandout(key.keyIndex);
        EXPECT_EQ(handout.title, "Campo harmônico de " + std::string(keyText));
        // The title carries the whole key text, accidental count included, while the file name
        // takes just the first scale note.
        EXPECT_EQ(HandoutFileName(handout),
                  "Campo harmônico - " + std::string(key.scale[0]) + " Maior.pdf");
        // A fatal check, because the fixed indices up to 2 below would otherwise read past the
        // end.
        ASSERT_EQ(handout.sections.size(), 3u);
        for (int field = 0; field < 2; ++field) {
            const StaffInput& staff = handout.sections[static_cast<std::size_t>(field)].staff;
            const testsupport::Row row = testdata::ChordRow(key, field == 1);
            ASSERT_EQ(staff.chords.size(), 8u);
            for (std::size_t i = 0; i < 8; ++i) {
                // Chord i belongs to table column UsedColumns[i], which need not equal i.
                const int column = testsupport::UsedColumns[i];
                EXPECT_EQ(staff.chords[i].name,
                          testsupport::TriadWithSymbol(row[static_cast<std::size_t>(column)]));
                EXPECT_EQ(ToneNames(staff.chords[i]),
                          testsupport::ChordRowTones(key, field == 1, column));
                EXPECT_TRUE(staff.chords[i].showTones);
            }
        }
        const StaffInput& sevenths = handout.sections[2].staff;
        ASSERT_EQ(sevenths.chords.size(), 8u);
        for (int item = 0; item < 4; ++item)
            for (bool altered : {false, true}) {
                // Each item's plain chord comes right before its altered one: item 2 altered is
                // chord 2 * 2 + 1 = 5.
                const ChordInput& chord =
                    sevenths.chords[static_cast<std::size_t>(2 * item + altered)];
                const testdata::SeventhChordTexts texts =
                    testdata::SeventhChord(key, item, altered);
                EXPECT_EQ(chord.degree, texts[0]);
                EXPECT_EQ(chord.name, testsupport::SeventhChordNameOf(key, item, altered));
                EXPECT_EQ(ToneNames(chord), testsupport::SeventhChordTones(key, item, altered));
                // Both chords of a pair expect the same tone index, one less than the table
                // column.
                EXPECT_EQ(chord.changedTone, testdata::AlteredColumn(item) - 1);
                // Sections start at chords 2, 4 and 6; chord 0 opens the staff without the mark.
                EXPECT_EQ(chord.sectionStart, !altered && item > 0);
            }
    }
    EXPECT_THROW(KeyHandout(harmony::NoKey), std::logic_error);
}

// Both fields on the handout climb from I to the upper I, as a teacher writes them, in
// every key: the upper tones on the treble staff, the roots on the bass staff.
TEST_F(HandoutTest, BothFieldsClimbFromIToTheUpperI)
{
    const FixedMetrics metrics;
    for (const testdata::KeySpelling& key : testdata::Keys) {
        const Handout handout = KeyHandout(key.keyIndex);
        for (bool dominants : {false, true}) {
            SCOPED_TRACE(std::string(key.listText) + (dominants ? ", dom" : ""));
            const GrandStaff staff = LayOut(handout.sections[dominants ? 1 : 0].staff, metrics);
            // Stops on a wrong count, since c also indexes UsedColumns below.
            ASSERT_EQ(staff.chords.size(), testsupport::UsedColumns.size());
            for (std::size_t c = 0; c < staff.chords.size(); ++c) {
                const testsupport::ClimbingChord expected = testsupport::ClimbingFieldChord(
                    key.listText, static_cast<int>(c),
                    testsupport::ChordRowTones(key, dominants, testsupport::UsedColumns[c]));
                std::vector<testsupport::Written> treble;
                for (const PlacedNote& note : staff.chords[c].notes) {
                    const testsupport::Written written{note.written.letter, note.written.alter,
                                                       note.written.octave};
                    if (note.clef == Clef::Bass)
                        EXPECT_EQ(written, expected.bass) << "chord " << c;
                    else
                        treble.push_back(written);
                }
                // Vector equality checks count and order too, so the treble notes must come in the
                // expected sequence.
                EXPECT_EQ(treble, expected.treble) << "chord " << c;
            }
        }
    }
}
