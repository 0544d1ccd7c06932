#pragma once

// How the synthesizer module's own threads tell the engine's owner that something has
// happened, without waiting on it: a count that goes up with each piece of news, and a
// thread that sleeps on the count until it moves and then calls the owner's listeners.
// Both live in the module: the standard library keeps its count of sleepers on an
// atomic in each module of its own, and a wake told from one module would not see a
// thread sleeping in another.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace audio {

class EngineNews
{
public:
    // Any thread, the audio driver's included: an atomic increment and, only while a
    // watcher sleeps on the count, one wake of it (a futex on Linux). It never allocates,
    // never takes a lock and never waits. (Where the standard library has no futex, as on
    // Windows, the wake goes through its condition variable.)
    void Tell() noexcept
    {
        count_.fetch_add(1, std::memory_order_release);
        count_.notify_one();
    }

    unsigned Count() const noexcept { return count_.load(std::memory_order_acquire); }

    // Sleeps until the count is no longer `seen`, and returns it then.
    unsigned Await(unsigned seen) const noexcept
    {
        count_.wait(seen, std::memory_order_acquire);
        return count_.load(std::memory_order_acquire);
    }

private:
    std::atomic<unsigned> count_{0};
};

// The listeners to an engine's news, and the thread that calls them while there are
// any. Listeners are added and removed on the engine's owning thread.
class NewsWatch
{
public:
    explicit NewsWatch(std::shared_ptr<EngineNews> news) : news_(std::move(news)) {}
    ~NewsWatch() { End(std::move(thread_)); }
    NewsWatch(const NewsWatch&) = delete;
    NewsWatch& operator=(const NewsWatch&) = delete;

    unsigned Add(std::function<void()> listener)
    {
        const unsigned id = ++lastId_ == 0 ? ++lastId_ : lastId_;
        {
            std::lock_guard lock(mutex_);
            listeners_.emplace_back(id, std::move(listener));
        }
        if (!thread_.joinable()) {
            // News told from here on wakes it, even before it first sleeps.
            const unsigned seen = news_->Count();
            thread_ = std::jthread([this, seen](std::stop_token stop) { Watch(stop, seen); });
        }
        return id;
    }

    // The listener is not called once this returns.
    void Remove(unsigned id)
    {
        std::jthread ending;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(listeners_, [id](const auto& listener) { return listener.first == id; });
            if (listeners_.empty()) {
                ending = std::move(thread_);
            }
        }
        End(std::move(ending));
    }

private:
    void Watch(const std::stop_token& stop, unsigned seen)
    {
        for (;;) {
            seen = news_->Await(seen);
            if (stop.stop_requested()) {
                return;
            }
            std::lock_guard lock(mutex_);
            for (const auto& [id, listener] : listeners_) {
                listener();
            }
        }
    }

    // Wakes the thread to end, and waits for it: it only ever calls the listeners.
    void End(std::jthread thread)
    {
        if (thread.joinable()) {
            thread.request_stop();
            news_->Tell();
            thread.join();
        }
    }

    std::shared_ptr<EngineNews> news_;
    // Held while the listeners are called, and while the list changes.
    std::mutex mutex_;
    std::vector<std::pair<unsigned, std::function<void()>>> listeners_;
    unsigned lastId_ = 0;
    std::jthread thread_;
};

} // namespace audio
