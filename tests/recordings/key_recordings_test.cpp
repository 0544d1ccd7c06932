// The thirty recordings the build wrote beside the program, read back by the strict
// reader and heard, in pitch classes, against the chord grid's own row; the field
// climbing, and the secondary dominants led into their resolutions, against keys and
// spellings written by hand.

#include "harmony/harmonic_field.h"
#include "midi/midi_file.h"
#include "recordings/recording_names.h"
#include "support/chord_spellings.h"
#include "support/field_spellings.h"
#include "support/four_voices.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace harmony;

namespace {

const std::filesystem::path ProgramDir = TONIVEL_PROGRAM_DIR;

// A chord name read as a musician reads it, Dó = 0, written out here apart from the
// program's tables: the root's pitch class and the triad's pitch classes.
struct ReadChord
{
    int root;
    std::set<int> classes;
};

ReadChord ReadChordName(const std::string& chordName)
{
    static const std::map<std::string, int> syllables{{"Dó", 0},  {"Ré", 2}, {"Mi", 4}, {"Fá", 5},
                                                      {"Sol", 7}, {"Lá", 9}, {"Si", 11}};
    static const std::map<std::string, int> accidentals{
        {"", 0}, {"b", -1}, {"bb", -2}, {"#", 1}, {"##", 2}};
    static const std::map<std::string, std::vector<int>> qualities{
        {"Maior", {0, 4, 7}}, {"Menor", {0, 3, 7}}, {"Dim.", {0, 3, 6}}};

    std::istringstream words(chordName);
    std::vector<std::string> parts;
    for (std::string word; words >> word;)
        parts.push_back(word);
    if (parts.size() < 2 || parts.size() > 3)
        throw std::invalid_argument("not a chord name: " + chordName);
    const int spelt = syllables.at(parts[0]) + accidentals.at(parts.size() == 3 ? parts[1] : "");
    ReadChord chord{(spelt + 12) % 12, {}};
    for (int interval : qualities.at(parts.back()))
        chord.classes.insert((chord.root + interval) % 12);
    return chord;
}

// The grid's chord row for a key and view, filled by the grid's own code.
std::vector<std::string> GridRow(std::int32_t keyIndex, HarmonicView view)
{
    const MemoryGrid grid = testsupport::FilledChordGrid(keyIndex, view);
    std::vector<std::string> row;
    for (int col : {0, 2, 4, 5, 7, 9, 11, 12})
        row.push_back(grid.Cells(col, ChordRow));
    return row;
}

// A chord as heard: three or more notes struck together, over the lowest note sounding.
struct HeardChord
{
    std::vector<int> keys;         // ascending, without the bass
    int bass;                      // the lowest key sounding as the chord is struck
    std::vector<int> brokenBefore; // single notes struck since the previous chord, in order
};

std::vector<HeardChord> HeardChords(const midi::MidiSummary& summary)
{
    std::map<std::uint32_t, std::vector<int>> struck;
    for (const auto& note : summary.notes)
        struck[note.startTick].push_back(note.key);

    std::vector<HeardChord> chords;
    std::vector<int> broken;
    for (auto& [tick, keys] : struck) {
        std::sort(keys.begin(), keys.end());
        if (keys.size() < 3) {
            broken.push_back(keys.back()); // over the bass, when it starts with it
            continue;
        }
        int bass = 128;
        for (const auto& note : summary.notes)
            if (note.startTick <= tick && note.endTick > tick)
                bass = std::min<int>(bass, note.key);
        if (keys.size() > 3 && keys.front() == bass)
            keys.erase(keys.begin());
        chords.push_back({keys, bass, broken});
        broken.clear();
    }
    return chords;
}

std::set<int> PitchClasses(const std::vector<int>& keys)
{
    std::set<int> classes;
    for (int key : keys)
        classes.insert(key % 12);
    return classes;
}

struct Recording
{
    const testdata::KeySpelling* key;
    HarmonicView view;
};

std::ostream& operator<<(std::ostream& out, const Recording& r)
{
    return out << recordings::KeyRecordingFileName(r.key->keyIndex, r.view);
}

std::vector<Recording> AllRecordings()
{
    std::vector<Recording> all;
    for (const auto& key : testdata::Keys)
        for (auto view : {HarmonicView::Diatonic, HarmonicView::SecondaryDominants})
            all.push_back({&key, view});
    return all;
}

class KeyRecording : public ::testing::TestWithParam<Recording>
{
protected:
    void SetUp() override { FillNoteNames(); }
    void TearDown() override
    {
        ResetKey();
        ReleaseNoteNames();
    }
};

TEST_P(KeyRecording, PlaysTheGridsRowAsThePianoWithinThirtySeconds)
{
    const Recording& r = GetParam();
    const auto path = ProgramDir / recordings::KeyRecordingFileName(r.key->keyIndex, r.view);
    const midi::CheckedMidiSummary file = midi::LoadMidiFile(path);
    const midi::MidiSummary& summary = file.summary;

    EXPECT_LE(summary.lengthSeconds, 30.0);
    EXPECT_GE(summary.lengthSeconds, 5.0);
    EXPECT_FALSE(summary.tempoChanges.empty());
    for (const auto& note : summary.notes) {
        EXPECT_GT(note.endTick, note.startTick) << "note " << int(note.key);
        // The latest program change on the note's channel at its start is the piano.
        int program = -1;
        for (const auto& change : summary.programChanges)
            if (change.channel == note.channel && change.tick <= note.startTick)
                program = change.program;
        EXPECT_EQ(program, 0) << "note " << int(note.key) << " at " << note.startTick;
    }

    std::vector<std::string> expected = GridRow(r.key->keyIndex, r.view);
    const std::size_t rowLength = expected.size();
    if (r.view == HarmonicView::SecondaryDominants) {
        // Then each secondary dominant and the diatonic chord it resolves to.
        const auto dominants = expected;
        const auto diatonic = GridRow(r.key->keyIndex, HarmonicView::Diatonic);
        for (auto [from, to] : {std::pair{0, 3}, {1, 4}, {2, 5}, {5, 1}}) {
            expected.push_back(dominants[static_cast<std::size_t>(from)]);
            expected.push_back(diatonic[static_cast<std::size_t>(to)]);
        }
    }

    const std::vector<HeardChord> heard = HeardChords(summary);
    ASSERT_EQ(heard.size(), expected.size());
    const testsupport::FieldTonic& tonic = testsupport::FieldTonicOf(r.key->listText);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const HeardChord& chord = heard[i];
        SCOPED_TRACE("chord " + std::to_string(i) + ": " + expected[i]);
        const ReadChord shown = ReadChordName(expected[i]);
        ASSERT_EQ(chord.keys.size(), 3u);
        EXPECT_EQ(chord.bass % 12, shown.root);
        if (i < rowLength) {
            // The field climbs a scale degree a chord from I to the upper I: root
            // position, close voicing, broken first (root, third, fifth) and then held.
            EXPECT_EQ(PitchClasses(chord.keys), shown.classes);
            const int root = chord.keys.front();
            EXPECT_EQ(root,
                      testsupport::SoundingKeyOf(tonic.treble) + testsupport::ScaleSemitones[i]);
            EXPECT_EQ(chord.bass,
                      testsupport::SoundingKeyOf(tonic.bass) + testsupport::ScaleSemitones[i]);
            EXPECT_LT(chord.keys.back() - root, 12);
            EXPECT_EQ(chord.brokenBefore, chord.keys);
        } else {
            // The resolutions are led in four voices: the upper voices on the chord's
            // tones, the third always there.
            const std::set<int> classes = PitchClasses(chord.keys);
            EXPECT_TRUE(std::includes(shown.classes.begin(), shown.classes.end(), classes.begin(),
                                      classes.end()));
            EXPECT_TRUE(
                classes.count((shown.root + (expected[i].ends_with("Menor") ? 3 : 4)) % 12));
            EXPECT_TRUE(chord.brokenBefore.empty());
        }
    }
    if (r.view == HarmonicView::SecondaryDominants) {
        // Each dominant and its resolution, as the checker hears them, the tones spelt
        // by hand.
        std::size_t i = rowLength;
        for (auto [from, to] : {std::pair{0, 5}, {2, 7}, {4, 9}, {9, 2}}) {
            std::vector<harmony::SoundingChord> pair;
            for (auto [column, dominants] : {std::pair{from, true}, {to, false}}) {
                std::vector<int> keys{heard[i].bass};
                keys.insert(keys.end(), heard[i].keys.begin(), heard[i].keys.end());
                pair.push_back(testsupport::Sounding(
                    expected[i], testsupport::ChordRowTones(*r.key, dominants, column), keys,
                    dominants));
                ++i;
            }
            for (const harmony::VoiceLeadingFault& fault : harmony::CheckVoiceLeading(pair))
                ADD_FAILURE() << fault.text;
        }
    }
}

