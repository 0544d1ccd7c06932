#include "audio/audio_output.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

namespace audio {

// What one audio driver's thread reaches. Held by the output while the driver is its
// own, by the worker while it opens or closes the driver, and by whoever gives the
// opening up: it outlives the driver whatever happens in which order.
struct DriverLink
{
    explicit DriverLink(Renderer& renderer) : renderer(&renderer) {}

    std::mutex gate;       // held by the driver's thread while it renders
    bool detached = false; // under the gate: from then on the driver's thread renders silence
    Renderer* renderer;
    std::atomic<unsigned> blocks{0};      // blocks asked for so far
    std::atomic<long long> firstBlock{0}; // when the first one was, in steady-clock ticks
    std::atomic<long long> lastBlock{0};  // when the last one was
    ThreadErrors errors;                  // logged on the driver's thread
};

namespace {

void Detach(DriverLink& link)
{
    std::lock_guard gate(link.gate);
    link.detached = true;
}

// The driver's thread: it never waits and never allocates. A block during which the
// engine changes the player, or after the driver was detached, is silent.
int DriverCallback(void* data, int frames, int, float*[], int outputs, float* out[])
{
    if (outputs < 2) {
        return FLUID_FAILED;
    }
    auto* link = static_cast<DriverLink*>(data);
    const long long now = Clock::now().time_since_epoch().count();
    if (link->blocks.fetch_add(1, std::memory_order_relaxed) == 0) {
        link->errors.Watch(std::this_thread::get_id());
        link->firstBlock.store(now, std::memory_order_relaxed);
    }
    link->lastBlock.store(now, std::memory_order_relaxed);
    std::unique_lock gate(link->gate, std::try_to_lock);
    if (gate.owns_lock() && !link->detached && link->renderer->TryRender(frames, out[0], out[1])) {
        return FLUID_OK;
    }
    std::memset(out[0], 0, sizeof(float) * static_cast<std::size_t>(frames));
    std::memset(out[1], 0, sizeof(float) * static_cast<std::size_t>(frames));
    return FLUID_OK;
}

// How far one driver got before it failed.
enum class Reach
{
    Unknown, // the library was built without it
    Refused, // it failed at once
    NoAnswer // it was still opening when the opening was given up
};

struct Attempt
{
    std::string driver;
    Reach reach;
    std::string detail; // the library's error, if any
};

// "Failed to create PulseAudio connection, because pa_simple_new() failed with error:
// Connection refused" -> "Connection refused".
std::string ShortDetail(std::string text)
{
    if (const std::size_t colon = text.rfind(": "); colon != std::string::npos) {
        text = text.substr(colon + 2);
    }
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) {
        text.pop_back();
    }
    constexpr std::size_t Longest = 100;
    if (text.size() > Longest) {
        text = text.substr(0, Longest) + "…";
    }
    return text;
}

// "3 segundos", "1 segundo", "0,5 segundo".
std::string SecondsText(Clock::duration wait)
{
    const double seconds = std::chrono::duration<double>(wait).count();
    char text[32];
    std::snprintf(text, sizeof text, "%g segundo%s", seconds, seconds >= 2 ? "s" : "");
    if (char* point = std::strchr(text, '.')) {
        *point = ',';
    }
    return text;
}

// Why no output could be had, said of the driver that got furthest (the first of
// those that got as far): its cause in our words, the library's only as a detail.
std::string FailureReason(const std::vector<Attempt>& attempts, Clock::duration wait)
{
    std::string reason = "nenhuma saída de áudio está disponível";
    if (attempts.empty()) {
        return reason;
    }
    const Attempt* furthest = &attempts.front();
    for (const Attempt& attempt : attempts) {
        if (attempt.reach > furthest->reach) {
            furthest = &attempt;
        }
    }
    const std::string& name = furthest->driver;
    switch (furthest->reach) {
    case Reach::NoAnswer:
        reason +=
            ": o servidor de som não respondeu em " + SecondsText(wait) + " (saída " + name + ")";
        break;
    case Reach::Refused:
        if (name == "pulseaudio" || name == "pipewire") {
            reason += ": não foi possível conectar ao servidor de som (saída " + name + ")";
        } else if (name == "jack") {
            reason += ": não foi possível conectar ao servidor JACK (saída " + name + ")";
        } else {
            reason += ": o dispositivo de som não pôde ser aberto (saída " + name + ")";
        }
        break;
    case Reach::Unknown:
        reason += ": a saída " + name + " não existe nesta instalação";
        break;
    }
    if (!furthest->detail.empty()) {
        reason += " (detalhe: " + ShortDetail(furthest->detail) + ")";
    }
    return reason;
}

} // namespace

