#include "gateway/WriteThread.h"

#include "config/Timing.h"
#include "gateway/Connection.h"
#include "gateway/LoginState.h"
#include "gateway/Pacing.h"
#include "platform/Synchronize.h"

#include <cmath>
#include <ctime>
#include <optional>

namespace vorn {
namespace {
using Clock = TFloodBudget::Clock;
}

TWriteThread::TWriteThread(IWriterSide& gateway)
    : gateway_(gateway), budget_(std::chrono::milliseconds(Timings().floodWindowMs))
{}

TWriteThread::~TWriteThread()
{
    Terminate();
    Wait();
}

int TWriteThread::Draw()
{
    return range_(random_);
}

void TWriteThread::Execute()
{
    random_.seed(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    int burst = 0;
    while (!Terminated()) {
        // The login state and the head are looked at, and the head taken, in one step on the
        // window thread: a disconnect there cannot come between them and leave a line to be
        // sent on a connection that is not logged in.
        std::optional<TCommandEntry> head;
        std::chrono::milliseconds quotaWait{0};
        bool quota = false;
        if (!Synchronize([&] {
                if (!gateway_.Login().IsLoggedIn())
                    return;
                head = gateway_.Queue().Head();
                if (!head)
                    return;
                quota = gateway_.Dialect() == TDialect::Pvpgn;
                if (quota && head->kind != CommandKind::Control) {
                    quotaWait = budget_.WaitBefore(head->text.size(), Clock::now());
                    if (quotaWait.count() > 0) {
                        head.reset(); // looked at again after the wait: the head may change
                        return;
                    }
                }
                gateway_.Queue().RemoveSentCommand(head->id);
                // The response timer starts before the line leaves: a quick gateway's echo
                // could otherwise be handled first, and a timer started after it would run out
                // with nothing more to come, reconnecting a healthy connection.
                if (head->kind == CommandKind::Control) {
                    gateway_.StartPollTimer();
                } else {
                    gateway_.StartResponseTimer();
                    gateway_.CommandLeft(head->text);
                }
            }))
            return;
        if (quotaWait.count() > 0) {
            if (!SleepFor(int(quotaWait.count())))
                return;
            continue;
        }
        if (!head) {
            // An entry added or a login completed since the look above leaves a wake-up
            // pending, so this returns at once.
            if (!Suspend())
                return;
            continue;
        }
        if (head->kind == CommandKind::Control)
            continue; // a control marker is never sent and costs no pause
        ++burst;
        gateway_.Connection().SendLine(head->text);
        if (quota)
            budget_.Sent(head->text.size(), Clock::now());
        const int r1 = Draw();
        const int r2 = Draw();
        const int pause = PauseAfterCommandMs(burst, r1, r2);
        if (!SleepFor(int(std::lround(pause * Timings().pacingScale))))
            return;
    }
}

} // namespace vorn
