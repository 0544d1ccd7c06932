#pragma once

// How much memory the test process holds. Under the address sanitizer the live heap,
// counted exactly: resident memory there also holds the sanitizer's own bookkeeping
// (freed blocks kept in quarantine, allocation stacks), which only grows. Elsewhere
// resident memory, what a user sees.

#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define TONIVEL_LIVE_HEAP 1
#endif

namespace testsupport {

inline long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The live heap under the address sanitizer, else resident memory, in bytes.
inline long MemoryInUse()
{
#ifdef TONIVEL_LIVE_HEAP
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    return ResidentBytes();
#endif
}

} // namespace testsupport
