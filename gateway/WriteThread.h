#pragma once

#include "gateway/FloodBudget.h"
#include "gateway/GatewayWorkerSide.h"
#include "platform/WorkerThread.h"

#include <random>

namespace vorn {

// TWriteThread: sends the queue's head while logged in, with the paced pause after every
// command line; waits while there is nothing to send or no login.
class TWriteThread : public TWorkerThread
{
public:
    explicit TWriteThread(IWriterSide& gateway);
    ~TWriteThread() override;

protected:
    void Execute() override;

private:
    int Draw(); // 0 to 32767

    IWriterSide& gateway_;
    TFloodBudget budget_; // of a PvPGN server's connection; between steps or inside them
    std::minstd_rand random_;
    std::uniform_int_distribution<int> range_{0, 32767};
};

} // namespace vorn
