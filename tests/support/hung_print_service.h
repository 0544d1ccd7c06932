#pragma once

// A print service that accepts every connection and never answers, as a stuck one
// does: a listening socket, local or on 127.0.0.1, whose connections are held open
// and never read. Its address is what CUPS_SERVER takes. Ending it closes them all, so
// that whoever still waits on one hears the end at once.

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

class HungPrintService
{
public:
    enum class Kind
    {
        LocalSocket,
        Tcp,
    };

    explicit HungPrintService(Kind kind)
    {
        if (kind == Kind::LocalSocket) {
            char folder[] = "/tmp/tonivel-cups-XXXXXX";
            if (!::mkdtemp(folder))
                return;
            folder_ = folder;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = folder_ + "/cups.sock";
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return;
            address_ = path;
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            socklen_t length = sizeof address;
            if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                return;
            address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        }
        if (::listen(listener_, 64) != 0) {
            address_.clear();
            return;
        }
        thread_ = std::thread([this] { Accept(); });
    }

    ~HungPrintService()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const int connection : connections_)
            ::close(connection);
        if (listener_ >= 0)
            ::close(listener_);
        if (!folder_.empty()) {
            ::unlink((folder_ + "/cups.sock").c_str());
            ::rmdir(folder_.c_str());
        }
    }

    HungPrintService(const HungPrintService&) = delete;
    HungPrintService& operator=(const HungPrintService&) = delete;

    // The address for CUPS_SERVER; empty when the socket could not be made.
    const std::string& Address() const { return address_; }
    // Connections accepted so far.
    int Connections() const { return accepted_; }

private:
    void Accept()
    {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0) {
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    connections_.push_back(connection);
                    ++accepted_;
                }
            }
        }
    }

    std::string folder_;
    std::string address_;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::atomic<int> accepted_ = 0;
    std::vector<int> connections_; // touched by the accepting thread until it is joined
};

} // namespace testsupport
