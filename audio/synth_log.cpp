#include "audio/synth_log.h"

#include "audio/platform.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace audio {

namespace {

struct LogState
{
    std::mutex mutex; // guards the two below
    std::vector<ThreadErrors*> watchers;
    std::string lastError;
};

// Never destroyed: a thread opening or closing a driver is left to run on when the
// process ends (its sound server may not answer), and may still log or let its
// ThreadErrors go after the static objects have been destroyed.
LogState& Log()
{
    static LogState* const state = new LogState;
    return *state;
}

} // namespace

// Runs on whichever thread the library logs from: the user-interface thread, a thread
// opening a driver, or a driver's thread that gives up.
void KeepSynthError(int, const char* message, void*)
{
    if (message == nullptr) {
        return;
    }
    const std::thread::id self = std::this_thread::get_id();
    LogState& log = Log();
    std::lock_guard lock(log.mutex);
    log.lastError = message;
    for (ThreadErrors* watcher : log.watchers) {
        if (watcher->thread_.load(std::memory_order_acquire) == self) {
            std::lock_guard own(watcher->mutex_);
            watcher->last_ = message;
            watcher->count_.fetch_add(1, std::memory_order_release);
        }
    }
}

namespace {

// The ALSA library, which the synthesizer's ALSA driver uses, prints its errors on
// standard error (eight lines for each attempt on a machine without a sound card):
// they are kept like the synthesizer's own, for the error box's detail.
void KeepAlsaError(const char*, int, const char*, int, const char* format, ...)
{
    char message[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    KeepSynthError(FLUID_ERR, message, nullptr);
}

void QuietAlsaLog()
{
    // Only if the synthesizer's library brought it in (never on Windows); its header is
    // not needed.
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto setHandler = reinterpret_cast<int (*)(Handler)>(
            platform::LoadedLibraryFunction("libasound.so.2", "snd_lib_error_set_handler"))) {
        setHandler(&KeepAlsaError);
    }
}

} // namespace

void QuietSynthLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, level <= FLUID_ERR ? KeepSynthError : nullptr, nullptr);
        }
        QuietAlsaLog();
    });
}

std::string LastSynthError()
{
    LogState& log = Log();
    std::lock_guard lock(log.mutex);
    return log.lastError;
}

ThreadErrors::ThreadErrors() : thread_(std::this_thread::get_id())
{
    LogState& log = Log();
    std::lock_guard lock(log.mutex);
    log.watchers.push_back(this);
}

ThreadErrors::~ThreadErrors()
{
    LogState& log = Log();
    std::lock_guard lock(log.mutex);
    std::erase(log.watchers, this);
}

std::string ThreadErrors::Last() const
{
    std::lock_guard lock(mutex_);
    return last_;
}

} // namespace audio
