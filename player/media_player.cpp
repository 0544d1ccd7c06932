#include "player/media_player.h"

#include "controls/application.h"

#include <QDir>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace player {

using audio::EngineFault;
using audio::MidiEngine;
using audio::MidiEngineError;
using midi::CheckedMidiSummary;
using midi::CheckMidi;
using midi::LoadMidiFile;
using midi::MidiFault;
using midi::MidiFileError;
using midi::MidiMarker;

namespace {

// What the engine does (a marker passed, the sound ended, an output opened or could not
// be had) reaches the player as news, at once. Two things send no news: a sound server
// that has stopped asking for sound, and an opening that has run past its time. Only a
// clock tells those, so while something sounds or an output opens the output is also
// looked at this often, and a stall is noticed within StalledAfter and one such look.
// Nothing is looked at while nothing plays.
constexpr std::chrono::milliseconds StallWatchInterval = audio::StalledAfter / 7;

// How long the audio output stays open after the sound has stopped. A student replays
// a recording or hears chord after chord within a few seconds: within this time the
// next sound needs no new stream from the sound server. Past it, the program holds no
// stream, no audio thread and no timer, so that the sound card can suspend.
constexpr int OutputGraceMilliseconds = 4000;

// How long the first Open waits for every audio driver to refuse, which on a system
// without any sound output they do at once. A sound server that takes longer is not
// waited for: the answer comes later, in the error box.
constexpr std::chrono::milliseconds QuickRefusal{50};

enum class Step
{
    Open,
    Play
};

std::string WithoutFinalStop(std::string reason)
{
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

std::string Quoted(const QString& fileName)
{
    // Appended piece by piece: GCC 12 warns wrongly about "\"" + std::string&& (-Wrestrict).
    std::string quoted(1, '"');
    quoted += fileName.toStdString();
    quoted += '"';
    return quoted;
}

std::string FileErrorMessage(const QString& fileName, const MidiFileError& error)
{
    std::string message = "Não foi possível abrir a gravação " + Quoted(fileName) + ": " +
                          WithoutFinalStop(error.what());
    // A name without a folder is looked up in the working directory: say which one.
    if (error.Fault() == MidiFault::Missing &&
        std::filesystem::path(fileName.toStdString()).is_relative()) {
        message += " na pasta \"" + QDir::currentPath().toStdString() + "\"";
    }
    return message + ".";
}

std::string EngineErrorMessage(Step step, const std::string& what, const MidiEngineError& error)
{
    std::string message =
        std::string(step == Step::Open ? "Não foi possível abrir " : "Não foi possível tocar ") +
        what + ": " + WithoutFinalStop(error.what()) + ".";
    if (error.Fault() == EngineFault::NoSoundfont) {
        message += " Instale o pacote fluid-soundfont-gm.";
    }
    return message;
}

std::string RecordingErrorMessage(Step step, const QString& fileName, const MidiEngineError& error)
{
    return EngineErrorMessage(step, "a gravação " + Quoted(fileName), error);
}

} // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent) : TMediaPlayer(&MidiEngine::Shared, parent) {}

TMediaPlayer::TMediaPlayer(EngineSource engineSource, QWidget* parent)
    : QWidget(parent), engineSource_(std::move(engineSource)), playButton_(new QToolButton(this)),
      stallWatch_(new QTimer(this)), outputGrace_(new QTimer(this))
{
    setFixedSize(29, 30);
    playButton_->setGeometry(0, 0, 29, 30);
    playButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    playButton_->setToolTip(QStringLiteral("Tocar a gravação"));
    playButton_->setAccessibleName(QStringLiteral("Tocar a gravação"));
    playButton_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(playButton_);
    setAccessibleName(QStringLiteral("Gravação da tonalidade"));

    stallWatch_->setInterval(StallWatchInterval);
    connect(stallWatch_, &QTimer::timeout, this, &TMediaPlayer::CheckPlayback);
    outputGrace_->setSingleShot(true);
    outputGrace_->setInterval(OutputGraceMilliseconds);
    connect(outputGrace_, &QTimer::timeout, this, [this] {
        if (engine_) {
            engine_->CloseIdleOutput();
        }
    });

    // A failure of Play reaches the application's error box like any event handler's.
    connect(playButton_, &QToolButton::clicked, this,
            [this] { Application->Dispatch([this] { PlayClick(); }); });

    SetState(State::Closed);
}

// The synthesizer's module and its soundfont are file work (35-80 ms): they are loaded
// off this thread, so that the first key choice does not wait. Not before the window has
// been painted once: loading the module's libraries then would hold up the window's own
// start (the dynamic loader works for one thread at a time). The source is called on
// that thread alone, and nothing else of the player is.
void TMediaPlayer::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (engineAsked_) {
        return;
    }
    engineAsked_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!engine_ && !pendingEngine_.valid()) {
            pendingEngine_ = std::async(std::launch::async, engineSource_);
        }
    });
}

TMediaPlayer::~TMediaPlayer()
{
    StopWatchingEngine();
    if (engine_) {
        engine_->Unload();
    }
}

