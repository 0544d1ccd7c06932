#pragma once

// What the benchmarks share: durations in milliseconds, the median, least and greatest
// of a measure's runs printed as a table's rows, and waits that handle events meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct Summary
{
    double median = 0, min = 0, max = 0;
    std::size_t count = 0;
};

inline Summary Summarise(std::vector<double> values)
{
    Summary summary;
    if (values.empty())
        return summary;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    summary.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    summary.min = values.front();
    summary.max = values.back();
    summary.count = n;
    return summary;
}

// A table of measures: its label column `width` characters wide, then the median, least
// and greatest of the runs, their count, the unit and what is aimed at.
inline void PrintTableHeader(int width)
{
    std::printf("  %-*s %9s %9s %9s %4s  %-3s %s\n", width, "", "median", "min", "max", "n", "",
                "target");
}

inline void PrintRow(int width, const std::string& what, const Summary& s, const char* unit,
                     const std::string& target)
{
    std::printf("  %-*s %9.2f %9.2f %9.2f %4zu  %-3s %s\n", width, what.c_str(), s.median, s.min,
                s.max, s.count, unit, target.c_str());
}

// Handles events until `done` holds or `timeoutMs` has passed.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

// Waits up to 50 ms, a different time each call, so that what is timed next falls
// anywhere in a sound server's cycle, as a person's click does, and not at the same
// point every run. The same times in every run of the benchmark.
class RandomPause
{
public:
    void Wait()
    {
        WaitFor([] { return false; }, std::uniform_int_distribution(0, 50)(random_));
    }

private:
    std::mt19937 random_{12345};
};

} // namespace bench
