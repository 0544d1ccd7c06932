#include "printing/print_service.h"

#ifndef _WIN32
#include <cups/cups.h>
#endif

namespace printing::service {

#ifdef _WIN32

// The printers are the local spooler's, which answers at once: Qt lists them itself and
// its print dialog talks to the spooler as it is, so the lookup has nothing to wait for.
Printers Ask()
{
    return {};
}

void Silence(bool) {}

#else

Printers Ask()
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

void Silence(bool off)
{
    // A local socket that is not there makes every request fail at once, as with no
    // service installed; none brings back the one the environment or configuration names.
    cupsSetServer(off ? "/nonexistent/tonivel-no-print-service" : nullptr);
}

#endif

} // namespace printing::service
