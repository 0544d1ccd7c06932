// The grand staff as data, against the textbook's spellings written by hand in
// support/staff_spellings.h.

#include "harmony/chord_tones.h"
#include "harmony/harmonic_field.h"
#include "harmony/transformations.h"
#include "notation/grand_staff.h"
#include "notation/staff_description.h"
#include "recordings/key_recording.h"
#include "support/chord_symbols.h"
#include "support/field_spellings.h"
#include "support/note_table_test.h"
#include "support/staff_spellings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace notation;
using testsupport::Written;

namespace {

// Texts as wide as their letters, one space a line.
class FixedMetrics final : public TextMetrics
{
public:
    double Width(std::string_view text, TextStyle) const override
    {
        return 0.6 * static_cast<double>(text.size());
    }
    double LineHeight(TextStyle) const override { return 1.5; }
};

Written AsWritten(const WrittenNote& note)
{
    return {note.letter, note.alter, note.octave};
}

// The chords of a key as the grids show them, in one staff: the row in each view, then
// each seventh chord and its altered form. Alongside, their tones as the textbook spells
// them and which tone the alteration changed (-1 for none).
struct KeyChords
{
    StaffInput input;
    std::vector<testsupport::Tones> spelt;
    std::vector<std::string> labels;
};

KeyChords ChordsOf(const testdata::KeySpelling& key)
{
    KeyChords chords{{key.keyIndex, {}}, {}, {}};
    for (bool dominants : {false, true}) {
        const auto view =
            dominants ? harmony::HarmonicView::SecondaryDominants : harmony::HarmonicView::Diatonic;
        for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns) {
            const auto chord = harmony::HarmonicChord(key.keyIndex, column.column, view);
            chords.input.chords.push_back(
                {chord->positions, std::string(column.Header(view)), chord->name});
            chords.spelt.push_back(testsupport::ChordRowTones(key, dominants, column.column));
            chords.labels.push_back(chord->name);
        }
    }
    harmony::KeyIndex = key.keyIndex;
    for (int item = 0; item < harmony::TransformationCount; ++item) {
        harmony::MemoryGrid grid(harmony::TransformationColCount, 1);
        harmony::ShowTransformationChord(grid, item);
        const auto shown = harmony::SeventhChordShowing(grid, item);
        for (bool altered : {false, true}) {
            const harmony::ChordTones& chord = altered ? shown->next : shown->chord;
            chords.input.chords.push_back({chord.positions, chord.name, ""});
            chords.spelt.push_back(testsupport::SeventhChordTones(key, item, altered));
            chords.labels.push_back(chord.name);
        }
    }
    return chords;
}

// A key's field in a view, each chord in its column's register.
StaffInput FieldInput(const testdata::KeySpelling& key, harmony::HarmonicView view)
{
    StaffInput input{key.keyIndex, {}};
    for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns) {
        ChordInput chord{harmony::HarmonicChord(key.keyIndex, column.column, view)->positions, "",
                         ""};
        chord.fieldColumn = column.column;
        input.chords.push_back(std::move(chord));
    }
    return input;
}

class GrandStaffTest : public testsupport::NoteTableTest
{
protected:
    FixedMetrics metrics;
};

std::vector<const PlacedNote*> Treble(const PlacedChord& chord)
{
    std::vector<const PlacedNote*> notes;
    for (const PlacedNote& note : chord.notes)
        if (note.clef == Clef::Treble)
            notes.push_back(&note);
    return notes;
}

const PlacedNote& Bass(const PlacedChord& chord)
{
    for (const PlacedNote& note : chord.notes)
        if (note.clef == Clef::Bass)
            return note;
    throw std::logic_error("no bass note");
}

} // namespace

