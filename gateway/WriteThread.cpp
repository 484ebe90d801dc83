#include "gateway/WriteThread.h"

#include "gateway/Gateway.h"
#include "gateway/Pacing.h"
#include "platform/Synchronize.h"
#include "platform/Timing.h"

#include <cmath>
#include <ctime>
#include <optional>

namespace vorn {

TWriteThread::TWriteThread(TGateway& gateway) : gateway_(gateway)
{
}

TWriteThread::~TWriteThread()
{
    Terminate();
    wait();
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
        const LoginState state = gateway_.Login().Get();
        const bool loggedIn = state == LoginState::Online || state == LoginState::Away ||
                              state == LoginState::Dnd;
        std::optional<TCommandEntry> head;
        if (loggedIn && !Synchronize([&] { head = gateway_.Queue().Head(); }))
            return;
        if (!head) {
            // An entry added or a login completed since the look above leaves a wake-up
            // pending, so this returns at once.
            if (!Suspend())
                return;
            continue;
        }
        if (head->kind == CommandKind::Control) {
            Synchronize([&] {
                gateway_.StartPollTimer();
                gateway_.Queue().RemoveSentCommand(head->id);
            });
            continue;
        }
        ++burst;
        // The response timer starts before the line leaves: a quick gateway's echo could
        // otherwise be handled first, and a timer started after it would run out with
        // nothing more to come, reconnecting a healthy connection.
        Synchronize([&] {
            gateway_.StartResponseTimer();
            gateway_.Queue().RemoveSentCommand(head->id);
        });
        gateway_.Connection().SendLine(head->text);
        const int r1 = Draw();
        const int r2 = Draw();
        const int pause = PauseAfterCommandMs(burst, r1, r2);
        if (!SleepFor(int(std::lround(pause * Timings().pacingScale))))
            return;
    }
}

} // namespace vorn