void TMediaPlayer::EnsureEngine()
{
    if (engine_) {
        return;
    }
    if (pendingEngine_.valid()) {
        // Usually made long since; a failure is thrown here, and the next Open tries
        // again on this thread.
        engine_ = pendingEngine_.get();
        return;
    }
    engine_ = engineSource_();
}

void TMediaPlayer::WatchEngine()
{
    if (listening_ == 0) {
        listening_ = engine_->Listen([this] {
            QMetaObject::invokeMethod(this, &TMediaPlayer::CheckIfWatching, Qt::QueuedConnection);
        });
        // What the engine did before the listening began is looked at too.
        QMetaObject::invokeMethod(this, &TMediaPlayer::CheckIfWatching, Qt::QueuedConnection);
    }
    stallWatch_->start();
}

void TMediaPlayer::StopWatchingEngine()
{
    stallWatch_->stop();
    if (listening_ != 0) {
        engine_->StopListening(listening_);
        listening_ = 0;
    }
}

void TMediaPlayer::CheckIfWatching()
{
    if (listening_ != 0) {
        CheckPlayback();
    }
}

void TMediaPlayer::StopWatchingSound()
{
    soundWatched_ = false;
    if (!engine_ || !engine_->OutputOpening()) {
        StopWatchingEngine();
    }
    if (engine_ && engine_->OutputOpen()) {
        outputGrace_->start();
    }
}

void TMediaPlayer::ShowErrorLater(const std::string& message)
{
    QTimer::singleShot(
        0, this, [message] { Application->Dispatch([&] { throw EMCIDeviceError(message); }); });
}

void TMediaPlayer::Open()
{
    Close();
    if (FileName.isEmpty()) {
        throw EMCIDeviceError("Nenhuma gravação foi escolhida: escolha primeiro uma tonalidade.");
    }
    CheckedMidiSummary recording;
    try {
        recording = LoadMidiFile(std::filesystem::path(FileName.toStdString()));
    } catch (const MidiFileError& error) {
        throw EMCIDeviceError(FileErrorMessage(FileName, error));
    }
    std::vector<MidiMarker> markers = recording.summary.markers;
    try {
        EnsureEngine();
        // Until an output has once been opened on the engine, Open tells when there is
        // none, by opening one and closing it again; later Opens leave that to Play,
        // which reports it the same way.
        if (!engine_->OutputSeen() && !engine_->OutputOpen() && !engine_->OutputOpening()) {
            if (!engine_->ProbeOutput(QuickRefusal)) {
                // No output, as the error box has said: Play stays disabled.
                return;
            }
            outputCheck_ = engine_->OutputOpening();
        }
        engine_->Load(std::move(recording));
    } catch (const MidiEngineError& error) {
        throw EMCIDeviceError(RecordingErrorMessage(Step::Open, FileName, error));
    }
    markers_ = std::move(markers);
    SetState(State::Open);
    if (outputCheck_) {
        WatchEngine();
    }
}

void TMediaPlayer::Close()
{
    if (engine_) {
        engine_->Unload();
    }
    EndClip(ClipEnd::Stopped);
    lastClip_ = 0;
    StopWatchingSound();
    markers_.clear();
    ClearMarker();
    SetState(State::Closed);
}

void TMediaPlayer::PlayClick()
{
    if (state_ != State::Open) {
        return;
    }
    outputGrace_->stop();
    outputCheck_ = false;
    EndClip(ClipEnd::Stopped);
    try {
        engine_->Play();
    } catch (const MidiEngineError& error) {
        StopWatchingSound();
        throw EMCIDeviceError(RecordingErrorMessage(Step::Play, FileName, error));
    }
    lastClip_ = 0;
    SetState(State::Playing);
    soundWatched_ = true;
    WatchEngine();
}

unsigned TMediaPlayer::PlayClip(std::vector<std::uint8_t> midiFileBytes)
{
    CheckedMidiSummary clip;
    try {
        clip.summary = CheckMidi(midiFileBytes);
    } catch (const MidiFileError& error) {
        throw EMCIDeviceError(
            "Não foi possível tocar o trecho musical: " + WithoutFinalStop(error.what()) + ".");
    }
    // The recording stops here whatever happens next: it stays open, rewound.
    if (state_ == State::Playing) {
        if (engine_) {
            engine_->Stop();
        }
        StopWatchingSound();
        ClearMarker();
        SetState(State::Open);
    }
    outputGrace_->stop();
    outputCheck_ = false;
    EndClip(ClipEnd::Stopped);
    try {
        EnsureEngine();
        engine_->PlayClip(clip);
    } catch (const MidiEngineError& error) {
        StopWatchingSound();
        throw EMCIDeviceError(EngineErrorMessage(Step::Play, "o trecho musical", error));
    }
    soundWatched_ = true;
    WatchEngine();
    lastClip_ = ++clipsPlayed_ == 0 ? ++clipsPlayed_ : clipsPlayed_;
    soundingClip_ = lastClip_;
    clipMarkers_ = std::move(clip.summary.markers);
    clipMarkersReported_ = 0;
    return lastClip_;
}

