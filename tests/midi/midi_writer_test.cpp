/*
 * Checks the MIDI writer from its smallest piece up: variable-length numbers, whole files compared
 * byte by byte, files read back through CheckMidi, and the values it refuses. A MidiFileWriter
 * hands out its tracks by reference; the tests add events to them out of order, and the file still
 * comes out in tick order. The expected bytes are spelt out with the testdata helpers, not taken
 * from the writer. CanonicalMidiBytes goes the other way, from the summary of a file already read
 * back to bytes.
 */
#include "midi/midi_file.h"
#include "midi/midi_writer.h"
#include "support/midi_test_bytes.h"

#include <gtest/gtest.h>

using namespace midi;
using testdata::Bytes;
using testdata::operator+;

TEST(AppendVarLen, EncodesSevenBitsAByteMostSignificantFirst)
{
    // Each byte holds seven bits, and every byte but the last has its top bit set. 0x2000 is 64 *
    // 128 + 0, so it becomes 0x40 with the top bit, 0xC0, then 0x00. The cases stand on both sides
    // of each change of length, such as 0x3FFF and 0x4000.
    const std::pair<std::uint32_t, Bytes> cases[] = {
        {0, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [value, expected] : cases) {
        Bytes out;
        AppendVarLen(out, value);
        EXPECT_EQ(out, expected) << value;
    }
    Bytes out;
    // Four bytes of seven bits hold 28 bits, so 0x0FFFFFFF is the largest value and this is the
    // first one past it.
    EXPECT_THROW(AppendVarLen(out, 0x10000000), std::invalid_argument);
}

TEST(MidiFileWriter, WritesTheExactBytesOfASmallFile)
{
    MidiFileWriter writer(96);
    MidiTrackWriter& track = writer.AddTrack();
    // Added before the tempo and the program but written after them: on one tick the kind of event
    // decides the order, so the note starts with its tempo and instrument already set.
    track.Note(0, 200, 0, 60, 100);
    track.Tempo(0, 500000);
    track.ProgramChange(0, 0, 0);
    // 200 is 1 * 128 + 72, hence the delta 0x81 0x48, and 500000 is 0x07A120 in the three tempo
    // bytes. Note takes no release velocity; the writer puts 64.
    const Bytes expected = testdata::Header(0, 1, 96) +
                           testdata::Track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
                                                 0x00, 0xC0, 0x00,                         // piano
                                                 0x00, 0x90, 60,   100,      // note on
                                                 0x81, 0x48, 0x80, 60,   64, // 200 ticks later
                                                 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(writer.Bytes(0), expected);
}

TEST(MidiFileWriter, WritesAMarkerInUtf8AfterNoteOffsAndBeforeNoteOns)
{
    MidiFileWriter writer(96);
    MidiTrackWriter& track = writer.AddTrack();
    track.Note(96, 192, 0, 62, 100);
    track.Note(0, 96, 0, 60, 100);
    track.Marker(96, "Ré Menor");
    // Three events meet at tick 96. The first of them, the note off, carries the delta 0x60 and
    // the other two have 0. The marker's length counts bytes, not letters: eight letters, with two
    // bytes for the é, make 9.
    const Bytes expected =
        testdata::Header(0, 1, 96) +
        testdata::Track(Bytes{0x00, 0x90, 60,   100,                              // note on
                              0x60, 0x80, 60,   64,                               // 96 ticks later
                              0x00, 0xFF, 0x06, 0x09, 'R',  0xC3, 0xA9, ' ', 'M', // marker "Ré
                              'e',  'n',  'o',  'r',                              //  Menor"
                              0x00, 0x90, 62,   100,                              // next note
                              0x60, 0x80, 62,   64,   0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(writer.Bytes(0), expected);
}

TEST(MidiFileWriter, WritesWhatTheStrictReaderAccepts)
{
    MidiFileWriter writer(480);
    MidiTrackWriter& tempo = writer.AddTrack();
    tempo.TrackName(0, "andamento");
    MidiTrackWriter& piano = writer.AddTrack();
    piano.ProgramChange(0, 3, 0);
    piano.Note(0, 480, 3, 64, 90);
    // At tick 480 the first note's off has to be written before this one's on, or it would end the
    // note just struck.
    piano.Note(480, 960, 3, 64, 80); // struck again where the first one ends
    piano.Note(240, 1200, 3, 43, 70);
    writer.AddTrack().Note(1000, 1100, 9, 38, 110);
    // The reference from the first AddTrack has to outlive the two later calls, so adding a track
    // must not move the earlier ones.
    tempo.Tempo(0, 600000); // a track is still written to after others were added

    const MidiSummary summary = CheckMidi(writer.Bytes());
    EXPECT_EQ(summary.format, 1);
    EXPECT_EQ(summary.trackCount, 3);
    EXPECT_EQ(summary.division, 480);
    EXPECT_EQ(summary.lengthTicks, 1200u);
    // 1200 ticks at 480 a quarter note are 2.5 quarter notes of 600000 microseconds, 1.5 seconds
    // in all.
    EXPECT_DOUBLE_EQ(summary.lengthSeconds, 2.5 * 0.6);
    ASSERT_EQ(summary.notes.size(), 4u);
    // Notes come back by start tick across the tracks (0, 240, 480, 1000), so key 43, added third,
    // is second here.
    EXPECT_EQ(summary.notes[0].key, 64);
    EXPECT_EQ(summary.notes[0].endTick, 480u);
    EXPECT_EQ(summary.notes[1].key, 43);
    EXPECT_EQ(summary.notes[2].key, 64);
    EXPECT_EQ(summary.notes[2].startTick, 480u);
    EXPECT_EQ(summary.notes[2].endTick, 960u);
    EXPECT_EQ(summary.notes[3].channel, 9);
    ASSERT_EQ(summary.programChanges.size(), 1u);
    EXPECT_EQ(summary.programChanges[0].channel, 3);
    ASSERT_EQ(summary.tempoChanges.size(), 1u);
}

TEST(MidiFileWriter, MarkersReadBackInOrderWithTheirTimes)
{
    MidiFileWriter writer(480);
    MidiTrackWriter& tempo = writer.AddTrack();
    tempo.Tempo(0, 500000);
    tempo.Tempo(480, 250000); // twice as fast from the second beat
    MidiTrackWriter& chords = writer.AddTrack();
    const char* names[] = {"Dó Maior", "Fá Maior", "Sol Maior", "Dó Maior"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        chords.Marker(i * 480, names[i]);
        chords.Note(i * 480, i * 480 + 480, 0, 60 + static_cast<int>(i), 90);
    }

    const MidiSummary summary = CheckMidi(writer.Bytes());
    ASSERT_EQ(summary.markers.size(), 4u);
    // The first beat lasts 0.5 s and the later ones 0.25 s. The tempo changes are in another track
    // than the markers, so the reader has to apply them to the whole file.
    const double seconds[] = {0.0, 0.5, 0.75, 1.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(summary.markers[i].text, names[i]) << i;
        EXPECT_EQ(summary.markers[i].tick, i * 480) << i;
        EXPECT_DOUBLE_EQ(summary.markers[i].seconds, seconds[i]) << i;
    }
}

TEST(CanonicalMidiBytes, KeepsTheEventsAndTimesAndDropsWhatTheReaderSkips)
{
    using namespace testdata;
    // A header two bytes longer than usual, chunks of unknown kinds before, between and
    // after the tracks, a system exclusive message and a note that ends where it starts.
    const Bytes file =
        Bytes{'M', 'T', 'h', 'd'} + Be(8, 4) + Be(1, 2) + Be(2, 2) + Be(96, 2) + Bytes{0, 0} +
        Chunk("XTRA", Bytes{1, 2, 3}) +
        Track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x06, 0x01, 'A'} +
              EndOfTrack) +
        Chunk("XTRA", Bytes{}) +
        Track(Bytes{0x00, 0xF0, 0x02, 0x7E, 0xF7} +          // system exclusive
              Bytes{0x00, 0xB0, 0x40, 0x7F} +                // sustain pedal down
              Bytes{0x00, 0x90, 60, 100} +                   // note on
              Bytes{0x30, 0xE0, 0x00, 0x40} +                // pitch bend at 48
              Bytes{0x30, 0x80, 60, 0} +                     // note off at 96
              Bytes{0x00, 0x90, 62, 90, 0x00, 0x80, 62, 0} + // a note of no length
              Bytes{0x60, 0xFF, 0x2F, 0x00}) +               // ends at 192
        Chunk("XTRA", Bytes{4});

    // Both tracks end up in one, in a format 0 file, with the deltas counted afresh. The release
    // velocity 0 comes out as 64, and the last delta, 0x60 from tick 96, keeps the end at 192
    // though no event sounds there.
    const Bytes expected =
        Header(0, 1, 96) + Track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
                                       0x00, 0xFF, 0x06, 0x01, 'A',              // marker
                                       0x00, 0xB0, 0x40, 0x7F,                   // pedal
                                       0x00, 0x90, 60,   100,                    // note on
                                       0x30, 0xE0, 0x00, 0x40,                   // bend
                                       0x30, 0x80, 60,   64,                     // note off
                                       0x60, 0xFF, 0x2F, 0x00});                 // at 192
    EXPECT_EQ(CanonicalMidiBytes(CheckMidi(file)), expected);
}