// One request to open an output, shared by the owner and the worker; everything in it
// is read and written under its mutex.
struct OutputOpening
{
    enum class State
    {
        Opening,
        Opened,
        Failed
    };

    std::mutex mutex;
    std::condition_variable settled;
    State state = State::Opening;
    // Set by the owner when it gives up: the worker then closes whatever opens late.
    bool abandoned = false;
    // Set by the worker when it is done with the opening, whatever its outcome.
    bool finished = false;
    std::string current;              // the driver being tried, then the one opened
    std::shared_ptr<DriverLink> link; // its link
    fluid_audio_driver_t* driver = nullptr;
    std::vector<Attempt> attempts; // the drivers that failed
};

// The output's worker: runs the opens and closes asked for, in order, on a thread that
// exists only while there is work.
struct OutputWorker
{
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool running = false;

    static void Post(const std::shared_ptr<OutputWorker>& worker, std::function<void()> job)
    {
        std::lock_guard lock(worker->mutex);
        worker->jobs.push_back(std::move(job));
        if (worker->running) {
            return;
        }
        worker->running = true;
        // Detached: a job stuck on a frozen sound server must never hold anyone up.
        std::thread([worker] {
            for (;;) {
                std::function<void()> job;
                {
                    std::lock_guard lock(worker->mutex);
                    if (worker->jobs.empty()) {
                        worker->running = false;
                        return;
                    }
                    job = std::move(worker->jobs.front());
                    worker->jobs.pop_front();
                }
                job();
            }
        }).detach();
    }
};

namespace {

constexpr auto CloseWait = std::chrono::milliseconds(300);

// How long a driver may go without a block before it is taken as lost: a time, whatever
// the size of its blocks (see StalledAfter).
Clock::duration StallLimit(const DriverLink& link, bool error, Clock::time_point now)
{
    if (error) {
        return StalledAfterError;
    }
    const long long first = link.firstBlock.load(std::memory_order_relaxed);
    const bool young =
        first == 0 || now - Clock::time_point(Clock::duration(first)) < YoungOutputFor;
    return young ? StalledWhileYoung : StalledAfter;
}

// Names the driver about to be tried, with the link its thread is to render through;
// none once the owner has given the opening up.
std::shared_ptr<DriverLink> StartAttempt(OutputOpening& opening, Renderer& renderer,
                                         const std::string& name)
{
    std::lock_guard lock(opening.mutex);
    if (opening.abandoned) {
        return nullptr;
    }
    auto link = std::make_shared<DriverLink>(renderer);
    opening.link = link;
    opening.current = name;
    return link;
}

enum class Outcome
{
    Opened,   // handed over to the owner
    Failed,   // the next driver is tried
    Abandoned // the owner has given the opening up
};

// Takes one driver's attempt in: a driver that opened is handed over to the owner, or
// closed here if the owner has given the opening up meanwhile.
Outcome TakeAttempt(OutputOpening& opening, fluid_audio_driver_t* driver, DriverLink& link,
                    Attempt attempt)
{
    std::unique_lock lock(opening.mutex);
    if (opening.abandoned) {
        lock.unlock();
        // Given up on while it opened: the link is detached already.
        if (driver != nullptr) {
            Detach(link);
            delete_fluid_audio_driver(driver);
        }
        return Outcome::Abandoned;
    }
    if (driver != nullptr) {
        opening.driver = driver;
        opening.state = OutputOpening::State::Opened;
        opening.finished = true;
        opening.settled.notify_all();
        return Outcome::Opened;
    }
    opening.attempts.push_back(std::move(attempt));
    opening.link.reset();
    return Outcome::Failed;
}

// No driver opened: the opening has failed, unless the owner has given it up. True if
// it failed.
bool FinishFailed(OutputOpening& opening)
{
    std::lock_guard lock(opening.mutex);
    opening.finished = true;
    if (opening.abandoned) {
        return false;
    }
    opening.state = OutputOpening::State::Failed;
    opening.settled.notify_all();
    return true;
}

// Tries the drivers in turn on the worker's thread until one opens or the owner gives
// the opening up; the news is told of the outcome unless the owner has given up.
void OpenOnWorker(const std::shared_ptr<fluid_settings_t>& settings,
                  const std::vector<std::string>& drivers, Renderer& renderer,
                  const std::shared_ptr<OutputOpening>& opening,
                  const std::function<void(OutputStep)>& onStep, EngineNews& news)
{
    const std::vector<std::string> compiled = CompiledDrivers();
    for (const std::string& name : drivers) {
        const std::shared_ptr<DriverLink> link = StartAttempt(*opening, renderer, name);
        if (!link) {
            break;
        }
        ThreadErrors errors;
        fluid_audio_driver_t* driver = nullptr;
        if (fluid_settings_setstr(settings.get(), "audio.driver", name.c_str()) == FLUID_OK) {
            driver = new_fluid_audio_driver2(settings.get(), &DriverCallback, link.get());
        }
        const Reach reach =
            std::ranges::find(compiled, name) == compiled.end() ? Reach::Unknown : Reach::Refused;
        if (onStep) {
            onStep(OutputStep::Attempted);
        }
        const Outcome outcome = TakeAttempt(*opening, driver, *link, {name, reach, errors.Last()});
        if (outcome == Outcome::Opened) {
            news.Tell();
            if (onStep) {
                onStep(OutputStep::Finished);
            }
            return;
        }
        if (outcome == Outcome::Abandoned) {
            break;
        }
    }
    if (FinishFailed(*opening)) {
        news.Tell();
    }
    if (onStep) {
        onStep(OutputStep::Finished);
    }
}

} // namespace

