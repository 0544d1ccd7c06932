#pragma once

// A sound server of a test's own, which the test may stop, restart or freeze: by
// default the kind the test runs on (TONIVEL_SOUND_SERVER: pulseaudio, the default,
// or pipewire),
// started privately by scripts/pulse-null-sink.sh with one null sink, tonivel_null.
// Once started, and until it goes, the engines created connect to it (PULSE_SERVER).

#include "support/sink_monitor.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace testsupport {

// The kind of server the tests that play sound run on.
inline QString SoundServerKind()
{
    const QString kind = qEnvironmentVariable("TONIVEL_SOUND_SERVER");
    return kind.isEmpty() ? QStringLiteral("pulseaudio") : kind;
}

class PrivateSoundServer
{
public:
    static constexpr const char* Sink = "tonivel_null";

    explicit PrivateSoundServer(QString kind = SoundServerKind())
        : kind_(std::move(kind)), previous_(qgetenv("PULSE_SERVER"))
    {
    }
    ~PrivateSoundServer()
    {
        Script({"stop", dir_.path()});
        qputenv("PULSE_SERVER", previous_);
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the server, again after Stop; true once it answers with its sink the default.
    bool Start()
    {
        const bool started = Script({"start", kind_, dir_.path()});
        qputenv("PULSE_SERVER", Address().toUtf8());
        qunsetenv("PULSE_SINK");
        return started;
    }
    // Stops every process of the server and waits for them to end.
    void Stop() { Script({"halt", dir_.path()}); }
    // Asks every process of the server to end (SIGTERM), without waiting; Stop after.
    void Terminate() const
    {
        QFile pids(dir_.path() + "/pids");
        if (!pids.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& pid : pids.readAll().split('\n'))
            if (!pid.trimmed().isEmpty())
                kill(static_cast<pid_t>(pid.trimmed().toLong()), SIGTERM);
    }
    void Freeze() { Script({"freeze", dir_.path()}); }
    void Thaw() { Script({"thaw", dir_.path()}); }

    QString Address() const { return "unix:" + dir_.path() + "/pulse/native"; }
    // The server's private folder, where PipeWire keeps its own socket.
    QString Folder() const { return dir_.path(); }

    // The indexes of the streams playing into the server.
    QStringList Streams() const
    {
        QStringList streams;
        const auto listed = SinkMonitor::Pactl(Address(), {"list", "short", "sink-inputs"});
        for (const QString& line : listed.value_or(QString()).split('\n', Qt::SkipEmptyParts))
            streams << line.section('\t', 0, 0);
        return streams;
    }

    // A recording of what the server's sink plays.
    std::unique_ptr<SinkMonitor> Monitor() const
    {
        return std::make_unique<SinkMonitor>(QString::fromUtf8(Sink), Address());
    }

private:
    static bool Script(const QStringList& args)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start(QStringLiteral(TONIVEL_SOUND_SERVER_SCRIPT), args);
        return script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit &&
               script.exitCode() == 0;
    }

    QString kind_;
    QByteArray previous_;
    QTemporaryDir dir_;
};

} // namespace testsupport
