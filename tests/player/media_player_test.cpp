/*
 * Drives TMediaPlayer against a MidiEngine that makes sound only when the test renders it. A
 * typical test sets FileName or takes clip bytes, calls the player, pulls audio out of the engine
 * with Render or RenderUntilEnd, and then lets the Qt event loop run so that the control's timer
 * notices what the engine reached. Rendering and waiting are separate steps: without the second,
 * Mode() and the signals stay behind the sound. The base fixture supplies the directory, the
 * engine and the player; derived fixtures log markers and clip ends beside a count of rendered
 * seconds. Tests of a failing engine build their own player with a factory of their own.
 */
#include "player/media_player.h"
#include "support/large_recording.h"
#include "support/memory_use.h"
#include "support/midi_test_bytes.h"
#include "support/playback_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

using namespace audio;
using namespace midi;
using namespace player;
using namespace playback;
namespace fs = std::filesystem;

namespace {

using State = TMediaPlayer::State;

// Every test runs in a fresh working directory of its own, with an engine of its own
// that renders only when asked, so that nothing one test leaves in the synthesizer
// reaches the next.
class MediaPlayerTest : public ::testing::Test
{
protected:
    // An ASSERT that fails here ends the set-up and keeps the test body from running, so no test
    // writes its files into the directory the program was started from.
    void SetUp() override
    {
        engine_ = MakeOfflineEngine();
        ASSERT_TRUE(dir_.isValid());
        // Read before setCurrent, since afterwards currentPath() would give the temporary
        // directory and TearDown could not go back.
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        WriteFile("do maior.MID", ShortRecordingBytes(60));
        WriteFile("re maior.MID", ShortRecordingBytes(62));
    }
    // TearDown runs before the members are destroyed, so the process has left the temporary
    // directory by the time dir_ removes it.
    void TearDown() override { QDir::setCurrent(previousDir_); }

    // Builds the player on first use, so a test can prepare files first. After player_.reset() a
    // further call would build a new player; code that must look at the state after destruction
    // uses engine_ or player_ directly.
    TMediaPlayer& Player()
    {
        if (!player_) {
            // The factory holds its own copy of the shared pointer and returns the same engine on
            // each call, so the engine the test renders is the one the player plays through.
            player_ = std::make_unique<TMediaPlayer>([engine = engine_] { return engine; });
        }
        return *player_;
    }

    // Opens a recording and plays it until it is heard.
    void OpenAndPlay(const QString& fileName)
    {
        // Leaves the recording half a second in, which later checks on lengths count on. A failed
        // ASSERT returns from this helper alone; the calling test carries on.
        Player().FileName = fileName;
        Player().Open();
        Player().PlayClick();
        ASSERT_EQ(Player().Mode(), State::Playing);
        ASSERT_GT(Render(*engine_, 0.5).peak, AudibleLevel);
    }

    // The end of playback reaches the control through its own timer.
    bool WaitUntilOpen() const
    {
        // qWaitFor keeps the event loop running, which lets the timer fire, and returns as soon as
        // the mode is Open or false after five seconds. It goes through player_ because Player()
        // is not const, so the player must already exist.
        return QTest::qWaitFor([this] { return player_->Mode() == State::Open; }, 5000);
    }

