// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testnet {
namespace {

// Relays bytes between clients and a server on one thread, which polls the listening socket, the
// live connections and a wake pipe. The constructor opens the sockets and starts the thread; the
// destructor wakes it through the pipe and joins it. Tests set the fault from their own thread, so
// the fault, its trigger and its count are shared under a mutex, and each chunk from a client is
// checked against them before it is passed on.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// One client's connection and the proxy's own to the server.
struct Pair {
    int client = -1;
    int server = -1;
    bool swallowing = false; // nothing goes either way any more
    bool losing = false;     // the next reply is dropped and both closed
    // A closed pair stays in the list, so the indexes noted for the current round keep their
    // meaning.
    bool closed = false;
};

// Does nothing the second time, since the descriptor numbers may by then belong to other sockets.
void closePair(Pair& p) {
    if (p.closed)
        return;
    ::close(p.client);
    ::close(p.server);
    p.closed = true;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

TcpProxy::TcpProxy(int targetPort) : target_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port; getsockname then writes the chosen one back into
    // any.
    sockaddr_in any = loopback(0);
    socklen_t size = sizeof any;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&any), &size) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("the proxy cannot listen");
    port_ = ntohs(any.sin_port);
    // Started last, because serve uses the listener and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

TcpProxy::~TcpProxy() {
    const char stop = 0;
    // The poll has no timeout, so this byte is what ends it. The descriptors may be closed only
    // after the join.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TcpProxy::setFault(Fault fault, std::string trigger, int times) {
    std::lock_guard guard(mutex_);
    fault_ = fault;
    trigger_ = std::move(trigger);
    times_ = times;
}

TcpProxy::Fault TcpProxy::strikeOn(const std::string& bytes) {
    std::lock_guard guard(mutex_);
    // With times 2 the first two matching chunks strike and count down to 0, after which
    // everything passes. A negative count is never lowered and so never runs out.
    if (fault_ == Fault::None || times_ == 0 || bytes.find(trigger_) == std::string::npos)
        return Fault::None;
    if (times_ > 0)
        --times_;
    ++struck_;
    return fault_;
}

void TcpProxy::serve() {
    std::vector<Pair> pairs;
    char buffer[1 << 16];
    while (true) {
        // Rebuilt each round with two fixed slots in front, so fds[k] belongs to owner[k - 2]. If
        // pair 0 is swallowing and pair 1 is live, fds[2] and fds[3] are the client and server of
        // pair 1.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        std::vector<std::pair<std::size_t, bool>> owner; // pair, from the client
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].closed || pairs[i].swallowing)
                continue;
            fds.push_back({pairs[i].client, POLLIN, 0});
            owner.emplace_back(i, true);
            fds.push_back({pairs[i].server, POLLIN, 0});
            owner.emplace_back(i, false);
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in to = loopback(target_);
            if (client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
                pairs.push_back({client, server});
            } else {
                ::close(client);
                ::close(server);
            }
        }
        for (std::size_t k = 2; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Pair& p = pairs[owner[k - 2].first];
            // An earlier slot of this round may have closed or silenced the pair after poll
            // reported on it.
            if (p.closed || p.swallowing)
                continue;
            const bool fromClient = owner[k - 2].second;
            const ssize_t n = ::recv(fds[k].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closePair(p);
                continue;
            }
            const std::string bytes(buffer, static_cast<std::size_t>(n));
            if (fromClient) {
                const Fault f = strikeOn(bytes);
                if (f == Fault::Swallow) {
                    // The chunk with the trigger is not forwarded either. Both sockets stay open
                    // until the proxy ends, so the client sees silence and not a cut.
                    p.swallowing = true;
                    continue;
                }
                // Once set it stays set, and the chunk still goes on to the server; the next bytes
                // coming back close the pair.
                p.losing = p.losing || f == Fault::LoseReply;
            } else if (p.losing) {
                closePair(p);
                continue;
            }
            if (!sendAll(fromClient ? p.server : p.client, bytes.data(), bytes.size()))
                closePair(p);
        }
    }
    for (Pair& p : pairs)
        closePair(p);
}

} // namespace testnet