std::vector<std::string> CompiledDrivers()
{
    std::vector<std::string> compiled;
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr) {
        return compiled;
    }
    fluid_settings_foreach_option(
        settings, "audio.driver", &compiled, [](void* data, const char*, const char* option) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(option);
        });
    delete_fluid_settings(settings);
    return compiled;
}

AudioOutput::AudioOutput(std::shared_ptr<fluid_settings_t> settings,
                         std::vector<std::string> drivers, Renderer& renderer,
                         const EngineOptions& options, std::shared_ptr<EngineNews> news)
    : settings_(std::move(settings)), drivers_(std::move(drivers)), renderer_(renderer),
      openWait_(options.outputWait), onStep_(options.onOutputStep), news_(std::move(news)),
      worker_(std::make_shared<OutputWorker>())
{
}

AudioOutput::~AudioOutput()
{
    if (opening_) {
        std::shared_ptr<DriverLink> abandoned;
        {
            std::lock_guard lock(opening_->mutex);
            if (opening_->state == OutputOpening::State::Opened) {
                // Opened, not yet taken in: closed below like any.
                driver_ = opening_->driver;
                link_ = opening_->link;
            } else {
                opening_->abandoned = true;
                abandoned = opening_->link;
            }
        }
        if (abandoned) {
            Detach(*abandoned);
        }
        opening_.reset();
    }
    if (driver_ == nullptr) {
        return;
    }
    // The stream is closed before the process ends, unless its sound server is stuck.
    struct Closed
    {
        std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
    };
    auto closed = std::make_shared<Closed>();
    Detach(*link_);
    OutputWorker::Post(worker_, [driver = driver_, link = link_, closed] {
        delete_fluid_audio_driver(driver);
        std::lock_guard lock(closed->mutex);
        closed->closed = true;
        closed->done.notify_all();
    });
    std::unique_lock lock(closed->mutex);
    closed->done.wait_for(lock, CloseWait, [&] { return closed->closed; });
}

void AudioOutput::Open()
{
    Settle();
    if (driver_ != nullptr && Silent()) {
        // Its sound server went away or froze while the output waited for the next
        // sound: that sound gets a new stream.
        Close();
    }
    if (driver_ != nullptr || opening_) {
        return;
    }
    opening_ = std::make_shared<OutputOpening>();
    openingDeadline_ = Clock::now() + openWait_;
    if (givenUp_) {
        std::lock_guard lock(givenUp_->mutex);
        if (!givenUp_->finished) {
            // The worker is still held by an opening given up on: that sound server has
            // not answered yet. No second opening waits behind it, and no thread more.
            opening_->state = OutputOpening::State::Failed;
            opening_->attempts.push_back({givenUpDriver_, Reach::NoAnswer, {}});
            news_->Tell();
            return;
        }
    }
    givenUp_.reset();
    // The worker reaches the renderer only through the links it makes, a driver's thread
    // only under its link's gate while the link is attached, and the worker makes no
    // link once the opening is given up. The owner detaches every link it has handed
    // out or given up on before the renderer goes (~AudioOutput runs first), so nothing
    // reaches the renderer after that, whenever the worker or a driver lets go.
    OutputWorker::Post(worker_, [settings = settings_, drivers = drivers_, &renderer = renderer_,
                                 opening = opening_, onStep = onStep_, news = news_] {
        OpenOnWorker(settings, drivers, renderer, opening, onStep, *news);
    });
}

