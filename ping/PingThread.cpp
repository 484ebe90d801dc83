#include "ping/PingThread.h"

#include "config/Timing.h"
#include "platform/Synchronize.h"

#include <utility>

namespace vorn {

TPingThread::TPingThread(const TEchoerFactory& makeEchoer, TPingThreadHooks hooks)
    : echoer_(makeEchoer(cancel_.Fd())), hooks_(std::move(hooks))
{}

TPingThread::~TPingThread()
{
    cancel_.Fire();
    Terminate();
    Wait();
}

bool TPingThread::ToolbarShownChanged(bool shown)
{
    shown_.store(shown);
    if (!shown)
        return false;
    // Parked means the thread waits in Suspend and cannot leave it by itself, so the answer
    // holds until the Resume below. When it is not parked yet, the Resume stays pending and
    // its next Suspend returns at once.
    const bool parked = Suspended();
    wakes_.fetch_add(1);
    Resume();
    return parked;
}

bool TPingThread::ParkUntilWokenAfter(std::uint64_t wake)
{
    // A Resume left pending by an earlier show is no wake for this failure.
    while (wakes_.load() == wake) {
        if (!Suspend())
            return false;
    }
    return true;
}

void TPingThread::Execute()
{
    for (;;) {
        if (!shown_.load()) {
            if (!Suspend())
                return;
            continue;
        }
        const TTimings timings = Timings();
        const QByteArray host = hooks_.host();
        const TEchoResult echo = echoer_->Echo(host, timings.pingTimeoutMs);
        TPingResult result;
        switch (echo.outcome) {
        case TEchoOutcome::Cancelled:
            return;
        case TEchoOutcome::Failed: {
            // Wakes until the failure is known belong to the cycle that failed.
            const std::uint64_t wake = wakes_.load();
            // The box says what failed; the log also says why, which is needed to mend it.
            qWarning("VORN: ping to %s: %s", host.constData(), EchoFailureReason(echo).constData());
            hooks_.failure(echo.message);
            if (!ParkUntilWokenAfter(wake))
                return;
            continue;
        }
        case TEchoOutcome::Replied:
            result = echo.roundTripMs;
            break;
        case TEchoOutcome::Lost:
            break;
        }
        if (!Synchronize([&] { hooks_.update(result); }))
            return; // the program is ending
        if (!SleepFor(timings.pingPauseMs))
            return;
    }
}

} // namespace vorn