// Every key's signature, accidental by accidental, on both staves, in the order written,
// and drawn where it stands.
TEST_F(GrandStaffTest, KeySignaturesStandWhereTheTextbookWritesThem)
{
    for (const testdata::KeySpelling& key : testdata::Keys) {
        SCOPED_TRACE(std::string(key.listText));
        const int fifths = testsupport::FifthsOf(key.listText);
        const KeySignature signature = KeySignatureOf(key.keyIndex);
        EXPECT_EQ(signature.fifths, fifths);
        const GrandStaff staff = LayOut({key.keyIndex, {}}, metrics);
        for (Clef clef : {Clef::Treble, Clef::Bass}) {
            const std::vector<Written>& written =
                fifths >= 0
                    ? (clef == Clef::Treble ? testsupport::SharpsTreble : testsupport::SharpsBass)
                    : (clef == Clef::Treble ? testsupport::FlatsTreble : testsupport::FlatsBass);
            const std::vector<SignatureAccidental> shown = SignatureAccidentals(signature, clef);
            ASSERT_EQ(shown.size(), static_cast<std::size_t>(std::abs(fifths)));
            double previousX = -1;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const int expected = clef == Clef::Treble ? testsupport::TreblePosition(written[i])
                                                          : testsupport::BassPosition(written[i]);
                EXPECT_EQ(shown[i].staffPosition, expected) << "accidental " << i;
                EXPECT_EQ(shown[i].letter, written[i].letter);
                EXPECT_EQ(shown[i].accidental, fifths > 0 ? Accidental::Sharp : Accidental::Flat);
                // The glyph at that height on that staff, right of the one before.
                const auto glyph = std::find_if(
                    staff.glyphs.begin(), staff.glyphs.end(), [&](const PlacedGlyph& g) {
                        return g.glyph == GlyphOf(shown[i].accidental) && g.chord < 0 &&
                               g.y == staff.YOf(clef, expected) && g.x > previousX;
                    });
                ASSERT_NE(glyph, staff.glyphs.end()) << "accidental " << i << " is not drawn";
                previousX = glyph->x;
            }
        }
    }
}

// Every chord of both views and both seventh-chord forms in every key: each tone on the
// treble staff where its spelling writes it, the root an octave lower on the bass staff,
// and an accidental exactly where the spelling differs from the signature.
TEST_F(GrandStaffTest, ChordsAreWrittenFromTheirSpelling)
{
    for (const testdata::KeySpelling& key : testdata::Keys) {
        SCOPED_TRACE(std::string(key.listText));
        const int fifths = testsupport::FifthsOf(key.listText);
        const KeyChords chords = ChordsOf(key);
        const GrandStaff staff = LayOut(chords.input, metrics);
        ASSERT_EQ(staff.chords.size(), chords.spelt.size());
        for (std::size_t c = 0; c < staff.chords.size(); ++c) {
            SCOPED_TRACE(chords.labels[c]);
            const std::vector<Written> expected = testsupport::WrittenChord(chords.spelt[c]);
            const std::vector<const PlacedNote*> treble = Treble(staff.chords[c]);
            ASSERT_EQ(treble.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(AsWritten(treble[i]->written), expected[i]) << "tone " << i;
                EXPECT_EQ(treble[i]->staffPosition, testsupport::TreblePosition(expected[i]));
                const bool differs =
                    expected[i].alter != testsupport::SignatureAlter(fifths, expected[i].letter);
                EXPECT_EQ(treble[i]->accidental,
                          differs ? AccidentalFor(expected[i].alter) : Accidental::None)
                    << "tone " << i;
            }
            Written bass = expected.front();
            bass.octave -= 1;
            EXPECT_EQ(AsWritten(Bass(staff.chords[c]).written), bass);
            EXPECT_EQ(Bass(staff.chords[c]).staffPosition, testsupport::BassPosition(bass));
        }
    }
}

// The accidentals a harmony class looks for: none in the diatonic chords, the one changed
// tone in each secondary dominant, and the double sharp and double flat of the extreme keys.
TEST_F(GrandStaffTest, OnlyTheAlteredToneCarriesAnAccidental)
{
    const auto accidentals = [](const PlacedChord& chord) {
        std::vector<std::pair<std::string, Accidental>> found;
        for (const PlacedNote& note : chord.notes)
            if (note.accidental != Accidental::None)
                found.emplace_back(harmony::NoteNames[static_cast<std::size_t>(note.notePosition)],
                                   note.accidental);
        return found;
    };
    using Found = std::vector<std::pair<std::string, Accidental>>;
    for (const testdata::KeySpelling& key : testdata::Keys) {
        SCOPED_TRACE(std::string(key.listText));
        const GrandStaff staff = LayOut(ChordsOf(key).input, metrics);
        // The diatonic row, and the columns the secondary dominants leave as they are.
        for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 14, 15})
            EXPECT_EQ(accidentals(staff.chords[static_cast<std::size_t>(c)]), Found{}) << c;
        // The diatonic seventh chords.
        for (int c : {16, 18, 20, 22})
            EXPECT_EQ(accidentals(staff.chords[static_cast<std::size_t>(c)]), Found{}) << c;
        const auto raised = [](std::string_view tone) {
            return Found{{std::string(tone), AccidentalFor(testsupport::AlterOf(tone))}};
        };
        // V / IV has none (it is I); V / V, V / vi, V / ii raise one third each.
        EXPECT_EQ(accidentals(staff.chords[8]), Found{});
        EXPECT_EQ(accidentals(staff.chords[9]), raised(key.sharpFourth));
        EXPECT_EQ(accidentals(staff.chords[10]), raised(key.sharpFifth));
        EXPECT_EQ(accidentals(staff.chords[13]), raised(key.sharpTonic));
        EXPECT_EQ(accidentals(staff.chords[17]), raised(key.flatSeventh));
        EXPECT_EQ(accidentals(staff.chords[19]), raised(key.sharpFourth));
        EXPECT_EQ(accidentals(staff.chords[21]), raised(key.sharpFifth));
        EXPECT_EQ(accidentals(staff.chords[23]), raised(key.sharpTonic));
    }
    const GrandStaff sharps =
        LayOut(ChordsOf(testdata::Key("Dó # Maior - 7 Sustenidos")).input, metrics);
    EXPECT_EQ(accidentals(sharps.chords[19]), (Found{{"Fá ##", Accidental::DoubleSharp}}));
    EXPECT_EQ(accidentals(sharps.chords[21]), (Found{{"Sol ##", Accidental::DoubleSharp}}));
    EXPECT_EQ(accidentals(sharps.chords[17]), (Found{{"Si", Accidental::Natural}}));
    const GrandStaff flats =
        LayOut(ChordsOf(testdata::Key("Dó b Maior - 7 Bemóis")).input, metrics);
    EXPECT_EQ(accidentals(flats.chords[17]), (Found{{"Si bb", Accidental::DoubleFlat}}));
    EXPECT_EQ(accidentals(flats.chords[9]), (Found{{"Fá", Accidental::Natural}}));
}

