/*
 * Turns the command line into options, runs the simulator and parks the main thread until SIGINT
 * or SIGTERM asks it to stop. Messages go to stderr, while requested help goes to stdout. The exit
 * code is 2 for bad arguments, 1 when the simulator cannot start and 0 after help or a stop.
 */
#include "tools/gateway-sim/SimArguments.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

using namespace vorn::sim;

int main(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i]);
    TSimArguments parsed;
    QByteArray error;
    if (!ParseSimArguments(arguments, parsed, error)) {
        std::fprintf(stderr, "gateway-sim: %s\n%s", error.constData(), SimUsage().constData());
        return 2;
    }
    if (parsed.help) {
        std::fputs(SimUsage().constData(), stdout);
        return 0;
    }
    if (parsed.verbose) {
        parsed.options.session.log = [](const QByteArray& text) {
            std::fprintf(stderr, "gateway-sim: %s\n", text.constData());
        };
    }

    // Blocked before the server's thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TGatewaySim sim(parsed.options);
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "gateway-sim: %s\n", error.constData());
        return 1;
    }
    if (!parsed.verbose) // the log has told already
        std::fprintf(stderr, "gateway-sim: listening on %s:%u\n",
                     parsed.options.address.constData(), unsigned(sim.Port()));
    int signal = 0;
    // A signal that arrives while Start is still running stays pending, so this returns at once
    // instead of missing it.
    sigwait(&stopSignals, &signal);
    sim.Stop();
    return 0;
}