TEST(MidiFileWriter, RefusesWhatAFileCannotHold)
{
    MidiTrackWriter track;
    EXPECT_THROW(track.NoteOn(0, 16, 60, 100), std::invalid_argument);
    EXPECT_THROW(track.NoteOn(0, 0, 128, 100), std::invalid_argument);
    // In MIDI a note on with velocity 0 means a note off, so it cannot start a note.
    EXPECT_THROW(track.NoteOn(0, 0, 60, 0), std::invalid_argument);
    EXPECT_THROW(track.Note(10, 5, 0, 60, 100), std::invalid_argument);
    EXPECT_THROW(track.Note(10, 10, 0, 60, 100), std::invalid_argument);
    EXPECT_THROW(track.ProgramChange(0, 0, 128), std::invalid_argument);
    EXPECT_THROW(track.Tempo(0, 0), std::invalid_argument);
    EXPECT_THROW(MidiFileWriter(0), std::invalid_argument);

    MidiFileWriter writer(96);
    EXPECT_THROW(writer.Bytes(), std::invalid_argument); // no track
    writer.AddTrack();
    writer.AddTrack();
    // The argument is the file's format. Format 0 holds a single track, and this writer now has
    // two.
    EXPECT_THROW(writer.Bytes(0), std::invalid_argument);
    EXPECT_THROW(writer.Bytes(2), std::invalid_argument);
}
