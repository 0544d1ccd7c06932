#include "audio/midi_engine.h"
#include "recordings/recording_names.h"
#include "support/large_recording.h"
#include "support/midi_test_bytes.h"
#include "support/playback_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <typeinfo>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          std::size_t),
                                                         void (*onFree)(const volatile void*));
#define TONIVEL_ALLOCATION_HOOKS 1
#endif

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
    CheckedMidiSummary recording = LoadMidiFile(path);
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

// The densest file steals voices, after which the synthesizer's count of active voices
// can stay above zero for good: a clip played after it still ends, at its last
// note-off plus the release, and is heard.
TEST(MidiEngineEnd, AClipAfterTheDenseFileStoppedEndsAtItsLastNoteAndRelease)
{
    const std::shared_ptr<MidiEngine> engine = MakeOfflineEngine();
    const CheckedMidiSummary dense = Checked(testsupport::LargestRecordingBytes());
    const CheckedMidiSummary clip = Checked(ShortRecordingBytes()); // 2.5 s
    for (double stopAfter : {0.1, 0.5, 1.5}) {
        engine->Load(dense);
        engine->Play();
        Render(*engine, stopAfter);
        engine->Stop();
        engine->PlayClip(clip);
        const Rendered played = RenderUntilEnd(*engine, 30.0);
        EXPECT_FALSE(engine->Playing()) << "stopped after " << stopAfter << " s";
        EXPECT_GT(played.peak, AudibleLevel) << "stopped after " << stopAfter << " s";
        EXPECT_GE(played.seconds, 2.5) << "stopped after " << stopAfter << " s";
        EXPECT_LE(played.seconds, 2.5 + 2.5) << "stopped after " << stopAfter << " s";
        EXPECT_TRUE(SilentAfterOneBlock(*engine)) << "stopped after " << stopAfter << " s";
    }
}

// The program's hook for giving memory back runs when a large recording comes or goes,
// and not for the short ones a student plays all day.
TEST_F(MidiEngineOffline, ALargeRecordingReleasedCallsTheProgramsHook)
{
    static int released = 0;
    released = 0;
    OnLargeRecordingReleased([] { ++released; });
    engine_->Load(Checked(ShortRecordingBytes(62)));
    EXPECT_EQ(released, 0) << "a short recording";
    engine_->Load(Checked(testsupport::LargestRecordingBytes()));
    EXPECT_EQ(released, 1) << "a large recording read";
    engine_->Load(Checked(ShortRecordingBytes()));
    EXPECT_EQ(released, 2) << "a large recording replaced";
    engine_->Load(Checked(testsupport::LargestRecordingBytes()));
    engine_->Unload();
    EXPECT_EQ(released, 4) << "a large recording unloaded";
    OnLargeRecordingReleased(nullptr);
}

// ---- News ----