    // Members are destroyed in reverse order: the player goes first, while the directory and the
    // engine still exist.
    std::shared_ptr<MidiEngine> engine_;
    QTemporaryDir dir_;
    QString previousDir_;
    std::unique_ptr<TMediaPlayer> player_;
};

// Closed is checked as a pair, the mode and the disabled button, because the two could drift
// apart.
void ExpectClosed(const TMediaPlayer& player)
{
    EXPECT_EQ(player.Mode(), State::Closed);
    EXPECT_FALSE(player.PlayButton()->isEnabled());
}

TEST_F(MediaPlayerTest, StartsClosedWithOnlyAPlayButton)
{
    TMediaPlayer& player = Player();
    EXPECT_EQ(player.size(), QSize(29, 30));
    EXPECT_TRUE(player.FileName.isEmpty());
    ExpectClosed(player);
    EXPECT_FALSE(player.PlayButton()->icon().isNull());
    EXPECT_EQ(player.PlayButton()->toolTip(), QStringLiteral("Tocar a gravação"));
    EXPECT_FALSE(player.PlayButton()->accessibleName().isEmpty());
    // findChildren searches the whole tree below the control, so a button nested in some inner
    // widget would be counted too.
    EXPECT_EQ(player.findChildren<QAbstractButton*>().size(), 1);
    EXPECT_EQ(player.focusProxy(), player.PlayButton());
    // The factory is not called by the constructor; Open or PlayClip brings the engine into being.
    // A machine without sound can therefore still create the control.
    EXPECT_EQ(player.Engine(), nullptr) << "the engine starts before the first Open";
}

TEST_F(MediaPlayerTest, OpenPlayEndAndPlayAgainFromTheBeginning)
{
    TMediaPlayer& player = Player();
    player.FileName = "do maior.MID";
    player.Open();
    EXPECT_EQ(player.Mode(), State::Open);
    // Needed for the click below as well: click() on a disabled button does nothing.
    EXPECT_TRUE(player.PlayButton()->isEnabled());
    EXPECT_LT(Render(*engine_, 0.2).peak, SilenceLevel) << "Open alone must not play";

    player.PlayButton()->click();
    EXPECT_EQ(player.Mode(), State::Playing);
    // Disabled while playing, so a second click cannot restart the recording half way.
    EXPECT_FALSE(player.PlayButton()->isEnabled());
    const Rendered first = RenderUntilEnd(*engine_, 20.0);
    EXPECT_GT(first.peak, AudibleLevel);
    // The engine has finished by now, but the control learns it from its timer, so the mode is
    // waited for and not read at once.
    ASSERT_TRUE(WaitUntilOpen());
    EXPECT_TRUE(player.PlayButton()->isEnabled());

    // Rewound: the whole recording plays again.
    player.PlayButton()->click();
    EXPECT_EQ(player.Mode(), State::Playing);
    const Rendered again = RenderUntilEnd(*engine_, 20.0);
    EXPECT_GT(again.peak, AudibleLevel);
    // Comparing lengths shows the rewind: a playback that resumed near the end would have sound
    // too, but would be far shorter than the first.
    EXPECT_NEAR(again.seconds, first.seconds, 0.05);
    ASSERT_TRUE(WaitUntilOpen());
}

// The new file is opened in mid-sound. The old recording must stop within one rendered block, and
// the new one must not start by itself.
TEST_F(MediaPlayerTest, OpenDuringPlaybackSilencesAtOnceAndWaitsForPlay)
{
    OpenAndPlay("do maior.MID");
    Player().FileName = "re maior.MID";
    Player().Open();
    EXPECT_EQ(Player().Mode(), State::Open);
    EXPECT_TRUE(Player().PlayButton()->isEnabled());
    EXPECT_TRUE(SilentAfterOneBlock(*engine_));
}

TEST_F(MediaPlayerTest, DestroyingThePlayerSilencesAtOnce)
{
    OpenAndPlay("do maior.MID");
    // The fixture still shares ownership of the engine, so it outlives the player and can be asked
    // whether anything is left sounding.
    player_.reset();
    EXPECT_FALSE(engine_->Playing());
    EXPECT_TRUE(SilentAfterOneBlock(*engine_));
}

// Covers a relative path with a folder and accents, then an absolute path. The second Open also
// replaces a recording that is already open.
TEST_F(MediaPlayerTest, NamesWithFoldersAndAbsoluteNamesAreUsedAsGiven)
{
    fs::create_directory("gravações");
    WriteFile("gravações/mi maior.MID", ShortRecordingBytes(64));
    Player().FileName = "gravações/mi maior.MID";
    EXPECT_NO_THROW(Player().Open());
    EXPECT_EQ(Player().Mode(), State::Open);

    Player().FileName = QDir::current().absoluteFilePath("re maior.MID");
    EXPECT_NO_THROW(Player().Open());
    EXPECT_EQ(Player().Mode(), State::Open);
}

// ---- Memory ----

// The largest and densest recording the reader accepts, opened and played, then
// replaced by another key's: while it plays the program stays within its 80 MB (it
// starts with about 50 MB, the synthesizer and the soundfont loaded), and once it is
// replaced what it took is given back. The engine renders on this thread, where the
// synthesizer's player reads the file into its events, as the audio driver's thread
// would.
TEST_F(MediaPlayerTest, TheLargestAcceptedRecordingFitsInMemoryAndIsGivenBack)
{
    constexpr long MB = 1024 * 1024;
    WriteFile("grande.MID", testsupport::LargestRecordingBytes());
    // One complete cycle of playing and replacing comes before the baseline, so memory taken once
    // by a first playback is not charged to the large recording.
    OpenAndPlay("do maior.MID");
    Player().FileName = "re maior.MID";
    Player().Open();
    const long before = testsupport::MemoryInUse();

    OpenAndPlay("grande.MID");
    // With the half second inside OpenAndPlay this makes a second and a half rendered, so the
    // measurement is taken with the file in use by the synthesizer.
    Render(*engine_, 1.0);
    const long playing = testsupport::MemoryInUse();
    Player().FileName = "re maior.MID";
    Player().Open();
    const long after = testsupport::MemoryInUse();

    // Puts the figure in the test report even when the test passes. The division drops the
    // fraction, so 27.9 MB is recorded as 27.
    RecordProperty("playing_mb", static_cast<int>((playing - before) / MB));
    // With about 50 MB at the start, 28 MB more gives 78 MB, just under the limit of 80.
    EXPECT_LE(playing - before, 28 * MB) << "while playing: " << (playing - before) / MB << " MB";
    // The allowance of 5 MB is there because an allocator need not return to its exact earlier
    // level after a release.
    EXPECT_LE(after - before, 5 * MB) << "after: " << (after - before) / MB << " MB";
}

// ---- Clips ----

// One chord of half a second: much shorter than a recording.
std::vector<std::uint8_t> ChordClipBytes()
{
    // No tempo is written, so the MIDI default of 120 beats a minute holds: 480 ticks at 480 a
    // quarter make one beat, 0.5 s.
    MidiFileWriter writer(480);
    MidiTrackWriter& track = writer.AddTrack();
    for (int key : {55, 67, 71, 74}) {
        track.Note(0, 480, 0, key, 90);
    }
    return writer.Bytes(0);
}

TEST_F(MediaPlayerTest, AClipStopsTheRecordingWhichStaysOpenAndRewound)
{
    Player().FileName = "do maior.MID";
    Player().Open();
    Player().PlayClick();
    // Measures the recording's full length once, undisturbed, as the yardstick for the two
    // comparisons below.
    const double whole = RenderUntilEnd(*engine_, 20.0).seconds;
    ASSERT_TRUE(WaitUntilOpen());

    OpenAndPlay("do maior.MID");
    Player().PlayClip(ChordClipBytes());
    // The mode describes the recording and not the clip: it is Open, with Play enabled, although
    // the clip is sounding.
    EXPECT_EQ(Player().Mode(), State::Open);
    EXPECT_TRUE(Player().PlayButton()->isEnabled());
    EXPECT_EQ(Player().FileName, QStringLiteral("do maior.MID"));
    const Rendered clip = RenderUntilEnd(*engine_, 20.0);
    EXPECT_GT(clip.peak, AudibleLevel);
    // OpenAndPlay had used up 0.5 s, so a recording that went on would still render about whole -
    // 0.5, which is more than whole - 1.0, and the check would fail. The chord alone stays well
    // below.
    EXPECT_LT(clip.seconds, whole - 1.0) << "the recording went on after the clip";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine_->Playing(); }, 1000));
    EXPECT_EQ(Player().Mode(), State::Open);

    // Play starts the recording from its beginning, also while a clip sounds.
    Player().PlayClip(ChordClipBytes());
    Player().PlayButton()->click();
    EXPECT_EQ(Player().Mode(), State::Playing);
    // The full length again, within 0.05 s: Play neither waited for the clip nor resumed where the
    // clip had cut in.
    EXPECT_NEAR(RenderUntilEnd(*engine_, 20.0).seconds, whole, 0.05);
    EXPECT_TRUE(WaitUntilOpen());
}