// What is seen is what is heard: every written note reads back as the key the recordings
// sound it on, the bass included.
TEST_F(GrandStaffTest, WrittenNotesSoundAsTheRecordingsVoiceThem)
{
    for (const testdata::KeySpelling& key : testdata::Keys) {
        for (const auto view :
             {harmony::HarmonicView::Diatonic, harmony::HarmonicView::SecondaryDominants}) {
            const GrandStaff staff = LayOut(FieldInput(key, view), metrics);
            const std::vector<recordings::VoicedChord> heard =
                recordings::RowChords(key.keyIndex, view);
            for (std::size_t c = 0; c < heard.size(); ++c) {
                const std::vector<const PlacedNote*> treble = Treble(staff.chords[c]);
                for (std::size_t i = 0; i < 3; ++i)
                    EXPECT_EQ(SoundingKey(treble[i]->written), heard[c].keys[i]) << heard[c].name;
                EXPECT_EQ(SoundingKey(Bass(staff.chords[c]).written), heard[c].Bass());
            }
        }
    }
}

// The field climbs from I to the upper I a degree a chord, the chords stacked in thirds
// on the treble staff and their roots on the bass staff, within two ledger lines of
// either staff, in every key and both views.
TEST_F(GrandStaffTest, TheFieldClimbsFromIToTheUpperI)
{
    for (const testdata::KeySpelling& key : testdata::Keys) {
        for (bool dominants : {false, true}) {
            SCOPED_TRACE(std::string(key.listText) + (dominants ? ", dom" : ""));
            const GrandStaff staff =
                LayOut(FieldInput(key, dominants ? harmony::HarmonicView::SecondaryDominants
                                                 : harmony::HarmonicView::Diatonic),
                       metrics);
            ASSERT_EQ(staff.chords.size(), testsupport::UsedColumns.size());
            for (std::size_t c = 0; c < staff.chords.size(); ++c) {
                SCOPED_TRACE("chord " + std::to_string(c));
                const testsupport::Tones tones =
                    testsupport::ChordRowTones(key, dominants, testsupport::UsedColumns[c]);
                const testsupport::ClimbingChord climbing =
                    testsupport::ClimbingFieldChord(key.listText, static_cast<int>(c), tones);
                const std::vector<const PlacedNote*> treble = Treble(staff.chords[c]);
                ASSERT_EQ(treble.size(), 3u);
                for (std::size_t i = 0; i < 3; ++i) {
                    const Written& expected = climbing.treble[i];
                    EXPECT_EQ(AsWritten(treble[i]->written), expected) << tones[i];
                    EXPECT_EQ(treble[i]->staffPosition, testsupport::TreblePosition(expected));
                    EXPECT_GE(treble[i]->staffPosition, -5);
                    EXPECT_LE(treble[i]->staffPosition, 13);
                }
                EXPECT_EQ(AsWritten(Bass(staff.chords[c]).written), climbing.bass);
                EXPECT_LE(Bass(staff.chords[c]).staffPosition, 13);
                EXPECT_GE(Bass(staff.chords[c]).staffPosition, -5);
            }
            // Inside the layout, the highest notehead too.
            for (const PlacedGlyph& glyph : staff.glyphs)
                EXPECT_GE(glyph.y - 0.5, 0.0) << static_cast<int>(glyph.glyph);
        }
    }
}

