#include "audio/midi_engine.h"
#include "recordings/recording_names.h"
#include "support/midi_test_bytes.h"
#include "support/playback_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>

using namespace audio;
using namespace midi;
using namespace playback;
using recordings::KeyRecordingFileName;

namespace {

// ---- The thirty recordings, rendered offline ----

struct RecordingCase
{
    std::string fileName;
};

std::vector<RecordingCase> AllRecordings()
{
    std::vector<RecordingCase> cases;
    for (std::int32_t key = harmony::LowestKey; key <= harmony::HighestKey; ++key) {
        for (harmony::HarmonicView view :
             {harmony::HarmonicView::Diatonic, harmony::HarmonicView::SecondaryDominants}) {
            cases.push_back({KeyRecordingFileName(key, view)});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<RecordingCase>& info)
{
    std::string name = info.param.fileName;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

class EveryRecording : public ::testing::TestWithParam<RecordingCase>
{
protected:
    static void SetUpTestSuite() { engine_ = MakeOfflineEngine(); }
    static void TearDownTestSuite() { engine_.reset(); }
    static std::shared_ptr<MidiEngine> engine_;
};

std::shared_ptr<MidiEngine> EveryRecording::engine_;

TEST_P(EveryRecording, SoundsAndEndsWithItsLastNote)
{
    const std::filesystem::path path =
        std::filesystem::path(TONIVEL_PROGRAM_DIR) / GetParam().fileName;
    CheckedMidiFile recording = LoadMidiFile(path);
    const double length = recording.summary.lengthSeconds;
    engine_->Load(std::move(recording));
    engine_->Play();

    const Rendered played = RenderUntilEnd(*engine_, length + 10.0);
    EXPECT_FALSE(engine_->Playing()) << "no end after " << played.seconds << " s";
    EXPECT_GT(played.peak, AudibleLevel);
    // It ends after its last event, once the last note's release has died away.
    EXPECT_GE(played.seconds, length);
    EXPECT_LE(played.seconds, length + 5.0);
    // Nothing sounds after the end.
    EXPECT_LT(Render(*engine_, 0.5).peak, SilenceLevel);
}

INSTANTIATE_TEST_SUITE_P(Recordings, EveryRecording, ::testing::ValuesIn(AllRecordings()),
                         CaseName);

// ---- Playback control ----

class MidiEngineOffline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine_ = MakeOfflineEngine();
        engine_->Load(Checked(ShortRecordingBytes()));
    }
    std::shared_ptr<MidiEngine> engine_;
};

TEST_F(MidiEngineOffline, LoadsAGeneralMidiSoundfontAndNoDriver)
{
    EXPECT_FALSE(engine_->Soundfont().empty());
    EXPECT_TRUE(engine_->AudioDriver().empty());
    EXPECT_FALSE(engine_->Playing());
    EXPECT_LT(Render(*engine_, 0.2).peak, SilenceLevel) << "sound before Play";
}

TEST_F(MidiEngineOffline, StopSilencesAtOnce)
{
    engine_->Play();
    EXPECT_GT(Render(*engine_, 0.8).peak, AudibleLevel);
    engine_->Stop();
    EXPECT_FALSE(engine_->Playing());
    EXPECT_TRUE(SilentAfterOneBlock(*engine_));
}

TEST_F(MidiEngineOffline, LoadingAnotherRecordingSilencesAtOnce)
{
    engine_->Play();
    EXPECT_GT(Render(*engine_, 0.8).peak, AudibleLevel);
    engine_->Load(Checked(ShortRecordingBytes(62)));
    EXPECT_FALSE(engine_->Playing());
    EXPECT_TRUE(SilentAfterOneBlock(*engine_));
}

// Playback starts within a block or two of Play (the player keeps time in
// milliseconds), so two playbacks are compared by when they sound and how long they last.
TEST_F(MidiEngineOffline, PlayAfterTheEndStartsAgainFromTheBeginning)
{
    engine_->Play();
    const Rendered first = RenderUntilEnd(*engine_, 20.0);
    ASSERT_FALSE(engine_->Playing());
    const PlaybackTimes times = engine_->LastPlayback();
    EXPECT_TRUE(times.sounded);
    EXPECT_TRUE(times.ended);
    EXPECT_LE(times.play, times.firstSound);
    EXPECT_LE(times.firstSound, times.end);

    engine_->Play();
    EXPECT_GT(Render(*engine_, 0.05).peak, SilenceLevel);
    const Rendered again = RenderUntilEnd(*engine_, 20.0);
    EXPECT_NEAR(again.seconds + 0.05, first.seconds, 0.06);
}

TEST_F(MidiEngineOffline, PlayDuringPlaybackRestartsIt)
{
    engine_->Play();
    const Rendered whole = RenderUntilEnd(*engine_, 20.0);
    engine_->Play();
    Render(*engine_, 1.0);
    engine_->Play();
    const Rendered restarted = RenderUntilEnd(*engine_, 20.0);
    EXPECT_NEAR(restarted.seconds, whole.seconds, 0.05);
}

TEST_F(MidiEngineOffline, EndsWhenTheLastNoteHasDiedNotAtALaterEndOfTrack)
{
    using namespace testdata;
    // One quarter note (0.5 s), then 4 s of nothing before End of Track.
    engine_->Load(Checked(Header() + Track(OneNote + Bytes{0x86, 0x00, 0xFF, 0x2F, 0x00})));
    engine_->Play();
    const Rendered played = RenderUntilEnd(*engine_, 10.0);
    EXPECT_FALSE(engine_->Playing());
    EXPECT_GT(played.peak, AudibleLevel);
    EXPECT_GE(played.seconds, 0.5);
    EXPECT_LT(played.seconds, 3.0);
}

TEST_F(MidiEngineOffline, UnloadForgetsTheRecording)
{
    engine_->Unload();
    EXPECT_FALSE(engine_->Loaded());
    try {
        engine_->Play();
        FAIL() << "played with nothing loaded";
    } catch (const MidiEngineError& error) {
        EXPECT_EQ(error.Fault(), EngineFault::NotLoaded);
    }
}

// ---- Failures while starting ----

TEST(MidiEngineStart, WithoutASoundfontNamesWhereItLooked)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path text = dir / "tonivel-not-a-soundfont.sf2";
    WriteFile(text, {'n', 'o', 't', ' ', 's', 'f', '2'});
    EngineOptions options;
    options.output = EngineOutput::Offline;
    options.soundfonts = {dir / "tonivel-missing.sf2", text, dir};
    try {
        MidiEngine engine(options);
        FAIL() << "started without a soundfont";
    } catch (const MidiEngineError& error) {
        EXPECT_EQ(error.Fault(), EngineFault::NoSoundfont);
        EXPECT_NE(std::string(error.what()).find(text.string()), std::string::npos) << error.what();
    }
    std::filesystem::remove(text);
}

TEST(MidiEngineStart, WithoutAnAudioOutputSaysSoWhenOpeningItOrPlaying)
{
    EngineOptions options;
    options.drivers = {"no-such-driver"};
    MidiEngine engine(options); // the driver opens only when wanted
    EXPECT_FALSE(engine.OutputOpen());
    engine.Load(Checked(ShortRecordingBytes()));
    for (const auto& attempt : {std::function<void()>([&] { engine.OpenOutput(); }),
                                std::function<void()>([&] { engine.Play(); })}) {
        try {
            attempt();
            FAIL() << "opened an audio output";
        } catch (const MidiEngineError& error) {
            EXPECT_EQ(error.Fault(), EngineFault::NoAudioOutput);
            // Our words first; the library's own text only as a detail in parentheses.
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("nenhuma saída de áudio está disponível (tentadas: "
                                    "no-such-driver) (detalhe: no-such-driver: ",
                                    0),
                      0u)
                << message;
            EXPECT_EQ(message.back(), ')') << message;
        }
        EXPECT_FALSE(engine.OutputOpen());
        EXPECT_FALSE(engine.Playing());
    }
}

// The engine's errors are thrown in the synthesizer's module and caught in the program:
// the module exports the error's type information, so that the two agree on it.
TEST(MidiEngineStart, TheModuleExportsTheTypeOfTheErrorItThrows)
{
    AudioDriverOrder(); // loads the module the build gave this test program
    void* module = dlopen(TONIVEL_AUDIO_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "not the module of the build: " << TONIVEL_AUDIO_MODULE_PATH;
    const void* type = dlsym(module, "_ZTIN5audio15MidiEngineErrorE");
    dlclose(module);
    ASSERT_NE(type, nullptr) << "the module keeps audio::MidiEngineError's type to itself";
    EXPECT_EQ(*static_cast<const std::type_info*>(type), typeid(MidiEngineError));
}

TEST(MidiEngineStart, TriesPulseaudioThenAlsaAndNeverAFile)
{
    const std::vector<std::string> order = AudioDriverOrder();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "pulseaudio");
    EXPECT_EQ(order[1], "alsa");
    EXPECT_EQ(std::ranges::count(order, "file"), 0);
}

} // namespace
