// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TCP proxy on the loopback address in front of a server's port, on a
// thread of its own, that misbehaves on cue as networks do: it swallows what
// follows a query, or loses the reply to one and cuts the connection.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace testnet {

class TcpProxy {
public:
    enum class Fault {
        None,
        // From the client's first bytes that hold the trigger on, nothing more
        // goes either way; the connections stay open.
        Swallow,
        // The client's bytes that hold the trigger reach the server; the
        // server's reply to them is dropped and both connections are closed.
        LoseReply,
    };

    // Forwards to 127.0.0.1:targetPort.
    explicit TcpProxy(int targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    // The loopback port clients connect to.
    int port() const { return port_; }
    // The fault to strike on connections, times times (then it forwards as
    // it should); times < 0 strikes on every connection.
    void setFault(Fault fault, std::string trigger, int times = -1);
    // How often the fault has struck.
    int struck() const { return struck_; }

private:
    void serve();
    // Whether the fault strikes now on client bytes that hold the trigger.
    Fault strikeOn(const std::string& bytes);

    int target_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    Fault fault_ = Fault::None;
    std::string trigger_;
    int times_ = 0;
    std::atomic<int> struck_{0};
    std::thread thread_;
};

} // namespace testnet
