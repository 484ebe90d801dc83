#pragma once

#include "platform/Echoer.h"

#include <QList>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace vorn::test {

// Answers each echo with the next result a test pushes; with none pushed it waits, as a real
// echo waits for its reply, until the timeout (then the echo is lost) or the cancel signal.
class TScriptedEchoer final : public IEchoer
{
public:
    // cancelledInWait, when given, turns true once a wait ends by the cancel signal; it may
    // outlive the echoer, which goes with its ping thread.
    explicit TScriptedEchoer(int cancelFd, std::atomic<bool>* cancelledInWait = nullptr);
    ~TScriptedEchoer() override;
    TScriptedEchoer(const TScriptedEchoer&) = delete;
    TScriptedEchoer& operator=(const TScriptedEchoer&) = delete;

    void Push(const TEchoResult& result); // from any thread

    TEchoResult Echo(const QByteArray& host, int timeoutMs) override;

    int Calls() const; // echoes begun, the one waiting included
    QList<QByteArray> Hosts() const;

private:
    int cancelFd_;
    int pipe_[2];
    mutable std::mutex mutex_;
    std::deque<TEchoResult> script_;
    QList<QByteArray> hosts_;
    std::atomic<bool>* cancelledInWait_;
};

} // namespace vorn::test
