#pragma once

// What the private sound server plays, for the tests that listen to the program: a
// null sink of the test process's own, made the default for the engine it will
// create, and a recording of its monitor with parec as 16-bit stereo frames.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace testsupport {

class SinkMonitor
{
public:
    static constexpr int Rate = 44100;
    // 16-bit samples: -60 dBFS and -40 dBFS.
    static constexpr int SilentBelow = 33;
    static constexpr int AudibleAbove = 328;

    // Adds the sink and makes it the default of the engines created from now on
    // (the sound server's client library reads PULSE_SINK when the engine connects).
    SinkMonitor() : sink_(QStringLiteral("tonivel_test_%1").arg(QCoreApplication::applicationPid()))
    {
        QProcess pactl;
        pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=" + sink_});
        if (pactl.waitForFinished(10000) && pactl.exitCode() == 0)
            module_ = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        qputenv("PULSE_SINK", sink_.toUtf8());
    }
    ~SinkMonitor()
    {
        parec_.kill();
        parec_.waitForFinished(5000);
        qunsetenv("PULSE_SINK");
        if (!module_.isEmpty())
            QProcess::execute("pactl", {"unload-module", module_});
    }
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Starts recording; false if the sink or the recording could not be made.
    bool Start()
    {
        if (module_.isEmpty())
            return false;
        parec_.start("parec", {"--device=" + sink_ + ".monitor", "--raw", "--format=s16le",
                               "--rate=44100", "--channels=2", "--latency-msec=20"});
        return parec_.waitForStarted(5000) && WaitForFrames(Rate / 10);
    }

    // Waits until at least `frames` frames have been recorded in all.
    bool WaitForFrames(qint64 frames, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                Read();
                return Frames() >= frames;
            },
            timeoutMs);
    }

    // Waits until a sample above `level` is recorded from `fromFrame` on; its frame, or -1.
    qint64 WaitForSound(int level, qint64 fromFrame, int timeoutMs)
    {
        qint64 found = -1;
        (void)QTest::qWaitFor(
            [&] {
                Read();
                found = FirstAbove(level, fromFrame);
                return found >= 0;
            },
            timeoutMs);
        return found;
    }

    qint64 Frames()
    {
        Read();
        return data_.size() / BytesPerFrame;
    }

    // The frame of the last sample above `level` from `fromFrame` on, or fromFrame - 1.
    qint64 LastAbove(int level, qint64 fromFrame)
    {
        Read();
        for (qint64 i = Frames() * 2 - 1; i >= fromFrame * 2; --i)
            if (std::abs(static_cast<int>(Sample(i))) > level)
                return i / 2;
        return fromFrame - 1;
    }

    // The loudest sample (absolute) of the frames from `fromFrame` up to `toFrame`.
    int PeakBetween(qint64 fromFrame, qint64 toFrame)
    {
        Read();
        int peak = 0;
        for (qint64 i = std::max<qint64>(fromFrame, 0) * 2; i < std::min(toFrame, Frames()) * 2;
             ++i)
            peak = std::max(peak, std::abs(static_cast<int>(Sample(i))));
        return peak;
    }

private:
    static constexpr int BytesPerFrame = 2 * sizeof(std::int16_t);

    void Read() { data_ += parec_.readAllStandardOutput(); }

    std::int16_t Sample(qint64 index) const
    {
        std::int16_t value;
        std::memcpy(&value, data_.constData() + index * sizeof value, sizeof value);
        return value;
    }

    qint64 FirstAbove(int level, qint64 fromFrame) const
    {
        for (qint64 i = std::max<qint64>(fromFrame, 0) * 2; i < data_.size() / 2; ++i)
            if (std::abs(static_cast<int>(Sample(i))) > level)
                return i / 2;
        return -1;
    }

    QString sink_;
    QString module_;
    QProcess parec_;
    QByteArray data_;
};

} // namespace testsupport
