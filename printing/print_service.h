#pragma once

#include "printing/print_job.h"
#include "printing/printer_lookup.h"

// The one place that differs by system: how the print service is asked and turned off.
namespace printing::service {

// Asks the system's print service for its printers; may block for as long as it takes
// the service to answer.
Printers Ask();

// Makes this thread's later requests find no service at once (off), or the one the
// environment or the system names again.
void Silence(bool off);

// Whether Submit hands jobs to the service here.
bool TakesJobs();

// Hands the job to the service and waits for it to be taken; may block for as long as
// the service takes to answer. Never asks for a password: a service that wants one
// gets none, and the answer says so (needsPassword).
JobAnswer Submit(const Job& job);

} // namespace printing::service
