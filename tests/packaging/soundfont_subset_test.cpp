// The Windows package's piano is cut out of Debian's FluidR3_GM by
// packaging/windows/soundfont_subset.cpp: it must sound exactly like the whole file.

#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the cutting tool from the outside: it runs as a separate process, and what it writes is
// judged by ear, so to speak, through FluidSynth. One test cuts preset 0:0 out of Whole, renders
// the same notes from both files and wants identical samples. The other gives the tool input it
// has to refuse and looks only at its exit status. The fixture gives each test a new folder and
// stops it early when Whole is absent.
const fs::path Whole = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

int RunTool(const std::string& arguments)
{
    // The line goes through the shell, so callers put their own quotes round each path. The result
    // is std::system's raw status, good only for comparing with zero.
    return std::system(
        (std::string("'") + TONIVEL_SOUNDFONT_SUBSET + "' " + arguments + " >/dev/null 2>&1")
            .c_str());
}

// Renders a low, a middle and a high chord on program 0 of the soundfont, offline.
std::vector<float> RenderPiano(const fs::path& soundfont)
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    EXPECT_NE(fluid_synth_sfload(synth, soundfont.c_str(), 1), FLUID_FAILED) << soundfont;
    fluid_synth_program_change(synth, 0, 0);
    // Three chords of 22050 frames held and 22050 released fill the 132300 frames exactly; another
    // chord needs a longer buffer.
    std::vector<float> left(44100 * 3), right(left.size());
    int at = 0;
    for (const int root : {28, 60, 96}) {
        for (const int key : {root, root + 4, root + 7})
            fluid_synth_noteon(synth, 0, key, 100);
        fluid_synth_write_float(synth, 22050, left.data(), at, 1, right.data(), at, 1);
        at += 22050;
        fluid_synth_all_notes_off(synth, 0);
        fluid_synth_write_float(synth, 22050, left.data(), at, 1, right.data(), at, 1);
        at += 22050;
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    // Right follows left, so one comparison of the result covers both channels.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

class SoundfontSubsetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder =
            fs::temp_directory_path() / ("tonivel-sf2-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        ASSERT_TRUE(fs::exists(Whole)) << "fluid-soundfont-gm is missing (scripts/common.sh)";
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(SoundfontSubsetTest, ThePianoAloneSoundsAsInTheWholeSoundfontAtAFractionOfItsSize)
{
    const fs::path piano = folder / "piano.sf2";
    // Fatal, because file_size below throws when there is no output file.
    ASSERT_EQ(RunTool("'" + Whole.string() + "' '" + piano.string() + "' 0:0"), 0);
    EXPECT_LT(fs::file_size(piano), 12u * 1024 * 1024);

    const std::vector<float> whole = RenderPiano(Whole);
    const std::vector<float> cut = RenderPiano(piano);
    ASSERT_EQ(cut.size(), whole.size());
    float loudest = 0;
    for (float sample : whole)
        loudest = std::max(loudest, std::abs(sample));
    // Two silent renderings would be equal too, and a failed load renders silence.
    EXPECT_GT(loudest, 0.05f) << "the chords did not sound";
    EXPECT_TRUE(cut == whole) << "the cut piano renders other samples than the whole file";
}

TEST_F(SoundfontSubsetTest, RefusesWhatItCannotCut)
{
    const fs::path out = folder / "out.sf2";
    const fs::path notSoundfont = folder / "not.sf2";
    std::system(("echo hello > '" + notSoundfont.string() + "'").c_str());
    const std::string cases[] = {
        "'" + Whole.string() + "' '" + out.string() + "' 5:77", // no such preset
        "'" + notSoundfont.string() + "' '" + out.string() + "' 0:0",
        "'" + Whole.string() + "' '" + out.string() + "' piano",
    };
    for (const std::string& arguments : cases)
        EXPECT_NE(RunTool(arguments), 0) << arguments;
}

} // namespace
