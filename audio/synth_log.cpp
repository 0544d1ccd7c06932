#include "audio/synth_log.h"

#include <fluidsynth.h>

#include <algorithm>
#include <vector>

namespace audio {

namespace {

std::mutex logMutex; // guards the two below
std::vector<ThreadErrors*> watchers;
std::string lastError;

} // namespace

// Runs on whichever thread the library logs from: the user-interface thread, a thread
// opening a driver, or a driver's thread that gives up.
void KeepSynthError(int, const char* message, void*)
{
    if (message == nullptr) {
        return;
    }
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard lock(logMutex);
    lastError = message;
    for (ThreadErrors* watcher : watchers) {
        if (watcher->thread_.load(std::memory_order_acquire) == self) {
            std::lock_guard own(watcher->mutex_);
            watcher->last_ = message;
            watcher->count_.fetch_add(1, std::memory_order_release);
        }
    }
}

void QuietSynthLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, level <= FLUID_ERR ? KeepSynthError : nullptr, nullptr);
        }
    });
}

std::string LastSynthError()
{
    std::lock_guard lock(logMutex);
    return lastError;
}

ThreadErrors::ThreadErrors() : thread_(std::this_thread::get_id())
{
    std::lock_guard lock(logMutex);
    watchers.push_back(this);
}

ThreadErrors::~ThreadErrors()
{
    std::lock_guard lock(logMutex);
    watchers.erase(std::remove(watchers.begin(), watchers.end(), this), watchers.end());
}

std::string ThreadErrors::Last() const
{
    std::lock_guard lock(mutex_);
    return last_;
}

} // namespace audio
