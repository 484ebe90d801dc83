#pragma once

#include "gateway/Gateway.h"
#include "support/SpinUntil.h"

namespace vorn::test {

// Until the gateway's connection worker has run or dropped everything asked of it so far, a
// connect procedure under way included, while the window thread goes on handling the steps that
// work hands it. After it, no attempt asked for before can still show anything.
inline bool ConnectionWorkSettles(TGateway& gateway)
{
    const auto done = gateway.ConnectionWorkDone();
    return SpinUntil([&] { return done->Finished(); });
}

} // namespace vorn::test
