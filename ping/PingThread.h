#pragma once

#include "ping/PingStats.h"
#include "platform/CancelSignal.h"
#include "platform/Echoer.h"
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {

// Makes the echo the thread pings with; its waits must also end once cancelFd is readable.
using TEchoerFactory = std::function<std::unique_ptr<IEchoer>(int cancelFd)>;

struct TPingThreadHooks
{
    // The host to ping, read on the ping thread at each cycle (a consistent copy).
    std::function<QByteArray()> host;
    // The ping update, run on the window thread while the ping thread waits.
    std::function<void(const TPingResult& result)> update;
    // The error box, called on the ping thread; returns once it has been dismissed.
    std::function<void(TPingMessage message)> failure;
};

// TPingThread: one echo cycle after the other while the ping toolbar is shown. Created parked;
// it parks again when it finds the toolbar hidden at the start of a cycle, and after a failure,
// which it reports once. A cycle under way always runs to its end, its update and its pause
// included, unless the program ends: then the echo's wait ends at once.
class TPingThread final : public TWorkerThread
{
public:
    TPingThread(const TEchoerFactory& makeEchoer, TPingThreadHooks hooks);
    ~TPingThread() override;

    // On the window thread, every time the toolbar is shown or hidden. True when the thread was
    // parked and the toolbar now shown: it has been woken, and the caller starts fresh figures.
    // A thread shown again before it has parked runs on without a fresh start: neither a cycle
    // under way nor one on its way to parking misses that wake.
    bool ToolbarShownChanged(bool shown);

protected:
    void Execute() override;

private:
    bool ParkUntilWokenAfter(std::uint64_t wake);

    TCancelSignal cancel_;
    std::unique_ptr<IEchoer> echoer_;
    TPingThreadHooks hooks_;
    std::atomic<bool> shown_{false};
    // Counts the wakes, so that a failure parks until one comes after it and not on a stale one.
    std::atomic<std::uint64_t> wakes_{0};
};

} // namespace vorn
