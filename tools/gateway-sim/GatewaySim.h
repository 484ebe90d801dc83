#pragma once

#include "tools/gateway-sim/SimSession.h"
#include "tools/gateway-sim/SimWorld.h"

#include <atomic>
#include <memory>
#include <thread>

namespace vorn::sim {

struct TGatewaySimOptions
{
    quint16 port = 6112; // 0 takes a free one
    // Any loopback address will do; another than 127.0.0.1 lets several simulators serve 6112.
    QByteArray address = "127.0.0.1";
    TSimConfig session; // its log is the simulator's log
    std::vector<TSimUser> users = TSimWorld::DemoUsers();
    std::chrono::milliseconds changeInterval{20000};
    quint32 seed = 1;
    int maxClients = 32;
};

// The simulated gateway: a TCP server on a loopback address that runs one TSimSession per client,
// on a thread of its own.
class TGatewaySim
{
public:
    explicit TGatewaySim(TGatewaySimOptions options);
    ~TGatewaySim(); // stops
    TGatewaySim(const TGatewaySim&) = delete;
    TGatewaySim& operator=(const TGatewaySim&) = delete;

    // Listens and starts serving; false with the reason in error when it cannot listen.
    bool Start(QByteArray* error = nullptr);
    quint16 Port() const { return port_; }
    // Closes every connection and ends the thread.
    void Stop();

private:
    struct Client;

    void Run();
    void Log(const QByteArray& text) const;
    void Accept(SimTime now);
    void Receive(Client& client, SimTime now);
    void Flush(Client& client, SimTime now);
    int PollTimeout(SimTime now) const;

    TGatewaySimOptions options_;
    std::unique_ptr<TSimWorld> world_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    quint16 port_ = 0;
    int nextId_ = 1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::unique_ptr<Client>> clients_;
};

} // namespace vorn::sim