// StopClip silences only the clip named, and only while it is the player's last sound.
TEST_F(MediaPlayerTest, StopClipSilencesOnlyThePlayersLastClip)
{
    // One thing that may happen between starting a clip and calling StopClip with its number, and
    // whether that call should still silence the engine.
    struct Case
    {
        const char* since; // what happened after the clip named
        std::function<void()> then;
        bool stops;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"another clip", [this] { Player().PlayClip(ChordClipBytes()); }, false},
        {"a recording played", [this] { OpenAndPlay("re maior.MID"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since);
        Player().FileName = "do maior.MID";
        Player().Open();
        const unsigned clip = Player().PlayClip(ChordClipBytes());
        // Zero is not a clip's number, so a caller can use it for "no clip".
        EXPECT_NE(clip, 0u);
        // Only 0.2 s of the half-second chord is used, so the clip is still sounding when StopClip
        // is called and silence cannot come from its natural end.
        ASSERT_GT(Render(*engine_, 0.2).peak, AudibleLevel);
        c.then();
        Player().StopClip(clip);
        // With an outdated number the call must do nothing: the newer clip or recording keeps
        // playing, which the next check confirms by ear level and not just by the flag.
        EXPECT_EQ(engine_->Playing(), !c.stops);
        if (!c.stops) {
            EXPECT_GT(Render(*engine_, 0.3).peak, AudibleLevel);
        }
        // Ends whatever the case left sounding, so the next one starts from silence.
        Player().Close();
    }
}

// A clip needs no open recording. PlayClip itself obtains the engine, and neither the mode nor
// FileName changes during the clip or after it.
TEST_F(MediaPlayerTest, AClipPlaysOnAClosedPlayerWhichStaysClosed)
{
    Player().PlayClip(ChordClipBytes());
    ExpectClosed(Player());
    EXPECT_TRUE(Player().FileName.isEmpty());
    ASSERT_NE(Player().Engine(), nullptr);
    EXPECT_GT(RenderUntilEnd(*engine_, 5.0).peak, AudibleLevel);
    EXPECT_FALSE(engine_->Playing());
    ExpectClosed(Player());
}

TEST_F(MediaPlayerTest, ABadClipRaisesAClearErrorAndTheRecordingPlaysOn)
{
    OpenAndPlay("do maior.MID");
    try {
        // A header that promises one track with nothing behind it. A MIDI header chunk takes 14
        // bytes (4 of name, 4 of length, 6 of data), hence the byte 14 in the message.
        Player().PlayClip(testdata::Header());
        FAIL() << "played";
    } catch (const EMCIDeviceError& error) {
        EXPECT_STREQ(error.what(), "Não foi possível tocar o trecho musical: arquivo danificado: "
                                   "falta a trilha 1 de 1 (byte 14).");
    }
    // The clip is refused before the current sound is touched, so a bad clip costs the listener
    // nothing.
    EXPECT_EQ(Player().Mode(), State::Playing);
    EXPECT_GT(Render(*engine_, 0.3).peak, AudibleLevel);
}

// ---- Markers ----

// Four chords of half a second each (120 bpm), each with a marker naming it.
const char* const ChordNames[] = {"Dó Maior", "Ré Menor", "Mi Menor", "Fá Maior"};

std::vector<std::uint8_t> MarkedRecordingBytes()
{
    MidiFileWriter writer(480);
    MidiTrackWriter& track = writer.AddTrack();
    // 500000 microseconds a quarter, which makes the 480 ticks between chords last 0.5 s.
    track.Tempo(0, 500000);
    for (int chord = 0; chord < 4; ++chord) {
        const auto tick = static_cast<std::uint32_t>(chord * 480);
        track.Marker(tick, ChordNames[chord]);
        for (int step : {0, 4, 7}) {
            // For chord 2 the tick is 960, so the marker and the notes 64, 68 and 71 start at 1.0
            // s and the notes end at 1.5 s.
            track.Note(tick, tick + 480, 0, 60 + 2 * chord + step, 90);
        }
    }
    return writer.Bytes(0);
}

// Adds a marked recording and a log of MarkerReached. Times are taken from the amount of audio
// rendered and not from the clock, so a slow machine does not shift them by itself.
class MediaPlayerMarkers : public MediaPlayerTest
{
protected:
    struct Raised
    {
        QString text;
        double at; // seconds rendered when it was raised
    };

    void SetUp() override
    {
        // Must come first: it enters the temporary directory and makes the engine that Player()
        // hands on.
        MediaPlayerTest::SetUp();
        WriteFile("marcada.MID", MarkedRecordingBytes());
        // The player is also the context object, so the connection ends with it. Connecting here
        // means the player exists from the start of each test of this fixture.
        QObject::connect(&Player(), &TMediaPlayer::MarkerReached, &Player(),
                         [this](const QString& text) {
                             raised_.push_back({text, rendered_});
                         });
    }

    // Renders in short steps, letting the player look at the position after each one,
    // until `done` holds or the sound has ended.
    void PlayUntil(const std::function<bool()>& done)
    {
        // The 20 seconds bound a sound that never ends; the loop then returns and the checks after
        // it fail instead of hanging.
        while (!done() && engine_->Playing() && rendered_ < 20.0) {
            Render(*engine_, Step);
            // Counted before the wait, so a marker raised during the wait is stamped with the
            // audio that includes this step.
            rendered_ += Step;
            QTest::qWait(12);
        }
    }

    static constexpr double Step = 0.02;
    std::vector<Raised> raised_;
    // Advanced by PlayUntil and not by direct calls to Render. It runs on over several playbacks,
    // so a test that needs a fresh count sets it to zero.
    double rendered_ = 0.0;
};

TEST_F(MediaPlayerMarkers, EachMarkerIsRaisedAtItsTimeThenClearedAtTheEnd)
{
    Player().FileName = "marcada.MID";
    Player().Open();
    Player().PlayClick();
    // A condition that never holds, to play until the sound ends.
    PlayUntil([] { return false; });
    ASSERT_TRUE(WaitUntilOpen());

    // Each while its chord sounds: how soon after its time is measured by the benchmark,
    // since the player looks on a timer that a loaded machine may fire late.
    ASSERT_EQ(raised_.size(), 5u);
    for (int chord = 0; chord < 4; ++chord) {
        const Raised& r = raised_[static_cast<std::size_t>(chord)];
        EXPECT_EQ(r.text, QString::fromUtf8(ChordNames[chord]));
        // Chord 2, for example, must be reported from 1.0 s and before 1.5 s.
        EXPECT_GE(r.at, 0.5 * chord) << chord;
        EXPECT_LT(r.at, 0.5 * (chord + 1)) << chord;
    }
    EXPECT_EQ(raised_[4].text, QString());

    // A recording without markers raises nothing, not even at its end.
    raised_.clear();
    Player().FileName = "do maior.MID";
    Player().Open();
    Player().PlayClick();
    PlayUntil([] { return false; });
    ASSERT_TRUE(WaitUntilOpen());
    EXPECT_TRUE(raised_.empty());
}

// One way of stopping a marked recording. The callback takes the owning pointer by reference so
// that a case can destroy the player and not just call it.
struct StopCase
{
    const char* name;
    std::function<void(std::unique_ptr<TMediaPlayer>&)> stop;
    bool cleared; // an empty marker is raised
};

// Lets GoogleTest name the case in its output; without it the structure would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const StopCase& c)
{
    return out << c.name;
}

class MediaPlayerMarkerStop : public MediaPlayerMarkers,
                              public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(MediaPlayerMarkerStop, ClearsTheMarkWhenTheSoundStops)
{
    Player().FileName = "marcada.MID";
    Player().Open();
    Player().PlayClick();
    // Stops after the second marker, half way through, so two markers are still to come and would
    // show up if the player went on looking.
    PlayUntil([this] { return raised_.size() == 2; });
    ASSERT_EQ(raised_.size(), 2u);

    GetParam().stop(player_);
    if (GetParam().cleared) {
        ASSERT_EQ(raised_.size(), 3u);
        EXPECT_EQ(raised_[2].text, QString());
    } else {
        // Destruction raises no clearing marker, so the log stays at two.
        EXPECT_EQ(raised_.size(), 2u);
    }
    // If the engine is already silent this returns at once; after PlayClip it plays the new clip
    // to its end, which must add no marker either. It relies on engine_ alone, as the player may
    // be gone.
    PlayUntil([] { return false; });
    // Gives a timer that was already due the chance to fire before the final count.
    QTest::qWait(50);
    EXPECT_EQ(raised_.size(), GetParam().cleared ? 3u : 2u) << "raised after the stop";
}

// The last argument takes each case's name as the test's suffix, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Stops, MediaPlayerMarkerStop,
    ::testing::Values(
        StopCase{"Open",
                 [](std::unique_ptr<TMediaPlayer>& player) {
                     player->FileName = "re maior.MID";
                     player->Open();
                 },
                 true},
        StopCase{"Close", [](std::unique_ptr<TMediaPlayer>& player) { player->Close(); }, true},
        StopCase{"PlayClip",
                 [](std::unique_ptr<TMediaPlayer>& player) { player->PlayClip(ChordClipBytes()); },
                 true},
        StopCase{"Destructor", [](std::unique_ptr<TMediaPlayer>& player) { player.reset(); },
                 false}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A clip's markers, as a recording's: each reported with the clip's number as the sound
// rendered for the output reaches it, so none before anything is rendered (as with a
// stalled output); then its end, once, however it ends.
class MediaPlayerClipNews : public MediaPlayerMarkers
{
protected:
    void SetUp() override
    {
        MediaPlayerMarkers::SetUp();
        QObject::connect(&Player(), &TMediaPlayer::ClipMarkerReached, &Player(),
                         [this](unsigned clip, const QString& text) {
                             clipMarkers_.push_back({clip, text, rendered_});
                         });
        // Ends are logged in order of arrival with the clip's number, since a test may start a
        // second clip whose end arrives here too.
        QObject::connect(&Player(), &TMediaPlayer::ClipEnded, &Player(),
                         [this](unsigned clip, TMediaPlayer::ClipEnd end) {
                             ends_.push_back({clip, end});
                         });
    }

    struct ClipMarker
    {
        unsigned clip;
        QString text;
        double at;
    };
    std::vector<ClipMarker> clipMarkers_;
    std::vector<std::pair<unsigned, TMediaPlayer::ClipEnd>> ends_;
};

TEST_F(MediaPlayerClipNews, EachMarkerAsItsSoundIsRenderedThenTheEnd)
{
    const unsigned clip = Player().PlayClip(MarkedRecordingBytes());
    // Nothing rendered yet: not even the marker at the very start.
    QCoreApplication::processEvents();
    EXPECT_TRUE(clipMarkers_.empty());
    PlayUntil([] { return false; });
    // The end is delivered through the event loop after the sound has stopped, so it can arrive
    // later than the loop above returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ends_.empty(); }, 5000));
    ASSERT_EQ(clipMarkers_.size(), 4u);
    for (int chord = 0; chord < 4; ++chord) {
        const ClipMarker& m = clipMarkers_[static_cast<std::size_t>(chord)];
        EXPECT_EQ(m.clip, clip);
        EXPECT_EQ(m.text, QString::fromUtf8(ChordNames[chord]));
        EXPECT_GE(m.at, 0.5 * chord) << chord;
        EXPECT_LT(m.at, 0.5 * (chord + 1)) << chord;
    }
    // Comparing the whole list checks the number, the reason and that there was a single end.
    EXPECT_EQ(ends_, (std::vector<std::pair<unsigned, TMediaPlayer::ClipEnd>>{
                         {clip, TMediaPlayer::ClipEnd::Finished}}));
    // A clip is never a recording's marker.
    EXPECT_TRUE(raised_.empty());
}

// Stopped, replaced by a clip or a recording, or the player opened or closed: the clip's
// end is told once, after the call, and none of its markers after it.
TEST_F(MediaPlayerClipNews, AClipStoppedOrReplacedEndsOnce)
{
    // Each entry receives the clip's number, but StopClip alone uses it; the others end the clip
    // by taking its place or by changing the recording's state.
    const std::vector<std::pair<const char*, std::function<void(unsigned)>>> ways{
        {"StopClip", [this](unsigned clip) { Player().StopClip(clip); }},
        {"another clip", [this](unsigned) { Player().PlayClip(ChordClipBytes()); }},
        {"Play", [this](unsigned) { Player().PlayClick(); }},
        {"Open", [this](unsigned) { Player().Open(); }},
        {"Close", [this](unsigned) { Player().Close(); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        Player().FileName = "do maior.MID";
        Player().Open();
        // Cleared after Open and before the clip starts, so the counts below concern this round
        // alone.
        ends_.clear();
        clipMarkers_.clear();
        // Restarts the count, so each round has the full 20 seconds that PlayUntil allows.
        rendered_ = 0.0;
        const unsigned clip = Player().PlayClip(MarkedRecordingBytes());
        PlayUntil([this] { return clipMarkers_.size() == 2; });
        ASSERT_EQ(clipMarkers_.size(), 2u);
        end(clip);
        // The signal waits for the event loop, so a caller is not called back while still inside
        // StopClip, PlayClip or the rest.
        EXPECT_TRUE(ends_.empty()) << "told within the call that ended it";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ends_.empty(); }, 5000));
        ASSERT_EQ(ends_.size(), 1u);
        EXPECT_EQ(ends_[0].first, clip);
        EXPECT_EQ(ends_[0].second, TMediaPlayer::ClipEnd::Stopped);
        // Plays out what replaced the clip, if anything, to show that the old clip's remaining
        // markers do not appear in it.
        PlayUntil([] { return false; });
        QCoreApplication::processEvents();
        EXPECT_EQ(clipMarkers_.size(), 2u) << "a marker after the end";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !engine_->Playing(); }, 5000));
        QCoreApplication::processEvents();
        // Filtered by number because in the "another clip" round the second clip reports its own
        // end as well.
        const auto ofClip = std::count_if(ends_.begin(), ends_.end(),
                                          [clip](const auto& e) { return e.first == clip; });
        EXPECT_EQ(ofClip, 1);
        Player().Close();
    }
}

