#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "audio/midi_engine.h"
#include "midi/midi_file.h"

class QTimer;
class QToolButton;

namespace player {

// A recording could not be opened or played. what() is a Portuguese message (UTF-8)
// that says what went wrong and with which file.
class EMCIDeviceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The media player control: a single Play button in front of the MIDI engine.
// Closed (Play disabled) -> Open (Play enabled) -> Playing (Play disabled) -> Open
// again when the recording has ended; the next Play starts from the beginning.
// A clip (a short file made in memory) plays beside that cycle: it stops a playing
// recording, which is left Open and rewound, and changes nothing else.
// Players given the same engine share it: an Open in one stops what another plays.
class TMediaPlayer : public QWidget
{
    Q_OBJECT

public:
    enum class State
    {
        Closed,
        Open,
        Playing
    };

    // How a clip ended.
    enum class ClipEnd
    {
        Finished, // played to its end
        Stopped,  // stopped, or replaced by another sound, before its end
        Failed,   // its audio output could not be had, or the synthesizer could not play it
    };
    Q_ENUM(ClipEnd)

    // Gives the engine, called once on a thread of its own when the player is made (the
    // first Open takes what it gave), and again on this thread by an Open after it
    // failed; by default the program-wide engine with its audio driver.
    using EngineSource = std::function<std::shared_ptr<audio::MidiEngine>()>;

    explicit TMediaPlayer(QWidget* parent = nullptr);
    explicit TMediaPlayer(EngineSource engineSource, QWidget* parent = nullptr);
    // Stops any sound at once; the engine shuts down with its last holder.
    ~TMediaPlayer() override;

    // The recording Open reads, resolved against the working directory; empty at start.
    QString FileName;

    // Closes what is open (silencing it at once), then reads and checks FileName and
    // makes it ready to play. Throws EMCIDeviceError and leaves the player closed.
    // The first Open of an engine also checks that an audio output opens: a refusal
    // that comes at once is thrown here; an output that cannot be had within the
    // engine's bounded time is reported later in the error box, and closes the player.
    // Once that has been said, with no sound heard since, Open leaves the player closed
    // without throwing.
    // Never waits on the sound server.
    void Open();
    // Stops any playback and forgets the recording.
    void Close();
    // What the Play button does: plays the open recording from where it stands (from
    // the beginning once it has ended), sounding once the audio output is up; if the
    // output cannot be had, the error box says why later and Play is enabled again.
    // Never waits on the sound server. Throws EMCIDeviceError.
    void PlayClick();
    // Plays a Standard MIDI File made in memory, checked by the strict reader first,
    // through the same engine. Stops a playing recording, leaving it Open and rewound;
    // a Closed player stays Closed; FileName and the open recording stay. Never waits
    // on the sound server. Throws EMCIDeviceError. Returns the clip's number (never 0).
    unsigned PlayClip(std::vector<std::uint8_t> midiFileBytes);
    // Silences the clip PlayClip numbered `clip` if it is what this player sounded last:
    // a later clip, or a recording played, opened or closed since, is left alone.
    void StopClip(unsigned clip);

    State Mode() const { return state_; }
    QToolButton* PlayButton() const { return playButton_; }
    // The engine, once an Open has created it.
    std::shared_ptr<audio::MidiEngine> Engine() const { return engine_; }

signals:
    // Emitted on this thread while a recording (never a clip) plays: with a marker's
    // text when playback reaches the marker's tick, and with an empty text when the
    // marked sound stops (at its end, on Open, Close and PlayClip). Never emitted by the
    // destructor. Connect it with a context object: the connection goes with either.
    void MarkerReached(const QString& marker);
    // Emitted on this thread for a clip as for a recording, with the clip's number: with
    // each of its markers' texts in turn as the sound rendered for the output reaches
    // the marker's tick (never before: not while the output is stalled or still opening).
    void ClipMarkerReached(unsigned clip, const QString& marker);
    // Emitted once for each clip PlayClip numbered, after the call that ended it has
    // returned: at its end, when it is stopped or replaced (by a clip, a recording played,
    // Open or Close), and when it fails. Never emitted by the destructor.
    void ClipEnded(unsigned clip, player::TMediaPlayer::ClipEnd end);

protected:
    // The first paint starts making the engine, off this thread.
    void paintEvent(QPaintEvent* event) override;

private:
    void SetState(State state);
    void EnsureEngine();
    // Listens to the engine's news and starts the clock that watches for a stalled
    // output: while something sounds or an output is being opened.
    void WatchEngine();
    void StopWatchingEngine();
    // Stops looking at the sound (and the output, unless one is being opened) and lets
    // the audio output go after its grace time.
    void StopWatchingSound();
    // Looks at the sound, the markers and the output: on the engine's news, and on the
    // stall watch's clock.
    void CheckPlayback();
    // News that comes after the watch has stopped is not looked at.
    void CheckIfWatching();
    // An audio output could not be had: what waited for it ends, and the error box
    // says why once the event at hand has been handled, unless it has said so already
    // and no sound has been heard since.
    void ReportOutputFailure(const audio::OutputFailure& failure);
    void ShowErrorLater(const std::string& message);
    // Emits MarkerReached with an empty text if a marker has been reported.
    void ClearMarker();
    // Emits ClipMarkerReached for the sounding clip's markers the engine has passed, or
    // for all that are left.
    void ReportClipMarkers(bool all);
    // The sounding clip has ended: ClipEnded is emitted once the event at hand is over.
    void EndClip(ClipEnd end);

    std::vector<midi::MidiMarker> markers_; // of the open recording
    int marker_ = -1;                       // the last one reported, or -1
    // A recording or clip has been started whose end has not been seen yet.
    bool soundWatched_ = false;
    // The number of the clip this player sounded last, or 0 when a recording has been
    // played, opened or closed since (or none was played).
    unsigned lastClip_ = 0;
    unsigned clipsPlayed_ = 0;
    // The clip whose end has not been reported yet, or 0; its markers, and how many of
    // them have been reported.
    unsigned soundingClip_ = 0;
    std::vector<midi::MidiMarker> clipMarkers_;
    std::size_t clipMarkersReported_ = 0;
    // The first Open's check of the audio output has not come to an end yet.
    bool outputCheck_ = false;

    EngineSource engineSource_;
    // The engine being made off the user-interface thread, until the first Open takes it.
    std::future<std::shared_ptr<audio::MidiEngine>> pendingEngine_;
    bool engineAsked_ = false;
    std::shared_ptr<audio::MidiEngine> engine_;
    QToolButton* playButton_;
    // What StopListening takes while the player listens to the engine's news, else 0.
    unsigned listening_ = 0;
    QTimer* stallWatch_;
    QTimer* outputGrace_;
    State state_ = State::Closed;
};

} // namespace player
