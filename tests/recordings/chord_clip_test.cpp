// A chord heard alone: every chord either grid can show, composed as a clip and read
// back by the strict reader, against the tones a textbook gives it.

#include "harmony/chord_tones.h"
#include "harmony/transformations.h"
#include "midi/midi_file.h"
#include "recordings/key_recording.h"
#include "support/chord_spellings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace harmony;

namespace {

// Composes chords as MIDI clips, reads them back with CheckMidi and compares the key numbers with
// spelt tones. ExpectClipSounds holds the shape of a single chord's clip, and the tests over both
// grids pass it each chord with its spelling. The fixture fills the note names before each test
// and releases them afterwards.
class ChordClip : public ::testing::Test
{
protected:
    void SetUp() override { FillNoteNames(); }
    void TearDown() override
    {
        // The seventh chord test writes the global KeyIndex, which would otherwise carry over into
        // the next test.
        ResetKey();
        ReleaseNoteNames();
    }

    // Checks the clip of a chord against its spelt tones, root first.
    static void ExpectClipSounds(const ChordTones& chord, const testsupport::Tones& spelt)
    {
        SCOPED_TRACE(chord.name);
        const midi::MidiSummary clip =
            midi::CheckMidi(recordings::ComposeChordClip(chord.positions));
        EXPECT_NEAR(clip.lengthSeconds, 2.0, 0.1);

        // The notes by start: the bass with the root, then each tone alone, then all held.
        std::map<std::uint32_t, std::vector<midi::MidiNote>> starts;
        for (const midi::MidiNote& note : clip.notes) {
            EXPECT_EQ(note.channel, 0);
            starts[note.startTick].push_back(note);
        }
        // One start for each tone and one for the held chord: four for a triad, five for a seventh
        // chord. The bass shares the root's start.
        ASSERT_EQ(starts.size(), spelt.size() + 1);
        std::vector<int> broken;
        int bass = -1;
        for (const auto& [tick, notes] : starts) {
            // Every tone has been heard alone by now; what remains is the held chord, which must
            // not be added to them.
            if (broken.size() == spelt.size())
                break;
            for (const midi::MidiNote& note : notes) {
                // Of the two notes at tick 0 the lower is the bass and the other the root. For a
                // root of 62 they are 50 and 62.
                if (tick == 0 && notes.size() == 2 &&
                    note.key == std::min(notes[0].key, notes[1].key))
                    bass = note.key;
                else
                    broken.push_back(note.key);
            }
        }
        ASSERT_EQ(broken.size(), spelt.size());
        const int root = broken.front();
        // 55 to 66 are twelve keys in a row, so each pitch class has exactly one place for its
        // root.
        EXPECT_GE(root, 55);
        EXPECT_LE(root, 66);
        EXPECT_EQ(bass, root - 12);
        EXPECT_TRUE(std::is_sorted(broken.begin(), broken.end()));
        // With the rising order above, this keeps the chord in root position within an octave.
        EXPECT_LT(broken.back() - root, 12);
        for (std::size_t i = 0; i < spelt.size(); ++i)
            EXPECT_EQ(broken[i] % 12, testsupport::NotePitchClass(spelt[i])) << spelt[i];

        std::vector<int> held;
        // The map is ordered by tick, so its last entry is the held chord.
        for (const midi::MidiNote& note : starts.rbegin()->second) {
            held.push_back(note.key);
            EXPECT_EQ(note.endTick, clip.lengthTicks);
        }
        std::sort(held.begin(), held.end());
        // The held chord repeats exactly the tones heard alone, with no bass added.
        EXPECT_EQ(held, broken);
    }
};

TEST_F(ChordClip, EveryChordOfTheChordGridSoundsItsTones)
{
    // The chord is dereferenced unchecked, so UsedColumns may name only columns that have one in
    // both views.
    for (const auto& key : testdata::Keys)
        for (bool dominants : {false, true})
            for (int column : testsupport::UsedColumns)
                ExpectClipSounds(*HarmonicChord(key.keyIndex, column,
                                                dominants ? HarmonicView::SecondaryDominants
                                                          : HarmonicView::Diatonic),
                                 testsupport::ChordRowTones(key, dominants, column));
}

TEST_F(ChordClip, EverySeventhChordSoundsItsFourTones)
{
    for (const auto& key : testdata::Keys) {
        for (int item = 0; item < TransformationCount; ++item) {
            // A new grid for each item, so the first pass finds the chord unaltered.
            MemoryGrid grid(TransformationColCount, TransformationRowCount);
            // Set before the chord is shown, since the call below is not given the key.
            KeyIndex = key.keyIndex;
            ShowTransformationChord(grid, item);
            for (bool altered : {false, true}) {
                // Read again on each pass, because the toggle at the end of the first changes the
                // chord shown.
                const auto shown = SeventhChordShowing(grid, item);
                ExpectClipSounds(shown->chord, testsupport::SeventhChordTones(key, item, altered));
                ToggleTransformation(grid, item);
            }
        }
    }
}

TEST_F(ChordClip, AChordNeedsItsRoot)
{
    EXPECT_THROW(recordings::ComposeChordClip({}), std::invalid_argument);
}

// Held chords one after another: a rest sounds nothing and takes its time; a step
// must last.
TEST_F(ChordClip, HeldChordsFollowEachOtherAndRestsKeepTheirTime)
{
    const auto& key = testdata::Key("Fá Maior - 1 Bemol");
    const ChordTones tonic = *HarmonicChord(key.keyIndex, 0, HarmonicView::Diatonic);
    const midi::MidiSummary clip = midi::CheckMidi(
        recordings::ComposeHeldChords({{tonic.positions, 1}, {{}, 2}, {tonic.positions, 1}}));
    std::map<std::uint32_t, int> starts;
    for (const midi::MidiNote& note : clip.notes)
        ++starts[note.startTick];
    // The second chord starts after one beat of sound and two of rest, at 480 ticks a beat: tick
    // 1440.
    EXPECT_EQ(starts, (std::map<std::uint32_t, int>{{0, 4}, {3 * 480, 4}})); // bass and triad
    // Four beats in all, 1 + 2 + 1, at half a second each.
    EXPECT_NEAR(clip.lengthSeconds, 2.0, 0.1);
    EXPECT_THROW(recordings::ComposeHeldChords({{tonic.positions, 0}}), std::invalid_argument);
}

} // namespace