// Each chord is named by a marker where it starts, as the chord grid names it, so that
// the window can mark the chord sounding; the resolutions' vi and ii chords too.
TEST_P(KeyRecording, MarksEachChordWithItsName)
{
    const Recording& r = GetParam();
    const auto path = ProgramDir / recordings::KeyRecordingFileName(r.key->keyIndex, r.view);
    const midi::MidiSummary summary = midi::LoadMidiFile(path).summary;

    // Each chord starts with its bass: a note struck where no lower note sounds.
    std::vector<std::uint32_t> chordStarts;
    for (const auto& note : summary.notes) {
        const bool lowest =
            std::none_of(summary.notes.begin(), summary.notes.end(), [&](const auto& other) {
                return other.key < note.key && other.startTick <= note.startTick &&
                       other.endTick > note.startTick;
            });
        if (lowest && (chordStarts.empty() || chordStarts.back() != note.startTick))
            chordStarts.push_back(note.startTick);
    }

    const std::vector<std::string> names =
        testsupport::RecordedChordNames(*r.key, r.view == HarmonicView::SecondaryDominants);
    ASSERT_EQ(summary.markers.size(), names.size());
    ASSERT_EQ(chordStarts.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(summary.markers[i].text, names[i]) << "chord " << i;
        EXPECT_EQ(summary.markers[i].tick, chordStarts[i]) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(AllThirty, KeyRecording, ::testing::ValuesIn(AllRecordings()),
                         [](const auto& info) {
                             std::string name(info.param.key->stem);
                             name += info.param.view == HarmonicView::Diatonic ? "_maior" : "_dom";
                             return name;
                         });

} // namespace
