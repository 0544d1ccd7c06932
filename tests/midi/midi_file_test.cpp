/*
 * Feeds hand-built MIDI bytes to the checker and compares either the summary it returns or the
 * fault and exact Portuguese message it throws. The first half works in memory through CheckMidi:
 * a table of refused inputs, three accepted files examined in detail, every truncation of a good
 * file, and random damage. The second half writes the same kind of bytes into a temporary folder
 * and goes through LoadMidiFile and ReadMidiFile, which adds faults of the file itself: missing,
 * not regular, too large or unreadable. GoodFile links the halves, serving as the accepted input
 * from which several tests start.
 */
#include "midi/midi_file.h"
#include "support/midi_test_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace midi;
using namespace testdata;

namespace {

// Smallest accepted file used here, 34 bytes: 14 of header, 8 of track heading, 8 of note and 4 of
// end-of-track. Nothing follows the end-of-track event, which is what lets the truncation test
// demand a refusal at every shorter length.
const Bytes GoodFile = Header() + Track(OneNote + EndOfTrack);

// One refused input with the exact error expected for it. A new row needs its byte offsets counted
// by hand from the layout given above the table.
struct BadCase
{
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters and digits, as GoogleTest requires.
    const char* name;
    Bytes bytes;
    MidiFault fault;
    // Compared whole, including the "(byte N)" part, so rewording a message in the reader means
    // changing the rows here too. Faults of the file as a whole, such as having no notes, carry no
    // offset.
    const char* message;
};

// GoogleTest prints a parameter through this operator when it lists or reports a case; without it
// the output would be a raw dump of the object's memory.
std::ostream& operator<<(std::ostream& out, const BadCase& c)
{
    return out << c.name;
}

class CheckMidiRefuses : public ::testing::TestWithParam<BadCase>
{
};

// The offset depends on the kind of fault. An event cut short is reported where its delta time
// begins: in TruncatedInATrack the first event fills bytes 22 to 25, so the place is 26. A wrong
// byte inside an event is reported at that byte: StatusWhereDataBelongs has its second 0x90 at 25.
// In TrackTooLong the delta FF FF FF 7F reaches tick 268435455, still accepted, and one more tick
// at byte 33 is refused.
TEST_P(CheckMidiRefuses, WithTheFirstFaultAndItsPlace)
{
    const BadCase& c = GetParam();
    try {
        CheckMidi(c.bytes);
        // Reached only when nothing was thrown. FAIL records the failure and returns, so an
        // accepted input cannot pass by skipping the checks in the handler.
        FAIL() << "accepted";
    } catch (const MidiFileError& error) {
        // Both checks are non-fatal, so a wrong fault and a wrong message show up in the same run.
        EXPECT_EQ(error.Fault(), c.fault);
        EXPECT_STREQ(error.what(), c.message);
    }
}

// Offsets: the header takes bytes 0 to 13, a track's body starts at byte 22.
INSTANTIATE_TEST_SUITE_P(
    BadBytes, CheckMidiRefuses,
    ::testing::Values(
        BadCase{"Empty", {}, MidiFault::NotMidi, "o arquivo está vazio"},
        BadCase{"NotMidi", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'},
                MidiFault::NotMidi, "não é um arquivo MIDI (falta o cabeçalho MThd)"},
        BadCase{"OneStrayByte", Bytes{0x00}, MidiFault::NotMidi,
                "não é um arquivo MIDI (falta o cabeçalho MThd)"},
        BadCase{"HeaderCutShort", Bytes{'M', 'T', 'h', 'd', 0, 0}, MidiFault::Damaged,
                "arquivo danificado: o cabeçalho MThd está incompleto (byte 6)"},
        BadCase{"HeaderLengthTooSmall", Bytes{'M', 'T', 'h', 'd'} + Be(4, 4) + Be(0, 2) + Be(1, 2),
                MidiFault::Damaged, "arquivo danificado: o cabeçalho MThd é curto demais (byte 4)"},
        BadCase{"HeaderLengthPastEnd", Bytes{'M', 'T', 'h', 'd'} + Be(6, 4) + Be(0, 2),
                MidiFault::Damaged,
                "arquivo danificado: o cabeçalho MThd passa do fim do arquivo (byte 4)"},
        BadCase{"HeaderOnly", Header(), MidiFault::Damaged,
                "arquivo danificado: falta a trilha 1 de 1 (byte 14)"},
        BadCase{"SecondTrackMissing", Header(1, 2) + Track(OneNote + EndOfTrack),
                MidiFault::Damaged, "arquivo danificado: falta a trilha 2 de 2 (byte 34)"},
        BadCase{"Format2", Header(2, 1) + Track(OneNote + EndOfTrack), MidiFault::Damaged,
                "arquivo MIDI não suportado: formato 2 (byte 8)"},
        BadCase{"Format0WithTwoTracks",
                Header(0, 2) + Track(OneNote + EndOfTrack) + Track(OneNote + EndOfTrack),
                MidiFault::Damaged, "arquivo danificado: formato 0 com 2 trilhas (byte 10)"},
        BadCase{"MoreTracksThanTheSynthesizerPlays", Header(1, 129), MidiFault::Damaged,
                "arquivo MIDI não suportado: 129 trilhas; o limite é 128 (byte 10)"},
        BadCase{"NoTracks", Header(1, 0), MidiFault::Damaged,
                "arquivo danificado: o cabeçalho não anuncia nenhuma trilha (byte 10)"},
        BadCase{"SmpteDivision", Header(0, 1, 0xE728) + Track(OneNote + EndOfTrack),
                MidiFault::Damaged,
                "arquivo MIDI não suportado: divisão de tempo em quadros SMPTE (byte 12)"},
        BadCase{"ZeroDivision", Header(0, 1, 0) + Track(OneNote + EndOfTrack), MidiFault::Damaged,
                "arquivo danificado: divisão de tempo zero (byte 12)"},
        BadCase{"TrackLengthPastEnd",
                Header() + Bytes{'M', 'T', 'r', 'k'} + Be(100, 4) + OneNote + EndOfTrack,
                MidiFault::Damaged,
                "arquivo danificado: a trilha 1 passa do fim do arquivo (byte 14)"},
        BadCase{"UnknownChunkPastEnd", Header() + Bytes{'X', 'Y', 'Z', 'W'} + Be(100, 4),
                MidiFault::Damaged,
                "arquivo danificado: um bloco desconhecido passa do fim do arquivo (byte 14)"},
        BadCase{"TruncatedInATrack", Header() + Track(Bytes{0x00, 0x90, 60, 100, 0x60, 0x80}),
                MidiFault::Damaged,
                "arquivo danificado: a trilha 1 termina no meio de um evento (byte 26)"},
        BadCase{"TruncatedInADeltaTime", Header() + Track(Bytes{0x00, 0x90, 60, 100, 0x81}),
                MidiFault::Damaged,
                "arquivo danificado: a trilha 1 termina no meio de um evento (byte 26)"},
        BadCase{"VarLenOfFiveBytes",
                Header() +
                    Track(Bytes{0x00, 0x90, 60, 100, 0x81, 0x80, 0x80, 0x80, 0x00, 0x80, 60, 0} +
                          EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: número de tamanho variável com mais de 4 bytes na trilha 1 "
                "(byte 26)"},
        BadCase{"RunningStatusWithNoStatus", Header() + Track(Bytes{0x00, 60, 100} + EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: evento sem byte de status na trilha 1 (byte 23)"},
        BadCase{"RunningStatusAfterMeta",
                Header() +
                    Track(Bytes{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'a', 0x60, 60, 0} +
                          EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: evento sem byte de status na trilha 1 (byte 32)"},
        BadCase{"StatusWhereDataBelongs",
                Header() + Track(Bytes{0x00, 0x90, 60, 0x90, 60, 100} + EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: byte de dados inválido na trilha 1 (byte 25)"},
        BadCase{"SystemCommonMessage", Header() + Track(Bytes{0x00, 0xF2, 0, 0} + EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: evento desconhecido 0xF2 na trilha 1 (byte 22)"},
        BadCase{"MetaLengthPastEnd",
                Header() + Track(OneNote + Bytes{0x00, 0xFF, 0x03, 0x10, 'p', 'i'}),
                MidiFault::Damaged,
                "arquivo danificado: um meta-evento passa do fim da trilha 1 (byte 30)"},
        BadCase{"SysExLengthPastEnd", Header() + Track(OneNote + Bytes{0x00, 0xF0, 0x05, 0x7E}),
                MidiFault::Damaged,
                "arquivo danificado: uma mensagem exclusiva de sistema passa do fim da trilha 1 "
                "(byte 30)"},
        BadCase{"BadTempoLength",
                Header() + Track(Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1} + OneNote + EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: mudança de andamento inválida na trilha 1 (byte 22)"},
        BadCase{"MissingEndOfTrack", Header() + Track(OneNote), MidiFault::Damaged,
                "arquivo danificado: a trilha 1 não termina com o evento de fim de trilha (byte "
                "30)"},
        BadCase{"EventsAfterEndOfTrack", Header() + Track(EndOfTrack + OneNote + EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: há dados depois do fim da trilha 1 (byte 26)"},
        BadCase{"EndOfTrackWithData", Header() + Track(OneNote + Bytes{0x00, 0xFF, 0x2F, 0x01, 0}),
                MidiFault::Damaged,
                "arquivo danificado: fim de trilha malformado na trilha 1 (byte 30)"},
        BadCase{"NoteNeverEnds",
                Header() + Track(OneNote + Bytes{0x00, 0x93, 64, 90, 0x60, 0xFF, 0x2F, 0x00}),
                MidiFault::Damaged,
                "arquivo danificado: a nota 64 do canal 4 nunca termina (trilha 1, byte 30)"},
        BadCase{"NoteEndedOnAnotherChannel",
                Header() + Track(Bytes{0x00, 0x90, 60, 100, 0x60, 0x81, 60, 64} + EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: a nota 60 do canal 1 nunca termina (trilha 1, byte 22)"},
        BadCase{"NoteEndedInAnotherTrack",
                Header(1, 2) + Track(Bytes{0x00, 0x90, 60, 100, 0x60, 0xFF, 0x2F, 0x00}) +
                    Track(Bytes{0x60, 0x80, 60, 64} + EndOfTrack),
                MidiFault::Damaged,
                "arquivo danificado: a nota 60 do canal 1 nunca termina (trilha 1, byte 22)"},
        BadCase{"FaultInSecondTrack",
                Header(1, 2) + Track(OneNote + EndOfTrack) + Track(Bytes{0x00, 0x90, 60}),
                MidiFault::Damaged,
                "arquivo danificado: a trilha 2 termina no meio de um evento (byte 42)"},
        BadCase{"TrackTooLong",
                Header() + Track(Bytes{0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0,
                                       0x01, 0xFF, 0x2F, 0x00}),
                MidiFault::Damaged, "arquivo danificado: a trilha 1 é longa demais (byte 33)"},
        BadCase{"NoNotes", Header() + Track(Bytes{0x60, 0xC0, 0x00} + EndOfTrack),
                MidiFault::Damaged, "o arquivo MIDI não tem nenhuma nota"},
        BadCase{"ZeroLength",
                Header() + Track(Bytes{0x00, 0x90, 60, 100, 0x00, 0x80, 60, 64} + EndOfTrack),
                MidiFault::Damaged, "o arquivo MIDI tem duração zero"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckMidi, SummarisesAGoodFile)
{
    // In a variable-length number, 0x83 0x60 is 3 * 128 + 96 = 480 ticks, one quarter note at this
    // division. The tempo track ends at tick 480 and the note track at 960, so the two lengths
    // differ on purpose. The second track also mixes both ways to end a note: velocity 0 for key
    // 64 and a real note-off for key 67.
    const Bytes bytes =
        Header(1, 2, 480) +
        Track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20} +       // 120 bpm
              Bytes{0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40} + // 60 bpm after 480 ticks
              EndOfTrack) +
        Track(Bytes{0x00, 0xC2, 0x00} +
              // note 67 then, by running status, note 64 and its end by velocity 0
              Bytes{0x00, 0x92, 67, 90, 0x00, 64, 80, 0x83, 0x60, 64, 0} +
              Bytes{0x83, 0x60, 0x82, 67, 0} + // ends 67 at tick 960
              EndOfTrack) +
        Chunk("XFIH", Bytes{1, 2, 3}); // an unknown chunk after the tracks is no concern

    const MidiSummary summary = CheckMidi(bytes);
    EXPECT_EQ(summary.format, 1);
    EXPECT_EQ(summary.trackCount, 2);
    EXPECT_EQ(summary.division, 480);
    // The longest track decides the length; the tempo track alone would give 480.
    EXPECT_EQ(summary.lengthTicks, 960u);
    // The first 480 ticks last 0.5 s at 500000 microseconds a quarter, the next 480 last 1 s at
    // 1000000. The tempo change sits in the other track, so tempo has to apply to the whole file.
    EXPECT_DOUBLE_EQ(summary.lengthSeconds, 0.5 + 1.0);
    // A fatal check, since the lines below index the vector and would read past its end if a note
    // were missing. The later ASSERT lines on sizes serve the same purpose.
    ASSERT_EQ(summary.notes.size(), 2u);
    // Both notes start at tick 0, so the order here is that of their events in the track, not of
    // their pitch or of their ends.
    EXPECT_EQ(summary.notes[0].key, 67);
    // Channels in the summary count from 0, as in the low half of the status byte 0x92. The error
    // messages count from 1: status 0x93 is reported as "canal 4".
    EXPECT_EQ(summary.notes[0].channel, 2);
    EXPECT_EQ(summary.notes[0].velocity, 90);
    EXPECT_EQ(summary.notes[0].startTick, 0u);
    EXPECT_EQ(summary.notes[0].endTick, 960u);
    EXPECT_EQ(summary.notes[1].key, 64);
    EXPECT_EQ(summary.notes[1].endTick, 480u);
    ASSERT_EQ(summary.programChanges.size(), 1u);
    EXPECT_EQ(summary.programChanges[0].channel, 2);
    EXPECT_EQ(summary.programChanges[0].program, 0);
    ASSERT_EQ(summary.tempoChanges.size(), 2u);
    // Tempo changes keep the tick at which they take effect, here the 480 given by the delta time
    // before the second one.
    EXPECT_EQ(summary.tempoChanges[1].tick, 480u);
    EXPECT_EQ(summary.tempoChanges[1].microsecondsPerQuarter, 1000000u);
}

// The first track's note starts at tick 48 and the second track's at 0, so listing the notes in
// file order would give 72 before 60. The JUNK chunk lies between the header and the first track,
// where a reader expecting a track at once would stumble.
TEST(CheckMidi, OrdersNotesByStartAcrossTracksAndSkipsUnknownChunks)
{
    const Bytes bytes = Header(1, 2) + Chunk("JUNK", Bytes{0xFF, 0xFF}) +
                        Track(Bytes{0x30, 0x90, 72, 100, 0x30, 0x80, 72, 0} + EndOfTrack) +
                        Track(OneNote + EndOfTrack);
    const MidiSummary summary = CheckMidi(bytes);
    ASSERT_EQ(summary.notes.size(), 2u);
    EXPECT_EQ(summary.notes[0].key, 60);
    EXPECT_EQ(summary.notes[1].key, 72);
    EXPECT_EQ(summary.notes[1].startTick, 0x30u);
    // Both notes end at tick 96: the first track's after 48 + 48, the second track's after a
    // single delta of 96.
    EXPECT_EQ(summary.lengthTicks, 0x60u);
    EXPECT_DOUBLE_EQ(summary.lengthSeconds, 0.5); // 120 bpm when no tempo is given
}

TEST(CheckMidi, GathersMarkersOfEveryTrackByTickWithTheirTimes)
{
    // 120 bpm, then 60 bpm from tick 960 (one second in); the tempo track has markers
    // too, and at one tick the earlier track's marker comes first.
    const Bytes bytes =
        Header(1, 2, 480) +
        Track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20} +                  // 120 bpm
              Bytes{0x00, 0xFF, 0x06, 0x04, 'D', 0xC3, 0xB3, ' '} +              // "Dó "
              Bytes{0x87, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40} +            // 960: 60 bpm
              Bytes{0x83, 0x60, 0xFF, 0x06, 0x03, 'S', 'o', 'l'} + EndOfTrack) + // 1440: "Sol"
        Track(Bytes{0x00, 0x90, 60, 100} +
              Bytes{0x87, 0x40, 0xFF, 0x06, 0x03, 'F', 0xC3, 0xA1} + // 960: "Fá"
              Bytes{0x83, 0x60, 0xFF, 0x06, 0x00} +                  // 1440: an empty marker
              Bytes{0x00, 0x80, 60, 0} + EndOfTrack);

    const MidiSummary summary = CheckMidi(bytes);
    ASSERT_EQ(summary.markers.size(), 4u);
    // Expected markers in merged order. With 480 ticks a quarter, tick 960 is two quarters at 0.5
    // s, hence 1.0 s, and tick 1440 adds one quarter at 1 s, hence 2.0 s. "Fá" comes from the
    // second track yet is timed by the first track's tempo. The trailing space of "Dó " and the
    // empty marker must both survive.
    const struct
    {
        std::uint32_t tick;
        double seconds;
        const char* text;
    } expected[] = {{0, 0.0, "Dó "}, {960, 1.0, "Fá"}, {1440, 2.0, "Sol"}, {1440, 2.0, ""}};
    // The bound 4 is the size asserted above, so neither array is read past its end; the index is
    // streamed to tell which marker failed.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(summary.markers[i].tick, expected[i].tick) << i;
        EXPECT_DOUBLE_EQ(summary.markers[i].seconds, expected[i].seconds) << i;
        EXPECT_EQ(summary.markers[i].text, expected[i].text) << i;
    }
    EXPECT_DOUBLE_EQ(summary.lengthSeconds, 2.0);
}

TEST(CheckMidi, EveryTruncationOfAGoodFileIsRefused)
{
    // Goes from the empty prefix to the file without its last byte, 0 to 33 bytes. Each prefix is
    // a view into GoodFile, so nothing is copied.
    for (std::size_t size = 0; size < GoodFile.size(); ++size)
        EXPECT_THROW(CheckMidi(std::span(GoodFile).first(size)), MidiFileError) << size;
    // Guards against a checker that refuses everything, which would satisfy the loop above.
    EXPECT_NO_THROW(CheckMidi(GoodFile));
}

// Whatever the bytes, the reader either accepts them or refuses them with a
// MidiFileError; under the sanitizers this also shows it never reads out of bounds.
TEST(CheckMidi, DamagedBytesNeverCrashIt)
{
    // Covers many event kinds in few bytes: tempo, system exclusive, program change, notes and
    // running status. A changed byte can thus land in many different branches of the reader.
    const Bytes base =
        Header(1, 2) +
        Track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0, 0x02, 0x7E, 0xF7} +
              EndOfTrack) +
        Track(
            Bytes{0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x00, 64, 100, 0x60, 60, 0, 0x00, 64, 0} +
            EndOfTrack);
    // If the undamaged bytes were refused, most rounds would stop at that same early fault and
    // exercise little else.
    ASSERT_NO_THROW(CheckMidi(base));
    // The fixed seed makes every run produce the same inputs, because the standard defines this
    // generator's sequence exactly; a failing round can be reproduced. Adding or reordering calls
    // to it changes all later rounds.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = base;
        // One to four bytes are overwritten. Two changes may hit the same place or write the value
        // already there, so a round can still leave valid bytes, and acceptance is not an error.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        // About one round in four also cuts the damaged bytes to a random shorter length, possibly
        // to nothing.
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        // Only MidiFileError is swallowed; another exception type, such as a failed allocation
        // from a huge length, escapes and fails the test.
        try {
            CheckMidi(bytes);
        } catch (const MidiFileError&) {
        }
    }
}

// Files on disk, in a folder of the test's own.
class LoadMidiFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random number keeps apart test processes running at the same time, and the test's
        // name makes a leftover folder easy to recognise.
        dir = std::filesystem::temp_directory_path() /
              ("tonivel-midi-" + std::to_string(std::random_device{}()) + "-" + info->name());
        // Starts from an empty folder even if the name was used before. This call and the next
        // throw on failure, so a test does not go on without its folder.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // Runs after a skipped or failed test too, so the folder goes away whatever the outcome.
    void TearDown() override
    {
        // Gives back the rights removed by the test of the unreadable file, since a read-only file
        // can resist deletion on Windows. In the other tests no such file exists and the resulting
        // error is dropped.
        std::filesystem::permissions(dir / "locked.MID", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    // Creates the file even for empty bytes, which the test of an empty file relies on, and
    // replaces an earlier file of the same name.
    std::filesystem::path Write(const char* name, const Bytes& bytes)
    {
        // Binary mode stops Windows from turning a byte 0x0A into two bytes, which would shift
        // every offset after it.
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The stream is closed, and so flushed, as the function returns; the caller can open,
        // resize or rename the file at once.
        return dir / name;
    }

    // File counterpart of the table test above. FAIL leaves only this helper, so the calling test
    // goes on to its next case.
    static void ExpectFault(const std::filesystem::path& path, MidiFault fault,
                            const std::string& message)
    {
        try {
            LoadMidiFile(path);
            FAIL() << "accepted " << path;
        } catch (const MidiFileError& error) {
            EXPECT_EQ(error.Fault(), fault) << error.what();
            // One side is a std::string, so the texts are compared and not the pointers.
            EXPECT_EQ(error.what(), message);
        }
    }

    std::filesystem::path dir;
    // Receives errors that clean-up can do without; passing it selects the overloads that report a
    // failure instead of throwing.
    std::error_code ignored;
};

TEST_F(LoadMidiFileTest, ReadsAFileInAFolderWithAccents)
{
    // Windows gives such a name to a narrow open in its code page, which has no "é".
    const std::filesystem::path folder = dir / std::filesystem::path(u8"Gravações de Ré Maior");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / std::filesystem::path(u8"ré maior.MID");
    // The file is first written under a plain name and then renamed through path objects, so that
    // the accented name is handled by the filesystem library and the reader, not by the test's own
    // stream.
    std::filesystem::rename(Write("re.MID", GoodFile), file);
    EXPECT_EQ(LoadMidiFile(file).summary.notes.size(), 1u);
}

TEST_F(LoadMidiFileTest, ReadsAndChecksAGoodFile)
{
    // The space in the name is deliberate, and the checks below repeat a few values of the
    // in-memory tests to show that the file's bytes arrived intact.
    const CheckedMidiSummary file = LoadMidiFile(Write("do maior.MID", GoodFile));
    EXPECT_EQ(file.summary.division, 96);
    ASSERT_EQ(file.summary.notes.size(), 1u);
    EXPECT_EQ(file.summary.notes[0].key, 60);
}

TEST_F(LoadMidiFileTest, RefusesWhatIsNotAReadableMidiFile)
{
    ExpectFault(dir / "missing.MID", MidiFault::Missing, "o arquivo não existe");
    // A missing parent folder gives the same fault and text as a missing file, although the system
    // may report the two differently.
    ExpectFault(dir / "no folder" / "x.MID", MidiFault::Missing, "o arquivo não existe");

    std::filesystem::create_directory(dir / "do maior.MID");
    // The folder bears a plausible recording name, so only its type can give it away. Folders get
    // their own wording; the pipe below gets the general one.
    ExpectFault(dir / "do maior.MID", MidiFault::NotRegularFile,
                "não é um arquivo comum (é uma pasta)");

#ifndef _WIN32
    // A pipe is refused without being opened: opening it would wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "re dom.MID").c_str(), 0600), 0);
    ExpectFault(dir / "re dom.MID", MidiFault::NotRegularFile, "não é um arquivo comum");
#endif

    ExpectFault(Write("empty.MID", {}), MidiFault::NotMidi, "o arquivo está vazio");
    // The header announces one track, but the file ends after its 14 bytes, so the track is missed
    // at byte 14, just as in the in-memory HeaderOnly case.
    ExpectFault(Write("header.MID", Header()), MidiFault::Damaged,
                "arquivo danificado: falta a trilha 1 de 1 (byte 14)");
    ExpectFault(Write("text.MID", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}), MidiFault::NotMidi,
                "não é um arquivo MIDI (falta o cabeçalho MThd)");
}

TEST_F(LoadMidiFileTest, ReadMidiFileKeepsTheBytesItChecked)
{
    const MidiFileBytes file = ReadMidiFile(Write("do maior.MID", GoodFile));
    // The bytes come back whole and unchanged along with the summary, so a caller can use exactly
    // what was checked without reading the file again.
    EXPECT_EQ(file.bytes, GoodFile);
    EXPECT_EQ(file.summary.notes.size(), 1u);
    EXPECT_THROW(ReadMidiFile(Write("text.MID", Bytes{'h', 'i'})), MidiFileError);
}

TEST_F(LoadMidiFileTest, RefusesAnOversizedFileBeforeReadingIt)
{
    // Sparse: a valid file's bytes followed by a hole, so only the size can refuse it.
    const auto path = Write("big.MID", GoodFile);
    // One byte over the limit is shown as 1,1 MB: the size is rounded up, as "1,0 MB" beside a
    // limit of 1 MB would make no sense. An exact 10 * 1024 * 1024 stays 10,0, so a megabyte here
    // is 1024 * 1024 bytes.
    std::filesystem::resize_file(path, MaxMidiFileSize + 1);
    ExpectFault(path, MidiFault::TooLarge, "o arquivo é grande demais (1,1 MB; o limite é 1 MB)");
    std::filesystem::resize_file(path, 10 * 1024 * 1024);
    ExpectFault(path, MidiFault::TooLarge, "o arquivo é grande demais (10,0 MB; o limite é 1 MB)");

    // At the limit exactly it is read; what follows the announced tracks is ignored.
    std::filesystem::resize_file(path, MaxMidiFileSize);
    // The limit itself is allowed. The zeros that fill the file after its single announced track
    // are not taken for a damaged chunk.
    EXPECT_EQ(LoadMidiFile(path).summary.notes.size(), 1u);
}

TEST_F(LoadMidiFileTest, RefusesAFileItMayNotRead)
{
    const auto path = Write("locked.MID", GoodFile);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // Tries the file first, because removing permissions does not always prevent reading: root
    // ignores them, and Windows can only mark a file read-only. The test is then skipped, as the
    // refusal could not be provoked.
    if (std::ifstream(path, std::ios::binary)) {
        GTEST_SKIP() << "permissions do not deny reading here (running as root?)";
    }
    ExpectFault(path, MidiFault::Unreadable, "sem permissão de leitura");
}

} // namespace
