#pragma once

// What the synthesizer library logs. Nothing of it reaches the terminal; its errors are
// kept for our own messages, each for the thread of ours on which it was logged, so
// that a driver's error never counts against another driver.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace audio {

// Sends the library's errors here and drops its other messages (at once, so that no
// text is formatted on the audio thread). Safe to call more than once.
void QuietSynthLog();

// The library's last error on any thread, for the module's entry (empty if none).
std::string LastSynthError();

// The errors the library logs on one thread while this is alive: the thread that
// creates it, or the one given to Watch later (a driver's thread, known only once it
// renders).
class ThreadErrors
{
public:
    ThreadErrors();
    ~ThreadErrors();
    ThreadErrors(const ThreadErrors&) = delete;
    ThreadErrors& operator=(const ThreadErrors&) = delete;

    // Never allocates: called on the audio thread.
    void Watch(std::thread::id thread) { thread_.store(thread, std::memory_order_release); }
    unsigned Count() const { return count_.load(std::memory_order_acquire); }
    std::string Last() const;

private:
    friend void KeepSynthError(int level, const char* message, void*);

    std::atomic<std::thread::id> thread_;
    std::atomic<unsigned> count_{0};
    mutable std::mutex mutex_;
    std::string last_;
};

} // namespace audio