// The two notes whose spelling and sound cross the middle Dó.
TEST_F(GrandStaffTest, SpellingNotSoundPlacesTheNote)
{
    EXPECT_EQ(WriteNote(2, 59), (WrittenNote{0, -1, 4})); // Dó b on Si 3: Dó b 4
    EXPECT_EQ(StaffPosition(WriteNote(2, 59), Clef::Treble), -2);
    EXPECT_EQ(WriteNote(21, 60), (WrittenNote{6, 1, 3})); // Si # on Dó 4: Si # 3
    EXPECT_EQ(StaffPosition(WriteNote(21, 60), Clef::Treble), -3);
    EXPECT_THROW(WriteNote(9, 61), std::invalid_argument); // Dó never sounds on Dó #
}

// Ledger lines for the lowest roots (down to Sol 3) and none for the highest seventh chord.
TEST_F(GrandStaffTest, LedgerLinesReachTheLowestNotes)
{
    struct Case
    {
        std::string_view key;
        int column;
        std::vector<int> treblePositions; // of the ledger lines, hand-counted
    };
    const Case cases[] = {
        {"Sol Maior - 1 Sustenido", 0, {-2, -4}}, // Sol 3: lines at Dó 4 and Lá 3
        {"Lá Maior - 3 Sustenidos", 0, {-2, -4}}, // Lá 3 sits on the second
        {"Si Maior - 5 Sustenidos", 0, {-2}},     // Si 3 hangs below the first
        {"Dó b Maior - 7 Bemóis", 0, {-2}},       // Dó b 4 on the middle Dó's line
        {"Dó Maior - Nenhuma Alteração", 0, {-2}},
        {"Ré Maior - 2 Sustenidos", 0, {}}, // Ré 4 hangs below the staff
        {"Fá # Maior - 6 Sustenidos", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        const testdata::KeySpelling& key = testdata::Key(c.key);
        const auto chord =
            harmony::HarmonicChord(key.keyIndex, c.column, harmony::HarmonicView::Diatonic);
        const GrandStaff staff =
            LayOut({key.keyIndex, {{chord->positions, "I", chord->name}}}, metrics);
        std::vector<double> ys;
        for (const PlacedLine& line : staff.lines)
            if (line.kind == LineKind::Ledger)
                ys.push_back(line.y1);
        std::vector<double> expected;
        for (int position : c.treblePositions)
            expected.push_back(staff.YOf(Clef::Treble, position));
        EXPECT_EQ(ys, expected);
    }
    // The highest voicing, Sol b Maior's I7+ up to Fá 5 on the top line, stays inside.
    const testdata::KeySpelling& gFlat = testdata::Key("Sol b Maior - 6 Bemóis");
    const std::vector<int> highest{3, 7, 4, 8}; // Sol b, Si b, Ré b, Fá
    const GrandStaff staff = LayOut({gFlat.keyIndex, {{highest, "I7+", ""}}}, metrics);
    EXPECT_EQ(Treble(staff.chords[0]).back()->staffPosition, 8);
    EXPECT_TRUE(std::none_of(staff.lines.begin(), staff.lines.end(),
                             [](const PlacedLine& line) { return line.kind == LineKind::Ledger; }));
}

// Accidentals a third apart take a column each, the highest nearest the notes, the lowest
// next, the middle one farthest; a seventh apart they share one; seconds put the upper
// notehead on the other side.
TEST_F(GrandStaffTest, AccidentalsAndSecondsDoNotCollide)
{
    const auto sharp = Accidental::Sharp;
    const auto none = Accidental::None;
    EXPECT_EQ(AccidentalColumns({0, 2, 4}, {sharp, sharp, sharp}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(AccidentalColumns({0, 6}, {sharp, sharp}), (std::vector<int>{0, 0}));
    EXPECT_EQ(AccidentalColumns({0, 5}, {sharp, sharp}), (std::vector<int>{1, 0}));
    EXPECT_EQ(AccidentalColumns({0, 2, 4}, {none, sharp, none}), (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(DisplacedNoteheads({-2, -1}), (std::vector<bool>{false, true}));
    EXPECT_EQ(DisplacedNoteheads({0, 1, 2, 4}), (std::vector<bool>{false, true, false, false}));

    // In Dó Maior: Dó # 4, Ré 4 and Mi b 4 (a cluster of seconds, two accidentals) and
    // Fá # 4: no two of their glyphs overlap, and every accidental is left of the notes.
    const GrandStaff staff = LayOut({testdata::DoPosition, {{{16, 11, 6, 15}, "", ""}}}, metrics);
    const PlacedChord& chord = staff.chords[0];
    struct Box
    {
        double left, top, right, bottom;
    };
    std::vector<Box> boxes;
    double leftmostHead = 1e9;
    for (const PlacedGlyph& glyph : staff.glyphs) {
        if (glyph.chord != 0)
            continue;
        const auto& m = MetricsOf(glyph.glyph);
        boxes.push_back({glyph.x + m.left, glyph.y - m.top, glyph.x + m.right, glyph.y - m.bottom});
        if (glyph.glyph == Glyph::NoteheadWhole)
            leftmostHead = std::min(leftmostHead, glyph.x);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            const bool overlap = a.left < b.right - 0.01 && b.left < a.right - 0.01 &&
                                 a.top < b.bottom - 0.01 && b.top < a.bottom - 0.01;
            EXPECT_FALSE(overlap) << "glyphs " << i << " and " << j;
        }
    int accidentalCount = 0;
    for (const PlacedNote& note : chord.notes)
        if (note.accidental != Accidental::None) {
            ++accidentalCount;
            EXPECT_LE(note.accidentalX + MetricsOf(GlyphOf(note.accidental)).advance, leftmostHead);
        }
    EXPECT_EQ(accidentalCount, 4); // three on the treble staff, the bass's Dó #
    const std::vector<const PlacedNote*> treble = Treble(chord);
    ASSERT_EQ(treble.size(), 4u);
    EXPECT_FALSE(treble[0]->displaced); // Dó # 4
    EXPECT_TRUE(treble[1]->displaced);  // Ré 4, a second above it
    EXPECT_FALSE(treble[2]->displaced); // Mi b 4
    EXPECT_GT(treble[1]->x, treble[0]->x);
}

// What a screen reader hears: the key and its signature, then each chord, bass first.
TEST_F(GrandStaffTest, DescriptionSaysKeyChordsAndAccidentals)
{
    const testdata::KeySpelling& key = testdata::Key("Ré Maior - 2 Sustenidos");
    EXPECT_EQ(SignatureDescription(key.keyIndex), "Ré Maior: armadura com Fá # e Dó #");
    EXPECT_EQ(SignatureDescription(testdata::Key("Lá Maior - 3 Sustenidos").keyIndex),
              "Lá Maior: armadura com Fá #, Dó # e Sol #");
    EXPECT_EQ(SignatureDescription(testdata::DoPosition),
              "Dó Maior: armadura sem sustenidos nem bemóis");

    ChordInput dominant{{13, 17, 14}, "V / V", "Mi Maior"};
    dominant.current = true;
    ChordInput seventh{{13, 17, 14, 11}, "V7 / V", ""};
    seventh.sectionStart = true;
    seventh.changedTone = 1;
    const StaffInput input{key.keyIndex, {dominant, seventh}};
    const GrandStaff staff = LayOut(input, metrics);
    EXPECT_EQ(StaffDescription(input, staff),
              "Ré Maior: armadura com Fá # e Dó #. V / V, Mi Maior: baixo Mi; Mi, Sol # e Si; "
              "acidente: sustenido em Sol # (selecionado). Depois da barra dupla, V7 / V: baixo "
              "Mi; Mi, Sol #, Si e Ré; acidente: sustenido em Sol #; nota que mudou: Sol #.");
    EXPECT_EQ(StaffDescription({harmony::NoKey, {}}, LayOut({harmony::NoKey, {}}, metrics)),
              "Pauta vazia: nenhuma tonalidade escolhida.");
}

// The frame: an empty staff for no key, measures that widen to a width and keep their
// texts inside, the bar lines of each kind.
TEST_F(GrandStaffTest, MeasuresHoldTheirTextsAndBarLines)
{
    const GrandStaff empty = LayOut({harmony::NoKey, {{{9, 13, 10}, "I", "Dó Maior"}}}, metrics);
    EXPECT_TRUE(empty.chords.empty());
    EXPECT_EQ(std::count_if(empty.glyphs.begin(), empty.glyphs.end(),
                            [](const PlacedGlyph& g) {
                                return g.glyph == Glyph::GClef || g.glyph == Glyph::FClef;
                            }),
              2);
    EXPECT_EQ(std::count_if(empty.lines.begin(), empty.lines.end(),
                            [](const PlacedLine& l) { return l.kind == LineKind::Staff; }),
              10);

    const KeyChords chords = ChordsOf(testdata::Key("Fá # Maior - 6 Sustenidos"));
    StaffInput input = chords.input;
    input.chords[16].sectionStart = true;
    input.minWidth = 250;
    const GrandStaff staff = LayOut(input, metrics);
    EXPECT_NEAR(staff.width, 250, 1e-6);
    for (const PlacedText& text : staff.texts) {
        const PlacedChord& chord = staff.chords[static_cast<std::size_t>(text.chord)];
        const double half = metrics.Width(text.text, text.style) / 2;
        EXPECT_GE(text.x - half, chord.left) << text.text;
        EXPECT_LE(text.x + half, chord.right) << text.text;
        EXPECT_GT(text.y, staff.bassTop + 4) << text.text;
    }
    EXPECT_EQ(std::count_if(staff.lines.begin(), staff.lines.end(),
                            [](const PlacedLine& l) { return l.kind == LineKind::ThickBarline; }),
              1);
    // One bar line between measures, one more for the double bar, and the opening line
    // and the final bar's thin line.
    EXPECT_EQ(std::count_if(staff.lines.begin(), staff.lines.end(),
                            [](const PlacedLine& l) { return l.kind == LineKind::Barline; }),
              static_cast<long>(staff.chords.size() - 1 + 1 + 2));
    EXPECT_THROW(LayOut({testdata::DoPosition, {{{}, "I", ""}}}, metrics), std::invalid_argument);
}

namespace {

struct Box
{
    double left, top, right, bottom;

    // Apart by at least gap, across or along.
    bool ClearOf(const Box& other, double gap) const
    {
        return left >= other.right + gap || other.left >= right + gap ||
               top >= other.bottom + gap || other.top >= bottom + gap;
    }
    bool Holds(const Box& inner, double margin) const
    {
        return left <= inner.left - margin && right >= inner.right + margin &&
               top <= inner.top - margin && bottom >= inner.bottom + margin;
    }
};

Box GlyphBox(const PlacedGlyph& glyph)
{
    const auto& m = MetricsOf(glyph.glyph);
    return {glyph.x + m.left, glyph.y - m.top, glyph.x + m.right, glyph.y - m.bottom};
}

bool IsAccidental(Glyph glyph)
{
    return glyph != Glyph::NoteheadWhole && glyph != Glyph::Brace && glyph != Glyph::GClef &&
           glyph != Glyph::FClef;
}

// The chords of a key with the tone that changes marked in each seventh chord and its
// secondary-dominant form, as the handout marks them.
StaffInput MarkedChordsOf(const testdata::KeySpelling& key)
{
    StaffInput input = ChordsOf(key).input;
    for (int item = 0; item < harmony::TransformationCount; ++item)
        for (int altered : {0, 1})
            input.chords[static_cast<std::size_t>(16 + 2 * item + altered)].changedTone =
                testdata::AlteredColumn(item) - 1;
    return input;
}

// The keys the engraving is hardest in, and those whose examples were seen to collide.
constexpr const char* EngravedKeys[] = {"Dó # Maior - 7 Sustenidos", "Dó b Maior - 7 Bemóis",
                                        "Ré Maior - 2 Sustenidos", "Fá # Maior - 6 Sustenidos",
                                        "Dó Maior - Nenhuma Alteração"};

} // namespace

// No accidental comes within a seventh of a space of a ledger line (a third of a
// millimetre on the handout, a gap the eye sees), which is shortened beside it but still
// reaches past its noteheads; the ring round a changed note holds its notehead with room to spare
// and keeps clear of every accidental.
TEST_F(GrandStaffTest, AccidentalsKeepClearOfLedgerLinesAndRings)
{
    int besideLedger = 0; // accidentals at a ledger line's height: the case that collided
    const auto check = [&](const GrandStaff& staff) {
        for (std::size_t c = 0; c < staff.chords.size(); ++c) {
            SCOPED_TRACE("chord " + std::to_string(c));
            const int chord = static_cast<int>(c);
            std::vector<Box> accidentals, heads;
            for (const PlacedGlyph& glyph : staff.glyphs)
                if (glyph.chord == chord)
                    (IsAccidental(glyph.glyph) ? accidentals : heads).push_back(GlyphBox(glyph));
            for (const PlacedLine& line : staff.lines) {
                if (line.kind != LineKind::Ledger || line.chord != chord)
                    continue;
                const Box ledger{line.x1, line.y1 - line.thickness / 2, line.x2,
                                 line.y1 + line.thickness / 2};
                for (const Box& accidental : accidentals) {
                    EXPECT_TRUE(accidental.ClearOf(ledger, 0.14)) << "ledger at y " << line.y1;
                    besideLedger +=
                        accidental.top < ledger.bottom && accidental.bottom > ledger.top;
                }
                for (const Box& head : heads)
                    if (head.top < ledger.bottom && head.bottom > ledger.top) {
                        EXPECT_LE(ledger.left, head.left - 0.1);
                        EXPECT_GE(ledger.right, head.right + 0.1);
                    }
            }
            for (const PlacedRing& ring : staff.rings) {
                if (ring.chord != chord)
                    continue;
                const Box outer{ring.OuterLeft(), ring.OuterTop(), ring.OuterRight(),
                                ring.OuterBottom()};
                const Box inner{ring.InnerLeft(), ring.InnerTop(), ring.InnerRight(),
                                ring.InnerBottom()};
                const auto head = std::find_if(heads.begin(), heads.end(), [&](const Box& box) {
                    return std::abs((box.left + box.right) / 2 - ring.x) < 1e-9 &&
                           std::abs((box.top + box.bottom) / 2 - ring.y) < 1e-9;
                });
                ASSERT_NE(head, heads.end()) << "a ring round no notehead";
                EXPECT_TRUE(inner.Holds(*head, 0.15));
                for (const Box& accidental : accidentals)
                    EXPECT_TRUE(outer.ClearOf(accidental, 0.1));
            }
        }
    };
    for (const char* keyText : EngravedKeys) {
        SCOPED_TRACE(keyText);
        const testdata::KeySpelling& key = testdata::Key(keyText);
        const GrandStaff staff = LayOut(MarkedChordsOf(key), metrics);
        check(staff);
        // One ring for each marked chord, round the marked note.
        EXPECT_EQ(staff.rings.size(), 2u * harmony::TransformationCount);
        // The field as it climbs, up to two ledger lines over the treble staff.
        for (const auto view :
             {harmony::HarmonicView::Diatonic, harmony::HarmonicView::SecondaryDominants})
            check(LayOut(FieldInput(key, view), metrics));
    }
    EXPECT_GT(besideLedger, 0);

    // Ré Maior's V / ii: the sharp of Ré # 4 stands at the height of Dó 4's ledger line.
    const testdata::KeySpelling& re = testdata::Key("Ré Maior - 2 Sustenidos");
    const GrandStaff staff = LayOut(ChordsOf(re).input, metrics);
    const PlacedChord& dominant = staff.chords[13];
    const auto sharp =
        std::find_if(dominant.notes.begin(), dominant.notes.end(),
                     [](const PlacedNote& n) { return n.accidental != Accidental::None; });
    ASSERT_NE(sharp, dominant.notes.end());
    EXPECT_EQ(AsWritten(sharp->written), testsupport::W("Ré #", 4));
    const auto ledger =
        std::find_if(staff.lines.begin(), staff.lines.end(), [&](const PlacedLine& l) {
            return l.kind == LineKind::Ledger && l.chord == 13 &&
                   l.y1 == staff.YOf(Clef::Treble, -2);
        });
    ASSERT_NE(ledger, staff.lines.end());
    EXPECT_GT(ledger->x1, sharp->accidentalX + MetricsOf(Glyph::AccidentalSharp).right);
}

// Whole notes last alike, and so every measure is as wide, whatever the lengths of the
// names under the chords; a name too long for its measure is broken into lines, and the
// texts of neighbouring measures stay a space apart.
TEST_F(GrandStaffTest, EqualChordsTakeEqualMeasures)
{
    for (const char* keyText : EngravedKeys) {
        SCOPED_TRACE(keyText);
        StaffInput input = MarkedChordsOf(testdata::Key(keyText));
        for (ChordInput& chord : input.chords) {
            chord.showTones = true;
            if (chord.name.empty()) // the seventh chords, by a long name
                chord.name = chord.degree + " Maior com sétima maior (C7M)";
        }
        for (double minWidth : {0.0, 400.0}) {
            input.minWidth = minWidth;
            const GrandStaff staff = LayOut(input, metrics);
            ASSERT_EQ(staff.chords.size(), input.chords.size());
            for (const PlacedChord& chord : staff.chords)
                EXPECT_NEAR(chord.right - chord.left, staff.measureWidth, 1e-9);
            if (minWidth > 0) {
                EXPECT_NEAR(staff.width, minWidth, 1e-9);
            }
            std::map<int, std::string> names; // each chord's name lines, joined again
            for (const PlacedText& text : staff.texts) {
                const PlacedChord& chord = staff.chords[static_cast<std::size_t>(text.chord)];
                const double half = metrics.Width(text.text, text.style) / 2;
                EXPECT_GE(text.x - half, chord.left + 0.5) << text.text;
                EXPECT_LE(text.x + half, chord.right - 0.5) << text.text;
                if (text.style == TextStyle::Name) {
                    std::string& name = names[text.chord];
                    name += (name.empty() ? "" : " ") + text.text;
                }
            }
            for (const auto& [chord, name] : names)
                EXPECT_EQ(name, testsupport::WithSigns(
                                    input.chords[static_cast<std::size_t>(chord)].name));
        }
    }
}

// The texts stand in rows across the measures: the degrees on one line, the names from
// one line down, and each tone on one line, however many lines the name above it takes.
TEST_F(GrandStaffTest, TextsStandInRowsAcrossTheMeasures)
{
    ChordInput longName{{9, 13, 10, 14}, "I7+", "Dó Maior com sétima maior (C7M)"};
    ChordInput shortName{{11, 15, 12, 9}, "V7 / V", "Ré Maior (D7)"};
    longName.showTones = shortName.showTones = true;
    const GrandStaff staff = LayOut({testdata::DoPosition, {longName, shortName}}, metrics);
    // Each chord's lines, top down: their style and baseline.
    std::vector<std::vector<std::pair<TextStyle, double>>> lines(2);
    for (const PlacedText& text : staff.texts)
        lines[static_cast<std::size_t>(text.chord)].emplace_back(text.style, text.y);
    const auto rows = [](const std::vector<std::pair<TextStyle, double>>& chord) {
        // The first line of the degree, of the name and of each tone.
        std::vector<double> tops;
        for (std::size_t i = 0; i < chord.size(); ++i)
            if (i == 0 || chord[i].first != chord[i - 1].first || chord[i].first == TextStyle::Tone)
                tops.push_back(chord[i].second);
        return tops;
    };
    EXPECT_EQ(lines[0].size(), 1u + 4u + 4u); // the long name on four lines
    EXPECT_EQ(lines[1].size(), 1u + 2u + 4u); // "Ré Maior", "(D7)"
    const std::vector<double> first = rows(lines[0]), second = rows(lines[1]);
    ASSERT_EQ(first.size(), 6u);
    ASSERT_EQ(second.size(), 6u);
    for (std::size_t row = 0; row < first.size(); ++row)
        EXPECT_NEAR(first[row], second[row], 1e-9) << "row " << row;
    // The staff's height holds the taller column.
    EXPECT_GE(staff.height, lines[0].back().second);
}

// Long names break between their parts first: the chord, its quality, its symbol.
TEST_F(GrandStaffTest, LongNamesBreakBetweenTheirParts)
{
    // One unit a letter.
    class LetterMetrics final : public TextMetrics
    {
    public:
        double Width(std::string_view text, TextStyle) const override
        {
            return static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }));
        }
        double LineHeight(TextStyle) const override { return 2; }
    } letters;
    using Lines = std::vector<std::string>;
    const std::string name = "Dó Maior com sétima maior (C7M)"; // 31 letters
    const std::pair<double, Lines> cases[] = {
        {31, {name}},
        {30, {"Dó Maior com sétima maior", "(C7M)"}},
        {22, {"Dó Maior", "com sétima maior (C7M)"}},
        {20, {"Dó Maior", "com sétima maior", "(C7M)"}},
        {12, {"Dó Maior", "com sétima", "maior", "(C7M)"}},
        {4, {"Dó", "Maior", "com", "sétima", "maior", "(C7M)"}},
    };
    for (const auto& [width, lines] : cases)
        EXPECT_EQ(WrapText(name, width, letters, TextStyle::Name), lines) << width;
    EXPECT_EQ(WrapText("Mi Menor", 20, letters, TextStyle::Name), Lines{"Mi Menor"});

    // A name longer than its measure keeps whole the part that set the measure's width.
    const GrandStaff staff =
        LayOut({testdata::DoPosition, {{{11, 15, 12}, "V / V", "Ré Maior (D)"}}}, letters);
    Lines shown;
    for (const PlacedText& text : staff.texts)
        if (text.style == TextStyle::Name)
            shown.push_back(text.text);
    EXPECT_EQ(shown, (Lines{"Ré Maior", "(D)"}));

    // For a narrow page, a width asked for breaks its phrases as well, word by word.
    const GrandStaff narrow =
        LayOut({testdata::DoPosition, {{{11, 15, 12}, "V / V", "Ré Maior (D)"}}, 0, 5}, letters);
    shown.clear();
    for (const PlacedText& text : narrow.texts)
        if (text.style == TextStyle::Name)
            shown.push_back(text.text);
    EXPECT_EQ(shown, (Lines{"Ré", "Maior", "(D)"}));
    EXPECT_LT(narrow.measureWidth, staff.measureWidth);
}