// ---- Recordings that cannot be opened ----

struct BadFile
{
    const char* name;
    QString fileName;
    std::function<void()> make; // makes the file in the working directory
    std::string expected;       // what the message must say
};

std::ostream& operator<<(std::ostream& out, const BadFile& c)
{
    return out << c.name;
}

// Fixes the parameter's type, so the cases can pass a braced list, even an empty one.
void WriteBytes(const char* fileName, const testdata::Bytes& bytes)
{
    WriteFile(fileName, bytes);
}

class MediaPlayerBadFile : public MediaPlayerTest, public ::testing::WithParamInterface<BadFile>
{
};

TEST_P(MediaPlayerBadFile, RaisesAClearErrorAndLeavesThePlayerClosedAndSilent)
{
    const BadFile& c = GetParam();
    c.make();
    // A user such as root can read the file in spite of its permissions, so the refusal cannot be
    // provoked. Asked of the system after make() has set the permissions.
    if (std::string(c.name) == "Unreadable" && access("x.MID", R_OK) == 0) {
        GTEST_SKIP() << "this user reads files without read permission (root)";
    }
    // A good recording is sounding first, so the failed Open has to silence and close it, not
    // merely stay closed.
    OpenAndPlay("do maior.MID");

    Player().FileName = c.fileName;
    try {
        Player().Open();
        FAIL() << "opened";
    } catch (const EMCIDeviceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // For the empty name this holds trivially, since an empty string is found in any text; the
        // other cases must quote the name.
        EXPECT_NE(message.find(c.fileName.toStdString()), std::string::npos) << message;
    }
    ExpectClosed(Player());
    EXPECT_TRUE(SilentAfterOneBlock(*engine_));
    // Called directly and so past the disabled button: PlayClick itself must do nothing on a
    // closed player.
    Player().PlayClick();
    ExpectClosed(Player());

    // The player goes on working.
    Player().FileName = "re maior.MID";
    EXPECT_NO_THROW(Player().Open());
    EXPECT_EQ(Player().Mode(), State::Open);
}

