#pragma once

#include "printing/printer_lookup.h"

// The one place that differs by system: how the print service is asked and turned off.
namespace printing::service {

// Asks the system's print service for its printers; may block for as long as it takes
// the service to answer.
Printers Ask();

// Makes this thread's later requests find no service at once (off), or the one the
// environment or the system names again.
void Silence(bool off);

} // namespace printing::service
