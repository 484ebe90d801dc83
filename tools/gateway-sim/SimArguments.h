#pragma once

#include "tools/gateway-sim/GatewaySim.h"

namespace vorn::sim {

struct TSimArguments
{
    TGatewaySimOptions options;
    bool verbose = false;
    bool help = false;
};

QByteArray SimUsage();

// Reads the command line (without the program name). False with the reason in error when it
// is not understood or a file cannot be read.
bool ParseSimArguments(const QList<QByteArray>& arguments, TSimArguments& parsed,
                       QByteArray& error);

// The names of a users file: the [Users] list of a Vorn.ini (Count, then 0 to Count - 1), or
// else one name per line, where blank lines and lines beginning with # or ; are left out.
QList<QByteArray> ReadUserNames(const QByteArray& contents);

} // namespace vorn::sim