using namespace testdata;

// All cases can share the name x.MID because each test has its own directory. NameTooLong needs no
// file: its 304 characters exceed the 255 bytes that common Linux file systems allow for a name.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, MediaPlayerBadFile,
    ::testing::Values(
        BadFile{"EmptyName", "", [] {},
                "Nenhuma gravação foi escolhida: escolha primeiro uma tonalidade."},
        BadFile{"Missing", "x.MID", [] {},
                "Não foi possível abrir a gravação \"x.MID\": o arquivo não existe na pasta"},
        BadFile{"Empty", "x.MID", [] { WriteBytes("x.MID", {}); },
                "Não foi possível abrir a gravação \"x.MID\": o arquivo está vazio."},
        BadFile{"HeaderOnly", "x.MID", [] { WriteBytes("x.MID", Header()); },
                "Não foi possível abrir a gravação \"x.MID\": arquivo danificado: "},
        BadFile{"NotMidi", "x.MID",
                [] {
                    // Six bytes that do not begin with MThd, the mark of a MIDI file.
                    WriteBytes("x.MID", {'R', 'I', 'F', 'F', 0, 0});
                },
                "Não foi possível abrir a gravação \"x.MID\": não é um arquivo MIDI"},
        BadFile{"TruncatedInATrack", "x.MID",
                [] {
                    Bytes bytes = Header() + Track(OneNote + EndOfTrack);
                    // Cuts the last five bytes while the track's declared length stays, so the
                    // track promises more than the file holds.
                    bytes.resize(bytes.size() - 5);
                    WriteBytes("x.MID", bytes);
                },
                "Não foi possível abrir a gravação \"x.MID\": arquivo danificado: "},
        BadFile{"NoteNeverEnds", "x.MID",
                [] {
                    // Starts note 60 at velocity 100 on the first channel and ends the track with
                    // no matching note-off; the message names that note.
                    WriteBytes("x.MID", Header() + Track(Bytes{0x00, 0x90, 60, 100} + EndOfTrack));
                },
                "Não foi possível abrir a gravação \"x.MID\": arquivo danificado: a nota 60"},
        BadFile{"Directory", "x.MID", [] { fs::create_directory("x.MID"); },
                "Não foi possível abrir a gravação \"x.MID\": não é um arquivo comum"},
        BadFile{"Unreadable", "x.MID",
                [] {
                    WriteBytes("x.MID", Header() + Track(OneNote + EndOfTrack));
                    // Taken away after writing, since the file could not be written without
                    // permissions.
                    fs::permissions("x.MID", fs::perms::none);
                },
                "Não foi possível abrir a gravação \"x.MID\": sem permissão de leitura."},
        BadFile{"LinkToItself", "x.MID", [] { fs::create_symlink("x.MID", "x.MID"); },
                "Não foi possível abrir a gravação \"x.MID\": o atalho (link simbólico) aponta "
                "para si mesmo, num ciclo."},
        BadFile{"NameTooLong", QString(300, 'x') + ".MID", [] {},
                "o nome do arquivo é longo demais."},
        BadFile{"Oversized", "x.MID",
                [] {
                    Bytes bytes = Header() + Track(OneNote + EndOfTrack);
                    // One byte past the limit. The content begins as a good recording and is
                    // padded with zeros, so the size is what the message must blame.
                    bytes.resize(MaxMidiFileSize + 1);
                    WriteBytes("x.MID", bytes);
                },
                "Não foi possível abrir a gravação \"x.MID\": o arquivo é grande demais"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// ---- Files the reader accepts that the synthesizer's own reader would refuse ----

struct GoodFile
{
    const char* name;
    testdata::Bytes bytes;
};

std::ostream& operator<<(std::ostream& out, const GoodFile& c)
{
    return out << c.name;
}

class MediaPlayerGoodFile : public MediaPlayerTest, public ::testing::WithParamInterface<GoodFile>
{
};

TEST_P(MediaPlayerGoodFile, PlaysToItsEndWithSound)
{
    WriteFile("x.MID", GetParam().bytes);
    Player().FileName = "x.MID";
    Player().Open();
    Player().PlayClick();
    ASSERT_EQ(Player().Mode(), State::Playing);
    // Ten seconds is far more than these two notes need, so a playback still going then counts as
    // one without an end.
    const Rendered played = RenderUntilEnd(*engine_, 10.0);
    EXPECT_GT(played.peak, AudibleLevel);
    EXPECT_FALSE(engine_->Playing()) << "no end";
    // Reaching the end is not enough: the synthesizer may also stop because it refused the file,
    // which this flag would tell.
    EXPECT_FALSE(engine_->LastPlayback().failed);
    EXPECT_TRUE(WaitUntilOpen());
}

// Two tracks of one note each (middle C, then E a quarter later), 96 ticks a quarter.
const testdata::Bytes FirstTrack = testdata::Track(testdata::OneNote + testdata::EndOfTrack);
// 0x60 is 96 ticks, one quarter: the note 64 starts after one quarter and is released after
// another. In the release the first 64 is the key and the second the velocity.
const testdata::Bytes SecondTrack = testdata::Track(
    testdata::Bytes{0x60, 0x90, 64, 100, 0x60, 0x80, 64, 64} + testdata::EndOfTrack);

// LongHeader declares 12 bytes where 6 are usual, and the six bytes of 0xAA after the known fields
// must be skipped. Unknown chunks are passed over wherever they stand. In the last case even an
// extra MTrk chunk with a single byte is harmless, because the header announced two tracks and
// both have been read.
INSTANTIATE_TEST_SUITE_P(
    GoodFiles, MediaPlayerGoodFile,
    ::testing::Values(
        GoodFile{"Plain", Header(1, 2) + FirstTrack + SecondTrack},
        GoodFile{"LongHeader", testdata::Bytes{'M', 'T', 'h', 'd'} + Be(12, 4) + Be(1, 2) +
                                   Be(2, 2) + Be(96, 2) + testdata::Bytes(6, 0xAA) + FirstTrack +
                                   SecondTrack},
        GoodFile{"UnknownChunkBeforeTheTracks",
                 Header(1, 2) + Chunk("XTRA", {1, 2, 3}) + FirstTrack + SecondTrack},
        GoodFile{"UnknownChunkBetweenTheTracks",
                 Header(1, 2) + FirstTrack + Chunk("XTRA", {}) + SecondTrack},
        GoodFile{"UnknownChunksAfterTheTracks", Header(1, 2) + FirstTrack + SecondTrack +
                                                    Chunk("XTRA", {4}) + Chunk("MTrk", {5})}),
    [](const ::testing::TestParamInfo<GoodFile>& info) { return std::string(info.param.name); });

// ---- The engine cannot start ----

TEST_F(MediaPlayerTest, WithoutASoundfontTheMessageNamesThePackage)
{
    // The engine is made inside Open and not here, so its failure reaches the user as an
    // EMCIDeviceError that also names the recording.
    TMediaPlayer player([] {
        EngineOptions options;
        options.output = EngineOutput::Offline;
        options.soundfonts = {"/nonexistent/default-GM.sf2"};
        return std::make_shared<MidiEngine>(options);
    });
    player.FileName = "do maior.MID";
    try {
        player.Open();
        FAIL() << "opened without a soundfont";
    } catch (const EMCIDeviceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("\"do maior.MID\""), std::string::npos) << message;
        EXPECT_NE(message.find("General MIDI"), std::string::npos) << message;
        EXPECT_NE(message.find("Instale o pacote fluid-soundfont-gm."), std::string::npos)
            << message;
    }
    ExpectClosed(player);
}

// Said once: the next Open, with no sound heard in between, leaves the player closed
// without another box.
TEST_F(MediaPlayerTest, WithoutAnAudioOutputTheFirstOpenSaysSoOnce)
{
    TMediaPlayer player([] {
        EngineOptions options;
        // An output name that does not exist, so the result is the same on machines with and
        // without sound.
        options.drivers = {"no-such-driver"};
        return std::make_shared<MidiEngine>(options);
    });
    player.FileName = "do maior.MID";
    try {
        player.Open();
        FAIL() << "opened without an audio output";
    } catch (const EMCIDeviceError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The detail after it is left out of the comparison.
        EXPECT_EQ(message.rfind("Não foi possível abrir a gravação \"do maior.MID\": nenhuma "
                                "saída de áudio está disponível: a saída no-such-driver não "
                                "existe nesta instalação (detalhe: ",
                                0),
                  0u)
            << message;
    }
    ExpectClosed(player);
    // The second call fails quietly: no exception, yet the player is still closed, as the check
    // below confirms.
    EXPECT_NO_THROW(player.Open()) << "said twice";
    ExpectClosed(player);
}

} // namespace
