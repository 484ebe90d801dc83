#pragma once

#include "gateway/ReceiveState.h"
#include "platform/WorkerThread.h"

#include <QByteArray>

namespace vorn {

class TGateway;

// TReadThread: reads the gateway's lines while connected and routes each new one; suspends
// while there is no connection.
class TReadThread : public TWorkerThread
{
public:
    explicit TReadThread(TGateway& gateway);
    ~TReadThread() override;

protected:
    void Execute() override;

private:
    void Handle(Route route);
    void GoOffline(const QString& message);

    TGateway& gateway_;
    // Lives as long as the worker: the reply context survives reconnections.
    TReceiveState state_;
};

} // namespace vorn
