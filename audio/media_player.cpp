/*
 * A play button that opens one recording, plays it through an engine obtained on first need and
 * reports the markers that playback passes. Open checks and loads the file, which enables the
 * button. A click starts the engine and a timer, whose CheckPlayback follows the tick until the
 * engine stops and the button comes back. PlayClip sends a passage to the same engine without
 * replacing the loaded recording. Failures of the file or the engine leave here as
 * EMCIDeviceError, worded for the user.
 */
#include "audio/media_player.h"

#include "controls/application.h"

#include <QDir>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <string>

namespace audio {

namespace {

// How often the end of playback and the markers are looked for while something plays;
// Play is enabled again at most this long after the last voice has died.
constexpr int WatchMilliseconds = 10;

// The messages go on after the reason or add their own full stop, so trailing dots and blanks are
// cut: "falhou. ." becomes "falhou".
std::string WithoutFinalStop(std::string reason)
{
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

std::string Quoted(const QString& fileName)
{
    return "\"" + fileName.toStdString() + "\"";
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

std::string EngineErrorMessage(const QString& fileName, const MidiEngineError& error)
{
    const std::string reason = WithoutFinalStop(error.what());
    switch (error.Fault()) {
    case EngineFault::NoSoundfont:
        return "Não foi possível tocar a gravação " + Quoted(fileName) + ": " + reason +
               ". Instale o pacote fluid-soundfont-gm.";
    // These, and faults the switch does not name, such as NotLoaded, get the general sentence
    // below; only a missing soundfont has a remedy to add.
    case EngineFault::NoAudioOutput:
    case EngineFault::SynthFailed:
        break;
    }
    return "Não foi possível tocar a gravação " + Quoted(fileName) + ": " + reason + ".";
}

} // namespace

// The function is passed, not its result, so no engine is created until EnsureEngine calls it.
TMediaPlayer::TMediaPlayer(QWidget* parent) : TMediaPlayer(&MidiEngine::Shared, parent) {}

TMediaPlayer::TMediaPlayer(EngineSource engineSource, QWidget* parent)
    : QWidget(parent), engineSource_(std::move(engineSource)), playButton_(new QToolButton(this)),
      endWatch_(new QTimer(this))
{
    setFixedSize(29, 30);
    playButton_->setGeometry(0, 0, 29, 30);
    playButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    playButton_->setToolTip(QStringLiteral("Tocar a gravação"));
    playButton_->setAccessibleName(QStringLiteral("Tocar a gravação"));
    playButton_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(playButton_);
    setAccessibleName(QStringLiteral("Gravação da tonalidade"));

    endWatch_->setInterval(WatchMilliseconds);
    connect(endWatch_, &QTimer::timeout, this, &TMediaPlayer::CheckPlayback);

    // A failure of Play reaches the application's error box like any event handler's.
    connect(playButton_, &QToolButton::clicked, this,
            [this] { Application->Dispatch([this] { PlayClick(); }); });

    SetState(State::Closed);
}

TMediaPlayer::~TMediaPlayer()
{
    // Unload stops the sound, which could otherwise go on: the engine may be shared and outlive
    // this widget.
    endWatch_->stop();
    if (engine_) {
        engine_->Unload();
    }
}

void TMediaPlayer::EnsureEngine()
{
    // If engineSource_ throws, engine_ stays empty and the next call tries again.
    if (!engine_) {
        engine_ = engineSource_();
    }
}

void TMediaPlayer::Open()
{
    // Closing first means that any failure below leaves the player Closed, with the button
    // disabled and no marker of the former recording.
    Close();
    if (FileName.isEmpty()) {
        throw EMCIDeviceError("Nenhuma gravação foi escolhida: escolha primeiro uma tonalidade.");
    }
    CheckedMidiFile recording;
    try {
        recording = LoadMidiFile(std::filesystem::path(FileName.toStdString()));
    } catch (const MidiFileError& error) {
        throw EMCIDeviceError(FileErrorMessage(FileName, error));
    }
    // Copied before the recording is moved into the engine, and kept aside until Load succeeds, so
    // that markers_ is filled only together with State::Open.
    std::vector<MidiMarker> markers = recording.summary.markers;
    try {
        EnsureEngine();
        engine_->Load(std::move(recording));
    } catch (const MidiEngineError& error) {
        throw EMCIDeviceError(EngineErrorMessage(FileName, error));
    }
    markers_ = std::move(markers);
    SetState(State::Open);
}

// Works in any state, even before an engine exists. Unload also silences a clip, which plays on
// the same engine.
void TMediaPlayer::Close()
{
    endWatch_->stop();
    playingClip_ = false;
    if (engine_) {
        engine_->Unload();
    }
    markers_.clear();
    ClearMarker();
    SetState(State::Closed);
}

void TMediaPlayer::PlayClick()
{
    // State::Open is reached only after Open has loaded a recording, so engine_ is not null past
    // this check.
    if (state_ != State::Open) {
        return;
    }
    try {
        // If this throws, the state has not changed yet: the player is still Open and the button
        // can be tried again.
        engine_->Play();
    } catch (const MidiEngineError& error) {
        playingClip_ = false;
        throw EMCIDeviceError(EngineErrorMessage(FileName, error));
    }
    playingClip_ = false;
    SetState(State::Playing);
    endWatch_->start();
}

void TMediaPlayer::PlayClip(std::vector<std::uint8_t> midiFileBytes)
{
    CheckedMidiFile clip;
    try {
        // Checked before anything is stopped: malformed bytes are reported while a playing
        // recording goes on.
        clip.summary = CheckMidi(midiFileBytes);
    } catch (const MidiFileError& error) {
        throw EMCIDeviceError(
            "Não foi possível tocar o trecho musical: " + WithoutFinalStop(error.what()) + ".");
    }
    clip.bytes = std::move(midiFileBytes);
    // The recording stops here whatever happens next: it stays open, rewound.
    if (state_ == State::Playing) {
        endWatch_->stop();
        if (engine_) {
            engine_->Stop();
        }
        ClearMarker();
        SetState(State::Open);
    }
    try {
        EnsureEngine();
        engine_->PlayClip(clip);
    } catch (const MidiEngineError& error) {
        playingClip_ = false;
        throw EMCIDeviceError(
            "Não foi possível tocar o trecho musical: " + WithoutFinalStop(error.what()) + ".");
    }
    playingClip_ = true;
    // The timer serves a clip too, but as the state is not Playing, CheckPlayback only waits for
    // its end and reports no markers. A Closed player stays Closed, so its button remains
    // disabled.
    endWatch_->start();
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
    // Reset before the call, so that a handler that comes back here finds nothing to clear. -1
    // means that no marker is shown.
    marker_ = -1;
    if (OnMarker) {
        OnMarker(QString());
    }
}

void TMediaPlayer::CheckPlayback()
{
    // Covers the natural end as well as an engine stopped elsewhere, for instance by an output
    // failure. The timer stops itself here.
    if (!engine_ || !engine_->Playing()) {
        endWatch_->stop();
        playingClip_ = false;
        ClearMarker();
        if (state_ == State::Playing) {
            SetState(State::Open);
        }
        return;
    }
    if (state_ != State::Playing || markers_.empty()) {
        return;
    }
    // The last marker at or before the player's tick; markers are ordered by tick.
    const long long tick = engine_->PlaybackTick();
    // With markers at ticks 0, 480 and 960 and the tick at 500, the loop ends with index 1. Before
    // the first block is rendered the tick is -1, and current stays -1.
    int current = -1;
    while (current + 1 < static_cast<int>(markers_.size()) &&
           markers_[static_cast<std::size_t>(current + 1)].tick <= tick) {
        ++current;
    }
    // Each marker is reported at most once per playback. If several were passed since the last
    // look, only the latest is reported.
    if (current > marker_) {
        marker_ = current;
        if (OnMarker) {
            OnMarker(QString::fromStdString(markers_[static_cast<std::size_t>(current)].text));
        }
    }
}

} // namespace audio
