/*
 * Decides from the arguments alone whether the program should print a text and exit with code 0,
 * or start as usual.
 */
#include "app/CommandLine.h"

namespace vorn {

std::optional<TCommandLineAnswer> AnswerWithoutStarting(const QStringList& args,
                                                        const QString& version)
{
    // The first of the two that appears wins, as with most programs given both.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Nothing after a bare "--" is examined, so "vorn -- --help" starts the program.
        if (arg == QLatin1String("--"))
            break;
        // An argument has to match as a whole: "--version=1" is passed over like any option not
        // known here.
        if (arg == QLatin1String("--version"))
            return TCommandLineAnswer{QStringLiteral("Vorn %1\n").arg(version), 0};
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return TCommandLineAnswer{
                QStringLiteral("Usage: vorn [--version | --help]\n"
                               "Vorn keeps watch over a list of Battle.net users from the tray.\n"
                               "\n"
                               "  --version  print the version and exit\n"
                               "  --help     print this help and exit\n"
                               "\n"
                               "Environment:\n"
                               "  VORN_HOME  the folder that holds Vorn.ini and the history "
                               "folder\n"),
                0};
    }
    // Also reached with options not known here; they are neither reported nor removed from args.
    return std::nullopt;
}

} // namespace vorn