void TMediaPlayer::StopClip(unsigned clip)
{
    if (clip == 0 || clip != lastClip_ || !engine_) {
        return;
    }
    lastClip_ = 0;
    EndClip(ClipEnd::Stopped);
    // The engine tells of the end, as at a clip's own end.
    engine_->Stop();
}

void TMediaPlayer::EndClip(ClipEnd end)
{
    if (soundingClip_ == 0) {
        return;
    }
    const unsigned clip = std::exchange(soundingClip_, 0);
    clipMarkers_.clear();
    clipMarkersReported_ = 0;
    // Told after the call that ended it, so that whoever plays the next sound meanwhile
    // hears of the old one's end only once it has the new one's number.
    QMetaObject::invokeMethod(
        this, [this, clip, end] { emit ClipEnded(clip, end); }, Qt::QueuedConnection);
}

void TMediaPlayer::ReportClipMarkers(bool all)
{
    const unsigned clip = soundingClip_;
    const long long tick = all ? std::numeric_limits<long long>::max() : engine_->PlaybackTick();
    // Each in turn; a receiver may play something else meanwhile, which ends this clip.
    while (clip != 0 && soundingClip_ == clip && clipMarkersReported_ < clipMarkers_.size() &&
           clipMarkers_[clipMarkersReported_].tick <= tick) {
        const QString text = QString::fromStdString(clipMarkers_[clipMarkersReported_].text);
        ++clipMarkersReported_;
        emit ClipMarkerReached(clip, text);
    }
}

void TMediaPlayer::SetState(State state)
{
    state_ = state;
    playButton_->setEnabled(state == State::Open);
}

void TMediaPlayer::ClearMarker()
{
    if (marker_ < 0) {
        return;
    }
    marker_ = -1;
    emit MarkerReached(QString());
}

void TMediaPlayer::ReportOutputFailure(const audio::OutputFailure& outputFailure)
{
    const MidiEngineError& failure = outputFailure.error;
    std::string message;
    if (state_ == State::Playing) {
        message = RecordingErrorMessage(Step::Play, FileName, failure);
    } else if (soundWatched_) {
        message = EngineErrorMessage(Step::Play, "o trecho musical", failure);
    } else if (outputCheck_) {
        message = RecordingErrorMessage(Step::Open, FileName, failure);
    }
    const bool checking = outputCheck_ && !soundWatched_;
    outputCheck_ = false;
    EndClip(ClipEnd::Failed);
    StopWatchingSound();
    ClearMarker();
    if (state_ == State::Playing) {
        SetState(State::Open);
    } else if (checking) {
        // As when the first Open finds no output at once.
        Close();
    }
    // Said once: again only after a sound has been heard in between.
    if (!message.empty() && !outputFailure.toldBefore) {
        ShowErrorLater(message);
    }
}

void TMediaPlayer::CheckPlayback()
{
    if (!engine_) {
        stallWatch_->stop();
        return;
    }
    engine_->DropStalledOutput();
    if (std::optional<audio::OutputFailure> failure = engine_->TakeOutputFailure()) {
        ReportOutputFailure(*failure);
        return;
    }
    if (!soundWatched_) {
        // Only an output being opened is watched; once open, it goes after the grace time.
        if (!engine_->OutputOpening()) {
            outputCheck_ = false;
            StopWatchingEngine();
            if (engine_->OutputOpen() && !outputGrace_->isActive()) {
                outputGrace_->start();
            }
        }
        return;
    }
    if (!engine_->Playing()) {
        const bool wasRecording = state_ == State::Playing;
        const audio::PlaybackTimes times = engine_->LastPlayback();
        // A clip played to its end has passed all its markers: those not reported yet
        // come first.
        if (times.ended && !times.failed) {
            ReportClipMarkers(true);
        }
        EndClip(times.failed  ? ClipEnd::Failed
                : times.ended ? ClipEnd::Finished
                              : ClipEnd::Stopped);
        StopWatchingSound();
        ClearMarker();
        if (wasRecording) {
            SetState(State::Open);
        }
        // The synthesizer's player gave up on a file it was given: never a silent no-op.
        if (times.failed) {
            ShowErrorLater(wasRecording ? "Não foi possível tocar a gravação " + Quoted(FileName) +
                                              ": o sintetizador não conseguiu ler o arquivo."
                                        : "Não foi possível tocar o trecho musical: o "
                                          "sintetizador não conseguiu ler o arquivo.");
        }
        return;
    }
    if (soundingClip_ != 0) {
        ReportClipMarkers(false);
        return;
    }
    if (state_ != State::Playing || markers_.empty()) {
        return;
    }
    // The last marker at or before the player's tick; markers are ordered by tick.
    const long long tick = engine_->PlaybackTick();
    int current = -1;
    while (current + 1 < static_cast<int>(markers_.size()) &&
           markers_[static_cast<std::size_t>(current + 1)].tick <= tick) {
        ++current;
    }
    if (current > marker_) {
        marker_ = current;
        emit MarkerReached(
            QString::fromStdString(markers_[static_cast<std::size_t>(current)].text));
    }
}

} // namespace player
