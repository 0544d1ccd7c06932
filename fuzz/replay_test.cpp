// Replays the fuzzers' committed inputs through the readers in the ordinary test build:
// the hand-made seeds must be read as valid files, and every input that once made a
// reader fail must now be read or refused with the reader's own error.
#include "exercises/exercise_file.h"
#include "harmony/notes.h"
#include "midi/midi_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir)
{
    // directory_iterator throws when the folder is missing, so a wrong path fails the calling test
    // instead of yielding an empty list.
    std::vector<fs::path> files;
    // Subfolders are not entered, and a name starting with a dot is skipped, so a hidden
    // placeholder file never counts as an input.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    // The iteration order of a directory is unspecified; sorting makes the inputs run in the same
    // order each time.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file)
{
    // Binary mode keeps the bytes as stored; text mode on Windows would turn CR LF into LF and
    // change the input.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MidiFuzzReplay, SeedCorpusIsValidMidi)
{
    const auto seeds = FilesIn(TONIVEL_FUZZ_DIR "/corpus");
    // Without this an empty folder would pass, as the loop below would check nothing.
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        // Adds the file's name to any failure reported within this pass of the loop.
        SCOPED_TRACE(seed.filename().string());
        const auto bytes = ReadBytes(seed);
        try {
            const midi::MidiSummary summary = midi::CheckMidi(bytes);
            EXPECT_FALSE(summary.notes.empty());
        } catch (const midi::MidiFileError& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
}

TEST(MidiFuzzReplay, RegressionsAreReadOrRefusedCleanly)
{
    // An empty folder passes here, unlike the seeds: there may be no regressions to replay.
    for (const auto& input : FilesIn(TONIVEL_FUZZ_DIR "/regressions")) {
        SCOPED_TRACE(input.filename().string());
        const auto bytes = ReadBytes(input);
        // Either outcome passes. An exception of another type escapes the catch, and GoogleTest
        // reports it as a failure.
        try {
            (void)midi::CheckMidi(bytes);
        } catch (const midi::MidiFileError&) {
        }
    }
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExerciseFuzzReplay, SeedCorpusIsReadAndWrittenBackTheSame)
{
    harmony::FillNoteNames();
    const auto seeds = FilesIn(TONIVEL_FUZZ_DIR "/exercise_corpus");
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        try {
            const exercises::Work work = exercises::ReadExercise(ReadText(seed));
            // Compares the works, not the texts, so a seed need not be laid out as the writer
            // would lay it out. A refusal of the written text also lands in the catch below and
            // fails the test.
            EXPECT_EQ(exercises::ReadExercise(exercises::WriteExercise(work)), work);
        } catch (const exercises::ExerciseFileError& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
    harmony::ReleaseNoteNames();
}

TEST(ExerciseFuzzReplay, RegressionsAreReadOrRefusedCleanly)
{
    harmony::FillNoteNames();
    for (const auto& input : FilesIn(TONIVEL_FUZZ_DIR "/exercise_regressions")) {
        SCOPED_TRACE(input.filename().string());
        try {
            (void)exercises::ReadExercise(ReadText(input));
        } catch (const exercises::ExerciseFileError&) {
        }
    }
    harmony::ReleaseNoteNames();
}

} // namespace
