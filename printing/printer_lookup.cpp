/*
 * Asks for the printers on a detached thread that shares only a State with its lookup, and keeps
 * the newest lookup in last for Start and Pending. Ask runs outside both locks, so neither they
 * nor Answer wait for the service.
 */
#include "printing/printer_lookup.h"

#include "printing/print_service.h"

#include <mutex>
#include <thread>

namespace printing {

struct PrinterLookup::State
{
    mutable std::mutex mutex;
    std::optional<Printers> answer;
};

namespace {

std::mutex lastMutex;
std::shared_ptr<PrinterLookup> last;

} // namespace

std::shared_ptr<PrinterLookup> PrinterLookup::Start()
{
    // Held until last is replaced, so of two calls at once the second sees the first's lookup.
    const std::lock_guard lock(lastMutex);
    if (last && !last->Answer() && Clock::now() - last->Started() < RetryAfter)
        return last;
    auto state = std::make_shared<State>();
    last = std::make_shared<PrinterLookup>(state, Clock::now());
    std::thread([state] {
        Printers printers = service::Ask();
        const std::lock_guard answered(state->mutex);
        state->answer = std::move(printers);
    }).detach();
    return last;
}

bool PrinterLookup::Pending()
{
    const std::lock_guard lock(lastMutex);
    return last && !last->Answer();
}

std::optional<Printers> PrinterLookup::Answer() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->answer;
}

WithoutPrintService::WithoutPrintService()
{
    service::Silence(true);
}

WithoutPrintService::~WithoutPrintService()
{
    service::Silence(false);
}

} // namespace printing