// Waits up to 5 s for `done`.
bool Eventually(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Three chords of half a second, markers at the second and the third: the listener hears
// of each marker as the playback passes it, of the end and of a stop, and of nothing
// else; nothing at all once it has stopped listening.
TEST(MidiEngineNews, ToldOfEachMarkerPassedOfTheEndAndOfAStop)
{
    MidiFileWriter writer(480);
    MidiTrackWriter& track = writer.AddTrack();
    track.Tempo(0, 500000);
    for (std::uint32_t chord = 0; chord < 3; ++chord) {
        if (chord > 0) {
            track.Marker(chord * 480, "acorde");
        }
        track.Note(chord * 480, chord * 480 + 480, 0, 60 + static_cast<int>(chord), 90);
    }
    const std::shared_ptr<MidiEngine> engine = MakeOfflineEngine();
    engine->Load(Checked(writer.Bytes(0)));
    std::atomic<int> told{0};
    const unsigned listener = engine->Listen([&] { ++told; });
    const auto quiet = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };

    engine->Play();
    Render(*engine, 0.4);
    quiet();
    EXPECT_EQ(told.load(), 0) << "before the first marker";
    Render(*engine, 0.2);
    EXPECT_TRUE(Eventually([&] { return told == 1; })) << "the first marker";
    Render(*engine, 0.5);
    EXPECT_TRUE(Eventually([&] { return told == 2; })) << "the second marker";
    RenderUntilEnd(*engine, 10.0);
    EXPECT_TRUE(Eventually([&] { return told == 3; })) << "the end";

    engine->Play();
    engine->Stop();
    EXPECT_TRUE(Eventually([&] { return told == 4; })) << "the stop";

    engine->StopListening(listener);
    engine->Play();
    RenderUntilEnd(*engine, 10.0);
    quiet();
    EXPECT_EQ(told.load(), 4) << "told after the listener stopped";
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

// Waits, without the sound server, for the failure of the output last asked for.
std::optional<OutputFailure> AwaitOutputFailure(MidiEngine& engine)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        engine.DropStalledOutput();
        if (std::optional<OutputFailure> failure = engine.TakeOutputFailure()) {
            return failure;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

// The reason names the driver that got furthest, in our words; the library's own
// text comes only as a short detail. It is told once: the next failure, with no sound
// heard in between, comes marked as told before.
TEST(MidiEngineStart, WithoutAnAudioOutputSaysWhyOnceNamingTheDriverThatGotFurthest)
{
    // No sound server answers here.
    setenv("PULSE_SERVER", "unix:/nonexistent/tonivel-no-sound-server", 1);
    const struct
    {
        std::vector<std::string> drivers;
        std::string reason; // the beginning of it
    } cases[] = {
        {{"no-such-driver"},
         "nenhuma saída de áudio está disponível: a saída no-such-driver não existe nesta "
         "instalação (detalhe: "},
        {{"no-such-driver", "pulseaudio"},
         "nenhuma saída de áudio está disponível: não foi possível conectar ao servidor de som "
         "(saída pulseaudio) (detalhe: Connection refused)"},
    };
    for (const auto& c : cases) {
        EngineOptions options;
        options.drivers = c.drivers;
        MidiEngine engine(options); // the driver opens only when wanted
        EXPECT_FALSE(engine.OutputOpen());
        engine.Load(Checked(ShortRecordingBytes()));
        // Asking never waits: the reason comes later, and the sound that waited ends.
        bool toldBefore = false;
        for (const auto& ask : {std::function<void()>([&] { engine.OpenOutput(); }),
                                std::function<void()>([&] { engine.Play(); })}) {
            ask();
            const std::optional<OutputFailure> failure = AwaitOutputFailure(engine);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->toldBefore, toldBefore);
            toldBefore = true;
            EXPECT_EQ(failure->error.Fault(), EngineFault::NoAudioOutput);
            const std::string message = failure->error.what();
            EXPECT_EQ(message.rfind(c.reason, 0), 0u) << message;
            EXPECT_EQ(message.back(), ')') << message;
            EXPECT_FALSE(engine.OutputOpen());
            EXPECT_FALSE(engine.Playing());
            EXPECT_FALSE(engine.TakeOutputFailure().has_value()) << "told twice";
        }
        // The first Open's check is told apart from the sounds, once too; a refusal that
        // comes at once comes straight away.
        try {
            engine.ProbeOutput(std::chrono::seconds(10));
            FAIL() << "opened an audio output";
        } catch (const MidiEngineError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
        }
        EXPECT_FALSE(engine.ProbeOutput(std::chrono::seconds(10))) << "told again";
        EXPECT_FALSE(engine.OutputOpen());
    }
    unsetenv("PULSE_SERVER");
}

// ---- An opening given up while its driver's thread finishes ----

// The owner gives the opening up exactly while the worker has its outcome (no driver)
// in hand, and goes on only once the worker has finished with it: the worker's clean-up
// must leave the owner nothing freed to touch. The address sanitizer watches.
TEST(MidiEngineOutput, AnOpeningGivenUpWhileTheWorkerFinishesIsHandedOverSafely)
{
    std::promise<void> abandoning, finished;
    std::shared_future<void> ownerGaveUp = abandoning.get_future().share();
    std::shared_future<void> workerDone = finished.get_future().share();
    EngineOptions options;
    options.drivers = {"no-such-driver"};
    options.outputWait = std::chrono::milliseconds(1);
    options.onOutputStep = [&](OutputStep step) {
        switch (step) {
        case OutputStep::Attempted: // the worker: wait until the owner has given up
            ownerGaveUp.wait();
            break;
        case OutputStep::Abandoning: // the owner: let the worker finish, then go on
            abandoning.set_value();
            workerDone.wait();
            break;
        case OutputStep::Finished:
            finished.set_value();
            break;
        }
    };
    MidiEngine engine(options);
    engine.OpenOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the time allowed
    engine.DropStalledOutput();
    const std::optional<OutputFailure> failure = engine.TakeOutputFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(std::string(failure->error.what())
                  .find("não respondeu em 0,001 segundo (saída "
                        "no-such-driver)"),
              std::string::npos)
        << failure->error.what();
    EXPECT_FALSE(engine.OutputOpening());
}

// The engine goes while its output is still opening: the worker, let go afterwards,
// touches nothing of it.
TEST(MidiEngineOutput, AnEngineGoneWhileItsOutputOpensLeavesTheWorkerNothingToTouch)
{
    std::promise<void> engineGone, finished;
    std::shared_future<void> gone = engineGone.get_future().share();
    EngineOptions options;
    options.drivers = {"no-such-driver", "no-other-driver"};
    options.onOutputStep = [&](OutputStep step) {
        if (step == OutputStep::Attempted) {
            gone.wait();
        } else if (step == OutputStep::Finished) {
            finished.set_value();
        }
    };
    auto engine = std::make_unique<MidiEngine>(options);
    engine->Load(Checked(ShortRecordingBytes()));
    engine->Play();
    EXPECT_TRUE(engine->OutputOpening());
    engine.reset();
    engineGone.set_value();
    EXPECT_EQ(finished.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// The process ends while an output is still opening: the worker, left to run on, goes
// on after the static objects have been destroyed, and must find none of them gone.
// Run in a process of its own, started afresh, so that the engine's module is loaded
// after the exit handler that lets the worker go is set: its objects are destroyed
// first, as in the program.
void EndWhileAnOutputOpens()
{
    struct Hold
    {
        std::promise<void> entered, release, finished;
        std::shared_future<void> released = release.get_future().share();
        std::future<void> done = finished.get_future();
    };
    static Hold* hold = nullptr;
    hold = new Hold; // never freed: the worker holds it during the exit
    std::atexit([] {
        hold->release.set_value();
        (void)hold->done.wait_for(std::chrono::seconds(10));
    });
    EngineOptions options;
    options.drivers = {"no-such-driver"};
    options.onOutputStep = [](OutputStep step) {
        if (step == OutputStep::Attempted) {
            hold->entered.set_value();
            hold->released.wait();
        } else if (step == OutputStep::Finished) {
            hold->finished.set_value();
        }
    };
    auto engine = std::make_unique<MidiEngine>(options);
    engine->OpenOutput();
    hold->entered.get_future().wait();
    engine.reset();
    std::exit(0);
}

TEST(MidiEngineOutputDeathTest, AProcessEndingWhileAnOutputOpensEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWhileAnOutputOpens(), testing::ExitedWithCode(0), "");
}

// ---- The render path allocates nothing ----

#ifdef TONIVEL_ALLOCATION_HOOKS
thread_local bool countAllocations = false;
std::atomic<int> allocations{0};
std::atomic<int> releases{0};

void CountMalloc(const volatile void*, std::size_t)
{
    if (countAllocations) {
        allocations.fetch_add(1, std::memory_order_relaxed);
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

void CountFree(const volatile void*)
{
    if (countAllocations) {
        releases.fetch_add(1, std::memory_order_relaxed);
    }
}
#endif

struct AllocationCase
{
    const char* name;
    std::function<CheckedMidiSummary()> recording;
};

std::ostream& operator<<(std::ostream& out, const AllocationCase& c)
{
    return out << c.name;
}

// Piano, then three other programs on three channels, one of them the percussion
// channel, changing program in the middle.
CheckedMidiSummary ManyProgramsRecording()
{
    MidiFileWriter writer(480);
    MidiTrackWriter& track = writer.AddTrack();
    track.Tempo(0, 500000);
    track.ProgramChange(0, 1, 40);   // violin
    track.ProgramChange(0, 9, 73);   // flute
    track.ProgramChange(960, 1, 56); // trumpet
    for (std::uint32_t beat = 0; beat < 4; ++beat) {
        const std::uint32_t tick = beat * 480;
        track.Note(tick, tick + 480, 0, 60 + static_cast<int>(beat), 90);
        track.Note(tick, tick + 480, 1, 67, 90);
        track.Note(tick, tick + 240, 9, 72, 90);
    }
    return Checked(writer.Bytes(0));
}

class RenderAllocations : public ::testing::TestWithParam<AllocationCase>
{
};

// Rendered on a thread of its own, as an audio driver's thread renders, every block of
// the whole recording: no allocation and no release of memory on that thread.
TEST_P(RenderAllocations, NoneOverAWholeRecording)
{
#ifndef TONIVEL_ALLOCATION_HOOKS
    GTEST_SKIP() << "counts allocations through the address sanitizer's hooks (test build)";
#else
    static const int installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
    ASSERT_NE(installed, 0);
    auto engine = MakeOfflineEngine();
    engine->Load(GetParam().recording());
    // The news the rendering tells wakes a listener that sleeps on it.
    std::atomic<int> told{0};
    const unsigned listener = engine->Listen([&] { ++told; });
    engine->Play();
    allocations = 0;
    releases = 0;
    std::vector<float> left(256), right(256);
    float peak = 0.0f;
    double seconds = 0.0;
    int calibration = 0;
    std::thread render([&] {
        countAllocations = true;
        // One known allocation first, to see that the counting works.
        int* volatile probe = new int(1);
        delete probe;
        calibration = allocations.exchange(0) + releases.exchange(0);
        while (engine->Playing() && seconds < 60.0) {
            engine->Render(left, right);
            for (std::size_t i = 0; i < left.size(); ++i) {
                peak = std::max(peak, std::fabs(left[i]));
            }
            seconds += static_cast<double>(left.size()) / engine->SampleRate();
        }
        countAllocations = false;
    });
    render.join();
    EXPECT_TRUE(Eventually([&] { return told > 0; })) << "no news of the end";
    engine->StopListening(listener);
    ASSERT_EQ(calibration, 2) << "the allocation hooks count nothing";
    EXPECT_FALSE(engine->Playing()) << "no end after " << seconds << " s";
    EXPECT_GT(peak, AudibleLevel);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(releases.load(), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Recordings, RenderAllocations,
                         ::testing::Values(AllocationCase{"KeyRecording",
                                                          [] {
                                                              return LoadMidiFile(
                                                                  std::filesystem::path(
                                                                      TONIVEL_PROGRAM_DIR) /
                                                                  "do maior.MID");
                                                          }},
                                           AllocationCase{"ManyPrograms", ManyProgramsRecording}),
                         [](const ::testing::TestParamInfo<AllocationCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MidiEngineStart, TriesPulseaudioThenAlsaAndNeverAFile)
{
    const std::vector<std::string> order = AudioDriverOrder();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "pulseaudio");
    EXPECT_EQ(order[1], "alsa");
    EXPECT_EQ(std::ranges::count(order, "file"), 0);
}

} // namespace
