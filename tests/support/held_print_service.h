#pragma once

// A print service that stops answering what a job asks: it passes every connection on to
// a real service's local socket, except that while it is held, a new connection that
// starts with a request of the printing protocol (a POST, as a job sent from a thread of
// its own starts: the printer's attributes, then the job) is taken and left unanswered
// until it is let go. Requests on connections already open, and files fetched on new
// ones (a printer's description, which the print dialog fetches as it closes), go on as
// usual. Its address is what CUPS_SERVER takes.

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

class HeldPrintService
{
public:
    explicit HeldPrintService(std::string service) : service_(std::move(service))
    {
        char folder[] = "/tmp/tonivel-cups-held-XXXXXX";
        if (!::mkdtemp(folder))
            return;
        folder_ = folder;
        const std::string path = folder_ + "/cups.sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = Address(path);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0)
            return;
        address_ = path;
        thread_ = std::thread([this] { Relay(); });
    }

    ~HeldPrintService()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const Pair& pair : pairs_) {
            ::close(pair.client);
            ::close(pair.service);
        }
        for (const int client : waiting_)
            ::close(client);
        if (listener_ >= 0)
            ::close(listener_);
        if (!folder_.empty()) {
            ::unlink((folder_ + "/cups.sock").c_str());
            ::rmdir(folder_.c_str());
        }
    }

    HeldPrintService(const HeldPrintService&) = delete;
    HeldPrintService& operator=(const HeldPrintService&) = delete;

    // The address for CUPS_SERVER; empty when the socket could not be made.
    const std::string& Address() const { return address_; }
    // Whether new conversations started from now on wait, unanswered; letting go passes
    // on those that waited.
    void Hold(bool held) { held_ = held; }
    // Connections held so far.
    int HeldConnections() const { return heldCount_; }

private:
    struct Pair
    {
        int client;
        int service;
    };

    static sockaddr_un Address(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        return address;
    }

    // Connects a client to the real service; false when the service cannot be reached.
    bool PassOn(int client)
    {
        const int service = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = Address(service_);
        if (::connect(service, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(service);
            ::close(client);
            return false;
        }
        pairs_.push_back({client, service});
        return true;
    }

    // Whether a new connection starts with a request of the printing protocol, read
    // without taking it.
    static bool StartsWithRequest(int client)
    {
        constexpr std::string_view post = "POST ";
        pollfd wait{client, POLLIN, 0};
        char start[post.size()];
        for (int tries = 0; tries < 50 && ::poll(&wait, 1, 10) >= 0; ++tries) {
            const ssize_t got = ::recv(client, start, sizeof start, MSG_PEEK);
            if (got == static_cast<ssize_t>(sizeof start))
                return std::string_view(start, sizeof start) == post;
            if (got == 0)
                return false;
        }
        return false;
    }

    // Copies what one side sent to the other; false once either side has closed.
    static bool Copy(int from, int to)
    {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t wrote = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (wrote <= 0)
                return false;
            sent += wrote;
        }
        return true;
    }

    void Relay()
    {
        while (!stop_) {
            if (!held_) {
                for (const int client : waiting_)
                    PassOn(client);
                waiting_.clear();
            }
            std::vector<pollfd> wait{{listener_, POLLIN, 0}};
            for (const Pair& pair : pairs_) {
                wait.push_back({pair.client, POLLIN, 0});
                wait.push_back({pair.service, POLLIN, 0});
            }
            if (::poll(wait.data(), wait.size(), 20) <= 0)
                continue;
            std::vector<Pair> open;
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                const Pair pair = pairs_[i];
                const short fromClient = wait[1 + 2 * i].revents;
                const short fromService = wait[2 + 2 * i].revents;
                const bool alive = (!fromClient || Copy(pair.client, pair.service)) &&
                                   (!fromService || Copy(pair.service, pair.client));
                if (alive) {
                    open.push_back(pair);
                } else {
                    ::close(pair.client);
                    ::close(pair.service);
                }
            }
            pairs_ = std::move(open);
            if (wait[0].revents & POLLIN) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                if (held_ && StartsWithRequest(client)) {
                    waiting_.push_back(client);
                    ++heldCount_;
                } else {
                    PassOn(client);
                }
            }
        }
    }

    std::string service_;
    std::string folder_;
    std::string address_;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> held_ = false;
    std::atomic<int> heldCount_ = 0;
    // Touched by the relaying thread until it is joined.
    std::vector<Pair> pairs_;
    std::vector<int> waiting_;
};

} // namespace testsupport