bool AudioOutput::Silent() const
{
    const bool error = link_->errors.Count() != errorsAtOpen_;
    const Clock::time_point last(Clock::duration(link_->lastBlock.load(std::memory_order_relaxed)));
    const Clock::time_point now = Clock::now();
    return now - std::max(last, openedAt_) >= StallLimit(*link_, error, now);
}

std::string AudioOutput::StoppedReason() const
{
    return "nenhuma saída de áudio está disponível: o servidor de som parou de tocar (saída " +
           driverName_ + ")";
}

void AudioOutput::AwaitOpening(Clock::duration wait)
{
    if (!opening_) {
        return;
    }
    std::unique_lock lock(opening_->mutex);
    opening_->settled.wait_for(lock, wait,
                               [&] { return opening_->state != OutputOpening::State::Opening; });
}

std::optional<std::string> AudioOutput::Settle()
{
    if (!opening_) {
        return std::nullopt;
    }
    std::unique_lock lock(opening_->mutex);
    switch (opening_->state) {
    case OutputOpening::State::Opened:
        driver_ = opening_->driver;
        link_ = opening_->link;
        driverName_ = opening_->current;
        errorsAtOpen_ = link_->errors.Count();
        watchedBlocks_ = link_->blocks.load(std::memory_order_relaxed);
        watchedAt_ = Clock::now();
        openedAt_ = watchedAt_;
        lock.unlock();
        opening_.reset();
        return std::nullopt;
    case OutputOpening::State::Failed: {
        std::string reason = FailureReason(opening_->attempts, openWait_);
        lock.unlock();
        opening_.reset();
        return reason;
    }
    case OutputOpening::State::Opening:
        break;
    }
    if (Clock::now() < openingDeadline_) {
        return std::nullopt;
    }
    // Given up: the flag is set under the opening's mutex, so the worker either has
    // not handed a driver over yet and closes it itself, or never will.
    opening_->abandoned = true;
    std::vector<Attempt> attempts = opening_->attempts;
    // The worker names each driver as it tries it; before the first, it is the first.
    givenUpDriver_ = !opening_->current.empty() ? opening_->current
                     : !drivers_.empty()        ? drivers_.front()
                                                : std::string();
    attempts.push_back({givenUpDriver_, Reach::NoAnswer, {}});
    const std::shared_ptr<DriverLink> link = opening_->link;
    lock.unlock();
    givenUp_ = std::move(opening_);
    if (onStep_) {
        onStep_(OutputStep::Abandoning);
    }
    if (link) {
        Detach(*link);
    }
    return FailureReason(attempts, openWait_);
}

void AudioOutput::Close()
{
    if (driver_ == nullptr) {
        return;
    }
    Detach(*link_);
    // On a thread of its own, not behind the worker's next opening: a driver's thread may
    // be held by its sound server for a second or more before it lets go (a fresh sink
    // takes a long first block), and the next Play must not wait for that. Detached: a
    // driver stuck on a frozen sound server is left to the process's end.
    std::thread([driver = driver_, link = link_] { delete_fluid_audio_driver(driver); }).detach();
    driver_ = nullptr;
    link_.reset();
}

void AudioOutput::RestartStallWatch()
{
    watchedBlocks_ = link_ ? link_->blocks.load(std::memory_order_relaxed) : 0;
    watchedAt_ = Clock::now();
}

bool AudioOutput::CloseIfStalled(bool sounding)
{
    if (driver_ == nullptr || !sounding) {
        return false;
    }
    const unsigned blocks = link_->blocks.load(std::memory_order_relaxed);
    const Clock::time_point now = Clock::now();
    if (blocks != watchedBlocks_) {
        watchedBlocks_ = blocks;
        watchedAt_ = now;
        return false;
    }
    const bool error = link_->errors.Count() != errorsAtOpen_;
    if (now - watchedAt_ < StallLimit(*link_, error, now)) {
        return false;
    }
    Close();
    return true;
}

} // namespace audio
