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

// How often the end of playback is looked for while playing; Play is enabled again
// at most this long after the last voice has died.
constexpr int EndWatchMilliseconds = 10;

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
    case EngineFault::NoAudioOutput:
    case EngineFault::SynthFailed:
        break;
    }
    return "Não foi possível tocar a gravação " + Quoted(fileName) + ": " + reason + ".";
}

} // namespace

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

    endWatch_->setInterval(EndWatchMilliseconds);
    connect(endWatch_, &QTimer::timeout, this, &TMediaPlayer::CheckPlaybackEnd);

    // A failure of Play reaches the application's error box like any event handler's.
    connect(playButton_, &QToolButton::clicked, this,
            [this] { Application->Dispatch([this] { PlayClick(); }); });

    SetState(State::Closed);
}

TMediaPlayer::~TMediaPlayer()
{
    endWatch_->stop();
    if (engine_) {
        engine_->Unload();
    }
}

void TMediaPlayer::Open()
{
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
    try {
        if (!engine_) {
            engine_ = engineSource_();
        }
        engine_->Load(std::move(recording));
    } catch (const MidiEngineError& error) {
        throw EMCIDeviceError(EngineErrorMessage(FileName, error));
    }
    SetState(State::Open);
}

void TMediaPlayer::Close()
{
    endWatch_->stop();
    if (engine_) {
        engine_->Unload();
    }
    SetState(State::Closed);
}

void TMediaPlayer::PlayClick()
{
    if (state_ != State::Open) {
        return;
    }
    try {
        engine_->Play();
    } catch (const MidiEngineError& error) {
        throw EMCIDeviceError(EngineErrorMessage(FileName, error));
    }
    SetState(State::Playing);
    endWatch_->start();
}

void TMediaPlayer::SetState(State state)
{
    state_ = state;
    playButton_->setEnabled(state == State::Open);
}

void TMediaPlayer::CheckPlaybackEnd()
{
    if (state_ == State::Playing && engine_ && !engine_->Playing()) {
        endWatch_->stop();
        SetState(State::Open);
    }
}

} // namespace audio
