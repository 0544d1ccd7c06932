/*
 * Runs a print job on a detached thread and leaves the answer in a State that the thread and the
 * PrintJob share, so either may end first.
 */
#include "printing/print_job.h"

#include "printing/print_service.h"

#include <mutex>
#include <thread>

namespace printing {

struct PrintJob::State
{
    mutable std::mutex mutex;
    std::optional<JobAnswer> answer;
};

bool SendsJobs()
{
    return service::TakesJobs();
}

std::shared_ptr<PrintJob> PrintJob::Send(Job job)
{
    auto state = std::make_shared<State>();
    std::thread([state, job = std::move(job)] {
        JobAnswer answer = service::Submit(job);
        // Locked only after Submit returns, so Answer never waits for the service.
        const std::lock_guard answered(state->mutex);
        state->answer = std::move(answer);
    }).detach();
    return std::make_shared<PrintJob>(state);
}

std::optional<JobAnswer> PrintJob::Answer() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->answer;
}

} // namespace printing
