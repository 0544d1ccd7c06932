#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace printing {

// A document for one of the print service's printers, with the job's options as the
// print dialog chose them, named and valued as the service spells them ("copies", "2").
struct Job
{
    std::string printer; // the service's name for it, without an instance
    std::string title;
    std::string pdf; // the document, a PDF
    std::vector<std::pair<std::string, std::string>> options;
};

// What the service said of a job.
struct JobAnswer
{
    int id = 0; // the service's number for the job; 0 when it was not taken
    // When it was not taken: a Portuguese sentence that names the cause, with the
    // service's own words only as a detail.
    std::string failure;
    // When it was not taken because the service wants a password, which is never asked
    // for on the job's thread.
    bool needsPassword = false;
};

// Whether pages are sent to printers through PrintJob here. Not on Windows, where Qt's
// printer hands them to the local spooler itself, which answers at once.
bool SendsJobs();

// One job handed to the print service on a thread of its own, as a PrinterLookup asks:
// a service that stops answering while the page travels keeps only that thread, which
// is never waited for, holds nothing of the caller's and ends with the process (the
// job, not yet taken, with it).
class PrintJob
{
public:
    static std::shared_ptr<PrintJob> Send(Job job);

    // The answer, once there is one; never waits.
    std::optional<JobAnswer> Answer() const;

    struct State;
    explicit PrintJob(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

} // namespace printing
