#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace printing {

// What the print service said: its printers, empty when there is no service at all
// (which it tells at once).
struct Printers
{
    std::vector<std::string> names;
    std::string defaultName; // empty when none is the default
};

// One question to the print service, asked on a thread of its own. A service that
// accepts the connection and never answers keeps that thread forever: it is never
// waited for, holds nothing of the caller's, and ends with the process.
class PrinterLookup
{
public:
    using Clock = std::chrono::steady_clock;

    // Asks the service, unless the lookup started last has not been answered yet and
    // is less than RetryAfter old: then that one is returned, so that a stuck service
    // holds a thread for a while, not one a click.
    static std::shared_ptr<PrinterLookup> Start();
    static constexpr std::chrono::seconds RetryAfter{30};

    // Whether the lookup started last still waits for its answer.
    static bool Pending();

    // The answer, once there is one; never waits.
    std::optional<Printers> Answer() const;
    Clock::time_point Started() const { return started_; }

    struct State;
    explicit PrinterLookup(std::shared_ptr<State> state, Clock::time_point started)
        : state_(std::move(state)), started_(started)
    {
    }

private:
    std::shared_ptr<State> state_;
    Clock::time_point started_;
};

// While one lives, this thread's calls to the print service (Qt's printer list and
// print dialog among them) find no service at once instead of asking the real one:
// for opening the print dialog with printing to a file alone when the service does not
// answer. The thread's own choice of service comes back when it ends.
class WithoutPrintService
{
public:
    WithoutPrintService();
    ~WithoutPrintService();
    WithoutPrintService(const WithoutPrintService&) = delete;
    WithoutPrintService& operator=(const WithoutPrintService&) = delete;
};

} // namespace printing
