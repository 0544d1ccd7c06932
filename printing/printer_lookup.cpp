#include "printing/printer_lookup.h"

#include <cups/cups.h>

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

Printers AskService()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests(&dests);
    Printers printers;
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance)
            continue;
        printers.names.emplace_back(dests[i].name);
        if (dests[i].is_default)
            printers.defaultName = dests[i].name;
    }
    cupsFreeDests(count, dests);
    return printers;
}

} // namespace

std::shared_ptr<PrinterLookup> PrinterLookup::Start()
{
    const std::lock_guard lock(lastMutex);
    if (last && !last->Answer() && Clock::now() - last->Started() < RetryAfter)
        return last;
    auto state = std::make_shared<State>();
    last = std::make_shared<PrinterLookup>(state, Clock::now());
    std::thread([state] {
        Printers printers = AskService();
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
    // A local socket that is not there: every request fails at once, as with no
    // service installed.
    cupsSetServer("/nonexistent/tonivel-no-print-service");
}

WithoutPrintService::~WithoutPrintService()
{
    // Back to the service the environment or the system's configuration names.
    cupsSetServer(nullptr);
}

} // namespace printing
